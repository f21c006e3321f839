#include "platform/qt/QtSettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace strandel {

namespace {
bool mayBeRead(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

bool mayBeWritten(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}
} // namespace

QtSettingsStore::QtSettingsStore(MessageBoxes* boxes, QString group)
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvolen"), QStringLiteral("Tarvolen"))
    , group_(std::move(group))
    , boxes_(boxes)
{
    // Its status tells of the file only once the file has been read.
    settings_.allKeys();
    const QString path = settings_.fileName();
    if (!QFileInfo::exists(path) && settings_.status() == QSettings::NoError)
        return;
    if (!mayBeRead(path) || settings_.status() == QSettings::AccessError)
        tellOnce(QStringLiteral("cannot be read"));
    else if (settings_.status() == QSettings::FormatError)
        tellOnce(QStringLiteral("is damaged"));
    else if (!mayBeWritten(path))
        tellOnce(QStringLiteral("is read-only"));
}

QString QtSettingsStore::get(const QString& key, const QString& defaultValue)
{
    const auto unsaved = unsaved_.constFind(key);
    if (unsaved != unsaved_.cend())
        return *unsaved;
    const QVariant value = settings_.value(group_ + QLatin1Char('/') + key);
    return value.isValid() ? value.toString() : defaultValue;
}

void QtSettingsStore::save(const QString& key, const QString& value)
{
    if (!kept_) {
        unsaved_.insert(key, value);
        return;
    }
    settings_.setValue(group_ + QLatin1Char('/') + key, value);
    settings_.sync();
    if (settings_.status() != QSettings::NoError) {
        unsaved_.insert(key, value);
        tellOnce(QStringLiteral("cannot be written"));
    }
}

void QtSettingsStore::tellOnce(const QString& whatWentWrong)
{
    kept_ = false;
    if (!problem_.isEmpty())
        return;
    problem_ = QStringLiteral("The settings file %1 %2.\r\rThe program goes on without it: the file is left as it "
                              "is, and settings changed now last until the program closes.")
                   .arg(QDir::toNativeSeparators(settings_.fileName()), whatWentWrong);
    if (boxes_)
        boxes_->show(problem_, QStringLiteral("Settings"), MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace strandel
