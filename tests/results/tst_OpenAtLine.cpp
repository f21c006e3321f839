/*
 * Tests how a results row's file and line become a program start. startFromCommand handles a
 * user-set editor command, startFromDesktopEntry handles a desktop Exec line, OpenAtLine::open
 * chooses between them and reports failures in message boxes, and askForEditorCommand stores the
 * command. Each _data function fills QTest columns that its paired test fetches; expected argument
 * lists write "%p" for the hostile file name and replace it before comparing. Fakes record what
 * was started, asked for and shown, and the last test starts a real stub script found on PATH to
 * check that each argument arrives whole and nothing of the file name runs.
 */
#include "platform/qt/QtDesktop.h"
#include "results/OpenAtLine.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// "Open at Line": which program a row's file is opened with, and its argument vector exactly, for
// the user's command and for the desktop's default application; no file name becomes a command.
class OpenAtLineTest : public QObject {
    Q_OBJECT
private slots:
    void userCommand_data();
    void userCommand();
    void desktopEntry_data();
    void desktopEntry();
    void openRow_data();
    void openRow();
    void editorCommandIsAskedFor_data();
    void editorCommandIsAskedFor();
    void realProgramGetsItsArguments();
};

namespace {

// A file name that a shell would take for several commands.
const QString kHostileName = QStringLiteral("/tmp/a b; rm -rf ~ $(touch pwned) `id` \"q\" 'x' %l %f.txt");

// Joins an optional start into one list, program first, so QCOMPARE shows a mismatch whole; an
// empty optional becomes the single entry "<nothing>", which the data rows use for "no start".
QStringList startOf(const std::optional<ProgramStart>& start)
{
    return start ? QStringList{start->program} + start->arguments : QStringList{QStringLiteral("<nothing>")};
}

} // namespace

void OpenAtLineTest::userCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("line"); // from 0, as the list keeps it
    QTest::addColumn<QStringList>("start");

    QTest::newRow("placeholders") << "kate -l %l %f" << "/a b.txt" << qint64(41)
                                  << QStringList{"kate", "-l", "42", "/a b.txt"};
    QTest::newRow("inside an argument, quoted program")
        << "\"/opt/my editor/ed\" --goto %f:%l" << "/x.txt" << qint64(0)
        << QStringList{"/opt/my editor/ed", "--goto", "/x.txt:1"};
    // The hostile name must arrive as one argument after "+7", neither split at its spaces nor
    // expanded.
    QTest::newRow("a file name a shell would run") << "gedit +%l %f" << kHostileName << qint64(6)
                                                   << QStringList{"gedit", "+7", kHostileName};
    // A command without %f gets the file appended as its last argument.
    QTest::newRow("no %f: the file last") << "mousepad" << kHostileName << qint64(6)
                                          << QStringList{"mousepad", kHostileName};
    QTest::newRow("percent signs") << "ed --at=100%% %l%% %x %f" << "/p" << qint64(1)
                                   << QStringList{"ed", "--at=100%", "2%", "%x", "/p"};
    QTest::newRow("a row without a line opens the first") << "vim +%l %f" << "/p" << ReportList::kNoLine
                                                         << QStringList{"vim", "+1", "/p"};
    // A command of blanks alone yields no start at all.
    QTest::newRow("empty") << "  " << "/p" << qint64(1) << QStringList{"<nothing>"};
}

void OpenAtLineTest::userCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, path);
    QFETCH(qint64, line);
    QFETCH(QStringList, start);
    QCOMPARE(startOf(startFromCommand(command, path, line)), start);
}

// Known editors get their own line option placed before the file, and field codes are replaced by
// the single file; desktopEntry puts kHostileName in for "%p" before comparing.
void OpenAtLineTest::desktopEntry_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QStringList>("start"); // %p stands for the file

    // A terminal entry is started through this command, whose arguments come before the editor's
    // own.
    const QStringList terminal = {"/usr/bin/x-terminal-emulator", "-e"};
    QTest::newRow("gedit") << "gedit %U" << false << qint64(41) << QStringList{"gedit", "+42", "%p"};
    QTest::newRow("kate, options kept") << "/usr/bin/kate -b %U" << false << qint64(41)
                                        << QStringList{"/usr/bin/kate", "-b", "-l", "42", "%p"};
    QTest::newRow("GNOME Text Editor") << "gnome-text-editor %U" << false << qint64(0)
                                       << QStringList{"gnome-text-editor", "+1", "%p"};
    // VS Code takes the line in the same argument as the file, after -g: "%p:42".
    QTest::newRow("VS Code") << "/usr/share/code/code --unity-launch %F" << false << qint64(41)
                             << QStringList{"/usr/share/code/code", "--unity-launch", "-g", "%p:42"};
    QTest::newRow("Mousepad") << "mousepad %F" << false << qint64(41) << QStringList{"mousepad", "--line", "42", "%p"};
    // The codes %i, %c and %k are dropped with nothing put in their place.
    QTest::newRow("Xed, codes without meaning dropped")
        << "xed %i %c %k %U" << false << qint64(41) << QStringList{"xed", "+42", "%p"};
    QTest::newRow("Pluma") << "pluma %U" << false << qint64(41) << QStringList{"pluma", "+42", "%p"};
    QTest::newRow("Vim in a terminal") << "vim %F" << true << qint64(41)
                                       << terminal + QStringList{"vim", "+42", "%p"};
    QTest::newRow("Neovim in a terminal") << "nvim %F" << true << qint64(41)
                                          << terminal + QStringList{"nvim", "+42", "%p"};
    // With no known line option the line is left out and only the file is added.
    QTest::newRow("unknown program: the file alone")
        << "libreoffice --writer %U" << false << qint64(41) << QStringList{"libreoffice", "--writer", "%p"};
    QTest::newRow("no field code, quoted program") << "\"/opt/x y/ed\" --new-window" << false << qint64(41)
                                                   << QStringList{"/opt/x y/ed", "--new-window", "%p"};
    // Inside double quotes a backslash keeps the next character as it is, so \" and \$ become "
    // and $, and $HOME is not expanded.
    QTest::newRow("escapes in quotes") << "\"/opt/a\\\"b\" \"--x=\\$HOME\" %f" << false << qint64(41)
                                       << QStringList{"/opt/a\"b", "--x=$HOME", "%p"};
    // With kNoLine no line option is added at all, unlike the user command, where %l falls back to
    // 1.
    QTest::newRow("no line") << "gedit %U" << false << ReportList::kNoLine << QStringList{"gedit", "%p"};
    // An unclosed quote makes the whole Exec line unusable, so nothing starts.
    QTest::newRow("a quote never closed") << "\"gedit %U" << false << qint64(41) << QStringList{"<nothing>"};
    QTest::newRow("no application") << "" << false << qint64(41) << QStringList{"<nothing>"};
}

// The terminal command is passed in rather than looked up, so the expected start does not depend
// on the machine.
void OpenAtLineTest::desktopEntry()
{
    QFETCH(QString, exec);
    QFETCH(bool, terminal);
    QFETCH(qint64, line);
    QFETCH(QStringList, start);
    const QStringList terminalCommand = {"/usr/bin/x-terminal-emulator", "-e"};
    QCOMPARE(startOf(startFromDesktopEntry({exec, terminal}, kHostileName, line, terminalCommand)),
        start.replaceInStrings(QStringLiteral("%p"), kHostileName));
}

// "box" holds the one message expected, with %p for the file and %q for the file with its double
// quotes backslash-escaped.
void OpenAtLineTest::openRow_data()
{
    QTest::addColumn<QString>("command"); // the stored editor command
    QTest::addColumn<QString>("application"); // the desktop's default application's Exec line
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("started"); // %p stands for the file
    QTest::addColumn<QString>("box"); // the box shown; empty: none

    // Rows: 0 two columns, line 7; 1 one column keeping its file, line 3; 2 a file list row.
    QTest::newRow("set command, two columns") << "kate -l %l %f" << "gedit %U" << false << 0
                                              << QStringList{"kate", "-l", "7", "%p"} << QString();
    QTest::newRow("set command, one column") << "kate -l %l %f" << "" << false << 1
                                             << QStringList{"kate", "-l", "3", "%p"} << QString();
    QTest::newRow("unset: the desktop's application") << "" << "gedit %U" << false << 0
                                                      << QStringList{"gedit", "+7", "%p"} << QString();
    // With no command and no application nothing starts, and the box tells how to set a command.
    QTest::newRow("unset, and no application") << "" << "" << false << 0 << QStringList{}
                                               << "No editor command is set, and the desktop names no application "
                                                  "for this file.\r\n\r\nFile: %p\r\n\r\nSet one with \"Set Editor "
                                                  "Command...\" in the menu of the results list.";
    // A failed start is still recorded as an attempt, and then the command is shown with the file
    // quoted.
    QTest::newRow("a program that does not start") << "my-editor +%l %f" << "" << true << 0
                                                   << QStringList{"my-editor", "+7", "%p"}
                                                   << "The editor could not be started.\r\n\r\nCommand: my-editor +7 "
                                                      "\"%q\"\r\nFile: %p";
    // Row 2 has no source file, so neither the command nor the desktop is consulted.
    QTest::newRow("a row from no file") << "kate %f" << "gedit %U" << false << 2 << QStringList{}
                                        << "This row comes from no file.";
}

void OpenAtLineTest::openRow()
{
    QFETCH(QString, command);
    QFETCH(QString, application);
    QFETCH(bool, startFails);
    QFETCH(int, row);
    QFETCH(QStringList, started);
    QFETCH(QString, box);

    // Lines are stored from 0, so 6 and 2 become the 7 and 3 the rows expect; row 2 is added by
    // its text alone and has no source.
    ReportList results;
    results.addRow({&kHostileName, 6}, u"two columns");
    results.addRow({&kHostileName, 2, true}, u"one column");
    results.addRow(u"/file/list/row.txt");
    FakeSettingsStore windowState;
    // An empty command is left out of the store entirely, so the unset rows have no key.
    if (!command.isEmpty())
        windowState.values.insert(kEditorCommandKey, command);
    FakeShell shell;
    shell.application = {application, false};
    shell.startFails = startFails;
    FakeMessageBoxes boxes;
    OpenAtLine(windowState, shell, boxes).open(results, row);

    // At most one start is expected; an empty "started" list means none.
    QCOMPARE(shell.started.size(), started.isEmpty() ? 0 : 1);
    if (!started.isEmpty())
        QCOMPARE(shell.started[0], started.replaceInStrings(QStringLiteral("%p"), kHostileName));
    // The desktop is asked only when no command is set.
    QCOMPARE(shell.applicationAskedFor.size(), command.isEmpty() && row != 2 ? 1 : 0);
    // The failure message shows the file inside double quotes with its own quotes escaped, so %q
    // is built the same way before comparing.
    QString quoted = kHostileName;
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    box.replace(QStringLiteral("%q"), quoted).replace(QStringLiteral("%p"), kHostileName);
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList{} : QStringList{box});
}

void OpenAtLineTest::editorCommandIsAskedFor_data()
{
    QTest::addColumn<QStringList>("answers"); // none: a cancel; "" an empty answer
    QTest::addColumn<QString>("stored"); // "<none>": nothing stored
    // The answer is trimmed before it is stored: " code -g %f:%l " is written as "code -g %f:%l".
    QTest::newRow("a command") << QStringList{" code -g %f:%l "} << "code -g %f:%l";
    QTest::newRow("cancelled") << QStringList{} << "<none>";
    // An empty answer is written as an empty string rather than skipped.
    QTest::newRow("emptied: back to the desktop's application") << QStringList{QLatin1String("")} << "";
}

void OpenAtLineTest::editorCommandIsAskedFor()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, stored);
    FakeSettingsStore windowState;
    windowState.values.insert(kEditorCommandKey, QStringLiteral("kate -l %l %f"));
    FakeShell shell;
    FakeMessageBoxes boxes;
    for (const QString& answer : answers)
        boxes.inputAnswers.push_back(answer.isNull() ? QLatin1String("") : answer);
    OpenAtLine(windowState, shell, boxes).askForEditorCommand();

    // Exactly one prompt is expected, pre-filled with the stored command.
    QCOMPARE(boxes.prompts.size(), size_t(1));
    QCOMPARE(boxes.prompts[0].defaultAnswer, QStringLiteral("kate -l %l %f"));
    if (stored == QLatin1String("<none>")) {
        QVERIFY(windowState.writes.empty());
    } else {
        QCOMPARE(windowState.writes.size(), size_t(1));
        QCOMPARE(windowState.writes[0], std::pair(kEditorCommandKey, stored));
    }
}

// The desktop's own start, with a stub editor found on PATH that writes the arguments it got, one
// a line: each argument arrives whole, and nothing of the file name runs.
void OpenAtLineTest::realProgramGetsItsArguments()
{
    TempFolder folder;
    // The stub writes to argv.txt.part and then renames it, so argv.txt appears only when complete
    // and the wait below never reads half a file.
    const QString script = folder.write(QStringLiteral("stub-editor"),
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/argv.txt\"\n"
        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The folder goes first on PATH so the bare name stub-editor finds the stub; the old PATH is
    // kept to be put back later.
    qputenv("PATH", QFile::encodeName(folder.path(QString())) + ':' + path);

    // Its semicolon, $() and backticks would each create pwned if a shell ran the name.
    const QString file = QStringLiteral("%1/a b; touch %1/pwned $(touch %1/pwned) `touch %1/pwned`.txt")
                             .arg(folder.path(QString()));
    ReportList results;
    results.addRow({&file, 11}, u"row");
    FakeSettingsStore windowState;
    windowState.values.insert(kEditorCommandKey, QStringLiteral("stub-editor --line %l %f"));
    QtShell shell;
    FakeMessageBoxes boxes;
    OpenAtLine open(windowState, shell, boxes);
    open.open(results, 0);
    // No box may show; if one does, its texts become the failure message.
    QVERIFY2(boxes.shown.empty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    // The stub runs on its own, so the test polls for up to ten seconds for its output.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.path(QStringLiteral("argv.txt"))), 10000);
    QFile written(folder.path(QStringLiteral("argv.txt")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file arrives as one argument, exactly as stored, after --line and 12.
    QCOMPARE(QString::fromUtf8(written.readAll()), QStringLiteral("--line\n12\n") + file + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("pwned"))));

    // A program that is not there is told, with the command and the file.
    windowState.values.insert(kEditorCommandKey, QStringLiteral("no-such-editor-for-this-test +%l %f"));
    open.open(results, 0);
    // PATH is restored before the checks, so a failing QCOMPARE, which returns early, cannot leave
    // it changed.
    qputenv("PATH", path);
    QCOMPARE(boxes.shown.size(), size_t(1));
    QVERIFY(boxes.shown[0].text.contains(QStringLiteral("Command: no-such-editor-for-this-test +12 ")));
    QVERIFY(boxes.shown[0].text.endsWith(QStringLiteral("File: ") + file));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(OpenAtLineTest)
#include "tst_OpenAtLine.moc"
