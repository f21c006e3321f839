#include "app/StoredCheck.h"

#include "platform/VbNumber.h"

namespace strandel {

bool storedCheckValue(SettingsStore& settings, const QString& key, const QString& defaultValue)
{
    const int value = toWholeNumber16(settings.get(key, defaultValue));
    if (value != 0 && value != 1)
        throw Failure(QStringLiteral("Invalid property value"));
    return value == 1;
}

} // namespace strandel
