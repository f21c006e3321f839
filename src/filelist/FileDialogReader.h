#pragma once

#include "platform/Desktop.h"

#include <QStringList>

namespace strandel {

// The open dialog shared by "Add Files", "Load List Of Files From Text File" and "Load Multiple
// Items From Text File", and the reading of its answer.
inline const QString kAddFilesTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
inline const QString kAllFilesFilter = QStringLiteral("All Files (*.*)|*.*|");
inline const QString kFileNotFound = QStringLiteral("File not found");
inline const QString kTooManyFilesMessage =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

// The dialog's result buffer: the chosen names, laid out as folder, NUL, each name and NUL,
// must fit in it.
inline constexpr qsizetype kDialogResultChars = 30000;

struct ChosenFiles {
    // One chosen file: its path unchanged. Several: folder, "/" and name, normalised.
    QStringList paths;
    // The names did not fit the dialog's result buffer; nothing may be added.
    bool tooMany = false;
};

// Shows the dialog and reads its answer; an empty list when cancelled.
ChosenFiles chooseFiles(FileDialogs& dialogs);

// Reads an answer of the dialog (the chosen full paths, in the dialog's order).
ChosenFiles readDialogAnswer(const QStringList& chosen);

}  // namespace strandel
