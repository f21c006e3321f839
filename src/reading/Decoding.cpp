/*
 * Turns raw file bytes into QString text. decodeAnsiInto() takes UTF-8 wherever a valid sequence
 * starts and maps every other byte alone through windows1252(), so text that mixes UTF-8 and
 * single-byte text decodes without failing. decodeAnsi() and decodeUtf16() write into buffers from
 * bufferPool sized for the most units the input can give, while decodeUtf32() grows an ordinary
 * QString. A trailing partial unit, and in UTF-32 a value that is out of range or a surrogate,
 * becomes U+FFFD.
 */
#include "reading/Decoding.h"

#include "reading/BufferPool.h"

#include <emmintrin.h>

#include <cstring>

namespace strandel {

namespace {

// Indexed by byte minus 0x80, for bytes 0x80 to 0x9F only; windows1252() takes every other byte as
// the code point of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

char16_t windows1252(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

} // namespace

// Length of the valid UTF-8 sequence starting at p, or 0 when it is not valid there.
int validUtf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const auto avail = end - p;
    // C0 and C1 are left out, since they could only start an overlong two-byte form.
    if (lead >= 0xC2 && lead <= 0xDF)
        return avail >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (avail < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F
        // would encode a surrogate from D800 to DFFF.
        if (lead == 0xE0 && p[1] < 0xA0)
            return 0;
        if (lead == 0xED && p[1] > 0x9F)
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (avail < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        // F0 followed by less than 90 would be an overlong form, and F4 followed by more than 8F
        // would go beyond U+10FFFF; a lead above F4, or a stray continuation byte, gives 0.
        if (lead == 0xF0 && p[1] < 0x90)
            return 0;
        if (lead == 0xF4 && p[1] > 0x8F)
            return 0;
        return 4;
    }
    return 0;
}


QString decodeAnsi(std::string_view bytes)
{
    // One unit per byte is the most the input can give, so the buffer never overflows and is only
    // cut down to size afterwards.
    QString text = bufferPool::takeText(qsizetype(bytes.size()));
    const char16_t* end = decodeAnsiInto(bytes, reinterpret_cast<char16_t*>(text.data()));
    text.truncate(end - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}

char16_t* decodeAnsiInto(std::string_view bytes, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, sixteen bytes at a time. The output never runs ahead of the input (no
        // byte gives more than one unit, a four-byte sequence two), so the sixteen units written
        // always fit, also when only the ASCII bytes before a non-ASCII one are kept.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i zero = _mm_setzero_si128();
            // Unpacking against zero widens each byte into a 16-bit unit, as the ASCII bytes
            // require.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const int nonAscii = _mm_movemask_epi8(bytes);
            // The mask has a bit set for each byte with its high bit set, so the trailing zeros
            // count the ASCII bytes before the first other one: a mask of 0x0020 keeps 5.
            const int ascii = nonAscii == 0 ? 16 : __builtin_ctz(unsigned(nonAscii));
            out += ascii;
            p += ascii;
            if (ascii < 16)
                break;
        }
        if (p >= end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *out++ = lead;
            ++p;
            continue;
        }
        const int length = validUtf8SequenceLength(p, end);
        if (length == 0) {
            *out++ = windows1252(lead);
            ++p;
            continue;
        }
        char32_t code = 0;
        // The lead's payload bits are joined with six bits from each continuation: C3 A9 gives (3
        // << 6) | 0x29 = U+00E9.
        if (length == 2)
            code = ((lead & 0x1F) << 6) | (p[1] & 0x3F);
        else if (length == 3)
            code = ((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        else
            code = ((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (code >= 0x10000) {
            // Above the BMP a surrogate pair is written: U+1F600 becomes D83D DE00.
            code -= 0x10000;
            *out++ = char16_t(0xD800 + (code >> 10));
            *out++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = char16_t(code);
        }
        p += length;
    }
    return out;
}

QString decodeUtf16(std::string_view bytes, bool bigEndian)
{
    const size_t units = bytes.size() / 2;
    const bool partial = bytes.size() % 2 != 0;
    // One more unit than whole pairs when an odd byte is left over, for the U+FFFD written at the
    // end.
    QString text = bufferPool::takeText(qsizetype(units + (partial ? 1 : 0)));
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < units; ++i, p += 2)
        out[i] = bigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t(p[0] | (p[1] << 8));
    if (partial)
        out[units] = 0xFFFD;
    return text;
}

QString decodeUtf32(std::string_view bytes, bool bigEndian)
{
    QString text;
    text.reserve(qsizetype(bytes.size() / 4 + 1));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 4;
    for (size_t i = 0; i < units; ++i, p += 4) {
        const char32_t code = bigEndian ? (char32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                                        : (char32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
        // QChar::fromUcs4, not QString::fromUcs4, which takes a U+FEFF for a mark and drops it.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            text += QChar(0xFFFD);
        else
            text += QStringView(QChar::fromUcs4(code));
    }
    // Leftover bytes short of a whole unit stand for one U+FFFD.
    if (bytes.size() % 4 != 0)
        text += QChar(0xFFFD);
    return text;
}

QByteArray encodeOutput(const QString& text)
{
    return text.toUtf8();
}

} // namespace strandel
