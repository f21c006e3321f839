/*
 * Checks how the results list is written to xlsx workbooks, both when it is opened in the
 * spreadsheet application, recorded by the fixture's shell, and when it is saved to a file the
 * user names. Cell contents are read back in two ways. The first unzips the first worksheet's XML
 * and matches cells with regular expressions. The second has a spreadsheet engine convert the
 * workbook to CSV. Each test skips when its tool is absent. Tests that check the temporary folder
 * point TMPDIR at a TempFolder and put the previous value back after the command, so workbooks and
 * the folders they are built in can be inspected and removed.
 */
#include "ResultsFixture.h"
#include "support/SpreadsheetEngine.h"
#include "results/ResultsWorkbook.h"
#include "results/TextExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

class ResultsWorkbookTest : public QObject {
    Q_OBJECT
private slots:
    void missingSpreadsheetApplication_data();
    void missingSpreadsheetApplication();
    void workbooksOpenInASpreadsheetEngine();
    void cellsAWorkbookCannotHold_data();
    void cellsAWorkbookCannotHold();
    void lineColumn_data();
    void lineColumn();
    void oldWorkbooksAreRemoved();
    void workbookFileCommand_data();
    void workbookFileCommand();
    void workbookFileReadsBackInASpreadsheetEngine();
    void columnsOfAPattern_data();
    void columnsOfAPattern();
};

void ResultsWorkbookTest::missingSpreadsheetApplication_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    // With the application missing, two messages are shown in this order even when there are no
    // rows.
    QTest::newRow("missing, rows") << false << QStringList{"x"}
                                   << QStringList{kSpreadsheetMissingForSoftware, kSpreadsheetMissingForFeature};
    QTest::newRow("missing, no rows") << false << QStringList{}
                                      << QStringList{kSpreadsheetMissingForSoftware, kSpreadsheetMissingForFeature};
    // Installed with no rows shows no message and opens no workbook.
    QTest::newRow("installed, no rows") << true << QStringList{} << QStringList{};
}

void ResultsWorkbookTest::missingSpreadsheetApplication()
{
    QFETCH(bool, installed);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);

    ResultsFixture f;
    f.setLayout(false);
    f.addRows(rows);
    f.shell.installed = installed;
    f.commands.openResultsInSpreadsheet();

    QCOMPARE(f.boxes.texts(), messages);
    for (const auto& box : f.boxes.shown) {
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }
    QVERIFY(f.shell.openedWorkbooks.isEmpty());
    // The pointer is never set: the command ends before any busy period.
    QVERIFY(f.pointer.history.empty());
}

void ResultsWorkbookTest::workbooksOpenInASpreadsheetEngine()
{
    STRANDEL_REQUIRE_SPREADSHEET_ENGINE();

    // Accents, a currency sign, quotes and a comma check that text survives the trip through CSV
    // unchanged.
    const QString hard = QString::fromUtf8("caf\u00e9 \u20ac \"quoted\", comma");
    ResultsFixture two;
    two.setLayout(true);
    // In the second column every "=" is removed: total=5 becomes total5 and a==b= becomes ab. The
    // source path keeps its leading "=", and leading zeros and spaces stay as text.
    two.addRows({"C:\\a.txt|total=5", "/b.txt|x", "=notes.txt|=SUM(1,2)", "/c.txt|", "/d.txt|0042", "/e.txt|" + hard,
        "/f.txt|a==b=", "/g.txt|  leading and trailing  "});
    ResultsFixture one;
    one.setLayout(false);
    // In one-column layout nothing is stripped: "=1+1" and "a=b" stay as written, and the
    // date-like text stays text.
    one.addRows({"a=b", "=1+1", "", "12/05/2024", hard});

    QStringList workbooks;
    for (ResultsFixture* f : {&two, &one}) {
        f->commands.openResultsInSpreadsheet();
        QVERIFY2(f->boxes.shown.empty(), qPrintable(f->boxes.texts().join(" / ")));
        QCOMPARE(f->shell.openedWorkbooks.size(), 1);
        QCOMPARE(f->pointer.history, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
        workbooks << f->shell.openedWorkbooks[0];
    }
    // Each export gets its own workbook path.
    QVERIFY(workbooks[0] != workbooks[1]);
    // Two names for the engine to tell the results apart.
    TempFolder work;
    const QString twoPath = work.path("two.xlsx");
    const QString onePath = work.path("one.xlsx");
    QVERIFY(QFile::copy(workbooks[0], twoPath));
    QVERIFY(QFile::copy(workbooks[1], onePath));
    // Each workbook's folder is removed once copied, so the test leaves nothing in the temporary
    // folder.
    for (const QString& workbook : workbooks)
        QVERIFY(QDir(QFileInfo(workbook).path()).removeRecursively());

    // One CSV per workbook is expected, in the order the workbooks were given.
    const QStringList csv = convertToCsv({twoPath, onePath}, work.path("csv"), work.path("profile"));
    QCOMPARE(csv.size(), 2);

    QCOMPARE(readLines(csv[0]),
        csvLines({{"Source Filename", "Extraction Results"}, {"C:\\a.txt", "total5"}, {"/b.txt", "x"},
            {"=notes.txt", "SUM(1,2)"}, {"/c.txt", ""}, {"/d.txt", "0042"}, {"/e.txt", hard}, {"/f.txt", "ab"},
            {"/g.txt", "  leading and trailing  "}}));
    // The one-column sheet is headed "Results", the two-column sheet "Source Filename" and
    // "Extraction Results".
    QCOMPARE(readLines(csv[1]), csvLines({{"Results"}, {"a=b"}, {"=1+1"}, {""}, {"12/05/2024"}, {hard}}));
}

namespace {

// The texts of a sheet's cells by reference ("B2"), read from the workbook's XML as written.
QString sheetXml(const QString& workbook)
{
    // unzip -p writes the worksheet entry to standard output; if it cannot be run or read, the
    // text comes back empty and so does the cell map.
    QProcess unzip;
    unzip.start(QStandardPaths::findExecutable("unzip"), {"-p", workbook, "xl/worksheets/sheet1.xml"});
    // Waits at most a minute for the archive to be read.
    unzip.waitForFinished(60000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Maps each cell reference to the text of its first <t> element, or to an empty string when there
// is none, as in a number cell holding only <v>. A cell that is not written in the XML is absent
// from the map, which the empty-cell checks rely on.
QMap<QString, QString> sheetCells(const QString& workbook)
{
    const QString xml = sheetXml(workbook);
    QMap<QString, QString> cells;
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"[^>]*>(.*?)</c>"));
    static const QRegularExpression text(QStringLiteral("<t[^>]*>(.*?)</t>"));
    // The non-greedy (.*?) stops each match at the nearest </c>, so neighbouring cells are read
    // apart.
    for (const QRegularExpressionMatch& match : cell.globalMatch(xml)) {
        const QRegularExpressionMatch inner = text.match(match.captured(2));
        cells.insert(match.captured(1), inner.hasMatch() ? inner.captured(1) : QString());
    }
    return cells;
}

} // namespace

// Cells a workbook cannot take as they are, each in a small fixture: the cell gets what it can
// hold, and the user is told once after the export how many cells were changed, never per row.
void ResultsWorkbookTest::cellsAWorkbookCannotHold_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("cells"); // "B2=text"
    QTest::addColumn<QStringList>("messages");

    // Characters a cell cannot hold become U+FFFD.
    const QString fffd = QString(QChar(0xFFFD));
    // 32,767 characters is the most a cell keeps; longer texts lose everything after that.
    const QString limit = QString(QLatin1Char('a')).repeated(32767);
    const QString longer = limit + QStringLiteral("bcd");
    // The count is of cells changed, not of characters, so one NUL gives a count of 1.
    QTest::newRow("NUL inside a text") << QStringList{QStringLiteral("/a|before") + QChar(0) + QStringLiteral("after")}
                                       << QStringList{"B2=before" + fffd + "after"}
                                       << QStringList{replacedCharactersMessage(1)};
    // A2 has one character replaced and B2 two, so the count is 2; a tab is allowed and stays.
    QTest::newRow("other control characters, in both columns")
        << QStringList{QStringLiteral("/a\x01|x\x0by\x1f"), QStringLiteral("/b|tab\tstays")}
        << QStringList{"A2=/a" + fffd, "B2=x" + fffd + "y" + fffd, "B3=tab\tstays"}
        << QStringList{replacedCharactersMessage(2)};
    // The noncharacters U+FFFE and U+FFFF are replaced as well, in one cell counted once.
    QTest::newRow("noncharacters") << QStringList{QStringLiteral("/a|x") + QChar(0xFFFE) + QChar(0xFFFF)}
                                   << QStringList{"B2=x" + fffd + fffd} << QStringList{replacedCharactersMessage(1)};
    // Both long cells are cut to the limit and counted; the short one is untouched.
    QTest::newRow("over-long cells keep their first 32,767 characters")
        << QStringList{"/a|" + longer, "/b|" + longer, "/c|short"}
        << QStringList{"B2=" + limit, "B3=" + limit, "B4=short"} << QStringList{shortenedCellsMessage(2)};
    // The "=" signs are removed before the length is checked: the 32,770 characters lose three "="
    // and leave exactly 32,767, so nothing is cut and no message is shown.
    QTest::newRow("equals signs go before the cut") << QStringList{"/a|==" + limit.left(32766) + "=b"}
                                                    << QStringList{"B2=" + limit.left(32766) + "b"} << QStringList{};
    // 32,766 characters plus a two-unit emoji make 32,768 units. Cutting at 32,767 would split the
    // pair, so the emoji is dropped whole and the cell keeps 32,766.
    QTest::newRow("a surrogate pair is not cut in half")
        << QStringList{"/a|" + limit.left(32766) + QString::fromUcs4(U"\U0001F600")}
        << QStringList{"B2=" + limit.left(32766)} << QStringList{shortenedCellsMessage(1)};
    // Shortened and replaced cells are counted apart and reported in two messages, shortened cells
    // first.
    QTest::newRow("both, counted apart") << QStringList{"/a|" + longer, QStringLiteral("/b|\x02"), "/c|" + longer}
                                         << QStringList{"B2=" + limit, "B3=" + fffd, "B4=" + limit}
                                         << QStringList{shortenedCellsMessage(2), replacedCharactersMessage(1)};
}

void ResultsWorkbookTest::cellsAWorkbookCannotHold()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, messages);
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed; scripts/setup.sh installs it for the test run");

    ResultsFixture f;
    f.setLayout(true);
    f.addRows(rows);
    f.commands.openResultsInSpreadsheet();

    QCOMPARE(f.boxes.texts(), messages);
    QCOMPARE(f.shell.openedWorkbooks.size(), 1);
    const QMap<QString, QString> sheet = sheetCells(f.shell.openedWorkbooks[0]);
    // The folder the workbook was built in is removed once its XML has been read.
    QDir(QFileInfo(f.shell.openedWorkbooks[0]).path()).removeRecursively();
    for (const QString& expected : cells) {
        const qsizetype equals = expected.indexOf('=');
        const QString reference = expected.left(equals);
        QVERIFY2(sheet.contains(reference), qPrintable(reference));
        QCOMPARE(sheet.value(reference), expected.mid(equals + 1));
    }
}

// An export removes the workbooks that earlier exports left for the spreadsheet application
// once they are a day old, and nothing else of the temporary folder.
void ResultsWorkbookTest::oldWorkbooksAreRemoved()
{
    TempFolder temp;
    // The earlier value is kept to put back afterwards; a null value means the variable was not
    // set.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    // The export now builds in, and cleans up, only this fresh folder.
    qputenv("TMPDIR", QFile::encodeName(temp.path(QString())));
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // Backdates a file by two days, past the one-day age.
    const auto age = [&](const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
    };
    age(temp.write("strandel-Ab12Cd/Results.xlsx", "old workbook"));
    // A recent workbook is kept.
    temp.write("strandel-Ef34Gh/Results.xlsx", "workbook of an hour ago");
    age(temp.write("strandel-Ij56Kl/Results.xlsx", "old workbook"));
    // A folder that holds another file besides the workbook is kept whole, even when old.
    age(temp.write("strandel-Ij56Kl/notes.txt", "someone else's"));
    // This folder's name does not follow the pattern of the others, so it is kept though old.
    age(temp.write("strandel-kept-folder/Results.xlsx", "not a name we make"));

    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"x"});
    f.commands.openResultsInSpreadsheet();
    // TMPDIR is put back right after the command, before any check can end the test early.
    if (previousTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);

    QCOMPARE(f.shell.openedWorkbooks.size(), 1);
    // The new workbook lands in a strandel- folder under the redirected temporary folder.
    QVERIFY(f.shell.openedWorkbooks[0].startsWith(temp.path("strandel-")));
    QVERIFY(!QFileInfo::exists(temp.path("strandel-Ab12Cd")));
    QVERIFY(QFileInfo::exists(temp.path("strandel-Ef34Gh/Results.xlsx")));
    QVERIFY(QFileInfo::exists(temp.path("strandel-Ij56Kl/Results.xlsx")));
    QVERIFY(QFileInfo::exists(temp.path("strandel-kept-folder/Results.xlsx")));
}

void ResultsWorkbookTest::lineColumn_data()
{
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("texts"); // "B2=text": text cells
    QTest::addColumn<QStringList>("numbers"); // "B2=7": number cells
    QTest::addColumn<QStringList>("emptyCells");

    // "=" goes from the same texts as without the line column: those after the first column.
    QTest::newRow("after the source")
        << true << QStringList{"@7 =a.txt|=x", "b.txt|", "@12 c.txt|y=1"}
        << QStringList{"A1=Source Filename", "B1=Line", "C1=Extraction Results", "A2==a.txt", "C2=x", "A3=b.txt",
               "A4=c.txt", "C4=y1"}
        << QStringList{"B2=7", "B4=12"} << QStringList{"B3"};
    // In one column the Line column comes first, and the results text keeps its "=" signs.
    QTest::newRow("first in one column") << false << QStringList{"@3 =SUM(1,2)", ""}
                                         << QStringList{"A1=Line", "B1=Results", "B2==SUM(1,2)"}
                                         << QStringList{"A2=3"} << QStringList{"A3"};
}

// With "Show line number" the sheet has a "Line" column of numbers; a row without a line leaves
// its cell empty.
void ResultsWorkbookTest::lineColumn()
{
    QFETCH(bool, twoColumns);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, emptyCells);
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed; scripts/setup.sh installs it for the test run");

    ResultsFixture f;
    f.setLayout(twoColumns);
    f.addRows(rows);
    f.results.setLineColumnShown(true);
    f.commands.openResultsInSpreadsheet();
    QCOMPARE(f.shell.openedWorkbooks.size(), 1);
    const QString xml = sheetXml(f.shell.openedWorkbooks[0]);
    const QMap<QString, QString> sheet = sheetCells(f.shell.openedWorkbooks[0]);
    QDir(QFileInfo(f.shell.openedWorkbooks[0]).path()).removeRecursively();
    for (const QString& expected : texts) {
        const qsizetype equals = expected.indexOf('=');
        QCOMPARE(sheet.value(expected.left(equals), QStringLiteral("<none>")), expected.mid(equals + 1));
    }
    for (const QString& expected : numbers) {
        const QStringList parts = expected.split('=');
        // A number cell holds its value in a bare <v> element.
        const QRegularExpression number(QStringLiteral("<c r=\"%1\"[^>]*><v>%2</v></c>").arg(parts[0], parts[1]));
        QVERIFY2(number.match(xml).hasMatch(), qPrintable(expected));
        // It also has no t= type attribute, so the value is not stored as text.
        QVERIFY2(!QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]* t=").arg(parts[0])).match(xml).hasMatch(),
            qPrintable(expected));
    }
    // A row without a line writes no cell at all, not an empty text.
    for (const QString& cell : emptyCells)
        QVERIFY2(!sheet.contains(cell), qPrintable(cell));
}

// "Save Results As Workbook File...": the sheet goes to a file the user names, with no spreadsheet
// application needed, through the same target routine as the text save.
void ResultsWorkbookTest::workbookFileCommand_data()
{
    QTest::addColumn<QString>("answer"); // the name chosen in the save dialog; empty: cancelled
    QTest::addColumn<bool>("exists"); // a file of that name is there before
    QTest::addColumn<bool>("replace"); // the answer to the overwrite question
    QTest::addColumn<qint64>("freeSpace"); // -1: the device's own
    QTest::addColumn<QString>("saved"); // the name that then holds the workbook; empty: none
    QTest::addColumn<QStringList>("boxes"); // %1 stands for the chosen path

    // The question is built around a "%1" placeholder, which is filled with the real path when the
    // boxes are compared.
    const QString question = overwriteQuestion(QStringLiteral("%1"));
    QTest::newRow("cancelled") << QString() << false << false << qint64(-1) << QString() << QStringList{};
    QTest::newRow("new file") << "book.xlsx" << false << false << qint64(-1) << "book.xlsx"
                              << QStringList{kWritingDone};
    // A name without an extension is saved with .xlsx added.
    QTest::newRow("a name without extension gets .xlsx")
        << "book" << false << false << qint64(-1) << "book.xlsx" << QStringList{kWritingDone};
    // On No the old file stays as it was, and no done message follows.
    QTest::newRow("existing file kept on No") << "book.xlsx" << true << false << qint64(-1) << QString()
                                              << QStringList{question};
    QTest::newRow("existing file replaced on Yes")
        << "book.xlsx" << true << true << qint64(-1) << "book.xlsx" << QStringList{question, kWritingDone};
    // With 100 bytes free the save is refused with a message, and no file is written.
    QTest::newRow("no room on the device") << "book.xlsx" << false << false << qint64(100) << QString()
                                           << QStringList{QStringLiteral("There is not enough free space")};
    // Writing into a folder that does not exist fails, and the message starts with the system's
    // error text.
    QTest::newRow("a folder that is not there")
        << "missing/book.xlsx" << false << false << qint64(-1) << QString()
        << QStringList{QStringLiteral("No such file or directory\r\nin Corvane2021/08/31.Main.SaveWorkbookFile at line 126")};
}

void ResultsWorkbookTest::workbookFileCommand()
{
    QFETCH(QString, answer);
    QFETCH(bool, exists);
    QFETCH(bool, replace);
    QFETCH(qint64, freeSpace);
    QFETCH(QString, saved);
    QFETCH(QStringList, boxes);
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed; scripts/setup.sh installs it for the test run");

    TempFolder temp;
    ResultsFixture f;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    // TMPDIR goes to a subfolder so it can be checked afterwards that the private build folder is
    // gone.
    qputenv("TMPDIR", QFile::encodeName(temp.path("tmp")));
    QVERIFY(QDir().mkpath(temp.path("tmp")));
    f.setLayout(true);
    f.addRows({"/a.txt|total=5", "/b.txt|x"});
    // No spreadsheet application is asked for.
    f.shell.installed = false;
    f.files.freeSpace = freeSpace;
    // The dialog answers with a path inside the temp folder, or an empty string for a cancel.
    const QString chosen = answer.isEmpty() ? QString() : temp.path(answer);
    f.dialogs.saveAnswers.push_back(chosen);
    // This is the path the command is expected to write: the chosen name, with .xlsx appended
    // unless it is already there.
    const QString path = chosen.isEmpty() || chosen.endsWith(".xlsx") ? chosen : chosen + ".xlsx";
    if (exists)
        temp.write(answer, "an old file");
    // This answer is used only if the overwrite question is asked.
    f.boxes.yesNoAnswers.push_back(replace);
    f.commands.saveResultsAsWorkbookFile();
    if (previousTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);

    QCOMPARE(f.dialogs.calls.size(), size_t(1));
    QCOMPARE(f.dialogs.calls[0].title, kSaveWorkbookTitle);
    QCOMPARE(f.dialogs.calls[0].filterOrStart, kWorkbookFilter);
    QCOMPARE(f.boxes.shown.size(), size_t(boxes.size()));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        // Boxes are matched by containment, so longer system texts still pass.
        const QString expected = boxes[i].contains("%1") ? boxes[i].arg(path) : boxes[i];
        QVERIFY2(f.boxes.shown[size_t(i)].text.contains(expected),
            qPrintable(f.boxes.shown[size_t(i)].text));
    }
    QVERIFY(f.shell.openedWorkbooks.isEmpty());
    if (saved.isEmpty()) {
        // The old file's 11 bytes ("an old file") show it was not touched.
        if (exists)
            QCOMPARE(QFile(path).size(), qint64(11));
        else if (!path.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(path, temp.path(saved));
        const QMap<QString, QString> cells = sheetCells(path);
        QCOMPARE(cells.value("A1"), QStringLiteral("Source Filename"));
        // The text column loses its "=" in the saved file just as it does in the opened one.
        QCOMPARE(cells.value("B2"), QStringLiteral("total5"));
        QCOMPARE(cells.value("A3"), QStringLiteral("/b.txt"));
    }
    // Neither the private folder it was made in nor a file beside the target stays.
    QCOMPARE(QDir(temp.path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    QStringList left = QDir(temp.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("tmp");
    // Beside tmp, only book.xlsx may remain: either the new workbook or the untouched old file.
    QCOMPARE(left, saved.isEmpty() && !exists ? QStringList{} : QStringList{"book.xlsx"});
}

// The workbook file as a spreadsheet engine reads it back, cell for cell.
void ResultsWorkbookTest::workbookFileReadsBackInASpreadsheetEngine()
{
    STRANDEL_REQUIRE_SPREADSHEET_ENGINE();
    const QString hard = QString::fromUtf8("caf\u00e9 \u20ac \"quoted\", comma");
    TempFolder work;
    ResultsFixture f;
    f.setLayout(true);
    f.addRows({"C:\\a.txt|total=5", "=notes.txt|=SUM(1,2)", "/c.txt|", "/d.txt|0042", "/e.txt|" + hard});
    f.dialogs.saveAnswers.push_back(work.path("saved.xlsx"));
    f.commands.saveResultsAsWorkbookFile();
    // The done message is the only box shown.
    QCOMPARE(f.boxes.texts(), QStringList{kWritingDone});

    const QStringList csv = convertToCsv({work.path("saved.xlsx")}, work.path("csv"), work.path("profile"));
    QCOMPARE(csv.size(), 1);
    QCOMPARE(readLines(csv[0]),
        csvLines({{"Source Filename", "Extraction Results"}, {"C:\\a.txt", "total5"}, {"=notes.txt", "SUM(1,2)"},
            {"/c.txt", ""}, {"/d.txt", "0042"}, {"/e.txt", hard}}));
}

// Rows of several columns (a pattern's groups): one sheet column each, under its header; the
// columns after the first lose their "=" signs, as the second column does.
void ResultsWorkbookTest::columnsOfAPattern_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QStringList>("cells"); // "B2=text"

    // Only columns after the first lose "=", so "=ann" keeps it in the one-column case.
    QTest::newRow("one column") << QStringList{"user"} << QList<QStringList>{{"=ann"}, {"bo"}} << false
                                << QStringList{"A1=user", "A2==ann", "A3=bo"};
    // With a source column, group columns B to D lose "=": "=22" becomes 22 and "x=y" becomes xy.
    QTest::newRow("three columns after the source")
        << QStringList{"Source Filename", "key", "Group 2", "Group 3"}
        << QList<QStringList>{{"/a.txt", "id", "1", "ann"}, {"/bb.txt", "name", "=22", "x=y"}} << true
        << QStringList{"A1=Source Filename", "B1=key", "C1=Group 2", "D1=Group 3", "A2=/a.txt", "B2=id", "C2=1",
               "D2=ann", "A3=/bb.txt", "B3=name", "C3=22", "D3=xy"};
    QStringList headers;
    QStringList cells;
    QStringList expected;
    const QString columnLetters = QStringLiteral("ABCDEFGHIJ");
    // Builds ten columns holding "=v1" to "=v10" under "Group 1" to "Group 10". Only column A
    // keeps its "=", and the rest read v2 to v10.
    for (int column = 1; column <= 10; ++column) {
        headers << QStringLiteral("Group %1").arg(column);
        cells << QStringLiteral("=v%1").arg(column);
        // Column n takes the nth letter, so column 10 is J.
        const QString letter = columnLetters.mid(column - 1, 1);
        expected << letter + QStringLiteral("1=Group ") + QString::number(column)
                 << letter + QStringLiteral("2=") + (column == 1 ? QStringLiteral("=") : QString()) + QStringLiteral("v")
                + QString::number(column);
    }
    QTest::newRow("ten columns") << headers << QList<QStringList>{cells} << false << expected;
}

void ResultsWorkbookTest::columnsOfAPattern()
{
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, withSource);
    QFETCH(QStringList, cells);
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed; scripts/setup.sh installs it for the test run");

    TempFolder work;
    ResultsFixture f;
    f.addColumnRows(headers, rows, withSource);
    f.dialogs.saveAnswers.push_back(work.path("saved.xlsx"));
    f.commands.saveResultsAsWorkbookFile();
    QCOMPARE(f.boxes.texts(), QStringList{kWritingDone});
    const QMap<QString, QString> sheet = sheetCells(work.path("saved.xlsx"));
    for (const QString& expected : cells) {
        const qsizetype equals = expected.indexOf('=');
        const QString reference = expected.left(equals);
        QVERIFY2(sheet.contains(reference), qPrintable(reference));
        QCOMPARE(sheet.value(reference), expected.mid(equals + 1));
    }
    // The sheet has no cells beyond the expected ones, so no extra row or column is written.
    QCOMPARE(sheet.size(), qsizetype(cells.size()));
}

QTEST_GUILESS_MAIN(ResultsWorkbookTest)
#include "tst_ResultsWorkbook.moc"
