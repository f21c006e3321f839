#pragma once

#include "reading/TextFile.h"
#include "reading/Utf8Text.h"

#include <QStringView>

#include <memory>

#include <string>
#include <string_view>
#include <variant>

namespace strandel {

// Bytes read from a file. It grows without clearing the new bytes, and what one reader leaves is
// taken by the next on the same thread, so a run over many files neither clears nor faults in a
// fresh buffer for each.
class ReadBuffer {
public:
    ReadBuffer();
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    char* data() { return bytes_.get(); }
    size_t size() const { return size_; }
    // Makes it size bytes long, keeping its first `keep` bytes; the others are undefined.
    void grow(size_t size, size_t keep);

    // The largest buffer left for the next reader; a longer one is freed.
    static constexpr size_t kKeptBytes = size_t(4) << 20;

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
};

// The text of a file as UTF-8, a piece of whole lines at a time, read into buffers that are
// reused from piece to piece. A file whose bytes are valid UTF-8 (no mark or the UTF-8 mark) is
// never converted: a piece is its own bytes. Other text is transcoded once into UTF-8: bytes of
// invalid sequences as their Windows-1252 characters, UTF-16 and UTF-32 by their marks (a lone
// surrogate as its three-byte generalized form, so that nothing is lost). A line that crosses the
// end of a read is carried into the next piece; a line longer than a read makes the buffer grow.
class TextPieces {
public:
    // Reads the lines that start in [from, to) of the file's raw bytes; from must be where a
    // line starts (firstLineStart gives one) and lie before to, unless to is the file's size:
    // the range then runs to the end of the file. UTF-16 and UTF-32 text is transcoded a read at
    // a time; its ranges end where a line starts (firstLineStart), or at the file's end.
    // firstRead: the bytes of the first read, doubled at each read up to kReadBytes; a search
    // that needs only a file's first lines reads little more than those.
    TextPieces(const TextFile& file, LineRule rule, qint64 from, qint64 to, qint64 firstRead = kReadBytes);

    // The next piece: whole lines, each ending in its break, except that the file's last line
    // may have none. False once the range is read.
    bool next(std::string_view& piece);
    // True when the piece last given ends the file's text.
    bool endsFile() const { return endsFile_; }
    // The raw offset of the text after the piece last given (where the next line starts).
    qint64 rawEnd() const { return rawEnd_; }
    // Pieces of a file of UTF-8 or ANSI bytes are given as read, without their check as UTF-8,
    // for a search that checks the lines it keeps itself (FileSearch::takesUncheckedPieces).
    void leaveUnchecked() { leaveUnchecked_ = true; }
    // True when the piece last given holds the bytes as read, which may not be valid UTF-8.
    bool uncheckedPiece() const { return uncheckedPiece_; }

    // The bytes read at a time.
    static constexpr qint64 kReadBytes = qint64(256) << 10;
    // From this length on, a line's buffer grows only when the memory left holds it three times.
    static constexpr qint64 kLongLineBytes = qint64(64) << 20;

private:
    bool nextRaw(std::string_view& piece);
    bool nextTranscoded(std::string_view& piece);

    const TextFile& file_;
    const LineRule rule_;
    const qint64 to_;
    // The decoder of a UTF-16 or UTF-32 file, whose state (an odd byte, a high surrogate, part
    // of a unit) is carried from read to read; none for UTF-8 and the ANSI bytes.
    std::variant<std::monostate, Utf16ToUtf8, Utf32ToUtf8> decoder_;
    qint64 readBytes_;     // the bytes of the next read
    qint64 position_;      // the next raw byte to read
    qint64 rawEnd_;
    bool endsFile_ = false;
    bool done_ = false;
    bool leaveUnchecked_ = false;
    bool uncheckedPiece_ = false;
    ReadBuffer buffer_;    // the carried part of a line, then the bytes read after it
    size_t carried_ = 0;   // the bytes of a line begun but not given yet
    size_t carryFrom_ = 0; // where they lie in the buffer until the next piece moves them
    std::string decoded_;  // a piece transcoded into UTF-8 (of a UTF-16 or UTF-32 file: with the part
                           // of a line carried, from carryFrom_)
};

// The first place at or after `offset` where a line of the file starts (the end of the file when
// no line starts there); offset lies after the mark.
qint64 firstLineStart(const TextFile& file, LineRule rule, qint64 offset);

// True when text ends in a line break under rule.
bool endsInBreak(std::string_view text, LineRule rule);

// Where a line's text ends under rule: before its break (a Stream line's CR before LF dropped).
// line is one line with its break, or the file's last line without one.
std::string_view lineText(std::string_view line, LineRule rule);

// The end of the first line of text that starts at `from` (just after its break), or text's size.
size_t lineEnd(std::string_view text, size_t from, LineRule rule);
// Where the line holding byte `at` starts, searching back no further than `from`.
size_t lineStart(std::string_view text, size_t from, size_t at, LineRule rule);
// Appends the UTF-16 code units of text as generalized UTF-8 (a lone surrogate in its
// three-byte form).
void appendGeneralizedUtf8(QStringView text, std::string& out);

// The line breaks in text[from, to) under rule.
qint64 countLineBreaks(std::string_view text, size_t from, size_t to, LineRule rule);

} // namespace strandel
