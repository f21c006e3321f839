#pragma once

#include "reading/LineSplitting.h"

#include <QByteArray>

#include <optional>
#include <string_view>
#include <vector>

namespace strandel {

// A text that every line a run selects contains, given to a line reader so that it decodes only
// the lines whose bytes hold it. ASCII without line breaks: only ASCII bytes decode to ASCII
// characters, so a line holds the text exactly when its bytes hold the text's bytes (ignoring the
// case of letters when caseless; a file with a Kelvin sign or a long s, which fold to k and s, is
// read whole).
struct LineScreen {
    QByteArray ascii;
    bool caseless = false;
    bool operator==(const LineScreen&) const = default;
};

// Where the lines of a file end: at LF (a CR just before it dropped), or only at CR LF.
enum class LineBreaks { LineFeed, CarriageReturnLineFeed };

// The decoded lines of bytes that hold the screen's text, and keptLineNumbers set to the index of
// each among all lines; nothing when the bytes hold a character that a caseless search folds to
// the text's k or s.
std::optional<TextSpans> screenLines(std::string_view bytes, const LineScreen& screen, LineBreaks rule,
    std::optional<std::vector<qsizetype>>& keptLineNumbers);

} // namespace strandel
