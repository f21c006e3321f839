#include "reading/Utf8Text.h"

#include "reading/Decoding.h"

#include <algorithm>

namespace strandel {

namespace {

void appendUnits(QStringView text, std::string& out)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    const QString decoded = decodeAnsi(bytes);
    std::string again;
    appendUnits(decoded, again);
    return again == bytes;
}

size_t unfinishedUtf8Tail(std::string_view)
{
    return 0;
}

void appendAnsiAsUtf8(std::string_view bytes, std::string& out)
{
    appendUnits(decodeAnsi(bytes), out);
}

void Utf16ToUtf8::append(std::string_view bytes, std::string&)
{
    pending_.append(bytes);
}

void Utf16ToUtf8::finish(std::string& out)
{
    appendUnits(decodeUtf16(pending_, bigEndian_), out);
    pending_.clear();
}

void Utf32ToUtf8::append(std::string_view bytes, std::string&)
{
    pending_.append(bytes);
}

void Utf32ToUtf8::finish(std::string& out)
{
    appendUnits(decodeUtf32(pending_, bigEndian_), out);
    pending_.clear();
}

QString utf16FromGeneralizedUtf8(std::string_view bytes)
{
    return decodeAnsi(bytes);
}

bool holdsEncodedSurrogate(std::string_view bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xED && static_cast<unsigned char>(bytes[i + 1]) >= 0xA0)
            return true;
    }
    return false;
}

size_t countByte(std::string_view bytes, char byte)
{
    return size_t(std::count(bytes.begin(), bytes.end(), byte));
}

} // namespace strandel
