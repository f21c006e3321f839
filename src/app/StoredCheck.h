#pragma once

#include "platform/Desktop.h"

namespace strandel {

// The stored value of a check box: true for "1", false for "0". Throws Failure ("Type mismatch",
// "Overflow" or "Invalid property value") for any other text, which leaves the box as it was.
bool storedCheckValue(SettingsStore& settings, const QString& key, const QString& defaultValue);

} // namespace strandel
