// SplitTextToLines and the text-stream line rule on arbitrary UTF-16 text.
#include "FuzzInput.h"
#include "reading/TextReaders.h"

using namespace strandel;
using namespace strandel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only size / 2 UTF-16 units are read, so an odd last byte is dropped.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));

    const TextSpans lines = SplitTextToLines(text);
    require(lines.count() >= 1, "at least one line");
    const QString lineBreak = utf8LineBreak(text).toString();
    // The lines joined by the one break found must rebuild the text exactly: "a\r\nb" gives "a"
    // and "b", which CR LF joins back.
    require(lines.toStringList().join(lineBreak) == text, "lines joined by their break give the text back");
    // Whenever the text holds a CR LF, that is the break reported.
    require(lineBreak == QStringLiteral("\r\n") || !text.contains(QStringLiteral("\r\n")), "CR LF wins when present");
    for (qsizetype i = 0; i + 1 < lines.count(); ++i)
        require(lines.span(i).start < lines.span(i + 1).start, "lines in text order");

    // For the stream rule only two things are checked: each span lies in the text and no line
    // holds an LF.
    const TextSpans stream = splitStreamLines(text);
    require(stream.count() >= 1, "at least one stream line");
    for (qsizetype i = 0; i < stream.count(); ++i) {
        const TextSpans::Span& s = stream.span(i);
        require(s.start >= 0 && s.length >= 0 && s.start + s.length <= text.size(), "stream line inside the text");
        require(!stream.at(i).contains(u'\n'), "no LF inside a stream line");
    }
    return 0;
}
