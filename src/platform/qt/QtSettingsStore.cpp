#include "platform/qt/QtSettingsStore.h"

namespace strandel {

namespace {
const QString kGroup = QStringLiteral("Strandel");
}

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvolen"), QStringLiteral("Tarvolen"))
{
}

QString QtSettingsStore::get(const QString& key, const QString& defaultValue)
{
    const QVariant value = settings_.value(kGroup + QLatin1Char('/') + key);
    return value.isValid() ? value.toString() : defaultValue;
}

void QtSettingsStore::save(const QString& key, const QString& value)
{
    settings_.setValue(kGroup + QLatin1Char('/') + key, value);
    settings_.sync();
}

} // namespace strandel
