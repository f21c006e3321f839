#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace strandel {

// A program and its argument vector, started as they are: no shell ever reads them, so no file
// name can become a command.
struct ProgramStart {
    QString program;
    QStringList arguments;
};

// The user's editor command for a file and a line (from 1; kNoLine opens the file at its first
// line). The command is split into arguments as QProcess::splitCommand splits it; then, in one
// pass over each argument, %f becomes the file, %l the line and %% a percent sign, so a file name
// holding "%l" stays as it is and stays one argument. A command without %f gets the file as its
// last argument. Nothing for an empty command.
std::optional<ProgramStart> startFromCommand(const QString& command, const QString& path, qint64 line);

// The desktop's default application for the file, from its desktop entry: the Exec line split as
// desktop entries quote it, the file where its field code stands (%f, %F, %u, %U, or after the
// other arguments when it has none), the other field codes dropped. An editor known to take a
// line gets it the way it takes it (kate -l N, gedit +N, gnome-text-editor +N, code -g FILE:N,
// mousepad --line N, xed +N, pluma +N, vim and nvim +N); any other program gets the file alone.
// An entry for a terminal runs in terminal (the emulator and the arguments before a command),
// when there is one. Nothing for an empty or unreadable Exec line.
std::optional<ProgramStart> startFromDesktopEntry(
    const DesktopApplication& application, const QString& path, qint64 line, const QStringList& terminal);

// The command line as a user reads it: each argument that holds a space or a quote in double quotes.
QString shownCommand(const ProgramStart& start);

inline const QString kOpenAtLineCaption = QStringLiteral("Open at Line");
inline const QString kSetEditorCommandCaption = QStringLiteral("Set Editor Command...");
// The user's editor command, in the window's own settings group.
inline const QString kEditorCommandKey = QStringLiteral("EditorCommand");

// "Open at Line" of the results list: opens a row's source file at its line with the editor
// command the user set, or else with the desktop's default application for the file's type.
class OpenAtLine {
public:
    OpenAtLine(SettingsStore& windowState, Shell& shell, MessageBoxes& boxes)
        : windowState_(windowState)
        , shell_(shell)
        , boxes_(boxes)
    {
    }

    // True when the row knows the file it came from.
    static bool canOpen(const ReportList& results, qsizetype row);
    // Opens the row's file; a row without one, no program to open it with, or a program that
    // could not be started is told in a box, with the command and the file.
    void open(const ReportList& results, qsizetype row);
    // "Set Editor Command...": asks for the command, the current one as the default answer; an
    // empty answer goes back to the desktop's default application, a cancel changes nothing.
    void askForEditorCommand();
    QString editorCommand() const;

private:
    SettingsStore& windowState_;
    Shell& shell_;
    MessageBoxes& boxes_;
};

} // namespace strandel
