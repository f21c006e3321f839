#pragma once

#include "platform/Desktop.h"

#include <QString>

namespace strandel {

// The help messages. Lines are joined by a single CR in the worked-sample messages and by CR LF
// in the option-use message; no message ends with a line break.
QString linesByNumberHelp();
QString betweenHelp();
QString textSetHelp();
QString contactMessage();
// Built from the live captions of the three commands that use "Insert blank line if nothing
// found in file".
QString optionUseMessage(const QString& containingCaption, const QString& notContainingCaption,
                         const QString& betweenCaption);

// Shown by the main window's "Help >" buttons and by the Help button of the matching dialog.
void ShowBetweenHelp(MessageBoxes& boxes);
void ShowTextSetHelp(MessageBoxes& boxes);

// The worked samples inside the messages, for the checks that run them through the real commands.
inline const QString kBetweenMarkupSample = QStringLiteral(
    "UNSUBSCRIBE: If you would like to stop receiving emails from Harbourlight Books, "
    "<a href=https://news.harbourlight.example/leave?remove=mara.quist@example.net target=_blank>click here</a>.");
inline const QString kBetweenMarkupAddress = QStringLiteral("mara.quist@example.net");
QStringList textSetPoem();
inline const QString kContactPage = QStringLiteral("https://www.tarvolen.example/contact");

}  // namespace strandel
