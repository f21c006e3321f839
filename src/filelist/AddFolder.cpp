#include "filelist/AddFolder.h"

#include "filelist/FolderListing.h"
#include "filelist/NormalizePath.h"

#include <vector>

namespace strandel {

bool HasUnusualCharacters(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

bool AddFolder::IsDirectory(const QString& path)
{
    try {
        return (fileSystem_.attributes(path) & kAttributeDirectory) != 0;
    } catch (const FileSystemFailure&) {
        return false;
    }
}

// Nothing on Linux carries the system attribute, so no folder is left out as hidden-and-system:
// every folder found is listed and walked. The walk goes level by level over one growing list, so
// each folder is listed once, and its files come from that same listing.
void AddFolder::GetSubDirectories2016(QStringList& folders, bool recurse, FilesFound* files)
{
    Guarded guard(errorReport_, kGetSubDirectoriesLiteral);
    struct WalkedFolder {
        QString path;
        bool kept = true;
        QList<FolderEntry> files;
    };
    std::vector<WalkedFolder> walked;
    for (const QString& folder : folders)
        walked.push_back({folder, true, {}});
    const FileNameFilter keepNoFile = [](const QString&) { return false; };
    const FileNameFilter& keepFile = files ? files->keep : keepNoFile;

    // The folders walked[0, listed) have been listed, the last of them perhaps only in part.
    size_t listed = 0;
    const auto handOver = [&] {
        folders.clear();
        if (files)
            files->perFolder.clear();
        for (size_t at = 0; at < listed; ++at) {
            WalkedFolder& folder = walked[at];
            if (!folder.kept)
                continue;
            folders << folder.path;
            if (files)
                files->perFolder << std::move(folder.files);
        }
    };
    const WhenStopped handOverWhenStopped(handOver);

    const auto listLevel = [&](size_t levelStart, size_t levelEnd) {
        for (size_t at = levelStart; at < levelEnd; ++at) {
            listed = at + 1;
            const QString folder = walked[at].path;
            if (guard.test(100, [&] { return folder.size() >= kPathLimit; })) {
                walked[at].kept = false;
                continue;
            }
            guard.step(102, [&] { events_.yield(); });
            QList<FolderEntry> entries;
            guard.step(104, [&] {
                try {
                    entries = fileSystem_.listFolder(folder, keepFile);
                } catch (const FileSystemFailure& failure) {
                    // A folder gone since its parent was listed is dropped whatever the system
                    // answered: a folder of /proc whose process has ended can give EINVAL or ESRCH.
                    const bool exists = IsDirectory(folder);
                    if (!failure.isDeniedOrMissing() && exists)
                        throw;
                    if (exists && onFolderNotListed)
                        onFolderNotListed(folder.chopped(1), failure.description());
                    walked[at].kept = false;
                }
            });
            for (FolderEntry& entry : entries) {
                if (entry.kind != EntryKind::Folder) {
                    walked[at].files << std::move(entry);
                    continue;
                }
                const QString subfolder = folder + entry.name + QLatin1Char('/');
                // The path limit also turns down a name too long.
                if (guard.test(108, [&] {
                        return subfolder.size() < kPathLimit && !HasUnusualCharacters(entry.name)
                            && entry.name != QLatin1String(".") && entry.name != QLatin1String("..");
                    })) {
                    guard.step(110, [&] { events_.yield(); });
                    guard.step(112, [&] { walked.push_back({subfolder, true, {}}); });
                }
            }
        }
    };

    size_t levelEnd = walked.size();
    listLevel(0, levelEnd);
    for (size_t levelStart = levelEnd; recurse && levelStart < walked.size(); levelStart = levelEnd) {
        levelEnd = walked.size();
        guard.step(106, [&] { listLevel(levelStart, levelEnd); });
    }

    listed = walked.size();
    handOver();
}

void AddFolder::addFolderFiles(ReportList& list, const QString& folder, const QString& pattern)
{
    addFolderFiles(list, folder, [&pattern](const QString& name) { return matchesWildcard(name, pattern); }, false);
}

void AddFolder::addFolderFiles(ReportList& list, const QString& folder, const FileNameFilter& keep, bool withDotFiles)
{
    QStringList folders{folder + QLatin1Char('/')};
    FilesFound files{[&](const QString& name) { return !name.startsWith(QLatin1Char('~')) && keep(name); }, {}};
    bool stopped = false;
    try {
        GetSubDirectories2016(folders, true, &files);
    } catch (const StopRequested&) {
        stopped = true;
    }
    // A stop here too adds every file found; once stopped, every yield would stop again, so the
    // rest are added without one.
    const auto yield = [&] {
        if (stopped)
            return;
        try {
            events_.yield();
        } catch (const StopRequested&) {
            stopped = true;
        }
    };
    // A regular file named ".x" is hidden and archived and left out; a dot-named FIFO or socket is
    // merely hidden.
    constexpr int kHiddenArchive = kAttributeHidden | kAttributeArchive;
    for (qsizetype at = 0; at < folders.size(); ++at) {
        yield();
        const QString path = folders[at].chopped(1);
        for (const FolderEntry& file : files.perFolder[at]) {
            yield();
            if (withDotFiles || attributeValue(file.name, file.kind) != kHiddenArchive)
                list.addRow(NormalizePath(path + QLatin1Char('/') + file.name));
        }
    }
    if (stopped)
        throw StopRequested();
}

} // namespace strandel
