#pragma once

#include "platform/Desktop.h"

#include <QSettings>

namespace strandel {

// The per-user INI file of organization and application "Tarvolen", group "Strandel", under the
// XDG config folder. Every value is stored as the text given.
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    QString get(const QString& key, const QString& defaultValue) override;
    void save(const QString& key, const QString& value) override;

private:
    QSettings settings_;
};

} // namespace strandel
