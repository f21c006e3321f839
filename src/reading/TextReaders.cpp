#include "reading/TextReaders.h"
#include "platform/Paths.h"

#include "reading/BufferPool.h"
#include "reading/Decoding.h"
#include "reading/FileBytes.h"

#include <QFile>
#include <QStringList>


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
DecodedText readDecoded(FileBytes& file, const QString& path, qsizetype lineLimit, qsizetype firstChunk, Decode decode,
    BreakOf breakOf, bool keepBreak)
{
    if (lineLimit < 0) {
        QByteArray bytes = file.whole(path);
        QString text = decode(bytes);
        bufferPool::giveBack(std::move(bytes));
        const QStringView lineBreak = *breakOf(text, true);
        return {std::move(text), lineBreak};
    }
    // Four bytes at least, so that a byte-order mark is always seen whole.
    for (qsizetype chunk = std::max<qsizetype>(firstChunk, 4);; chunk *= 2) {
        const QByteArray bytes = file.head(path, chunk);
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
    TextStream(FileBytes& file, const QString& path, bool unicode, qsizetype lineLimit = kNoLineLimit,
        qsizetype firstChunk = 0)
        : text_(readDecoded(
            file, path, lineLimit, firstChunk,
            [unicode](const QByteArray& bytes) { return decodeStream(bytes, unicode); }, lineFeedBreak, true)
                    .text)
    {
    }

    // The whole file's bytes, kept undecoded for a screen; only an ANSI stream is read so.
    struct Undecoded { };
    TextStream(FileBytes& file, const QString& path, Undecoded)
        : bytes_(file.whole(path))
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

// Lets go of a stream a check held open once the read of its file ends, however it ends, so that
// the next read of the same path opens it again.
class ReleasedAtEnd {
public:
    explicit ReleasedAtEnd(FileBytes& bytes)
        : bytes_(bytes)
    {
    }
    ~ReleasedAtEnd() { bytes_.release(); }
    ReleasedAtEnd(const ReleasedAtEnd&) = delete;
    ReleasedAtEnd& operator=(const ReleasedAtEnd&) = delete;

private:
    FileBytes& bytes_;
};

// A statement that needs an open stream fails when there is none, as a call on an unset object would.
TextStream& require(std::optional<TextStream>& stream)
{
    if (!stream)
        throw Failure(QStringLiteral("Object required"));
    return *stream;
}

} // namespace

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info { };
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool TextReaders::CheckByteOrderMark(const QString& path)
{
    Utf8BomFound = false;
    const QByteArray head = bytes.head(path, 4);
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
    const ReleasedAtEnd released(bytes);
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
    const ReleasedAtEnd released(bytes);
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
            stream.emplace(bytes, path, TextStream::Undecoded{});
        else
            stream.emplace(bytes, path, unicode, lineLimit, headChunkBytes);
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
        if (::stat(nativePath(path).constData(), &info) != 0)
            throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
        found = true;
    });
    guard.step(104, [&] {
        if (!found)
            throw Failure(QStringLiteral("Object required"));
        stream.emplace(bytes, path, unicode);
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
    QByteArray whole;
    const bool screened = screen != nullptr && keptLineNumbers != nullptr && lineLimit < 0;
    guard.step(106, [&] {
        if (screened)
            whole = bytes.whole(path);
        else
            decoded = readDecoded(bytes, path, lineLimit, headChunkBytes, decodeUtf8Marked, utf8BreakOf, false);
    });
    TextSpans lines;
    guard.step(110, [&] {
        std::optional<TextSpans> kept;
        if (screened) {
            const std::string_view afterMark = bytesView(whole, whole.startsWith("\xEF\xBB\xBF") ? 3 : 0);
            const bool crLf = afterMark.find("\r\n") != std::string_view::npos
                || afterMark.find('\n') == std::string_view::npos;
            kept = screenLines(afterMark, *screen, crLf ? LineBreaks::CarriageReturnLineFeed : LineBreaks::LineFeed,
                *keptLineNumbers);
            if (!kept)
                decoded = {decodeUtf8Marked(whole), {}};
        }
        if (kept)
            lines = std::move(*kept);
        else if (decoded.lineBreak.isNull())
            lines = SplitTextToLines(std::move(decoded.text));
        else
            lines = splitAtEvery(std::move(decoded.text), decoded.lineBreak);
    });
    bufferPool::giveBack(std::move(whole));
    return lines;
}

QString TextReaders::ReadFileToStringUTF(const QString& path, FailureSink& sink)
{
    Guarded guard(sink, kModule, QStringLiteral("ReadFileToStringUTF"));
    QString text;
    guard.step(106, [&] {
        QByteArray whole = bytes.whole(path);
        text = decodeUtf8Marked(whole);
        bufferPool::giveBack(std::move(whole));
    });
    return text;
}

} // namespace strandel
