#pragma once

#include <QStringView>

#include <cstdint>

namespace strandel {

// Converts a text to a 16-bit whole number as the platform's number conversion does: spaces
// around it allowed, a sign, digits with one decimal point and an exponent, or an &H / &O
// prefix; a fraction is rounded half to even. Throws Failure("Type mismatch") for a text that
// is not a number and Failure("Overflow") for a value outside -32768..32767.
std::int16_t toWholeNumber16(QStringView text);

// The number that the leading characters of a text spell (spaces, tabs and line feeds anywhere
// are ignored); 0 when the text does not start with a number.
double leadingNumberValue(QStringView text);

}  // namespace strandel
