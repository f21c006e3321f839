// The number conversions of the line-number list: every text either converts or fails with one
// of the two known descriptions.
#include "FuzzInput.h"
#include "platform/Guard.h"
#include "platform/VbNumber.h"

#include <cmath>

using namespace strandel;
using namespace strandel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));
    try {
        const std::int16_t value = toWholeNumber16(text);
        // A plain decimal whole number converts to itself.
        bool plain = false;
        const int decimal = text.trimmed().toInt(&plain);
        if (plain && decimal >= -32768 && decimal <= 32767)
            require(value == decimal, "plain whole number converts to itself");
    } catch (const Failure& failure) {
        require(failure.description() == QStringLiteral("Type mismatch")
                || failure.description() == QStringLiteral("Overflow"),
            "toWholeNumber16 fails only with Type mismatch or Overflow");
    }
    const double leading = leadingNumberValue(text);
    require(!std::isnan(leading), "leadingNumberValue is a number");
    // The list itself: entries cut at commas, as the command cuts them.
    for (const QString& entry : text.split(QLatin1Char(','))) {
        try {
            toWholeNumber16(entry);
        } catch (const Failure&) {
        }
        leadingNumberValue(entry);
    }
    return 0;
}
