#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace strandel {

bool isValidUtf8(std::string_view bytes);
size_t unfinishedUtf8Tail(std::string_view bytes);
void appendAnsiAsUtf8(std::string_view bytes, std::string& out);

class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(bool bigEndian) : bigEndian_(bigEndian) {}
    void append(std::string_view bytes, std::string& out);
    void finish(std::string& out);

private:
    bool bigEndian_;
    std::string pending_;
};

class Utf32ToUtf8 {
public:
    explicit Utf32ToUtf8(bool bigEndian) : bigEndian_(bigEndian) {}
    void append(std::string_view bytes, std::string& out);
    void finish(std::string& out);

private:
    bool bigEndian_;
    std::string pending_;
};

QString utf16FromGeneralizedUtf8(std::string_view bytes);
bool holdsEncodedSurrogate(std::string_view bytes);
size_t countByte(std::string_view bytes, char byte);

} // namespace strandel
