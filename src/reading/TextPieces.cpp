#include "reading/TextPieces.h"

#include "platform/Guard.h"
#include "platform/MemoryPolicy.h"
#include "reading/Decoding.h"
#include "reading/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>

namespace strandel {

namespace {

// The end (just after the break) of the first line break that ends after `from`... precisely:
// the first break whose last byte lies at or after `from`; npos when none does.
size_t breakEndingFrom(std::string_view text, size_t from, LineRule rule)
{
    for (size_t at = from; at < text.size();) {
        const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
        if (!found)
            return std::string_view::npos;
        const size_t lineFeed = size_t(static_cast<const char*>(found) - text.data());
        if (rule != LineRule::CrLf || (lineFeed > 0 && text[lineFeed - 1] == '\r'))
            return lineFeed + 1;
        at = lineFeed + 1;
    }
    return std::string_view::npos;
}

// The end of the last line break in text, or npos.
size_t lastBreakEnd(std::string_view text, LineRule rule)
{
    size_t end = text.size();
    while (end > 0) {
        const void* found = ::memrchr(text.data(), '\n', end);
        if (!found)
            return std::string_view::npos;
        const size_t lineFeed = size_t(static_cast<const char*>(found) - text.data());
        if (rule != LineRule::CrLf || (lineFeed > 0 && text[lineFeed - 1] == '\r'))
            return lineFeed + 1;
        end = lineFeed;
    }
    return std::string_view::npos;
}

// The buffer the last reader on this thread left.
thread_local std::unique_ptr<char[]> spareBytes;
thread_local size_t spareSize = 0;

} // namespace

ReadBuffer::ReadBuffer()
    : bytes_(std::move(spareBytes))
    , size_(std::exchange(spareSize, 0))
{
}

ReadBuffer::~ReadBuffer()
{
    if (size_ <= kKeptBytes && size_ > spareSize) {
        spareBytes = std::move(bytes_);
        spareSize = size_;
    }
}

void ReadBuffer::grow(size_t size, size_t keep)
{
    std::unique_ptr<char[]> grown(new char[size]);
    if (keep > 0)
        std::memcpy(grown.get(), bytes_.get(), std::min(keep, size_));
    bytes_ = std::move(grown);
    size_ = size;
}

bool endsInBreak(std::string_view text, LineRule rule)
{
    if (text.empty() || text.back() != '\n')
        return false;
    return rule != LineRule::CrLf || (text.size() >= 2 && text[text.size() - 2] == '\r');
}

std::string_view lineText(std::string_view line, LineRule rule)
{
    if (!endsInBreak(line, rule))
        return line;
    // A Stream line's CR just before its LF is dropped with the break.
    const bool crLf = rule != LineRule::Lf && line.size() >= 2 && line[line.size() - 2] == '\r';
    return line.substr(0, line.size() - (crLf ? 2 : 1));
}

size_t lineEnd(std::string_view text, size_t from, LineRule rule)
{
    const size_t end = breakEndingFrom(text, from, rule);
    return end == std::string_view::npos ? text.size() : end;
}

size_t lineStart(std::string_view text, size_t from, size_t at, LineRule rule)
{
    size_t end = at;
    while (end > from) {
        const void* found = ::memrchr(text.data() + from, '\n', end - from);
        if (!found)
            return from;
        const size_t lineFeed = size_t(static_cast<const char*>(found) - text.data());
        if (rule != LineRule::CrLf || (lineFeed > from && text[lineFeed - 1] == '\r'))
            return lineFeed + 1;
        end = lineFeed;
    }
    return from;
}

qint64 countLineBreaks(std::string_view text, size_t from, size_t to, LineRule rule)
{
    if (to <= from)
        return 0;
    const std::string_view part = text.substr(from, to - from);
    if (rule != LineRule::CrLf)
        return qint64(countByte(part, '\n'));
    qint64 breaks = 0;
    for (size_t at = breakEndingFrom(part, 0, rule); at != std::string_view::npos; at = breakEndingFrom(part, at, rule))
        ++breaks;
    return breaks;
}

void appendGeneralizedUtf8(QStringView text, std::string& out)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
}

namespace {

// The first place at or after offset where a line of UTF-16 or UTF-32 text starts: just after a
// line feed unit (a break of the Stream rule whatever comes before it), at a whole unit from the
// mark. No pair of surrogates and no unit of another character holds one.
qint64 firstLineStartInUnits(const TextFile& file, qint64 offset)
{
    const TextMark mark = file.mark();
    const qint64 unit = mark == TextMark::Utf16Le || mark == TextMark::Utf16Be ? 2 : 4;
    const bool bigEndian = mark == TextMark::Utf16Be || mark == TextMark::Utf32Be;
    // The line feed's unit: its byte first or last, the others zero.
    char lineFeedUnit[4] = {};
    const qint64 lineFeedByte = bigEndian ? unit - 1 : 0;
    lineFeedUnit[lineFeedByte] = '\n';
    const qint64 textStart = file.markLength();
    // The first unit that ends at or after offset.
    const qint64 before = offset - unit - textStart;
    qint64 at = textStart + (before <= 0 ? 0 : (before + unit - 1) / unit * unit);
    constexpr qint64 kScan = qint64(64) << 10; // whole units of either size
    std::string scan(size_t(kScan), '\0');
    while (at < file.size()) {
        const qint64 got = file.read(at, scan.data(), kScan) / unit * unit;
        if (got <= 0)
            break;
        const char* bytes = scan.data();
        for (qint64 from = 0; from < got;) {
            const void* found = std::memchr(bytes + from, '\n', size_t(got - from));
            if (!found)
                break;
            const qint64 byte = static_cast<const char*>(found) - bytes;
            const qint64 unitStart = byte - byte % unit;
            from = byte + 1;
            if (std::memcmp(bytes + unitStart, lineFeedUnit, size_t(unit)) == 0)
                return at + unitStart + unit;
        }
        at += got;
    }
    return file.size();
}

} // namespace

qint64 firstLineStart(const TextFile& file, LineRule rule, qint64 offset)
{
    const qint64 textStart = file.markLength();
    if (offset <= textStart)
        return textStart;
    if (file.mark() != TextMark::None && file.mark() != TextMark::Utf8)
        return firstLineStartInUnits(file, offset);
    // A line starts just after a break; the break may begin a byte or two before offset.
    const qint64 back = rule == LineRule::CrLf ? 2 : 1;
    qint64 at = std::max(textStart, offset - back);
    std::string scan;
    const qint64 kScan = qint64(64) << 10;
    scan.resize(size_t(kScan) + 1);
    char carried = 0;
    bool haveCarried = false;
    while (at < file.size()) {
        const qint64 got = file.read(at, scan.data() + 1, kScan);
        if (got <= 0)
            break;
        scan[0] = carried;
        const std::string_view bytes(scan.data() + (haveCarried ? 0 : 1), size_t(got) + (haveCarried ? 1 : 0));
        const qint64 bytesStart = at - (haveCarried ? 1 : 0);
        // The break must end at or after offset.
        const qint64 from = std::max<qint64>(0, offset - 1 - bytesStart);
        const size_t end = breakEndingFrom(bytes, size_t(from), rule);
        if (end != std::string_view::npos)
            return bytesStart + qint64(end);
        carried = bytes.back();
        haveCarried = true;
        at += got;
    }
    return file.size();
}

TextPieces::TextPieces(const TextFile& file, LineRule rule, qint64 from, qint64 to, qint64 firstRead)
    : file_(file)
    , rule_(rule)
    , to_(std::min(to, file.size()))
    , readBytes_(std::clamp<qint64>(firstRead, 1, kReadBytes))
    , position_(std::max(from, file.markLength()))
    , rawEnd_(position_)
{
    const TextMark mark = file.mark();
    if (mark == TextMark::Utf16Le || mark == TextMark::Utf16Be)
        decoder_.emplace<Utf16ToUtf8>(mark == TextMark::Utf16Be);
    else if (mark == TextMark::Utf32Le || mark == TextMark::Utf32Be)
        decoder_.emplace<Utf32ToUtf8>(mark == TextMark::Utf32Be);
}

bool TextPieces::next(std::string_view& piece)
{
    if (done_)
        return false;
    return std::holds_alternative<std::monostate>(decoder_) ? nextRaw(piece) : nextTranscoded(piece);
}

bool TextPieces::nextTranscoded(std::string_view& piece)
{
    // The part of a line that the last piece left over moves to the front.
    if (carryFrom_ > 0) {
        decoded_.erase(0, carryFrom_);
        carryFrom_ = 0;
    }
    for (;;) {
        // A line longer than a read is read on in reads as long as what it holds so far, so
        // that it costs time in proportion to its length.
        const size_t lineSoFar = decoded_.size();
        // A range that ends before the file ends where a line starts.
        const qint64 want = std::min(std::max<qint64>(readBytes_, qint64(lineSoFar)), to_ - position_);
        readBytes_ = std::min(2 * readBytes_, kReadBytes);
        // Held here, kept as a row and copied into the list (see nextRaw).
        const qint64 grown = qint64(lineSoFar) + 2 * want;
        if (grown >= kLongLineBytes && !memoryPolicy::mayTake(grown * 3))
            throw Failure(QString::fromLocal8Bit(std::strerror(ENOMEM)));
        if (buffer_.size() < size_t(want))
            buffer_.grow(size_t(want), 0);
        const qint64 got = file_.read(position_, buffer_.data(), want);
        position_ += got;
        rawEnd_ = position_;
        const bool atEnd = got == 0 || position_ >= file_.size();
        const bool rangeDone = !atEnd && position_ >= to_;
        std::visit(
            [&](auto& decoder) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(decoder)>, std::monostate>) {
                    decoder.append(std::string_view(buffer_.data(), size_t(got)), decoded_);
                    if (atEnd)
                        decoder.finish(decoded_);
                }
            },
            decoder_);
        size_t cut = decoded_.size();
        if (atEnd) {
            done_ = true;
            endsFile_ = true;
        } else if (rangeDone) {
            done_ = true;
        } else {
            // Only the new text can end a line: the part carried holds no break (under CR LF,
            // its last byte may be the CR of one).
            const size_t from = lineSoFar > 0 ? lineSoFar - 1 : 0;
            const size_t found = lastBreakEnd(std::string_view(decoded_).substr(from), rule_);
            if (found == std::string_view::npos)
                continue;
            cut = from + found;
        }
        piece = std::string_view(decoded_).substr(0, cut);
        carryFrom_ = cut;
        return true;
    }
}

bool TextPieces::nextRaw(std::string_view& piece)
{
    // The part of a line that the last piece left over moves to the front.
    if (carryFrom_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + carryFrom_, carried_);
        carryFrom_ = 0;
    }
    const bool wholeRest = to_ >= file_.size();
    for (;;) {
        const qint64 bufferStart = rawEnd_;
        const qint64 want = std::max<qint64>(readBytes_, qint64(carried_));
        readBytes_ = std::min(2 * readBytes_, kReadBytes);
        if (buffer_.size() < carried_ + size_t(want)) {
            // A line this long is held here, kept as a row and copied into the list: when that
            // will not fit, the read fails as an allocation would, before the system ends the
            // program part way.
            const qint64 grown = qint64(carried_) + want;
            if (grown >= kLongLineBytes && !memoryPolicy::mayTake(grown * 3))
                throw Failure(QString::fromLocal8Bit(std::strerror(ENOMEM)));
            buffer_.grow(size_t(grown), carried_);
        }
        const qint64 got = file_.read(position_, buffer_.data() + carried_, want);
        position_ += got;
        const bool atEnd = got == 0 || position_ >= file_.size();
        const std::string_view data(buffer_.data(), carried_ + size_t(got));
        size_t cut = std::string_view::npos;
        if (!wholeRest && bufferStart + qint64(data.size()) >= to_) {
            // The range ends with the line that starts before to_.
            cut = breakEndingFrom(data, size_t(std::max<qint64>(0, to_ - 1 - bufferStart)), rule_);
            if (cut != std::string_view::npos)
                done_ = true;
        }
        if (cut == std::string_view::npos && atEnd) {
            cut = data.size();
            done_ = true;
            endsFile_ = true;
        }
        if (cut == std::string_view::npos)
            cut = lastBreakEnd(data, rule_);
        if (cut == std::string_view::npos) {
            // No line ends in what was read: read on behind it.
            carried_ = data.size();
            continue;
        }
        const std::string_view raw = data.substr(0, cut);
        rawEnd_ = bufferStart + qint64(cut);
        carryFrom_ = cut;
        carried_ = data.size() - cut;
        uncheckedPiece_ = leaveUnchecked_;
        piece = leaveUnchecked_ ? raw : checkedUtf8(raw, decoded_);
        return true;
    }
}

} // namespace strandel
