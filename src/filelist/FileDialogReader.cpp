/*
 * Turns the open dialog's chosen paths into the paths to add. It refuses any choice whose names
 * would overflow the dialog's result buffer.
 */
#include "filelist/FileDialogReader.h"

#include "filelist/NormalizePath.h"

namespace strandel {

ChosenFiles chooseFiles(FileDialogs& dialogs)
{
    return readDialogAnswer(dialogs.openFiles(kAddFilesTitle, kAllFilesFilter));
}

ChosenFiles readDialogAnswer(const QStringList& chosen)
{
    ChosenFiles result;
    if (chosen.isEmpty())
        return result;
    if (chosen.size() == 1) {
        // A lone path counts its own length plus its NUL and the closing NUL.
        result.tooMany = chosen.front().size() + 2 > kDialogResultChars;
        if (!result.tooMany)
            result.paths = chosen;
        return result;
    }
    // Several names come back as one folder and the bare names in it.
    const QString& first = chosen.front();
    // At least one character is kept, so a file in "/" gets folder "/", and "//f" normalises to
    // "/f".
    const QString folder = first.left(std::max<qsizetype>(first.lastIndexOf(QLatin1Char('/')), 1));
    // Example: folder "/a" with names "x.txt" and "y.txt" lays out as 2 + 2 + 6 + 6 = 16
    // characters.
    qsizetype laidOut = folder.size() + 1 + 1;
    QStringList paths;
    for (const QString& path : chosen) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        laidOut += name.size() + 1;
        paths << NormalizePath(folder + QLatin1Char('/') + name);
    }
    result.tooMany = laidOut > kDialogResultChars;
    if (!result.tooMany)
        result.paths = paths;
    return result;
}

}  // namespace strandel
