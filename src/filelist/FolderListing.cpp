/*
 * Lists a folder's files through the file system interface and keeps only the names that a
 * case-blind wildcard matcher accepts. The matcher passes the filter to the listing. On a mismatch
 * it backtracks to the last star instead of recursing. Folders are dropped afterwards, and events
 * get a turn for each file kept.
 */
#include "filelist/FolderListing.h"

namespace strandel {

namespace {

bool matchFrom(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeName = 0;
    // After a mismatch past a star, the star takes one more character: "ab.txt" against "*.txt"
    // retries from n = 1, then n = 2, where ".txt" matches to the end.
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
    // Stars left over at the end match nothing, so "a" matches "a*".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWildcard(const QString& name, const QString& pattern)
{
    // Tested first, because the matcher would otherwise require a dot in the name.
    if (pattern == QLatin1String("*.*"))
        return true;
    return matchFrom(name, pattern);
}

QStringList ListFilesInFolder(FileSystem& fileSystem, EventLoop& events, const QString& folder, const QString& pattern)
{
    // The trailing slash is added only when missing, so "/x" and "/x/" both list as "/x/".
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QList<FolderEntry> entries;
    try {
        entries = fileSystem.listFolder(base, [&](const QString& name) { return matchesWildcard(name, pattern); });
    } catch (const FileSystemFailure&) {
        return {};
    }
    QStringList names;
    for (const FolderEntry& entry : entries) {
        // The yield comes after the whole listing is done, once per kept file.
        if (entry.kind == EntryKind::Folder)
            continue;
        events.yield();
        names << entry.name;
    }
    return names;
}

} // namespace strandel
