/*
 * Tests the text exports of the results list: saving it as a padded text file through the save
 * command, and copying it to the clipboard. Each test builds a ResultsFixture whose fake boxes,
 * dialogs, clipboard, event loop, progress bar, pointer and file calls record what the command
 * does. The test fills the list, runs one command, then compares the written bytes, the clipboard
 * text, the box texts, the progress history and the pointer state with expected values. Shared
 * data tables hold the file form and the clipboard form of the same list side by side. Some tests
 * hook the fake loop's onYield to act in the middle of an export, or change process limits, file
 * kinds or folder permissions to force a fault.
 */
#include "ResultsFixture.h"
#include "results/SaveTarget.h"
#include "results/TextExport.h"
#include "reading/TextReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

// Returns the marker "<unreadable>" when the path cannot be opened, so a missing file fails
// QCOMPARE as a visible mismatch. Otherwise it would read as empty bytes, which could equal an
// expected empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Builds the padding runs of the expected bytes. For example, spaces(10) after "a.txt" brings it
// to the 15 units of "Source Filename".
QByteArray spaces(int count)
{
    return QByteArray(count, ' ');
}

// Saves the list through the command, answering the dialog with path.
void saveThroughCommand(ResultsFixture& f, const QString& path)
{
    // The dialog answer must be queued before the command runs. A target that already exists also
    // needs a yes/no answer, which the caller queues itself.
    f.dialogs.saveAnswers.push_back(path);
    f.commands.saveResultsAsText();
}

} // namespace

// layouts_data is declared outside the private slots, so QtTest does not run it as a test of its
// own; the two _data slots below call it.
class TextExportTest : public QObject {
    Q_OBJECT
    static void layouts_data();
private slots:
    // savedFileBytes and clipboardText read the same table, so each row's file bytes and clipboard
    // bytes describe one list.
    void savedFileBytes_data() { layouts_data(); }
    void savedFileBytes();
    void clipboardText_data() { layouts_data(); }
    void clipboardText();
    void lineColumn_data();
    void lineColumn();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void saveCancelledWritesNothing();
    void progressOfManyRows();
    void unwritableTargetIsReportedOnce_data();
    void unwritableTargetIsReportedOnce();
    void failedSaveKeepsTheOldFile();
    void listShortenedDuringSave();
    void copyMessagesAndProgress();
    void copyOfEmptyListKeepsClipboard();
    void copyLetsEventsRunWhenDue_data();
    void copyLetsEventsRunWhenDue();
    void copyFailureIsNotReportedAsSuccess();
    void clipboardRetries_data();
    void clipboardRetries();
    void saveFaults_data();
    void saveFaults();
    void roomIsJudgedByTheExactSize_data();
    void roomIsJudgedByTheExactSize();
    void fifoWithAReaderGetsTheFile();
    void longRowsLetEventsRun_data();
    void longRowsLetEventsRun();
    void listClearedInsideALongRow();
    void columnsOfAPattern_data();
    void columnsOfAPattern();
};

// One table for both layouts: the saved file and the clipboard text of the same list.
void TextExportTest::layouts_data()
{
    // Each row holds the layout flag and the rows in the fixture's "source|result" form. It also
    // holds the bytes a save must write and the bytes a copy must put on the clipboard.
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("clipboard");

    // The file pads each cell to the wider of its header and its widest cell. "a.txt" (5 units)
    // gets 10 spaces to reach "Source Filename" (15), and "x" gets 17 to reach "Extraction
    // Results" (18). Every cell, the last included, ends with a tab, and every line ends with
    // CRLF. The clipboard has no header and no tab after the last cell.
    QTest::newRow("worked example") << true << QStringList{"a.txt|x"}
                                    << "Source Filename\tExtraction Results\t\r\na.txt" + spaces(10) + "\tx"
            + spaces(17) + "\t\r\n" << QByteArray("a.txt\tx\r\n");
    // The clipboard pads the source column only to its widest cell. "C:\bb.txt" is 9 units, so
    // "C:\a.txt" (8) gets one space. An empty last cell leaves a bare tab before the CRLF.
    QTest::newRow("clipboard example with an empty last cell") << true << QStringList{"C:\\a.txt|x", "C:\\bb.txt|"}
                                                               << "Source Filename\tExtraction Results\t\r\nC:\\a.txt"
            + spaces(7) + "\tx" + spaces(17) + "\t\r\nC:\\bb.txt" + spaces(6) + "\t" + spaces(18) + "\t\r\n"
                                                               << QByteArray("C:\\a.txt \tx\r\nC:\\bb.txt\t\r\n");
    // "a much longer text" is 18 units, wider than "Results" (7), so the header gets 11 spaces and
    // "short" gets 13.
    QTest::newRow("cell longer than its header pads the header")
        << false << QStringList{"a much longer text", "short"}
        << "Results" + spaces(11) + "\t\r\na much longer text\t\r\nshort" + spaces(13) + "\t\r\n"
        << QByteArray("a much longer text\r\nshort\r\n");
    // The file keeps the trailing spaces of a cell: "abc   " counts 6 units and gets 12 more. The
    // clipboard trims them from the last cell. Its source width is that of "/long/path" (10), so
    // "/p" gets 8 spaces.
    QTest::newRow("trailing spaces") << true << QStringList{"/p|abc   ", "/long/path|x"}
                                     << "Source Filename\tExtraction Results\t\r\n/p" + spaces(13) + "\tabc   "
            + spaces(12) + "\t\r\n/long/path" + spaces(5) + "\tx" + spaces(17) + "\t\r\n"
                                     << "/p" + spaces(8) + "\tabc\r\n/long/path\tx\r\n";
    // A tab inside a cell counts as one unit, so "x\ty" is 3 units and is padded by 15.
    QTest::newRow("tabs inside cells are kept") << true << QStringList{"/a|x\ty", "/bb|z"}
                                                << "Source Filename\tExtraction Results\t\r\n/a" + spaces(13) + "\tx\ty"
            + spaces(15) + "\t\r\n/bb" + spaces(12) + "\tz" + spaces(17) + "\t\r\n"
                                                << QByteArray("/a \tx\ty\r\n/bb\tz\r\n");
    // The empty row becomes 7 spaces, the width of "Results". "three  " is already 7 units and
    // gets no padding, while the clipboard trims its spaces.
    QTest::newRow("one column") << false << QStringList{"one", "", "three  "}
                                << "Results\t\r\none" + spaces(4) + "\t\r\n" + spaces(7) + "\t\r\nthree  \t\r\n"
                                << QByteArray("one\r\n\r\nthree\r\n");
    // Widths count UTF-16 code units; the file is UTF-8 without a byte-order mark.
    QTest::newRow("characters beyond ASCII")
        << false << QStringList{QString::fromUtf8("d\u00e9j\u00e0 \u20ac"), QString::fromUtf8("\U0001F600")}
        << QByteArray("Results\t\r\nd\xc3\xa9j\xc3\xa0 \xe2\x82\xac \t\r\n\xf0\x9f\x98\x80") + spaces(5) + "\t\r\n"
        << QByteArray("d\xc3\xa9j\xc3\xa0 \xe2\x82\xac\r\n\xf0\x9f\x98\x80\r\n");
    // An unpaired surrogate from a file is written as U+FFFD and counts one unit; a byte-order
    // mark inside a row is a character like any other.
    QTest::newRow("unpaired surrogate and byte-order mark")
        << false << QStringList{QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("\uFEFFc")}
        << QByteArray("Results\t\r\na\xef\xbf\xbd" "b") + spaces(4) + "\t\r\n\xef\xbb\xbf" "c" + spaces(5) + "\t\r\n"
        << QByteArray("a?b\r\n\xef\xbb\xbf" "c\r\n");
    // With no rows the file still holds the header line. The clipboard column is empty, but
    // clipboardText expects the earlier clipboard content to stay in that case.
    QTest::newRow("no rows") << true << QStringList{} << QByteArray("Source Filename\tExtraction Results\t\r\n")
                             << QByteArray();
}

void TextExportTest::savedFileBytes()
{
    QFETCH(bool, twoColumns);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, file);

    ResultsFixture f;
    f.setLayout(twoColumns);
    f.addRows(rows);
    const QString path = f.folder.path(QStringLiteral("saved"));
    saveThroughCommand(f, path);

    // A single save must give the exact bytes, one "Done." box and one save dialog with the title,
    // filter and busy pointer checked below.
    QCOMPARE(readAll(path), file);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(f.dialogs.calls.size(), size_t(1));
    QCOMPARE(f.dialogs.calls[0].kind, QStringLiteral("save"));
    QCOMPARE(f.dialogs.calls[0].title, QStringLiteral("Save"));
    // The filter is compared as one string of description and pattern pairs, each followed by '|'.
    QCOMPARE(f.dialogs.calls[0].filterOrStart, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"));
    // Exactly one busy phase: a second Busy, or a Default that is missing at the end, fails here.
    QCOMPARE(f.pointer.history, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
}

void TextExportTest::clipboardText()
{
    QFETCH(bool, twoColumns);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, clipboard);

    ResultsFixture f;
    f.setLayout(twoColumns);
    f.addRows(rows);
    // The clipboard is filled beforehand so that the empty-list row can show the copy left it
    // untouched.
    f.clipboard.text = QStringLiteral("held before");
    f.clipboard.hasText = true;
    f.commands.copyResults();

    // For an empty list the table's empty clipboard bytes are not used; the earlier text must
    // remain.
    QCOMPARE(f.clipboard.text.toUtf8(), rows.isEmpty() ? QByteArray("held before") : clipboard);
}

void TextExportTest::copyLetsEventsRunWhenDue_data()
{
    QTest::addColumn<bool>("eventsDue");
    QTest::addColumn<long long>("fewestYields");
    QTest::addColumn<long long>("mostYields");
    // 40000 one-column rows. When events are always due, the yield count must fall between 100 and
    // 1000. When they never are, it must fall between 1 and 40.
    QTest::newRow("events always due: a yield every few hundred rows") << true << 100LL << 1000LL;
    QTest::newRow("events never due: a yield a block of thousands") << false << 1LL << 40LL;
}

// The copy's text grows into fresh memory, whose cost a block of rows does not know: the events
// run whenever they are due, not only between blocks of thousands of rows.
void TextExportTest::copyLetsEventsRunWhenDue()
{
    QFETCH(bool, eventsDue);
    QFETCH(long long, fewestYields);
    QFETCH(long long, mostYields);
    ResultsFixture f;
    f.setLayout(false);
    constexpr int kRows = 40000;
    for (int row = 1; row <= kRows; ++row)
        f.results.addRow(QString::number(row));
    // Switches the fake loop between the two rows' cases; the rows themselves are identical.
    f.events.eventsAlwaysDue = eventsDue;
    f.commands.copyResults();
    // Each row ends with CRLF and a copy has no header, so the count equals the number of rows.
    QCOMPARE(f.clipboard.text.count(QStringLiteral("\r\n")), kRows);
    // The actual yield count is printed when the bound is missed.
    QVERIFY2(f.events.yields >= fewestYields && f.events.yields <= mostYields,
        qPrintable(QString::number(f.events.yields)));
}

void TextExportTest::lineColumn_data()
{
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("clipboard");

    // An "@N " prefix gives a row its line number; "b.txt|" has no line and an empty result.
    const QStringList twoColumnRows = {"@7 a.txt|x", "b.txt|", "@12 a.txt|=y"};
    // The Line column is padded to the width of its header "Line" (4). So "7" gets 3 spaces, "12"
    // gets 2, and a row without a line gets 4. On the clipboard the widest line cell is "12" (2
    // units), so "7" gets one space and the missing line gets two.
    QTest::newRow("after the source") << true << true << twoColumnRows
                                      << "Source Filename\tLine\tExtraction Results\t\r\na.txt" + spaces(10) + "\t7"
            + spaces(3) + "\tx" + spaces(17) + "\t\r\nb.txt" + spaces(10) + "\t" + spaces(4) + "\t" + spaces(18)
            + "\t\r\na.txt" + spaces(10) + "\t12" + spaces(2) + "\t=y" + spaces(16) + "\t\r\n"
                                      << QByteArray("a.txt\t7 \tx\r\nb.txt\t  \t\r\na.txt\t12\t=y\r\n");
    // With the column hidden, the same rows give exactly the bytes of a list that has no line
    // numbers.
    QTest::newRow("hidden: the bytes of a list without lines") << true << false << twoColumnRows
                                                               << "Source Filename\tExtraction Results\t\r\na.txt"
            + spaces(10) + "\tx" + spaces(17) + "\t\r\nb.txt" + spaces(10) + "\t" + spaces(18) + "\t\r\na.txt"
            + spaces(10) + "\t=y" + spaces(16) + "\t\r\n"
                                                               << QByteArray("a.txt\tx\r\nb.txt\t\r\na.txt\t=y\r\n");
    // In the one-column layout the Line column comes first. "100" is one unit short of "Line", so
    // it gets a space in the file; on the clipboard it sets the width of 3.
    QTest::newRow("first in one column") << false << true << QStringList{"@1 one", "", "@100 three"}
                                         << "Line\tResults\t\r\n1" + spaces(3) + "\tone" + spaces(4) + "\t\r\n"
            + spaces(4) + "\t" + spaces(7) + "\t\r\n100 \tthree" + spaces(2) + "\t\r\n"
                                         << QByteArray("1  \tone\r\n   \t\r\n100\tthree\r\n");
    // The 10 digits outgrow the header, so "Line" gets 6 spaces and the number none.
    QTest::newRow("the longest line sets the width")
        << false << true << QStringList{"@4294967295 x"}
        << QByteArray("Line      \tResults\t\r\n4294967295\tx" + spaces(6) + "\t\r\n")
        << QByteArray("4294967295\tx\r\n");
}

// The line column goes through the one column layout of both text exports.
void TextExportTest::lineColumn()
{
    QFETCH(bool, twoColumns);
    QFETCH(bool, shown);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, clipboard);

    ResultsFixture f;
    f.setLayout(twoColumns);
    f.addRows(rows);
    // The flag is set after the rows are added and holds for both the save and the copy below.
    f.results.setLineColumnShown(shown);
    const QString path = f.folder.path(QStringLiteral("saved"));
    // The save runs first, then the copy, on the same fixture, so the one flag governs both
    // exports.
    saveThroughCommand(f, path);
    QCOMPARE(readAll(path), file);
    f.commands.copyResults();
    QCOMPARE(f.clipboard.text.toUtf8(), clipboard);
}

void TextExportTest::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("yes replaces") << true;
    QTest::newRow("no keeps") << false;
}

void TextExportTest::saveAsksBeforeReplacing()
{
    QFETCH(bool, answerYes);

    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"new"});
    const QString path = f.folder.write(QStringLiteral("old.txt"), "old content");
    // The existing file makes the command ask before replacing it, and this answer is the one it
    // consumes.
    f.boxes.yesNoAnswers.push_back(answerYes);
    saveThroughCommand(f, path);

    // Yes adds the "Done." box after the question; no leaves the question alone.
    QCOMPARE(f.boxes.shown.size(), size_t(answerYes ? 2 : 1));
    const auto& question = f.boxes.shown[0];
    QCOMPARE(question.text, "Are you sure you wish to overwrite " + path + " ?");
    QVERIFY(question.title.isEmpty());
    QCOMPARE(question.icon, MessageIcon::None);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    // "new" is padded to the 7 units of "Results".
    QCOMPARE(readAll(path), answerYes ? QByteArray("Results\t\r\nnew    \t\r\n") : QByteArray("old content"));
    if (answerYes)
        QCOMPARE(f.boxes.shown[1].text, QStringLiteral("Done."));
    else
        QVERIFY(f.pointer.history.empty());
}

void TextExportTest::saveCancelledWritesNothing()
{
    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"x"});
    // An empty path from the dialog counts as a cancel: no box, no pointer change and no progress
    // follow.
    f.dialogs.saveAnswers.push_back(QString());
    f.commands.saveResultsAsText();
    QVERIFY(f.boxes.shown.empty());
    QVERIFY(f.pointer.history.empty());
    QVERIFY(f.progress.texts.isEmpty());
}

// The progress steps run once per block of rows: the value that of the block's last row, the
// text naming the last thousand the block reached.
void TextExportTest::progressOfManyRows()
{
    ResultsFixture f;
    f.setLayout(false);
    constexpr int kRows = 40000;
    for (int row = 1; row <= kRows; ++row)
        f.results.addRow(QString::number(row));
    saveThroughCommand(f, f.folder.path(QStringLiteral("many.log")));

    const QString name = QStringLiteral("Writing file: many.log");
    const QStringList& texts = f.progress.texts;
    // The first three texts are the bare name; they go with the values 1, 10 and 20 checked below.
    QCOMPARE(texts.mid(0, 3), (QStringList{name, name, name}));
    // The last block names the last row reached, then "Done.", then the bar's reset text.
    QCOMPARE(texts.mid(texts.size() - 3), (QStringList{name + " (40000)", "Done.", "Progress Bar"}));
    qsizetype thousands = 0;
    // Every text between these must name a round thousand, strictly above the one before.
    for (qsizetype at = 3; at < texts.size() - 2; ++at) {
        QVERIFY2(texts[at].startsWith(name + " (") && texts[at].endsWith("000)"), qPrintable(texts[at]));
        // Skips the name and " (", then drops ")"; for example "Writing file: many.log (12000)"
        // gives 12000.
        const qsizetype reached = texts[at].mid(name.size() + 2).chopped(1).toLongLong();
        QVERIFY(reached > thousands);
        thousands = reached;
    }
    const std::vector<double>& values = f.progress.values;
    QCOMPARE(values[0], 1.0);
    QCOMPARE(values[1], 10.0);
    QCOMPARE(values[2], 20.0);
    // A few values, not one a row; rising to the last row's, which lies above 100.
    QVERIFY(values.size() > 5 && values.size() < 50);
    // Only the block values are checked for rising; the last two are the end and the reset.
    for (size_t at = 3; at + 2 < values.size(); ++at)
        QVERIFY(values[at] > values[at - 1]);
    // (40000 + 40000 / 2000) / 40000 * 100 = 100.05, the value of the last block.
    QCOMPARE(values[values.size() - 3], (kRows + kRows / 2000) / double(kRows) * 100);
    // "Done." sets 100, and the reset after it sets 0.
    QCOMPARE(values[values.size() - 2], 100.0);
    QCOMPARE(values.back(), 0.0);
    // 40000 rows plus the header line.
    QCOMPARE(readAll(f.folder.path(QStringLiteral("many.log"))).count("\r\n"), kRows + 1);
}

void TextExportTest::unwritableTargetIsReportedOnce_data()
{
    QTest::addColumn<QString>("target"); // relative to the test's folder, or absolute
    QTest::addColumn<bool>("exists");
    // "plain.txt" is written as a file below, so the parent of the target is not a folder.
    QTest::newRow("parent is a regular file") << "plain.txt/results.txt" << false;
    // "folder" exists from the write of "folder/inside.txt", so the overwrite question is shown
    // first.
    QTest::newRow("a folder's name") << "folder" << true;
    QTest::newRow("no room on the device") << "/dev/full" << true;
    // Root may write into any folder: this row runs in the "_unprivileged" CTest entry.
    QTest::newRow("read-only folder") << "read-only/results.txt" << false;
}

void TextExportTest::unwritableTargetIsReportedOnce()
{
    QFETCH(QString, target);
    QFETCH(bool, exists);

    ResultsFixture f;
    f.folder.write(QStringLiteral("plain.txt"), "a file, not a folder");
    f.folder.write(QStringLiteral("folder/inside.txt"), "kept");
    // The folder keeps owner read and search rights but not write, so no file can be created in
    // it.
    if (target.startsWith(QStringLiteral("read-only/"))) {
        if (::geteuid() == 0)
            QSKIP("root writes into every folder; the _unprivileged CTest entry runs this case");
        QVERIFY(QDir().mkpath(f.folder.path(QStringLiteral("read-only"))));
        QVERIFY(QFile::setPermissions(f.folder.path(QStringLiteral("read-only")),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    f.setLayout(true);
    // Enough rows to pass the writer's buffer, so that a full device fails while rows are written.
    for (int row = 0; row < 30000; ++row)
        f.results.addRow(u"/some/source/file.txt", u"a result line that takes some room");
    // Absolute targets such as "/dev/full" are used as given; the rest go under the test's folder.
    const QString path = target.startsWith('/') ? target : f.folder.path(target);
    // Only targets that already exist ask first; the queued answer is left unused otherwise.
    f.boxes.yesNoAnswers.push_back(true);
    saveThroughCommand(f, path);

    const QStringList reports = f.boxes.errorReports();
    // A single error report, naming the save routine; no second box repeats the failure.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains("Main.SaveListviewProperlySpaced"), qPrintable(reports[0]));
    QVERIFY(!f.boxes.texts().contains(QStringLiteral("Done.")));
    QVERIFY(!f.progress.texts.contains(QStringLiteral("Done.")));
    QCOMPARE(f.progress.texts.last(), QStringLiteral("Progress Bar"));
    QCOMPARE(f.progress.values.back(), 0.0);
    QCOMPARE(f.pointer.current, Pointer::Default);
    // Existing targets show the question plus the report, the others only the report.
    QCOMPARE(f.boxes.shown.size(), size_t(exists ? 2 : 1));
    // The failed save leaves the neighbouring files as they were.
    QCOMPARE(readAll(f.folder.path(QStringLiteral("plain.txt"))), QByteArray("a file, not a folder"));
    QCOMPARE(readAll(f.folder.path(QStringLiteral("folder/inside.txt"))), QByteArray("kept"));
}

// A save that fails half-way (here: the process may not write files larger than 64 KiB) leaves the
// old file whole and no partial file beside it.
void TextExportTest::failedSaveKeepsTheOldFile()
{
    ResultsFixture f;
    f.setLayout(true);
    for (int row = 0; row < 30000; ++row)
        f.results.addRow(u"/some/source/file.txt", u"a result line that takes some room");
    const QString path = f.folder.write(QStringLiteral("kept.txt"), "old content");
    f.boxes.yesNoAnswers.push_back(true);

    // RLIMIT_FSIZE is lowered to 64 KiB. SIGXFSZ is ignored, so a write past the limit fails with
    // an error the save reports, instead of the signal ending the process.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    saveThroughCommand(f, path);
    // The limit and the handler are restored right after the save, before the checks below.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(f.boxes.errorReports().size(), 1);
    QVERIFY(!f.boxes.texts().contains(QStringLiteral("Done.")));
    QCOMPARE(readAll(path), QByteArray("old content"));
    // Only the old file remains: no partly written file beside it.
    QCOMPARE(QDir(f.folder.path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
}

void TextExportTest::listShortenedDuringSave()
{
    ResultsFixture f;
    f.setLayout(false);
    for (int row = 0; row < 40000; ++row)
        f.results.addRow(QStringLiteral("row"));
    // "Clear List" stays usable while the save yields: here after its first block of rows.
    f.events.onYield = [&](long long) {
        // Four progress values are there once the first block has been written. The isEmpty guard
        // makes the clear run only once.
        if (f.progress.values.size() == 4 && !f.results.isEmpty())
            f.commands.clearResults();
    };
    const QString path = f.folder.path(QStringLiteral("cleared.txt"));
    saveThroughCommand(f, path);

    QVERIFY(f.boxes.errorReports().isEmpty());
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Done.")});
    const QByteArray saved = readAll(path);
    // The header and the first row made it into the file before the clear.
    QVERIFY(saved.startsWith("Results\t\r\nrow    \t\r\n"));
    // More than the header and one row, but fewer than the 40001 lines of a full save.
    QVERIFY(saved.count("\r\n") > 2 && saved.count("\r\n") < 40001);
}

void TextExportTest::copyMessagesAndProgress()
{
    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"x"});
    bool busyWhileShown = false;
    // Records the pointer state at the moment the box appears.
    f.boxes.onShow = [&](const FakeMessageBoxes::Shown&) { busyWhileShown = f.pointer.isBusy(); };
    f.commands.copyResults();

    QCOMPARE(f.boxes.texts(),
        QStringList{"Results have been copied to the clipboard.\r\rClick a text area where you normally type "
                    "and press Ctrl+V to paste the clipboard."});
    QVERIFY(f.boxes.shown[0].title.isEmpty());
    QCOMPARE(f.boxes.shown[0].icon, MessageIcon::None);
    // The message is shown while the pointer is still busy; it returns to default afterwards.
    QVERIFY(busyWhileShown);
    QCOMPARE(f.pointer.current, Pointer::Default);
    // The copy sets one progress text and ends with the bar's reset text.
    QCOMPARE(f.progress.texts, (QStringList{"Copying text to clipboard.. please wait..", "Progress Bar"}));
}

void TextExportTest::copyOfEmptyListKeepsClipboard()
{
    ResultsFixture f;
    f.setLayout(true);
    f.clipboard.text = QStringLiteral("held before");
    f.clipboard.hasText = true;
    // An empty list makes no clipboard attempt, yet the usual copied message is still shown.
    f.commands.copyResults();
    QCOMPARE(f.clipboard.text, QStringLiteral("held before"));
    QCOMPARE(f.clipboard.attempts, 0);
    QCOMPARE(f.boxes.texts(), QStringList{kCopiedMessage});
}

void TextExportTest::copyFailureIsNotReportedAsSuccess()
{
    // setText always throws Failure, which the copy command must turn into an error report.
    struct BrokenClipboard : FakeClipboard {
        bool setText(const QString&) override { throw Failure(QStringLiteral("Out of memory")); }
    };
    ResultsFixture f;
    BrokenClipboard broken;
    // The fixture's own parts, in ResultsContext's member order, with only the clipboard swapped
    // for the broken one.
    ResultsContext brokenContext{
        f.results, f.boxes, f.dialogs, broken, f.shell, f.events, f.pointer, f.progress, f.errorReport, f.files};
    // A separate commands object, so f.commands keeps its working clipboard.
    ResultsCommands commands(brokenContext);
    f.setLayout(false);
    f.addRows({"x"});
    commands.copyResults();

    const QStringList reports = f.boxes.errorReports();
    QCOMPARE(reports.size(), 1);
    // The report starts with the failure's text, followed by the place of the failure on the next
    // line.
    QVERIFY(reports[0].startsWith("Out of memory\r\nin Corvane2021/08/31.Form1.PushButton18_Click at line 104"));
    // The report is the only box: the copied message does not follow a failure.
    QCOMPARE(f.boxes.shown.size(), size_t(1));
    QCOMPARE(f.pointer.current, Pointer::Default);
    QCOMPARE(f.progress.texts.last(), QStringLiteral("Progress Bar"));
}

void TextExportTest::clipboardRetries_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("copied");
    // Clearing and setting share the fake's failures: 999 failed clears, then one clear and one set.
    QTest::newRow("succeeds on the last attempt") << 999 << true;
    // Here the clears never succeed, yet the row expects a copy, so a failed clear alone does not
    // end it.
    QTest::newRow("clear fails throughout, set succeeds") << 1000 << true;
    // Enough failures to cover every attempt: the unavailable message is shown instead of an error
    // report.
    QTest::newRow("unavailable throughout") << 2000 << false;
}

void TextExportTest::clipboardRetries()
{
    QFETCH(int, failures);
    QFETCH(bool, copied);

    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"x"});
    f.clipboard.failuresLeft = failures;
    f.commands.copyResults();

    QCOMPARE(f.clipboard.hasText, copied);
    QCOMPARE(f.boxes.texts(), QStringList{copied ? kCopiedMessage : kClipboardUnavailable});
    QVERIFY(f.boxes.errorReports().isEmpty());
    // Each attempt makes at most one clear and one set.
    QVERIFY(f.clipboard.attempts <= 2 * kClipboardAttempts);
}

namespace {

enum class SaveFault {
    FifoWithoutReader,
    NoRoomOnTheDevice,
    DeviceFillsUp,
    FolderRefusesNewFiles,
    FolderRefusesNewFilesWithoutTarget,
    FolderRefusesNewFilesAndDeviceFillsUp,
};

} // namespace

// Each fault of a save with a small fixture; the fake system calls stand in a device with
// little room, a folder that refuses new files and a device that fills up part way. "<old>" is
// the old file's content, "<new>" the saved file, "<none>" no file; a box text names the path
// as <path> and the file's size as <size>.
void TextExportTest::saveFaults_data()
{
    // "boxes" holds the expected box texts, matched as prefixes, with the placeholders replaced in
    // saveFaults.
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("targetAfter");

    const QString refused = QStringLiteral("Permission denied\r\nin Corvane2021/08/31.Main.SaveListviewProperlySpaced at "
                                           "line 120");
    // Without a location suffix, this text matches the report of any part of the save by prefix.
    const QString full = QStringLiteral("No space left on device\r\nin Corvane2021/08/31.Main.SaveListviewProperlySpaced");
    // The FIFO is created fresh, and the save must not block waiting for a reader.
    QTest::newRow("FIFO that no program reads: told, never waited on")
        << SaveFault::FifoWithoutReader << QStringList{noReaderMessage("<path>")} << QByteArray("<none>");
    // "<no room>" is replaced with noRoomMessage, giving the file's exact size and the 100 bytes
    // free.
    QTest::newRow("file larger than the free space: one box, nothing written")
        << SaveFault::NoRoomOnTheDevice << QStringList{"<no room>"} << QByteArray("<old>");
    QTest::newRow("device fills up part way: the system's text, the old file whole")
        << SaveFault::DeviceFillsUp << QStringList{full} << QByteArray("<old>");
    QTest::newRow("folder refuses new files: the target is written in place")
        << SaveFault::FolderRefusesNewFiles << QStringList{QStringLiteral("Done.")} << QByteArray("<new>");
    QTest::newRow("folder refuses new files and there is no target")
        << SaveFault::FolderRefusesNewFilesWithoutTarget << QStringList{refused} << QByteArray("<none>");
    QTest::newRow("written in place and the device fills up: told it may be incomplete")
        << SaveFault::FolderRefusesNewFilesAndDeviceFillsUp << QStringList{full, writtenInPlaceMessage("<path>")}
        << QByteArray("<part>");
}

void TextExportTest::saveFaults()
{
    QFETCH(SaveFault, fault);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, targetAfter);

    ResultsFixture f;
    f.setLayout(true);
    for (int row = 0; row < 20000; ++row)
        f.results.addRow(u"/some/source/file.txt", u"a result line that takes some room");
    // What the save writes when nothing gets in its way.
    const QString reference = f.folder.path(QStringLiteral("reference.txt"));
    // A save with no progress bar gives the bytes and size the save would write when nothing
    // fails.
    QVERIFY(SaveListviewProperlySpaced(f.results, reference, nullptr, f.events, f.errorReport).written);
    const QByteArray saved = readAll(reference);
    // Removed so that the count of entries at the end sees only the target.
    QVERIFY(QFile::remove(reference));

    QString path = f.folder.path(QStringLiteral("target.txt"));
    switch (fault) {
    case SaveFault::FifoWithoutReader:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case SaveFault::NoRoomOnTheDevice:
        f.files.freeSpace = 100;
        break;
    case SaveFault::DeviceFillsUp:
        // Writing past 100000 bytes fails. When the file is written in place, exactly these first
        // bytes remain, as the "<part>" case checks.
        f.files.roomLeft = 100000;
        break;
    case SaveFault::FolderRefusesNewFiles:
    case SaveFault::FolderRefusesNewFilesWithoutTarget:
        f.files.refuseNewFiles = true;
        break;
    case SaveFault::FolderRefusesNewFilesAndDeviceFillsUp:
        f.files.refuseNewFiles = true;
        f.files.roomLeft = 100000;
        break;
    }
    // The FIFO row and the row without a target start with no regular target file.
    if (fault != SaveFault::FifoWithoutReader && fault != SaveFault::FolderRefusesNewFilesWithoutTarget)
        f.folder.write(QStringLiteral("target.txt"), "old content");
    // Read before the save, so that the overwrite question can be dropped from the shown texts.
    const bool asked = FileExists(path);
    f.boxes.yesNoAnswers.push_back(true);
    saveThroughCommand(f, path);

    QStringList expected;
    // Taken by value because replace changes the string.
    for (QString box : boxes)
        expected << (box == "<no room>" ? noRoomMessage(path, saved.size(), 100) : box.replace("<path>", path));
    QStringList shown = f.boxes.texts();
    if (asked)
        shown.removeFirst(); // the overwrite question
    QCOMPARE(shown.size(), expected.size());
    for (qsizetype box = 0; box < shown.size(); ++box)
        QVERIFY2(shown[box].startsWith(expected[box]), qPrintable(shown[box]));
    if (targetAfter == "<none>")
        QVERIFY(!QFileInfo(path).isFile());
    else if (targetAfter == "<old>")
        QCOMPARE(readAll(path), QByteArray("old content"));
    else if (targetAfter == "<new>")
        QCOMPARE(readAll(path), saved);
    else
        QCOMPARE(readAll(path), saved.left(100000));
    // Nothing is left beside the target.
    QCOMPARE(QDir(f.folder.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
        QFileInfo::exists(path) ? 1 : 0);
    QCOMPARE(f.pointer.current, Pointer::Default);
    QCOMPARE(f.progress.texts.last(), QStringLiteral("Progress Bar"));
}

void TextExportTest::roomIsJudgedByTheExactSize_data()
{
    QTest::addColumn<qint64>("spare"); // the free space beyond the file's exact size

    QTest::newRow("exactly the room the file needs: saved") << qint64(0);
    QTest::newRow("a byte short: refused, with the file's own size") << qint64(-1);
}

// Rows of UTF-8 narrower than the widest are not walked for their lengths: the size they give is
// a bound, and a file that might not fit is measured exactly before it is refused.
void TextExportTest::roomIsJudgedByTheExactSize()
{
    QFETCH(qint64, spare);
    ResultsFixture f;
    f.setLayout(true);
    // One widest row sets the column widths, so the other rows are narrower than the widest.
    f.results.addRow(u"/a.txt", u"the widest line of all, wider than every other");
    // These characters take 2, 3 or 4 UTF-8 bytes each, so the byte size differs from the width in
    // UTF-16 units.
    for (int row = 0; row < 5000; ++row)
        f.results.addRow(u"/gr\u00F6\u00DFe.txt", u"gr\u00F6\u00DFe \u043A\u043B\u044E\u0447 \u6771\u4EAC \U00010400");
    const QString reference = f.folder.path(QStringLiteral("reference.txt"));
    QVERIFY(SaveListviewProperlySpaced(f.results, reference, nullptr, f.events, f.errorReport).written);
    const QByteArray saved = readAll(reference);

    const QString path = f.folder.path(QStringLiteral("target.txt"));
    // The free space is the exact file size plus spare: 0 must fit, and -1 must be refused.
    f.files.freeSpace = saved.size() + spare;
    saveThroughCommand(f, path);
    if (spare >= 0) {
        QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(readAll(path), saved);
    } else {
        // The message gives the file's exact size and the free space, which is one byte less.
        QCOMPARE(f.boxes.texts(), QStringList{noRoomMessage(path, saved.size(), saved.size() + spare)});
        QVERIFY(!QFileInfo::exists(path));
    }
}

// A FIFO that a program reads gets the file as it is, without waiting for the reader to finish
// (the few rows fit into the pipe).
void TextExportTest::fifoWithAReaderGetsTheFile()
{
    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"one", "two"});
    const QString path = f.folder.path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // With O_NONBLOCK, opening the FIFO for reading returns at once. A reader then exists, so the
    // save's open for writing has someone to write to.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The FIFO already exists, so the overwrite question is asked and answered yes.
    f.boxes.yesNoAnswers.push_back(true);
    saveThroughCommand(f, path);

    QCOMPARE(f.boxes.texts().last(), QStringLiteral("Done."));
    char bytes[256];
    // The whole small file fits in one read of the pipe.
    const ssize_t count = ::read(reader, bytes, sizeof bytes);
    ::close(reader);
    // A failed read (negative count) is clamped to zero, so it shows up as a byte mismatch.
    QCOMPARE(QByteArray(bytes, int(std::max<ssize_t>(count, 0))), QByteArray("Results\t\r\none    \t\r\ntwo    \t\r\n"));
}

// A row of megabytes is read, measured and written a piece at a time, with events let run between
// the pieces, and comes out whole: in the last column of a copy without any padding.
void TextExportTest::longRowsLetEventsRun_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("save") << false;
    QTest::newRow("copy") << true;
}

void TextExportTest::longRowsLetEventsRun()
{
    QFETCH(bool, copy);

    // Each "été " is 4 UTF-16 units and 6 UTF-8 bytes, repeated 2^20 times.
    const QString longText = QString::fromUtf8("\u00e9t\u00e9 ").repeated(1 << 20); // 6 MB of UTF-8
    // The yields of an export of three rows, the middle one given.
    const auto exportRows = [&](const QString& middle, auto&& verify) {
        ResultsFixture f;
        f.setLayout(true);
        f.results.addRow(u"/a", u"x   ");
        f.results.addRow(u"/b", middle);
        f.results.addRow(u"/c", u"y");
        if (copy)
            f.commands.copyResults();
        else
            saveThroughCommand(f, f.folder.path(QStringLiteral("long.txt")));
        verify(f);
        return f.events.yields;
    };
    // The yields of the same export with a short middle row, as a baseline.
    const long long yieldsOfShortRows = exportRows(QStringLiteral("z"), [](ResultsFixture&) { });
    const long long yieldsWithLongRow = exportRows(longText, [&](ResultsFixture& f) {
        const auto length = int(longText.size());
        if (copy) {
            // No row's source is padded, since all are 2 units. The last column is trimmed: "x   "
            // becomes "x", and the long row loses its final space.
            QCOMPARE(f.clipboard.text, "/a\tx\r\n/b\t" + longText.trimmed() + "\r\n/c\ty\r\n");
            // The text is built in the room taken at the start: the memory of one copy.
            QVERIFY(f.clipboard.text.capacity() - f.clipboard.text.size() < 16);
        } else {
            // The long row sets the result width to its own length. The header gets length - 18
            // spaces, the short cells are padded to it, and the long row gets no padding.
            QCOMPARE(readAll(f.folder.path(QStringLiteral("long.txt"))),
                "Source Filename\tExtraction Results" + spaces(length - 18) + "\t\r\n/a" + spaces(13) + "\tx   "
                    + spaces(length - 4) + "\t\r\n/b" + spaces(13) + "\t" + longText.toUtf8() + "\t\r\n/c" + spaces(13)
                    + "\ty" + spaces(length - 1) + "\t\r\n");
        }
    });
    // Both passes over the long row (measuring, then writing) yield between its pieces of 1 MB.
    QVERIFY2(yieldsWithLongRow - yieldsOfShortRows >= 10,
        qPrintable(QStringLiteral("%1 against %2").arg(yieldsWithLongRow).arg(yieldsOfShortRows)));
}

// "Clear List" while an export is inside a long row ends the export instead of reading texts
// that are gone.
void TextExportTest::listClearedInsideALongRow()
{
    // The same check runs for a save and then for a copy.
    for (const bool copy : {false, true}) {
        ResultsFixture f;
        f.setLayout(false);
        f.addRows({"short"});
        // A row of 8 Mi units, long enough to be read and measured in several pieces.
        f.results.addRow(QString(8 << 20, QLatin1Char('z')));
        f.clipboard.text = QStringLiteral("held before");
        // The seventh yield comes between the long row's pieces, while its width is measured.
        f.events.onYield = [&](long long count) {
            if (count == 7)
                f.commands.clearResults();
        };
        if (copy)
            f.commands.copyResults();
        else
            saveThroughCommand(f, f.folder.path(QStringLiteral("cleared.txt")));
        // The cleared list stays empty, and the ended export reports no error.
        QVERIFY(f.results.isEmpty());
        QVERIFY(f.boxes.errorReports().isEmpty());
    }
}


// Rows of several columns (a pattern's groups): the saved file pads every column to its widest
// cell or header, the clipboard tabs them as it tabs two columns.
void TextExportTest::columnsOfAPattern_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("clipboard");
    QTest::addColumn<bool>("lineShown");

    // The width comes from the header "user" (4), so "ann" gets one space and "bo" two.
    QTest::newRow("one column") << QStringList{"user"} << QList<QStringList>{{"ann"}, {"bo"}} << false
                                << QByteArray("user\t\r\nann \t\r\nbo  \t\r\n") << QByteArray("ann\r\nbo\r\n") << false;
    // "key" is padded to the 4 units of "name", and the group cells to the 7 of their headers. On
    // the clipboard "/bb.txt" (7) sets the source width and "=22" (3) the width of its column; the
    // last column is unpadded.
    QTest::newRow("three columns after the source")
        << QStringList{"Source Filename", "key", "Group 2", "Group 3"}
        << QList<QStringList>{{"/a.txt", "id", "1", "ann"}, {"/bb.txt", "name", "=22", ""}} << true
        << "Source Filename\tkey \tGroup 2\tGroup 3\t\r\n/a.txt" + spaces(9) + "\tid  \t1" + spaces(6) + "\tann"
            + spaces(4) + "\t\r\n/bb.txt" + spaces(8) + "\tname\t=22" + spaces(4) + "\t" + spaces(7) + "\t\r\n"
        << QByteArray("/a.txt \tid  \t1  \tann\r\n/bb.txt\tname\t=22\t\r\n") << false;
    QTest::newRow("three columns after the source and the line")
        << QStringList{"Source Filename", "key", "Group 2", "Group 3"}
        << QList<QStringList>{{"/a.txt", "id", "1", "ann"}, {"/bb.txt", "name", "=22", ""}} << true
        << "Source Filename\tLine\tkey \tGroup 2\tGroup 3\t\r\n/a.txt" + spaces(9) + "\t1   \tid  \t1" + spaces(6)
            + "\tann" + spaces(4) + "\t\r\n/bb.txt" + spaces(8) + "\t1   \tname\t=22" + spaces(4) + "\t" + spaces(7)
            + "\t\r\n"
        << QByteArray("/a.txt \t1\tid  \t1  \tann\r\n/bb.txt\t1\tname\t=22\t\r\n") << true;
    QStringList tenHeaders;
    QStringList tenCells;
    QStringList tenOther;
    for (int column = 1; column <= 10; ++column) {
        tenHeaders << QStringLiteral("Group %1").arg(column);
        tenCells << QStringLiteral("v%1").arg(column);
        // Column k of the second row holds k x's, except column 10, whose 22-unit text is longer
        // than "Group 10".
        tenOther << (column == 10 ? QStringLiteral("longer than its header") : QString(column, QLatin1Char('x')));
    }
    QByteArray tenFile;
    QByteArray tenClipboard;
    // Columns 1 to 7 are as wide as their header (7), 8 and 9 as their cells (8, 9), 10 as its long cell (22).
    for (int column = 1; column <= 10; ++column) {
        // Header "Group 10" is 8 units, one more than the others, hence 8 rather than 7 in the
        // padding.
        const int width = column == 10 ? 22 : std::max(column, 7);
        tenFile += "Group " + QByteArray::number(column) + spaces(width - (column == 10 ? 8 : 7)) + "\t";
    }
    tenFile += "\r\n";
    for (int column = 1; column <= 10; ++column) {
        const int width = column == 10 ? 22 : std::max(column, 7);
        const QByteArray cell = "v" + QByteArray::number(column);
        tenFile += cell + spaces(width - int(cell.size())) + "\t";
        // The clipboard pads to the widest cell of the column, never below the 2 units of "v1" to
        // "v9". Column 10 is last and unpadded, so its width is not used.
        const int clipWidth = column == 10 ? 22 : std::max(column, 2);
        // The last column gets neither padding nor a tab.
        tenClipboard += column == 10 ? cell : cell + spaces(clipWidth - int(cell.size())) + "\t";
    }
    tenFile += "\r\n";
    tenClipboard += "\r\n";
    for (int column = 1; column <= 10; ++column) {
        const int width = column == 10 ? 22 : std::max(column, 7);
        const QByteArray cell = tenOther[column - 1].toUtf8();
        tenFile += cell + spaces(width - int(cell.size())) + "\t";
        // The same clipboard widths as for the first row; here column k's own cell of k x's is the
        // widest from column 2 on.
        const int clipWidth = std::max(column, 2);
        tenClipboard += column == 10 ? cell : cell + spaces(clipWidth - int(cell.size())) + "\t";
    }
    tenFile += "\r\n";
    tenClipboard += "\r\n";
    QTest::newRow("ten columns") << tenHeaders << QList<QStringList>{tenCells, tenOther} << false << tenFile << tenClipboard
                                 << false;
}

void TextExportTest::columnsOfAPattern()
{
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, withSource);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, clipboard);
    QFETCH(bool, lineShown);

    ResultsFixture f;
    // The headers and rows of several columns, with or without a source column first.
    f.addColumnRows(headers, rows, withSource);
    // As the layout of a pattern's groups tells the list.
    f.results.setSourceColumnShown(withSource);
    f.results.setLineColumnShown(lineShown);
    const QString path = f.folder.path(QStringLiteral("saved"));
    // The same list is saved and then copied, so one fixture checks both layouts of the columns.
    saveThroughCommand(f, path);
    QCOMPARE(readAll(path), file);
    f.commands.copyResults();
    QCOMPARE(f.clipboard.text.toUtf8(), clipboard);
}

QTEST_GUILESS_MAIN(TextExportTest)
#include "tst_TextExport.moc"
