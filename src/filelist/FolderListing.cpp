#include "filelist/FolderListing.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace strandel {

namespace {

bool matchFrom(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            resumeName = n;
        } else if (p < pattern.size()
                   && (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++resumeName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

}  // namespace

bool matchesWildcard(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    return matchFrom(name, pattern);
}

bool IsExistingFile(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QStringList names = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList kept;
    for (const QString& name : names) {
        if (matchesWildcard(name, pattern) && IsExistingFile(base + name))
            kept << name;
    }
    return kept;
}

}  // namespace strandel
