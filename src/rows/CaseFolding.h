#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strandel {

// The code point Qt::CaseInsensitive compares c as (QChar::toCaseFolded(char32_t)), from a table
// built once; c outside Unicode or a surrogate is itself.
char32_t foldCase(char32_t c);

// Text as UTF-8 in the form the byte matchers search: a surrogate pair is one four-byte
// character, an unpaired surrogate three bytes ED A0..BF xx (generalized UTF-8).
std::string toSearchBytes(QStringView text);
// The same for the text with every code point case folded.
std::string toFoldedSearchBytes(QStringView text);

// One character of generalized UTF-8 starting at p (p < end): its code point and byte length. A
// byte that starts no complete sequence counts as one character of its own value, so that any
// bytes can be walked without reading past end.
struct DecodedCharacter {
    char32_t code;
    unsigned length;
};
DecodedCharacter decodeCharacter(const unsigned char* p, const unsigned char* end);

// Appends bytes case folded to out. When starts is given, it gets for each byte appended the
// offset (in bytes) of the character it was folded from, and one more entry for the end, so
// that a range of out maps back to a range of the input.
void appendFolded(std::string_view bytes, std::string& out, std::vector<std::uint32_t>* starts);

// Every code point that folds to folded (itself among them when it is a fold).
std::vector<char32_t> foldingTo(char32_t folded);

// Writes c as (generalized) UTF-8 to out, which has room for four bytes; returns the length.
unsigned encodeCharacter(char32_t c, char* out);

} // namespace strandel
