#pragma once

#include "platform/Desktop.h"

namespace strandel {

// The file dialogs as the file list commands use them, noting the folder the folder browser gave
// last (empty when it was cancelled): a folder scan ran only when one was chosen.
class FolderChoice : public FileDialogs {
public:
    explicit FolderChoice(FileDialogs& dialogs)
        : dialogs_(dialogs)
    {
    }
    QStringList openFiles(const QString& title, const QString& filter) override
    {
        return dialogs_.openFiles(title, filter);
    }
    QString saveFile(const QString& title, const QString& filter) override { return dialogs_.saveFile(title, filter); }
    QString browseForFolder(const QString& title, const QString& startFolder) override
    {
        chosen = dialogs_.browseForFolder(title, startFolder);
        return chosen;
    }

    QString chosen;

private:
    FileDialogs& dialogs_;
};

} // namespace strandel
