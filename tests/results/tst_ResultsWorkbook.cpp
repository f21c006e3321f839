#include "ResultsFixture.h"
#include "results/ResultsWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The lines LibreOffice writes for a sheet when every text cell is quoted: a text cell as
// "text" (quotes doubled), an empty cell as nothing.
QStringList csvLines(const QList<QStringList>& sheet)
{
    QStringList lines;
    for (const QStringList& row : sheet) {
        QStringList cells;
        for (QString cell : row)
            cells << (cell.isEmpty() ? QString() : '"' + cell.replace('"', QStringLiteral("\"\"")) + '"');
        lines << cells.join(',');
    }
    return lines;
}

// Converts workbooks to CSV with a real spreadsheet engine, in a profile folder of its own.
QStringList convertToCsv(const QStringList& workbooks, const QString& outFolder, const QString& profileFolder)
{
    QProcess soffice;
    QStringList arguments{"-env:UserInstallation=" + QUrl::fromLocalFile(profileFolder).toString(), "--headless",
        "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true", "--outdir", outFolder};
    arguments << workbooks;
    soffice.start(QStandardPaths::findExecutable("soffice"), arguments);
    if (!soffice.waitForFinished(240000)) {
        soffice.kill();
        soffice.waitForFinished();
        return {};
    }
    QStringList produced;
    for (const QString& workbook : workbooks)
        produced << outFolder + '/' + QFileInfo(workbook).completeBaseName() + ".csv";
    return produced;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing " + path + ">"};
    QString text = QString::fromUtf8(file.readAll());
    text.replace("\r\n", "\n");
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

} // namespace

class ResultsWorkbookTest : public QObject {
    Q_OBJECT
private slots:
    void missingSpreadsheetApplication_data();
    void missingSpreadsheetApplication();
    void workbooksOpenInASpreadsheetEngine();
};

void ResultsWorkbookTest::missingSpreadsheetApplication_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("missing, rows") << false << QStringList{"x"}
                                   << QStringList{kSpreadsheetMissingForSoftware, kSpreadsheetMissingForFeature};
    QTest::newRow("missing, no rows") << false << QStringList{}
                                      << QStringList{kSpreadsheetMissingForSoftware, kSpreadsheetMissingForFeature};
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
    f.commands.PushButton12_Click();

    QCOMPARE(f.boxes.texts(), messages);
    for (const auto& box : f.boxes.shown) {
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }
    QVERIFY(f.shell.openedWorkbooks.isEmpty());
    QVERIFY(f.pointer.history.empty());
}

void ResultsWorkbookTest::workbooksOpenInASpreadsheetEngine()
{
    if (QStandardPaths::findExecutable("soffice").isEmpty()) {
        // The test command installs LibreOffice; only a hand-made build may lack it.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("LibreOffice (soffice) is missing although the test run installs it");
        QSKIP("LibreOffice (soffice) is not installed; scripts/setup.sh installs it for the test run");
    }

    const QString hard = QString::fromUtf8("caf\u00e9 \u20ac \"quoted\", comma");
    ResultsFixture two;
    two.setLayout(true);
    two.addRows({"C:\\a.txt|total=5", "/b.txt|x", "=notes.txt|=SUM(1,2)", "/c.txt|", "/d.txt|0042", "/e.txt|" + hard,
        "/f.txt|a==b=", "/g.txt|  leading and trailing  "});
    ResultsFixture one;
    one.setLayout(false);
    one.addRows({"a=b", "=1+1", "", "12/05/2024", hard});

    QStringList workbooks;
    for (ResultsFixture* f : {&two, &one}) {
        f->commands.PushButton12_Click();
        QVERIFY2(f->boxes.shown.empty(), qPrintable(f->boxes.texts().join(" / ")));
        QCOMPARE(f->shell.openedWorkbooks.size(), 1);
        QCOMPARE(f->pointer.history, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
        workbooks << f->shell.openedWorkbooks[0];
    }
    QVERIFY(workbooks[0] != workbooks[1]);
    // Two names for the engine to tell the results apart.
    TempFolder work;
    const QString twoPath = work.path("two.xlsx");
    const QString onePath = work.path("one.xlsx");
    QVERIFY(QFile::copy(workbooks[0], twoPath));
    QVERIFY(QFile::copy(workbooks[1], onePath));
    for (const QString& workbook : workbooks)
        QVERIFY(QDir(QFileInfo(workbook).path()).removeRecursively());

    const QStringList csv = convertToCsv({twoPath, onePath}, work.path("csv"), work.path("profile"));
    QCOMPARE(csv.size(), 2);

    QCOMPARE(readLines(csv[0]),
        csvLines({{"Source Filename", "Extraction Results"}, {"C:\\a.txt", "total5"}, {"/b.txt", "x"},
            {"=notes.txt", "SUM(1,2)"}, {"/c.txt", ""}, {"/d.txt", "0042"}, {"/e.txt", hard}, {"/f.txt", "ab"},
            {"/g.txt", "  leading and trailing  "}}));
    QCOMPARE(readLines(csv[1]), csvLines({{"Results"}, {"a=b"}, {"=1+1"}, {""}, {"12/05/2024"}, {hard}}));
}

QTEST_GUILESS_MAIN(ResultsWorkbookTest)
#include "tst_ResultsWorkbook.moc"
