#include "filelist/AddFolder.h"

#include "filelist/FolderListing.h"
#include "filelist/NormalizePath.h"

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
// every folder found is listed and walked.
void AddFolder::GetSubDirectories2016(QStringList& folders, bool recurse)
{
    Guarded guard(errorReport_, kGetSubDirectoriesLiteral);
    QStringList found;
    const QStringList walked = folders;
    for (const QString& folder : walked) {
        if (guard.test(100, [&] { return !IsDirectory(folder) || folder.size() >= kPathLimit; }))
            continue;
        guard.step(102, [&] { events_.yield(); });
        guard.step(104, [&] {
            QStringList names;
            try {
                names = fileSystem_.subfolderNames(folder);
            } catch (const FileSystemFailure& failure) {
                if (!failure.isDeniedOrMissing())
                    throw;
                folders.removeOne(folder);
                return;
            }
            for (const QString& name : names) {
                events_.yield();
                if (name.size() >= kPathLimit || HasUnusualCharacters(name) || name == QLatin1String(".")
                    || name == QLatin1String(".."))
                    continue;
                found << folder + name + QLatin1Char('/');
            }
        });
    }
    if (recurse && !found.isEmpty())
        guard.step(106, [&] { GetSubDirectories2016(found, true); });
    for (const QString& subfolder : found) {
        if (guard.test(108, [&] { return IsDirectory(subfolder); })) {
            guard.step(110, [&] { events_.yield(); });
            guard.step(112, [&] { folders << subfolder; });
        }
    }
}

void AddFolder::addFolderFiles(ReportList& list, const QString& folder, const QString& pattern)
{
    QStringList folders{folder + QLatin1Char('/')};
    GetSubDirectories2016(folders, true);
    constexpr int kHiddenArchive = kAttributeHidden | kAttributeArchive;
    for (const QString& entry : folders) {
        events_.yield();
        const QString path = entry.chopped(1);
        for (const QString& name : ListFilesInFolder(fileSystem_, events_, path, pattern)) {
            events_.yield();
            if (name.startsWith(QLatin1Char('~')))
                continue;
            const QString full = path + QLatin1Char('/') + name;
            if (!fileSystem_.isExistingFile(full))
                continue;
            // A file that vanishes between the listing and this test is passed over.
            int attributes = kHiddenArchive;
            try {
                attributes = fileSystem_.attributes(full);
            } catch (const FileSystemFailure&) {
            }
            if (attributes != kHiddenArchive)
                list.addRow(NormalizePath(full));
        }
    }
}

} // namespace strandel
