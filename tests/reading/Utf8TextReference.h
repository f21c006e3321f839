#pragma once

// The decodings of Utf8Text.h held against the QString decodings of Decoding.h, which stay the
// reference: shared by tst_utf8_text and the fuzz target fuzz_utf8_text.
#include "reading/Decoding.h"
#include "reading/Utf8Text.h"
#include "rows/RowText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

namespace strandel::testing {

inline std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Valid as decodeAnsi judges it: exactly the texts it decodes unchanged (each invalid byte grows
// into a character of two or three bytes).
inline bool validByDecodeAnsi(const QByteArray& bytes)
{
    return decodeAnsi(viewOf(bytes)).toUtf8() == bytes;
}

// The length of the tail that decodeAnsi would read as one character once the right bytes
// follow: tried with every second byte that one of the leads needs, then continuation bytes.
inline size_t unfinishedTailByDecodeAnsi(const QByteArray& bytes)
{
    for (qsizetype tail = 1; tail <= qMin<qsizetype>(3, bytes.size()); ++tail) {
        // ASCII is a character of its own, a continuation byte alone one of Windows-1252: neither
        // starts a longer one.
        if (uchar(bytes[bytes.size() - tail]) < 0xC0)
            continue;
        for (const char next : {'\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBF'}) {
            for (qsizetype length = tail + 1; length <= 4; ++length) {
                const QByteArray sequence = bytes.right(tail) + next + QByteArray(length - tail - 1, '\x80');
                const QString decoded = decodeAnsi(viewOf(sequence));
                if (decoded.toUcs4().size() == 1 && decoded.toUtf8() == sequence)
                    return size_t(tail);
            }
        }
    }
    return 0;
}

// The UTF-16 of valid UTF-8, a byte-order mark at its start kept as U+FEFF (QString::fromUtf8
// drops it).
inline QString utf16OfUtf8(std::string_view utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

inline std::string ansiAsUtf8(const QByteArray& bytes)
{
    std::string out;
    appendAnsiAsUtf8(viewOf(bytes), out);
    return out;
}

// The output of a streaming transcoder (Utf16ToUtf8 or Utf32ToUtf8) fed the pieces in turn.
template <typename Transcoder>
std::string transcoded(bool bigEndian, std::initializer_list<QByteArray> pieces)
{
    Transcoder transcoder(bigEndian);
    std::string out;
    for (const QByteArray& piece : pieces)
        transcoder.append(viewOf(piece), out);
    transcoder.finish(out);
    return out;
}

inline QString fromGeneralized(const std::string& utf8)
{
    return utf16FromGeneralizedUtf8(utf8);
}

class Utf8TextReference {
public:
    explicit Utf8TextReference(const QByteArray& bytes)
        : bytes_(bytes)
        , ansi_(decodeAnsi(viewOf(bytes)))
        , utf16_{decodeUtf16(viewOf(bytes), false), decodeUtf16(viewOf(bytes), true)}
        , utf32_{decodeUtf32(viewOf(bytes), false), decodeUtf32(viewOf(bytes), true)}
    {
    }

    // The first property that the whole input breaks, or nullptr.
    const char* brokenWhole() const
    {
        const std::string_view view = viewOf(bytes_);
        if (isValidUtf8(view) != (ansi_.toUtf8() == bytes_))
            return "isValidUtf8 judges as decodeAnsi";
        const std::string ansi = ansiAsUtf8(bytes_);
        if (utf16OfUtf8(ansi) != ansi_)
            return "appendAnsiAsUtf8 decodes as decodeAnsi";
        if (!isValidUtf8(ansi))
            return "appendAnsiAsUtf8 writes valid UTF-8";
        if (utf16FromGeneralizedUtf8(ansi) != ansi_)
            return "valid UTF-8 is generalized UTF-8";
        if (utf16Length(ansi) != size_t(ansi_.size()))
            return "utf16Length counts the units of decodeAnsi's text";
        if (unfinishedUtf8Tail(view) != unfinishedTailByDecodeAnsi(bytes_))
            return "unfinishedUtf8Tail finds the sequence that more bytes complete";
        if (countByte(view, '\n') != size_t(bytes_.count('\n')))
            return "countByte counts line feeds";
        if (!bytes_.isEmpty() && countByte(view, bytes_.back()) != size_t(bytes_.count(bytes_.back())))
            return "countByte counts the last byte";
        for (const bool bigEndian : {false, true}) {
            const std::string utf16 = transcoded<Utf16ToUtf8>(bigEndian, {bytes_});
            const QString& expected16 = utf16_[bigEndian];
            if (fromGeneralized(utf16) != expected16)
                return "Utf16ToUtf8 decodes as decodeUtf16";
            if (utf16Length(utf16) != size_t(expected16.size()))
                return "utf16Length counts the units of decodeUtf16's text";
            if (holdsEncodedSurrogate(utf16) == expected16.isValidUtf16())
                return "Utf16ToUtf8 encodes exactly the lone surrogates";
            if (isValidUtf8(utf16) == holdsEncodedSurrogate(utf16))
                return "Utf16ToUtf8 writes valid UTF-8 besides lone surrogates";
            const std::string utf32 = transcoded<Utf32ToUtf8>(bigEndian, {bytes_});
            if (fromGeneralized(utf32) != utf32_[bigEndian])
                return "Utf32ToUtf8 decodes as decodeUtf32";
            if (utf16Length(utf32) != size_t(utf32_[bigEndian].size()))
                return "utf16Length counts the units of decodeUtf32's text";
            if (!isValidUtf8(utf32))
                return "Utf32ToUtf8 writes valid UTF-8";
        }
        return nullptr;
    }

    // The first property that the input cut in two at `cut` breaks, or nullptr.
    const char* brokenWhenCut(qsizetype cut) const
    {
        const QByteArray first = bytes_.left(cut);
        const QByteArray second = bytes_.mid(cut);
        const size_t carried = unfinishedUtf8Tail(viewOf(first));
        if (carried != unfinishedTailByDecodeAnsi(first))
            return "unfinishedUtf8Tail finds the sequence that more bytes complete";
        const qsizetype kept = first.size() - qsizetype(carried);
        const QByteArray carriedOn = first.mid(kept) + second;
        if ((isValidUtf8(viewOf(first.left(kept))) && isValidUtf8(viewOf(carriedOn))) != isValidUtf8(viewOf(bytes_)))
            return "isValidUtf8 in pieces cut before the unfinished tail judges as whole";
        if (utf16OfUtf8(ansiAsUtf8(first.left(kept)) + ansiAsUtf8(carriedOn)) != ansi_)
            return "appendAnsiAsUtf8 in pieces cut before the unfinished tail decodes as whole";
        for (const bool bigEndian : {false, true}) {
            if (fromGeneralized(transcoded<Utf16ToUtf8>(bigEndian, {first, second})) != utf16_[bigEndian])
                return "Utf16ToUtf8 in two pieces decodes as decodeUtf16";
            if (fromGeneralized(transcoded<Utf32ToUtf8>(bigEndian, {first, second})) != utf32_[bigEndian])
                return "Utf32ToUtf8 in two pieces decodes as decodeUtf32";
        }
        return nullptr;
    }

private:
    QByteArray bytes_;
    QString ansi_;
    QString utf16_[2];
    QString utf32_[2];
};

} // namespace strandel::testing
