#pragma once

#include "reading/TextReaders.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace strandel {

// Chooses the lines that a line command extracts, built from the fields and options as they
// stand. A selector looks ahead for the next selected line, so that a run searches a file's
// text once instead of setting up a search per line.
class LineSelector {
public:
    virtual ~LineSelector() = default;
    // The first selected line among lines [from, to), or to when none of them is.
    virtual qsizetype nextSelected(const TextSpans& lines, qsizetype from, qsizetype to) const = 0;
    // How many of a file's first lines the selector can select from; kNoLineLimit for all of them.
    virtual qsizetype linesNeeded() const { return kNoLineLimit; }
    // A text that every selected line holds, for readers to decode only such lines; none when
    // every line must be read.
    virtual std::optional<LineScreen> screen() const { return std::nullopt; }
    // True when other selects exactly the lines this selector selects, in every file.
    virtual bool selectsAs(const LineSelector& other) const = 0;
};

std::unique_ptr<LineSelector> selectEveryLine();
// Lines containing text (or, with containing false, lines not containing it), as a search for
// the text from a line's first character finds it: an empty line contains nothing.
std::unique_ptr<LineSelector> selectLinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing);
// Lines whose 1-based number is one of the values.
std::unique_ptr<LineSelector> selectLinesNumbered(const std::vector<double>& numbers);

} // namespace strandel
