#pragma once

#include "platform/Desktop.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace strandel {

// The stored value of a check box: true for "1", false for "0". Throws Failure ("Type mismatch",
// "Overflow" or "Invalid property value") for any other text, which leaves the box as it was.
bool storedCheckValue(SettingsStore& settings, const QString& key, const QString& defaultValue);

// Store a control's value under key at every change ("1" or "0" for a check box, the whole text
// for a field) and count the change in changes, so that a run knows to read its inputs again.
void storeCheckOnChange(QCheckBox* box, SettingsStore& settings, const QString& key, quint64& changes);
void storeFieldOnChange(QLineEdit* field, SettingsStore& settings, const QString& key, quint64& changes);
// typed gives the text as it is to be stored.
void storeFieldOnChange(QPlainTextEdit* field, const std::function<QString()>& typed, SettingsStore& settings,
    const QString& key, quint64& changes);

} // namespace strandel
