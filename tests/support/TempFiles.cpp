/*
 * Gives a test a private temporary folder to write files into, creating parent folders on demand.
 * It also counts this process's descriptors open on a file by matching each /proc/self/fd link
 * against the file's canonical path.
 */
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace strandel::testing {

TempFolder::TempFolder() = default;

QString TempFolder::path(const QString& name) const
{
    return dir_.path() + QLatin1Char('/') + name;
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = path(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // A failed open or a short write calls qFatal, which stops the whole run instead of leaving a
    // test reading a partial file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(full));
    return full;
}

int descriptorsOpenOn(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int open = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(name)) == target)
            ++open;
    }
    return open;
}

}  // namespace strandel::testing
