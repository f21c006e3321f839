/*
 * Checks the file list commands and the drag reordering against a ReportList and recording fakes,
 * with list files and folders read from real temporary files through the POSIX file system. Each
 * test builds a fresh Commands and queues the answers the fakes will give, such as chosen files,
 * typed text or a folder, before calling one command. It then compares the list's rows, the
 * message boxes shown, the prompts and dialog calls recorded and the pointer's history. The fake
 * event loop's onYield hook runs test code while a command yields, which is how the tests write to
 * a FIFO or click Clear List in the middle of a load or scan. Data-driven slots feed their rows to
 * the test of the same name through QFETCH.
 */
#include "filelist/DragReorder.h"
#include "filelist/FileDialogReader.h"
#include "filelist/FileListCommands.h"
#include "filelist/NormalizePath.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The file list commands over a list of their own, with recording fakes for the desktop.
struct Commands {
    // The members are built in declaration order, so boxes exists before report is made from it,
    // and every service exists before commands is made from them.
    Commands()
        : report(boxes)
    {
        // The header is not a row: a fresh Commands has a rowCount of zero, as the too-many test
        // checks.
        files.addHeader("File(s)");
        // Only the file system is real, so list files and folders come from temp on disk, while
        // every dialog, box, setting, pointer change and yield goes to a fake.
        commands = std::make_unique<FileListCommands>(
            FileListServices{files, boxes, dialogs, settings, events, pointer, report, PosixFileSystem::instance()});
    }
    // Reads each row's first text in order, so comparing with a QStringList checks order as well
    // as content.
    QStringList rows() const
    {
        QStringList texts;
        for (qsizetype row = 0; row < files.rowCount(); ++row)
            texts << files.firstText(row).toString();
        return texts;
    }
    // Replaces the entries the list held with the given texts, in order.
    void setRows(const QStringList& texts)
    {
        files.clearRows();
        for (const QString& text : texts)
            files.addRow(text);
    }

    ReportList files;
    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    FakeSettingsStore settings;
    FakeEventLoop events;
    FakePointer pointer;
    ErrorReporter report;
    std::unique_ptr<FileListCommands> commands;
    TempFolder temp;
};

// The box text addFiles shows when the selection is too long; it is shown with no title and no
// icon.
const QString kTooMany = "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

} // namespace

class FileListCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void normalizePath_data();
    void normalizePath();
    void addFiles_data();
    void addFiles();
    void addFilesTooManyAddsNothing();
    void listFileLineRules_data();
    void listFileLineRules();
    void listFileNamesNotUtf8_data();
    void listFileNamesNotUtf8();
    void listFilesLoadedInOrderMissingOneTold();
    void listFileTooManyIsAnErrorReport();
    void listFromAFifoIsReadWholeWhileEventsRun();
    void removeFilenames_data();
    void removeFilenames();
    void removeOnAMillionRows();
    void busyPointerGuardsClearAndSingleRemoval();
    void addAllFilesInFolder();
    void addAllFilesInFolderCancelled_data();
    void addAllFilesInFolderCancelled();
    void dropTwoFoldersAndAFile();
    void dragReorderMovesStepByStep();
    void dragScrollBand_data();
    void dragScrollBand();
};

// Each non-overlapping pair of slashes, taken from the left, becomes one: "///" has its first two
// joined and keeps the third, giving "//", and "////" holds two pairs, giving "//". A leading pair
// is treated like any other, and backslashes are left alone.
void FileListCommandsTest::normalizePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("plain") << "/home/a/b.txt"
                           << "/home/a/b.txt";
    QTest::newRow("root folder joined") << "//a.txt"
                                        << "/a.txt";
    QTest::newRow("pair inside") << "/home//a.txt"
                                 << "/home/a.txt";
    QTest::newRow("three become two") << "/home///a.txt"
                                      << "/home//a.txt";
    QTest::newRow("four become two") << "////a"
                                     << "//a";
    QTest::newRow("relative") << "a//b"
                              << "a/b";
    QTest::newRow("backslashes untouched") << "a\\\\b"
                                           << "a\\\\b";
    QTest::newRow("empty") << ""
                           << "";
}

void FileListCommandsTest::normalizePath()
{
    QFETCH(QString, path);
    QFETCH(QString, normalised);
    QCOMPARE(NormalizePath(path), normalised);
}

// Paths are appended exactly as the dialog returns them and in its order, with no slash
// normalising and no check against entries already listed; an empty answer stands for a cancelled
// dialog.
void FileListCommandsTest::addFiles_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("one file, unchanged") << QStringList{"/data//x.txt"} << QStringList{"/data//x.txt"};
    QTest::newRow("three in the root") << QStringList{"/a.txt", "/b.txt", "/c.txt"}
                                       << QStringList{"/a.txt", "/b.txt", "/c.txt"};
    QTest::newRow("several, dialog order")
        << QStringList{"/d/z.txt", "/d/a.txt"} << QStringList{"/d/z.txt", "/d/a.txt"};
    QTest::newRow("cancelled") << QStringList{} << QStringList{};
}

void FileListCommandsTest::addFiles()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, added);
    Commands c;
    // The existing row shows that chosen files go after it, and that /d/z.txt may be listed twice.
    c.setRows({"/d/z.txt"});
    c.dialogs.openAnswers.push_back(chosen);
    c.commands->addFiles();
    QCOMPARE(c.rows(), QStringList{"/d/z.txt"} + added);
    QCOMPARE(c.dialogs.calls.size(), size_t(1));
    // The dialog is opened once per command with this title and filter, whatever the answer.
    QCOMPARE(c.dialogs.calls[0].title, "Add File(s) - Hold Ctrl to select multiple files");
    QCOMPARE(c.dialogs.calls[0].filterOrStart, "All Files (*.*)|*.*|");
    QVERIFY(c.boxes.shown.empty());
}

void FileListCommandsTest::addFilesTooManyAddsNothing()
{
    // Folder, NUL, each name, NUL and the closing NUL: 1 + 1 + 600 * 50 + 1 characters.
    QStringList chosen;
    // Each name is a slash and i padded with zeros to 49 digits, 50 characters in all, so i = 7
    // gives "/" then 48 zeros and 7. 600 names make 30003 characters and 599 make 29953, so the
    // limit accepts 29953 and refuses 30003.
    for (int i = 0; i < 600; ++i)
        chosen << "/" + QString("%1").arg(i, 49, 10, QChar('0'));
    Commands c;
    c.dialogs.openAnswers.push_back(chosen);
    c.commands->addFiles();
    // The whole selection is refused rather than cut: not one row is added.
    QCOMPARE(c.files.rowCount(), 0);
    QCOMPARE(c.boxes.texts(), QStringList{kTooMany});
    QCOMPARE(c.boxes.shown[0].title, QString());
    QCOMPARE(c.boxes.shown[0].icon, MessageIcon::None);

    // One name fewer fits.
    Commands fits;
    // A fresh Commands, since the first one's boxes already recorded a message.
    chosen.removeLast();
    fits.dialogs.openAnswers.push_back(chosen);
    fits.commands->addFiles();
    QCOMPARE(fits.files.rowCount(), 599);
    QVERIFY(fits.boxes.shown.empty());
}

// Lines break at CR LF, at LF or at a lone CR, and CR LF counts as one break. A trailing LF leaves
// an empty last entry while a trailing CR LF does not, and an empty file gives no entry. Bytes are
// read as UTF-8 when valid and otherwise byte by byte as Western legacy text, so 0xE9 becomes é.
void FileListCommandsTest::listFileLineRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("CR LF with an empty line") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("LF, final LF gives empty entry") << QByteArray("a\nb\n") << QStringList{"a", "b", ""};
    QTest::newRow("CR alone") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("nothing trimmed") << QByteArray(" a \r\n\t\r\n") << QStringList{" a ", "\t"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // The literal is split so the e after \x9f is not taken into that hex escape.
    QTest::newRow("UTF-8 path") << QByteArray("/d/Gr\xc3\xbc\xc3\x9f"
                                              "e.txt")
                                << QStringList{QString::fromUtf8("/d/Grüße.txt")};
    QTest::newRow("Western legacy byte") << QByteArray("/d/caf\xe9.txt")
                                         << QStringList{QString::fromUtf8("/d/café.txt")};
    // A leading UTF-8 byte order mark is dropped rather than kept in the first entry.
    QTest::newRow("UTF-8 mark dropped") << QByteArray("\xef\xbb\xbf/a\r\n/b") << QStringList{"/a", "/b"};
    // The length 8 is given because the literal holds a NUL, where a bare char pointer would end;
    // the 4 passed to fromUtf16 does the same.
    QTest::newRow("NUL byte kept, list goes on") << QByteArray("/a\0b\r\n/c", 8)
                                                 << QStringList{QString::fromUtf16(u"/a\0b", 4), "/c"};
}

void FileListCommandsTest::listFileLineRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    Commands c;
    c.commands->LoadListFromTextFile(c.files, c.temp.write("list.txt", bytes));
    QCOMPARE(c.rows(), entries);
    QVERIFY(c.boxes.shown.empty());
}

// Row one: the file on disk is named by the raw bytes, and the entry keeps 0xE9 as the single
// UTF-16 unit U+DCE9, since the u"" escape takes all four hex digits. Row two: the disk name is
// UTF-8, so the legacy reading é names it. Row three: there is no file, so the legacy reading
// stands.
void FileListCommandsTest::listFileNamesNotUtf8_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // the name of a file made in the folder; empty: none
    QTest::addColumn<QByteArray>("listed"); // the list file's entry, below the folder
    QTest::addColumn<QString>("entry"); // what the file list holds, below the folder
    QTest::newRow("a name as its bytes, as find writes it") << QByteArray("n\xe9me.txt") << QByteArray("n\xe9me.txt")
                                                            << QString::fromUtf16(u"n\xdce9me.txt");
    QTest::newRow("a Western legacy byte naming a UTF-8 name")
        << QByteArray("caf\xc3\xa9.txt") << QByteArray("caf\xe9.txt") << QString::fromUtf8("café.txt");
    QTest::newRow("a Western legacy byte, no such file") << QByteArray() << QByteArray("gon\xe9.txt")
                                                         << QString::fromUtf8("goné.txt");
}

// An entry that is not valid UTF-8 names the file its bytes name on the system when only that one
// exists, so a list written by find loses no name; otherwise it is read as text, as before.
void FileListCommandsTest::listFileNamesNotUtf8()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, listed);
    QFETCH(QString, entry);
    Commands c;
    // The folder as bytes, so names that are not valid UTF-8 can be appended to it unchanged.
    const QByteArray folder = QFile::encodeName(c.temp.path(""));
    const QByteArray made = folder + onDisk;
    if (!onDisk.isEmpty()) {
        // The file is made through open with the byte path, so its name is exactly these bytes.
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // The list file holds folder, entry and CR LF, which yields exactly one entry, since a
    // trailing CR LF adds none. The made file must still exist while the list loads, so it is
    // removed only afterwards.
    c.commands->LoadListFromTextFile(c.files, c.temp.write("list.txt", folder + listed + "\r\n"));
    // The folder's own removal cannot name a file whose name is not valid UTF-8.
    if (!onDisk.isEmpty())
        QCOMPARE(::unlink(made.constData()), 0);
    QCOMPARE(c.rows(), (QStringList{c.temp.path("") + entry}));
    QVERIFY(c.boxes.shown.empty());
}

void FileListCommandsTest::listFilesLoadedInOrderMissingOneTold()
{
    Commands c;
    c.temp.write("one.txt", "1a\r\n1b");
    c.temp.write("two.txt", "2a\n");
    // The three chosen list files are read in dialog order, with the missing one between the other
    // two.
    c.dialogs.openAnswers.push_back({c.temp.path("one.txt"), c.temp.path("missing.txt"), c.temp.path("two.txt")});
    c.commands->loadListFiles();
    // one.txt gives 1a and 1b, as its last line has no break, and two.txt gives 2a and then an
    // empty entry from its trailing LF.
    QCOMPARE(c.rows(), QStringList({"1a", "1b", "2a", ""}));
    // The missing file shows two boxes, the format hint and then File not found, and loading goes
    // on with the next file.
    QCOMPARE(
        c.boxes.texts(), QStringList({"File should look like:\r/test/1.txt\r/test/2.txt\retc.", "File not found"}));

    // A folder named as a list file cannot be read: reported, and the next one still loads.
    Commands folder;
    folder.temp.write("three.txt", "3");
    QDir().mkpath(folder.temp.path("dir"));
    folder.dialogs.openAnswers.push_back({folder.temp.path("dir"), folder.temp.path("three.txt")});
    folder.commands->loadListFiles();
    QCOMPARE(folder.rows(), QStringList{"3"});
    QCOMPARE(folder.boxes.errorReports().size(), 1);
    QVERIFY(folder.boxes.errorReports()[0].contains("Corvane2021/08/31.Form1.PushButton21_Click at line 106"));
}

void FileListCommandsTest::listFileTooManyIsAnErrorReport()
{
    QStringList chosen;
    // The same 50-character names that addFiles refuses with kTooMany; here the overlong selection
    // becomes one error report and nothing loads.
    for (int i = 0; i < 600; ++i)
        chosen << "/" + QString("%1").arg(i, 49, 10, QChar('0'));
    Commands c;
    c.dialogs.openAnswers.push_back(chosen);
    c.commands->loadListFiles();
    QCOMPARE(c.files.rowCount(), 0);
    QCOMPARE(c.boxes.errorReports().size(), 1);
    QVERIFY(c.boxes.errorReports()[0].contains("Form1.PushButton21_Click at line 104"));
    QVERIFY(!c.boxes.texts().contains(kTooMany));
}

// A list file that is a FIFO is read until its writer closes, however it sends its paths: events
// run meanwhile, and no path is lost or cut.
void FileListCommandsTest::listFromAFifoIsReadWholeWhileEventsRun()
{
    Commands c;
    const QString fifo = c.temp.path("list");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened read-write, which on Linux does not wait for a reader to appear; this descriptor is
    // the FIFO's only writer.
    int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(writer >= 0);
    // The first write ends mid-path in "/a/sec" (8 + 1 + 6 = 15 bytes), so a reader that stopped
    // at the end of the bytes available would cut /a/second.
    QCOMPARE(::write(writer, "/a/first\n/a/sec", 15), ssize_t(15));
    // Once descriptorsOpenOn counts at least two descriptors, the writer and the command's reader,
    // the hook writes the remaining 3 + 2 + 8 = 13 bytes and closes the writer, which gives the
    // reader its end of file; setting writer to -1 keeps this to one turn.
    c.events.onYield = [&](long long) {
        if (writer < 0 || descriptorsOpenOn(fifo) < 2)
            return;
        QCOMPARE(::write(writer, "ond\r\n/b/third", 13), ssize_t(13));
        ::close(writer);
        writer = -1;
    };
    c.dialogs.openAnswers.push_back({fifo});
    c.commands->loadListFiles();
    // The hook ran, so events were processed while the FIFO was being read.
    QCOMPARE(writer, -1);
    // The final /b/third has no line break after it and gives no empty entry.
    QCOMPARE(c.rows(), (QStringList{"/a/first", "/a/second", "/b/third"}));
    QCOMPARE(c.boxes.errorReports(), QStringList());
}

// Containing matches ignore case, so TXT removes both a.txt and A.Txt; not containing /d/ removes
// only /e/A.Txt. An empty answer stands for a cancelled prompt and removes nothing.
void FileListCommandsTest::removeFilenames_data()
{
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("kept");
    const QStringList none;
    QTest::newRow("containing, case ignored") << true << "TXT" << QStringList{"/d/b.doc"};
    QTest::newRow("containing, nothing matches") << true << "zzz" << QStringList{"/d/a.txt", "/d/b.doc", "/e/A.Txt"};
    QTest::newRow("containing, cancelled") << true << "" << QStringList{"/d/a.txt", "/d/b.doc", "/e/A.Txt"};
    QTest::newRow("not containing") << false << "/d/" << QStringList{"/d/a.txt", "/d/b.doc"};
    QTest::newRow("not containing, cancelled") << false << "" << QStringList{"/d/a.txt", "/d/b.doc", "/e/A.Txt"};
}

void FileListCommandsTest::removeFilenames()
{
    QFETCH(bool, containing);
    QFETCH(QString, answer);
    QFETCH(QStringList, kept);
    Commands c;
    c.setRows({"/d/a.txt", "/d/b.doc", "/e/A.Txt"});
    c.boxes.inputAnswers.push_back(answer);
    containing ? c.commands->removeFilesContaining() : c.commands->removeFilesNotContaining();
    QCOMPARE(c.rows(), kept);
    QCOMPARE(c.boxes.prompts.size(), size_t(1));
    QCOMPARE(c.boxes.prompts[0].prompt, containing ? "Remove entries containing: " : "Remove entries not containing: ");
    QCOMPARE(c.boxes.prompts[0].defaultAnswer, QString());
    const std::vector<Pointer> busyThenDefault{Pointer::Busy, Pointer::Default};
    // The busy pointer is set only after a non-empty answer and is returned to default when the
    // removal ends; a cancel never touches the pointer.
    QCOMPARE(c.pointer.history, answer.isEmpty() ? std::vector<Pointer>{} : busyThenDefault);
}

void FileListCommandsTest::removeOnAMillionRows()
{
    Commands c;
    // Even numbers end in log and odd ones in txt, so removing .LOG with case ignored leaves the
    // 500000 odd rows in order, from /data/1.txt to /data/999999.txt.
    for (int i = 0; i < 1000000; ++i)
        c.files.addRow(QStringLiteral("/data/%1.%2").arg(i).arg(i % 2 ? "txt" : "log"));
    c.boxes.inputAnswers.push_back(".LOG");
    c.commands->removeFilesContaining();
    QCOMPARE(c.files.rowCount(), 500000);
    QCOMPARE(c.files.firstText(0), u"/data/1.txt");
    QCOMPARE(c.files.firstText(499999), u"/data/999999.txt");
}

void FileListCommandsTest::busyPointerGuardsClearAndSingleRemoval()
{
    Commands c;
    c.setRows({"a", "b", "c"});
    // While the pointer is Busy, clearFiles does nothing and removeSelected refuses with false.
    c.pointer.current = Pointer::Busy;
    c.commands->clearFiles();
    QVERIFY(!c.commands->removeSelected(1));
    QCOMPARE(c.rows(), QStringList({"a", "b", "c"}));

    // Any pointer other than Busy lets them run: row 1, b, goes and true is returned.
    c.pointer.current = Pointer::Custom;
    QVERIFY(c.commands->removeSelected(1));
    QCOMPARE(c.rows(), QStringList({"a", "c"}));
    // No selection, an index past the two remaining rows and row 0 of an empty list are each
    // refused with false, and none of them shows a message.
    QVERIFY(!c.commands->removeSelected(std::nullopt));
    QVERIFY(!c.commands->removeSelected(2));
    c.commands->clearFiles();
    QCOMPARE(c.files.rowCount(), 0);
    QVERIFY(!c.commands->removeSelected(0));
    QVERIFY(c.boxes.shown.empty());
}

void FileListCommandsTest::addAllFilesInFolder()
{
    Commands c;
    // a.TXT matches txt with case ignored and c.doc does not; the top folder's file comes before
    // the subfolder's.
    c.temp.write("R/a.TXT", "x");
    c.temp.write("R/sub/b.txt", "x");
    c.temp.write("R/sub/c.doc", "x");
    c.settings.values["LastFolder"] = "/previous";
    c.boxes.inputAnswers.push_back("txt");
    c.dialogs.folderAnswers.push_back(c.temp.path("R"));
    // The scan runs with the busy pointer, so that Clear List clicked meanwhile does nothing.
    c.files.addRow(u"/kept.txt");
    c.events.onYield = [&](long long) { c.commands->clearFiles(); };
    c.commands->addAllFilesInFolder();
    // /kept.txt survives every clear, and the found files are appended after it.
    QCOMPARE(c.rows(), QStringList({"/kept.txt", c.temp.path("R/a.TXT"), c.temp.path("R/sub/b.txt")}));
    QVERIFY(c.events.yields > 0);
    QCOMPARE(c.pointer.history, std::vector<Pointer>({Pointer::Busy, Pointer::Default}));

    QCOMPARE(c.boxes.prompts.size(), size_t(1));
    QCOMPARE(c.boxes.prompts[0].prompt,
        "Enter file extension to load:\r\r(* for all files, txt for all txt files, "
        "doc for all doc files, etc.)");
    // With no Extension stored the prompt offers *, and the dialog starts at the stored
    // LastFolder.
    QCOMPARE(c.boxes.prompts[0].defaultAnswer, "*");
    QCOMPARE(c.dialogs.calls.size(), size_t(1));
    QCOMPARE(c.dialogs.calls[0].title, "Please select folder:");
    QCOMPARE(c.dialogs.calls[0].filterOrStart, "/previous");
    // Both answers are stored for the next run.
    QCOMPARE(c.settings.values["Extension"], "txt");
    QCOMPARE(c.settings.values["LastFolder"], c.temp.path("R"));

    // The next run offers what was stored.
    c.events.onYield = nullptr;
    c.boxes.inputAnswers.push_back("txt");
    // folderAnswers is now empty, so this second dialog is cancelled and only its defaults are
    // checked.
    c.commands->addAllFilesInFolder();
    QCOMPARE(c.boxes.prompts[1].defaultAnswer, "txt");
    QCOMPARE(c.dialogs.calls[1].filterOrStart, c.temp.path("R"));
    QVERIFY(c.boxes.shown.empty());
}

// Cancelling the prompt opens no dialog and keeps the stored doc. Cancelling the folder dialog
// still stores the typed log, so the extension is saved before the folder is asked for. Either way
// there is no LastFolder, no pointer change and no rows.
void FileListCommandsTest::addAllFilesInFolderCancelled_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("storedExtension");
    QTest::newRow("extension prompt cancelled") << "" << 0 << "doc";
    QTest::newRow("folder dialog cancelled") << "log" << 1 << "log";
}

void FileListCommandsTest::addAllFilesInFolderCancelled()
{
    QFETCH(QString, answer);
    QFETCH(int, dialogs);
    QFETCH(QString, storedExtension);
    Commands c;
    c.settings.values["Extension"] = "doc";
    c.boxes.inputAnswers.push_back(answer);
    c.commands->addAllFilesInFolder();
    QCOMPARE(c.boxes.prompts[0].defaultAnswer, "doc");
    QCOMPARE(int(c.dialogs.calls.size()), dialogs);
    QCOMPARE(c.settings.values["Extension"], storedExtension);
    QVERIFY(!c.settings.values.contains("LastFolder"));
    QVERIFY(c.pointer.history.empty());
    QCOMPARE(c.files.rowCount(), 0);
}

void FileListCommandsTest::dropTwoFoldersAndAFile()
{
    Commands c;
    c.temp.write("one/a.txt", "x");
    c.temp.write("one/~a.txt", "x");
    c.temp.write("one/deep/b.log", "x");
    c.temp.write("two/c", "x");
    c.commands->dropPaths({c.temp.path("one"), "/not//there~.txt", c.temp.path("two")});
    QCOMPARE(c.rows(),
        QStringList(
            {c.temp.path("one/a.txt"), c.temp.path("one/deep/b.log"), "/not//there~.txt", c.temp.path("two/c")}));
    // A drop does not set the busy pointer.
    QVERIFY(c.pointer.history.empty());
    QVERIFY(c.boxes.shown.empty());
}

void FileListCommandsTest::dragReorderMovesStepByStep()
{
    Commands c;
    c.setRows({"a", "b", "same", "same", "e"});
    // DragReorder works on the list directly: ItemClick picks the dragged row, MouseDown starts
    // the drag, and each MouseMove swaps it with the hovered row, one row at a time.
    DragReorder drag(c.files);
    c.pointer.current = Pointer::Custom;
    drag.ItemClick(0);
    drag.MouseDown();
    // Over the neighbours, step by step: the dragged text travels down and stays selected.
    auto move = drag.MouseMove(c.pointer, 1, 330);
    QCOMPARE(c.rows(), QStringList({"b", "a", "same", "same", "e"}));
    QCOMPARE(move.select, std::optional<qsizetype>(1));
    // The move sets any pointer that is not busy to Default.
    QCOMPARE(c.pointer.current, Pointer::Default);
    drag.MouseMove(c.pointer, 2, 330);
    QCOMPARE(c.rows(), QStringList({"b", "same", "a", "same", "e"}));
    // Nothing under the pointer, or the dragged entry itself: nothing changes.
    drag.MouseMove(c.pointer, std::nullopt, 330);
    drag.MouseMove(c.pointer, 2, 330);
    QCOMPARE(c.rows(), QStringList({"b", "same", "a", "same", "e"}));
    drag.MouseUp();
    // After MouseUp, moves change nothing.
    drag.MouseMove(c.pointer, 4, 330);
    QCOMPARE(c.rows(), QStringList({"b", "same", "a", "same", "e"}));

    // An entry with the same text as the dragged one is not swapped.
    drag.ItemClick(1);
    drag.MouseDown();
    move = drag.MouseMove(c.pointer, 3, 330);
    QCOMPARE(c.rows(), QStringList({"b", "same", "a", "same", "e"}));
    QCOMPARE(move.select, std::nullopt);

    // The busy pointer stays while moving.
    c.pointer.current = Pointer::Busy;
    // The refused move did not end the drag: hovering row 0 swaps the dragged same with b, and
    // Busy is left in place.
    drag.MouseMove(c.pointer, 0, 330);
    QCOMPARE(c.pointer.current, Pointer::Busy);
    QCOMPARE(c.rows(), QStringList({"same", "b", "a", "same", "e"}));
}

// The rows put the band at screen Y 305 to 364 inclusive. Above it the list scrolls to the entry
// before the hovered one and below it to the entry after, with no scroll at the first or last of
// the five entries.
void FileListCommandsTest::dragScrollBand_data()
{
    QTest::addColumn<int>("hover");
    QTest::addColumn<int>("screenY");
    QTest::addColumn<int>("scrollTo"); // -1: none
    QTest::newRow("above the band, previous entry") << 2 << 304 << 1;
    QTest::newRow("above the band at the top") << 0 << 100 << -1;
    QTest::newRow("in the band, top edge") << 2 << 305 << -1;
    QTest::newRow("in the band, bottom edge") << 2 << 364 << -1;
    QTest::newRow("below the band, next entry") << 2 << 365 << 3;
    QTest::newRow("below the band at the end") << 4 << 700 << -1;
}

void FileListCommandsTest::dragScrollBand()
{
    QFETCH(int, hover);
    QFETCH(int, screenY);
    QFETCH(int, scrollTo);
    Commands c;
    c.setRows({"a", "b", "c", "d", "e"});
    DragReorder drag(c.files);
    // Clicks a neighbour of the hovered row, row 1 when hovering row 0, so every move swaps two
    // different texts and select is always the hovered row.
    drag.ItemClick(hover == 0 ? 1 : hover - 1);
    drag.MouseDown();
    const DragReorder::MoveOutcome move = drag.MouseMove(c.pointer, hover, screenY);
    QCOMPARE(move.select, std::optional<qsizetype>(hover));
    QCOMPARE(move.scrollTo, scrollTo < 0 ? std::nullopt : std::optional<qsizetype>(scrollTo));
}

// Runs the slots under a QCoreApplication with no GUI; the moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(FileListCommandsTest)
#include "tst_FileListCommands.moc"
