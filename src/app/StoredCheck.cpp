/*
 * Reads check box values from settings as "1" or "0", and wires controls to save their value and
 * bump a change counter at each edit.
 */
#include "app/StoredCheck.h"

#include "platform/VbNumber.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace strandel {

bool storedCheckValue(SettingsStore& settings, const QString& key, const QString& defaultValue)
{
    const int value = toWholeNumber16(settings.get(key, defaultValue));
    // A whole number other than 0 or 1, such as 2 or -1, throws too.
    if (value != 0 && value != 1)
        throw Failure(QStringLiteral("Invalid property value"));
    return value == 1;
}

void storeCheckOnChange(QCheckBox* box, SettingsStore& settings, const QString& key, quint64& changes)
{
    // The box is the connection's context, so the connection ends with it; settings and changes
    // are held by reference and must outlive the control.
    QObject::connect(box, &QCheckBox::stateChanged, box, [box, &settings, key, &changes] {
        ++changes;
        settings.save(key, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

void storeFieldOnChange(QLineEdit* field, SettingsStore& settings, const QString& key, quint64& changes)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [&settings, key, &changes](const QString& text) {
        ++changes;
        settings.save(key, text);
    });
}

void storeFieldOnChange(QPlainTextEdit* field, const std::function<QString()>& typed, SettingsStore& settings,
    const QString& key, quint64& changes)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [typed, &settings, key, &changes] {
        ++changes;
        settings.save(key, typed());
    });
}

} // namespace strandel
