#include "platform/qt/QtSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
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

// Where QSettings keeps the file of organisation and application "Tarvolen", as the user's
// environment and QSettings::setPath place it. Asked of a store of a name nothing uses, since a
// store reads its files as it is made, and reading ours is what must wait until it is known to be
// a file.
QString settingsFilePath()
{
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral(".strandel-path-probe"),
        QStringLiteral("probe"));
    return QFileInfo(probe.fileName()).dir().absoluteFilePath(QStringLiteral("../Tarvolen/Tarvolen.ini"));
}

QString kindOfNode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFCHR:
        return QStringLiteral("a character device");
    case S_IFBLK:
        return QStringLiteral("a block device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    case S_IFDIR:
        return QStringLiteral("a folder");
    default:
        return QStringLiteral("something else");
    }
}
} // namespace

QString notARegularFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat node {};
    if (::stat(native.constData(), &node) != 0 || S_ISREG(node.st_mode))
        return QString();
    struct stat entry {};
    if (::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        return QStringLiteral("is a link to %1, which is %2, not a regular file")
            .arg(QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath()), kindOfNode(node.st_mode));
    }
    return QStringLiteral("is %1, not a regular file").arg(kindOfNode(node.st_mode));
}

QtSettingsStore::QtSettingsStore(MessageBoxes* boxes, QString group)
    : path_(QDir::cleanPath(settingsFilePath()))
    , group_(std::move(group))
    , boxes_(boxes)
{
    // A FIFO would hold the read for ever, and a device or socket would be replaced by the first
    // save: neither is read nor written, and the session starts with the defaults.
    const QString node = notARegularFile(path_);
    if (!node.isEmpty()) {
        tellOnce(node);
        return;
    }
    // The file alone, without the organisation's and the system's files beside it, so that what
    // is read is what was checked above.
    settings_.emplace(path_, QSettings::IniFormat);
    // Its status tells of the file only once the file has been read.
    settings_->allKeys();
    if (!QFileInfo::exists(path_) && settings_->status() == QSettings::NoError)
        return;
    if (!mayBeRead(path_) || settings_->status() == QSettings::AccessError)
        tellOnce(QStringLiteral("cannot be read"));
    else if (settings_->status() == QSettings::FormatError)
        tellOnce(QStringLiteral("is damaged"));
    else if (!mayBeWritten(path_))
        tellOnce(QStringLiteral("is read-only"));
}

QString QtSettingsStore::get(const QString& key, const QString& defaultValue)
{
    const auto unsaved = unsaved_.constFind(key);
    if (unsaved != unsaved_.cend())
        return *unsaved;
    if (!settings_)
        return defaultValue;
    const QVariant value = settings_->value(group_ + QLatin1Char('/') + key);
    return value.isValid() ? value.toString() : defaultValue;
}

void QtSettingsStore::save(const QString& key, const QString& value)
{
    if (kept_) {
        // Made into a FIFO or a device since the start: left alone from now on.
        const QString node = notARegularFile(path_);
        if (!node.isEmpty())
            tellOnce(node);
    }
    if (!kept_) {
        unsaved_.insert(key, value);
        return;
    }
    settings_->setValue(group_ + QLatin1Char('/') + key, value);
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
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
                   .arg(QDir::toNativeSeparators(path_), whatWentWrong);
    if (boxes_)
        boxes_->show(problem_, QStringLiteral("Settings"), MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace strandel
