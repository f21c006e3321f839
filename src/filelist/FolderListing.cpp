#include "filelist/FolderListing.h"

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

} // namespace

bool matchesWildcard(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    return matchFrom(name, pattern);
}

bool IsExistingFile(const QString& path)
{
    return PosixFileSystem::instance().isExistingFile(path);
}

QStringList ListFilesInFolder(FileSystem& fileSystem, EventLoop& events, const QString& folder, const QString& pattern)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    try {
        names = fileSystem.fileNames(base);
    } catch (const FileSystemFailure&) {
        return {};
    }
    QStringList kept;
    for (const QString& name : names) {
        events.yield();
        if (matchesWildcard(name, pattern) && fileSystem.isExistingFile(base + name))
            kept << name;
    }
    return kept;
}

} // namespace strandel
