#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace strandel {

// The "ANSI" decoding: bytes that form valid UTF-8 decode as UTF-8; each byte of an invalid
// sequence becomes its Windows-1252 character (the five bytes that code page leaves undefined
// become U+0081, U+008D, U+008F, U+0090, U+009D). No byte is rejected or lost.
QString decodeAnsi(std::string_view bytes);
// The same decoding written to out, which has room for bytes.size() units; returns the end.
char16_t* decodeAnsiInto(std::string_view bytes, char16_t* out);

// The length of the valid UTF-8 sequence that starts at p (a byte of 0x80 or more), or 0 when the
// bytes there are no valid sequence: the rule of the ANSI decoding.
int validUtf8SequenceLength(const unsigned char* p, const unsigned char* end);

// Decodings chosen by a byte-order mark; the mark itself must already be skipped. A trailing
// incomplete code unit and an invalid code point become U+FFFD.
QString decodeUtf16(std::string_view bytes, bool bigEndian);
QString decodeUtf32(std::string_view bytes, bool bigEndian);

// Text the program writes: UTF-8 without a byte-order mark.
QByteArray encodeOutput(const QString& text);

} // namespace strandel
