/*
 * Reads numbers from text in two ways. toWholeNumber16 trims spaces and tabs, requires the rest to
 * be exactly one number and rounds it to 16 bits, throwing Failure with Type mismatch or Overflow.
 * leadingNumberValue drops every space, tab and newline and reads whatever number begins the rest,
 * or 0. Both use scanNumber, which tries an &H or &O form before a decimal.
 */
#include "platform/VbNumber.h"

#include "platform/Guard.h"

#include <QString>

#include <cmath>
#include <optional>

namespace strandel {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Any non-digit gives 99, above every base, so scanRadix's digit loop stops at it.
    return 99;
}

// Reads a number at the start of text. Returns the value and how many characters it used, or
// nothing when no number starts there.
struct Scanned {
    double value = 0;
    qsizetype used = 0;
};

std::optional<Scanned> scanRadix(QStringView text)
{
    if (text.size() < 2 || text[0] != QLatin1Char('&'))
        return std::nullopt;
    const QChar kind = text[1].toUpper();
    int base = 0;
    if (kind == QLatin1Char('H'))
        base = 16;
    else if (kind == QLatin1Char('O'))
        base = 8;
    else
        return std::nullopt;
    qsizetype i = 2;
    double value = 0;
    while (i < text.size()) {
        const int digit = digitValue(text[i]);
        if (digit >= base)
            break;
        value = value * base + digit;
        ++i;
    }
    // A bare &H or &O reads as 0 with two characters used; toWholeNumber16 rejects it, and
    // leadingNumberValue returns 0.
    if (i == 2)
        return Scanned{0, i};
    // Up to four hex digits (six octal) are a 16-bit value, read as two's complement.
    if (value <= 0xFFFF && value >= 0x8000)
        value -= 0x10000;
    // Example: &HFFFF gives 65535 and so -1, and &H8000 gives -32768, while &H10000 stays 65536.
    return Scanned{value, i};
}

std::optional<Scanned> scanDecimal(QStringView text)
{
    qsizetype i = 0;
    QString digits;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        digits += text[i++];
    bool sawDigit = false;
    // isDigit alone also accepts the digits of other scripts; the test below 128 keeps them out.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        digits += text[i++];
        sawDigit = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        digits += text[i++];
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            digits += text[i++];
            sawDigit = true;
        }
    }
    // A sign or point alone is no number: "-" and "." give nothing, while "1." and ".5" are read.
    if (!sawDigit)
        return std::nullopt;
    // The exponent is taken only with at least one digit, and D is written as e, so 1.5D2 reads as
    // 150, while in "1E" the E is left unused.
    if (i < text.size() && (text[i].toUpper() == QLatin1Char('E') || text[i].toUpper() == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += text[j++];
        const qsizetype firstExponentDigit = j;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            exponent += text[j++];
        if (j > firstExponentDigit) {
            digits += exponent;
            i = j;
        }
    }
    return Scanned{digits.toDouble(), i};
}

std::optional<Scanned> scanNumber(QStringView text)
{
    if (auto radix = scanRadix(text))
        return radix;
    return scanDecimal(text);
}

}  // namespace

std::int16_t toWholeNumber16(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    const QStringView core = text.mid(start, end - start);
    const auto scanned = scanNumber(core);
    // The whole trimmed text must be used: "12x" and "1E" are type mismatches, as is a bare &H.
    if (!scanned || scanned->used != core.size() || (core.size() == 2 && core[0] == QLatin1Char('&')))
        throw Failure(QStringLiteral("Type mismatch"));
    const double rounded = std::nearbyint(scanned->value);  // the default rounding mode: half to even
    // Written negated so that a value failing both comparisons is also rejected; 32767.4 rounds to
    // 32767 and passes, while 32767.5 rounds to 32768 and overflows.
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw Failure(QStringLiteral("Overflow"));
    return std::int16_t(rounded);
}

double leadingNumberValue(QStringView text)
{
    QString packed;
    packed.reserve(text.size());
    for (QChar c : text) {
        // Blanks are removed everywhere, not only at the ends, so "1 2" reads as 12 and "- 5" as
        // -5.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            packed += c;
    }
    const auto scanned = scanNumber(packed);
    return scanned ? scanned->value : 0.0;
}

}  // namespace strandel
