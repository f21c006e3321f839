#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text as UTF-8 bytes: the check that keeps valid UTF-8 as it is, and the transcoders that turn
// every other input into UTF-8 once, with exactly the decodings of Decoding.h.
namespace strandel {

// True when every byte sequence is valid UTF-8 as decodeAnsi judges it: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no stray continuation bytes, nothing cut off at
// the end.
bool isValidUtf8(std::string_view bytes);

// How many bytes at the end of `bytes` (0 to 3) begin a UTF-8 sequence that more bytes could
// still complete, so that a reader carries them into its next piece before judging them. Text
// cut there decodes piece by piece exactly as it decodes whole, and its pieces are valid exactly
// when the whole is.
size_t unfinishedUtf8Tail(std::string_view bytes);

// decodeAnsi's decoding written as UTF-8, appended to out: valid sequences are copied as they
// are, each byte of an invalid sequence becomes the UTF-8 of its Windows-1252 character. The
// UTF-16 of the result equals decodeAnsi(bytes) for every input. (Take that UTF-16 with
// utf16FromGeneralizedUtf8, not QString::fromUtf8, which drops a U+FEFF at the start.)
void appendAnsiAsUtf8(std::string_view bytes, std::string& out);
// The bytes as text: themselves where they are valid UTF-8, else their appendAnsiAsUtf8 decoding,
// written into room (emptied first), which must outlive the view.
std::string_view checkedUtf8(std::string_view bytes, std::string& room);

// UTF-16 (chosen by a mark, the mark already skipped) to UTF-8, in pieces: an odd byte and a high
// surrogate wait across calls. A lone surrogate is written in its three-byte generalized form
// (ED A0..BF xx), so nothing is lost; finish() writes what still waits (a pending high surrogate
// in its generalized form, then U+FFFD for an odd trailing byte). utf16FromGeneralizedUtf8 of the
// output equals decodeUtf16 of the whole input, however it is cut into pieces.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(bool bigEndian);
    void append(std::string_view bytes, std::string& out);
    void finish(std::string& out);

private:
    bool bigEndian_;
    bool hasOddByte_ = false;
    unsigned char oddByte_ = 0;
    char16_t highSurrogate_ = 0; // 0 when none waits
};

// UTF-32 likewise, with decodeUtf32's rules: a code point above U+10FFFF or a surrogate becomes
// U+FFFD, and so does an incomplete unit at the end (written by finish()).
class Utf32ToUtf8 {
public:
    explicit Utf32ToUtf8(bool bigEndian);
    void append(std::string_view bytes, std::string& out);
    void finish(std::string& out);

private:
    bool bigEndian_;
    unsigned char pending_[4] = {};
    int pendingCount_ = 0;
};

// The UTF-16 of generalized UTF-8 (valid UTF-8 plus encoded lone surrogates). Any other invalid
// byte becomes its Windows-1252 character, as in decodeAnsi.
QString utf16FromGeneralizedUtf8(std::string_view bytes);

// True when the bytes hold an encoded lone surrogate (ED A0..BF).
bool holdsEncodedSurrogate(std::string_view bytes);

// How many bytes equal `byte` (to number lines).
size_t countByte(std::string_view bytes, char byte);
// What copyRows wrote.
struct CopiedRows {
    size_t size = 0;          // the bytes written
    bool metNonAscii = false; // the text holds a byte outside ASCII
};
// Copies the rows of a text of lines to out, in one pass 32 bytes at a time, and appends to ends
// where each row ends in out, counted from base: a row ends after an LF (with lineFeedAloneEnds
// false, only after an LF right after a CR), and a CR right before the LF that ends a row is
// left out. The text's last line, if no break ends it, is copied as it is, with no end. out has
// room for text.size() bytes.
CopiedRows copyRows(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends);

// The vector paths of isValidUtf8, countByte and copyRows one by one, which choose the
// widest the processor has, so that tests and benchmarks also reach the path they do not choose.
// The AVX2 ones only where avx2Supported().
namespace utf8Paths {
bool avx2Supported();
bool isValidUtf8Sse2(std::string_view bytes);
bool isValidUtf8Avx2(std::string_view bytes);
size_t countByteSse2(std::string_view bytes, char byte);
size_t countByteAvx2(std::string_view bytes, char byte);
CopiedRows copyRowsSse2(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends);
CopiedRows copyRowsAvx2(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends);
} // namespace utf8Paths

} // namespace strandel
