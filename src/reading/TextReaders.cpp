#include "reading/TextReaders.h"

#include "platform/AsciiSearch.h"
#include "reading/BufferPool.h"
#include "reading/Decoding.h"

#include <QFile>
#include <QStringList>

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace strandel {

namespace {

const QString kModule = QStringLiteral("Extract1");

std::string_view bytesView(const QByteArray& bytes, qsizetype skip)
{
    return std::string_view(bytes.constData() + skip, size_t(bytes.size() - skip));
}

// The decoding of the text stream of the scripting service, in ANSI or Unicode mode.
QString decodeStream(const QByteArray& bytes, bool unicode)
{
    if (!unicode)
        return decodeAnsi(bytesView(bytes, 0));
    const auto b = [&](int i) { return bytes.size() > i ? static_cast<unsigned char>(bytes[i]) : 0x100; };
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0)
        return decodeUtf32(bytesView(bytes, 4), false);
    if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)
        return decodeUtf32(bytesView(bytes, 4), true);
    if (b(0) == 0xFE && b(1) == 0xFF)
        return decodeUtf16(bytesView(bytes, 2), true);
    if (b(0) == 0xFF && b(1) == 0xFE)
        return decodeUtf16(bytesView(bytes, 2), false);
    return decodeUtf16(bytesView(bytes, 0), false);
}

QString decodeUtf8Marked(const QByteArray& bytes)
{
    return decodeAnsi(bytesView(bytes, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0));
}

// A decoded text and the line break its lines are split at.
struct DecodedText {
    QString text;
    QStringView lineBreak;
};

// The decoded text of a whole file, or with a line limit of its head: read in growing chunks
// until the text holds lineLimit line breaks, and cut so that it splits into exactly its first
// lineLimit lines (after the break when keepBreak, before it otherwise). A chunk that cuts a
// character or a code unit decodes differently only at its very end, after its last line break,
// so every line kept is the line the whole file gives. breakOf(text, whole) names the line break
// of the file from a head of it (whole when the head is the whole file), or nothing when the head
// cannot tell yet.
template <typename Decode, typename BreakOf>
DecodedText readDecoded(
    const QString& path, qsizetype lineLimit, qsizetype firstChunk, Decode decode, BreakOf breakOf, bool keepBreak)
{
    if (lineLimit < 0) {
        QByteArray bytes = readWholeFile(path);
        QString text = decode(bytes);
        bufferPool::giveBack(std::move(bytes));
        const QStringView lineBreak = *breakOf(text, true);
        return {std::move(text), lineBreak};
    }
    // Four bytes at least, so that a byte-order mark is always seen whole.
    for (qsizetype chunk = std::max<qsizetype>(firstChunk, 4);; chunk *= 2) {
        const QByteArray bytes = readFileHead(path, chunk);
        QString text = decode(bytes);
        const bool whole = bytes.size() < chunk;
        const std::optional<QStringView> lineBreak = breakOf(text, whole);
        if (whole)
            return {std::move(text), *lineBreak};
        if (!lineBreak)
            continue;
        qsizetype found = -lineBreak->size();
        qsizetype breaks = 0;
        while (breaks < lineLimit) {
            found = QStringView(text).indexOf(*lineBreak, found + lineBreak->size());
            if (found < 0)
                break;
            ++breaks;
        }
        if (breaks == lineLimit) {
            text.truncate(lineLimit == 0 ? 0 : found + (keepBreak ? lineBreak->size() : 0));
            return {std::move(text), *lineBreak};
        }
    }
}

std::optional<QStringView> lineFeedBreak(QStringView, bool)
{
    return QStringView(u"\n");
}

// The UTF-8 reader's break: CR LF as soon as the file holds one; LF only once the whole file is
// known to hold none.
std::optional<QStringView> utf8BreakOf(QStringView text, bool whole)
{
    if (whole)
        return utf8LineBreak(text);
    if (text.contains(u"\r\n"))
        return QStringView(u"\r\n");
    return std::nullopt;
}

// The text stream of the scripting service: the file (or its head, with a line limit) decoded in
// ANSI or Unicode mode.
class TextStream {
public:
    TextStream(const QString& path, bool unicode, qsizetype lineLimit = kNoLineLimit, qsizetype firstChunk = 0)
        : text_(readDecoded(
            path, lineLimit, firstChunk, [unicode](const QByteArray& bytes) { return decodeStream(bytes, unicode); },
            lineFeedBreak, true)
                    .text)
    {
    }

    // The whole file's bytes, kept undecoded for a screen; only an ANSI stream is read so.
    struct Undecoded { };
    TextStream(const QString& path, Undecoded)
        : bytes_(readWholeFile(path))
    {
    }
    ~TextStream() { bufferPool::giveBack(std::move(bytes_)); }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    bool atEnd() const { return text_.isEmpty() && bytes_.isEmpty(); }
    QString takeText() { return std::move(text_); }
    std::string_view bytes() const { return bytesView(bytes_, 0); }

private:
    QString text_;
    QByteArray bytes_;
};

// A statement that needs an open stream fails when there is none, as a call on an unset object would.
TextStream& require(std::optional<TextStream>& stream)
{
    if (!stream)
        throw Failure(QStringLiteral("Object required"));
    return *stream;
}

} // namespace

TextSpans::~TextSpans()
{
    bufferPool::giveBack(std::move(text_));
}

TextSpans& TextSpans::operator=(TextSpans&& other) noexcept
{
    bufferPool::giveBack(std::move(text_));
    text_ = std::move(other.text_);
    spans_ = std::move(other.spans_);
    return *this;
}

qsizetype TextSpans::firstStartingAfter(qsizetype position, qsizetype from, qsizetype to) const
{
    const auto begin = spans_.begin() + from;
    const auto found = std::upper_bound(
        begin, spans_.begin() + to, position, [](qsizetype value, const Span& span) { return value < span.start; });
    return from + (found - begin);
}

QStringList TextSpans::toStringList() const
{
    QStringList list;
    list.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        list.append(at(i).toString());
    return list;
}

QStringView utf8LineBreak(QStringView text)
{
    if (!text.contains(u"\r\n") && text.contains(u'\n'))
        return u"\n";
    return u"\r\n";
}

TextSpans splitAtEvery(QString text, QStringView lineBreak)
{
    std::vector<TextSpans::Span> spans;
    const QStringView view(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = view.indexOf(lineBreak, start);
        if (found < 0)
            break;
        spans.push_back({start, found - start});
        start = found + lineBreak.size();
    }
    spans.push_back({start, text.size() - start});
    return TextSpans(std::move(text), std::move(spans));
}

TextSpans SplitTextToLines(QString text)
{
    const QStringView lineBreak = utf8LineBreak(text);
    return splitAtEvery(std::move(text), lineBreak);
}

namespace {

// The position of the first LF at or after from, or size when there is none.
qsizetype findLineFeed(const char16_t* data, qsizetype from, qsizetype size)
{
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, lineFeed));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
    for (; i < size; ++i) {
        if (data[i] == u'\n')
            return i;
    }
    return size;
}

} // namespace

TextSpans splitStreamLines(QString text)
{
    std::vector<TextSpans::Span> spans;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        const qsizetype end = findLineFeed(data, start, size);
        qsizetype lineEnd = end;
        if (end < size && lineEnd > start && data[lineEnd - 1] == u'\r')
            --lineEnd;
        spans.push_back({start, lineEnd - start});
        start = end + 1;
    }
    if (spans.empty())
        spans.push_back({});
    return TextSpans(std::move(text), std::move(spans));
}

namespace {

// Where the lines of a file end: at LF (a CR just before it dropped), or only at CR LF.
enum class LineBreaks { LineFeed, CarriageReturnLineFeed };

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

// The decoded lines of bytes that hold the screen's text, and the index of each among all lines;
// nothing when the bytes hold a character that a caseless search folds to the text's k or s.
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

} // namespace

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool TextReaders::CheckByteOrderMark(const QString& path)
{
    Utf8BomFound = false;
    const QByteArray head = readFileHead(path, 4);
    unsigned char first[4] = {0, 0, 0, 0};
    const qsizetype length = std::min<qsizetype>(head.size(), 4);
    for (qsizetype i = 0; i < length; ++i)
        first[i] = static_cast<unsigned char>(head[i]);
    if (length >= 4 && first[0] == 0xFF && first[1] == 0xFE && first[2] == 0 && first[3] == 0)
        return true;
    if (length >= 4 && first[0] == 0 && first[1] == 0 && first[2] == 0xFE && first[3] == 0xFF)
        return true;
    if (length >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
        Utf8BomFound = true;
        return false;
    }
    if (length >= 2 && first[0] == 0xFF && first[1] == 0xFE)
        return true;
    if (length >= 2 && first[0] == 0xFE && first[1] == 0xFF)
        return true;
    return false;
}

ReadResult TextReaders::ReadFileToStringLine(const QString& path, qsizetype lineLimit, const LineScreen* screen)
{
    CollectedFailures failures;
    Guarded guard(failures, kModule, QStringLiteral("ReadFileToStringLine"));
    TextSpans lines;
    std::optional<std::vector<qsizetype>> keptLineNumbers;
    guard.step(100, [&] { UnicodeBomFound = CheckByteOrderMark(path); });
    if (guard.test(102, [&] { return Utf8BomFound; }))
        guard.step(104, [&] { lines = ReadFileToStringUTFLine(path, failures, lineLimit, screen, &keptLineNumbers); });
    else
        guard.step(106, [&] {
            lines = ReadFileToStringFSOLine(path, UnicodeBomFound, failures, lineLimit, screen, &keptLineNumbers);
        });
    if (lines.count() == 0)
        lines = TextSpans::oneEmpty();
    return {std::move(lines), std::move(failures.failures), std::move(keptLineNumbers)};
}

ReadResult TextReaders::ReadFileToStringNoLine(const QString& path)
{
    CollectedFailures failures;
    Guarded guard(failures, kModule, QStringLiteral("ReadFileToStringNoLine"));
    TextSpans pieces;
    guard.step(100, [&] { UnicodeBomFound = CheckByteOrderMark(path); });
    guard.step(102, [&] { UnicodeBomFound = CheckByteOrderMark(path); });
    if (guard.test(104, [&] { return Utf8BomFound; })) {
        QString whole;
        guard.step(108, [&] { whole = ReadFileToStringUTF(path, failures); });
        const qsizetype size = whole.size();
        pieces = TextSpans(std::move(whole), {TextSpans::Span{0, size}});
    } else {
        guard.step(110, [&] { pieces = ReadFileToStringFSO(path, UnicodeBomFound, failures); });
    }
    if (pieces.count() == 0)
        pieces = TextSpans::oneEmpty();
    return {std::move(pieces), std::move(failures.failures)};
}

TextSpans TextReaders::ReadFileToStringFSOLine(const QString& path, bool unicode, FailureSink& sink,
    qsizetype lineLimit, const LineScreen* screen, std::optional<std::vector<qsizetype>>* keptLineNumbers)
{
    Guarded guard(sink, kModule, QStringLiteral("ReadFileToStringFSOLine"));
    std::optional<TextStream> stream;
    TextSpans lines;
    const bool screened = screen != nullptr && keptLineNumbers != nullptr && !unicode && lineLimit < 0;
    guard.step(102, [&] {
        if (screened)
            stream.emplace(path, TextStream::Undecoded{});
        else
            stream.emplace(path, unicode, lineLimit, headChunkBytes);
    });
    if (guard.test(106, [&] { return require(stream).atEnd(); })) {
        lines = TextSpans::oneEmpty();
    } else {
        guard.step(116, [&] {
            TextStream& open = require(stream);
            std::optional<TextSpans> kept;
            if (screened)
                kept = screenLines(open.bytes(), *screen, LineBreaks::LineFeed, *keptLineNumbers);
            lines = kept ? std::move(*kept) : splitStreamLines(screened ? decodeAnsi(open.bytes()) : open.takeText());
        });
    }
    guard.step(120, [&] {
        require(stream);
        stream.reset();
    });
    return lines;
}

TextSpans TextReaders::ReadFileToStringFSO(const QString& path, bool unicode, FailureSink& sink)
{
    constexpr qsizetype kPiece = 65536;
    Guarded guard(sink, kModule, QStringLiteral("ReadFileToStringFSO"));
    std::optional<TextStream> stream;
    bool found = false;
    TextSpans pieces;
    guard.step(102, [&] {
        struct stat info { };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
        found = true;
    });
    guard.step(104, [&] {
        if (!found)
            throw Failure(QStringLiteral("Object required"));
        stream.emplace(path, unicode);
    });
    if (guard.test(108, [&] { return require(stream).atEnd(); })) {
        pieces = TextSpans::oneEmpty();
    } else {
        guard.step(118, [&] {
            QString text = require(stream).takeText();
            std::vector<TextSpans::Span> spans;
            spans.reserve(size_t(text.size() / kPiece + 1));
            for (qsizetype start = 0; start < text.size(); start += kPiece)
                spans.push_back({start, std::min(kPiece, text.size() - start)});
            pieces = TextSpans(std::move(text), std::move(spans));
        });
    }
    guard.step(122, [&] {
        require(stream);
        stream.reset();
    });
    return pieces;
}

TextSpans TextReaders::ReadFileToStringUTFLine(const QString& path, FailureSink& sink, qsizetype lineLimit,
    const LineScreen* screen, std::optional<std::vector<qsizetype>>* keptLineNumbers)
{
    Guarded guard(sink, kModule, QStringLiteral("ReadFileToStringUTFLine"));
    DecodedText decoded;
    QByteArray bytes;
    const bool screened = screen != nullptr && keptLineNumbers != nullptr && lineLimit < 0;
    guard.step(106, [&] {
        if (screened)
            bytes = readWholeFile(path);
        else
            decoded = readDecoded(path, lineLimit, headChunkBytes, decodeUtf8Marked, utf8BreakOf, false);
    });
    TextSpans lines;
    guard.step(110, [&] {
        std::optional<TextSpans> kept;
        if (screened) {
            const std::string_view afterMark = bytesView(bytes, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
            const bool crLf = afterMark.find("\r\n") != std::string_view::npos
                || afterMark.find('\n') == std::string_view::npos;
            kept = screenLines(afterMark, *screen, crLf ? LineBreaks::CarriageReturnLineFeed : LineBreaks::LineFeed,
                *keptLineNumbers);
            if (!kept)
                decoded = {decodeUtf8Marked(bytes), {}};
        }
        if (kept)
            lines = std::move(*kept);
        else if (decoded.lineBreak.isNull())
            lines = SplitTextToLines(std::move(decoded.text));
        else
            lines = splitAtEvery(std::move(decoded.text), decoded.lineBreak);
    });
    bufferPool::giveBack(std::move(bytes));
    return lines;
}

QString TextReaders::ReadFileToStringUTF(const QString& path, FailureSink& sink)
{
    Guarded guard(sink, kModule, QStringLiteral("ReadFileToStringUTF"));
    QString text;
    guard.step(106, [&] {
        QByteArray bytes = readWholeFile(path);
        text = decodeUtf8Marked(bytes);
        bufferPool::giveBack(std::move(bytes));
    });
    return text;
}

} // namespace strandel
