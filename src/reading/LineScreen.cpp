#include "reading/LineScreen.h"

#include "platform/AsciiSearch.h"
#include "reading/BufferPool.h"
#include "reading/Decoding.h"

#include <cstring>

namespace strandel {

namespace {

// The position of the next line break at or after from, and where the line before it ends.
struct Break {
    size_t lineEnd;
    size_t next; // the first byte after the break; npos when the text ends without one
};

Break nextBreak(std::string_view bytes, size_t from, LineBreaks rule)
{
    for (size_t at = from;;) {
        const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        if (found == nullptr)
            return {bytes.size(), std::string_view::npos};
        const size_t lineFeed = size_t(static_cast<const char*>(found) - bytes.data());
        const bool carriageReturn = lineFeed > from && bytes[lineFeed - 1] == '\r';
        if (rule == LineBreaks::LineFeed)
            return {carriageReturn ? lineFeed - 1 : lineFeed, lineFeed + 1};
        if (carriageReturn)
            return {lineFeed - 1, lineFeed + 1};
        at = lineFeed + 1;
    }
}

} // namespace

std::optional<TextSpans> screenLines(std::string_view bytes, const LineScreen& screen, LineBreaks rule,
    std::optional<std::vector<qsizetype>>& keptLineNumbers)
{
    const std::string_view needle(screen.ascii.constData(), size_t(screen.ascii.size()));
    if (screen.caseless) {
        const QByteArray lower = screen.ascii.toLower();
        if ((lower.contains('k') && bytes.find("\xE2\x84\xAA") != std::string_view::npos)
            || (lower.contains('s') && bytes.find("\xC5\xBF") != std::string_view::npos))
            return std::nullopt;
    }
    struct Kept {
        size_t start;
        size_t end;
    };
    std::vector<Kept> kept;
    std::vector<qsizetype>& lineNumbers = keptLineNumbers.emplace();
    size_t lineStart = 0;
    qsizetype lineNumber = 0;
    for (size_t hit = findAscii(bytes, 0, needle, screen.caseless); hit != std::string_view::npos;) {
        // Move to the line that holds the hit, counting the breaks passed.
        Break end = nextBreak(bytes, lineStart, rule);
        while (end.next != std::string_view::npos && end.next <= hit) {
            lineStart = end.next;
            ++lineNumber;
            end = nextBreak(bytes, lineStart, rule);
        }
        kept.push_back({lineStart, end.lineEnd});
        lineNumbers.push_back(lineNumber);
        if (end.next == std::string_view::npos)
            break;
        lineStart = end.next;
        ++lineNumber;
        hit = findAscii(bytes, lineStart, needle, screen.caseless);
    }
    if (kept.empty())
        return TextSpans::oneEmpty();
    // The kept lines one after another, an LF between them so that no match spans two.
    size_t room = 0;
    for (const Kept& line : kept)
        room += line.end - line.start + 1;
    QString text = bufferPool::takeText(qsizetype(room));
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    std::vector<TextSpans::Span> spans;
    spans.reserve(kept.size());
    for (const Kept& line : kept) {
        char16_t* const lineBegin = out;
        out = decodeAnsiInto(bytes.substr(line.start, line.end - line.start), out);
        spans.push_back({lineBegin - begin, out - lineBegin});
        *out++ = u'\n';
    }
    text.truncate(out - begin);
    return TextSpans(std::move(text), std::move(spans));
}


} // namespace strandel
