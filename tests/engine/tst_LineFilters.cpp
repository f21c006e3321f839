#include "engine/ExtractionFixture.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// "Extract All Lines Containing This Text:" and "Extract All Lines Not Contain. This Text:".
class LineFiltersTest : public QObject {
    Q_OBJECT
private slots:
    void inputChecksLeaveResultsAlone_data();
    void inputChecksLeaveResultsAlone();
    void selectedLines_data();
    void selectedLines();
    void linesOfBytesThatAreNoUtf8_data();
    void linesOfBytesThatAreNoUtf8();
    void duplicateStillCountsAsFound();
    void caseOptionReadAtEveryLine();
    void failingStepNamesTheCommand();
};

void LineFiltersTest::inputChecksLeaveResultsAlone_data()
{
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("message");
    const QString fillOut = QStringLiteral("Fill out text to use to extract lines.");
    QTest::newRow("containing, empty text, no files") << true << "" << false << fillOut;
    QTest::newRow("containing, empty text") << true << "" << true << fillOut;
    QTest::newRow("containing, no files") << true << "x" << false << "No files added.";
    QTest::newRow("not containing, empty text, no files") << false << "" << false << fillOut;
    QTest::newRow("not containing, no files") << false << "x" << false << "No files added.";
}

void LineFiltersTest::inputChecksLeaveResultsAlone()
{
    QFETCH(bool, containing);
    QFETCH(QString, text);
    QFETCH(bool, withFiles);
    QFETCH(QString, message);
    ExtractionFixture f;
    if (withFiles)
        f.addFile("a.txt", "x");
    f.results.addRow(u"kept");
    f.inputs.setField(containing ? Field::ContainingText : Field::NotContainingText, text);
    if (containing)
        f.commands.startContainingRun();
    else
        f.commands.startNotContainingRun();
    QCOMPARE(f.boxes.texts(), QStringList{message});
    QCOMPARE(f.resultRows(), QStringList{"kept"});
    QCOMPARE(f.headers(), QStringList{"Results/7300"});
    QVERIFY(!f.commands.runInProgress());
}

void LineFiltersTest::selectedLines_data()
{
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<int>("blankRow");
    QTest::addColumn<int>("twoColumns");
    QTest::addColumn<QStringList>("rows"); // "@" stands for the path of b.txt
    // a.txt: "error one", "", "Error two", "ok"; b.txt: "nothing here"
    QTest::newRow("one space selects lines with a space")
        << true << " " << 0 << 0 << 0 << QStringList{"error one", "Error two", "nothing here"};
    QTest::newRow("case counts") << true << "error" << 0 << 0 << 0 << QStringList{"error one"};
    QTest::newRow("case ignored") << true << "ERROR" << 1 << 0 << 0 << QStringList{"error one", "Error two"};
    QTest::newRow("blank row for a file without a match")
        << true << "error" << 1 << 1 << 0 << QStringList{"error one", "Error two", ""};
    QTest::newRow("blank row with the path")
        << true << "error" << 1 << 1 << 1 << QStringList{"A|error one", "A|Error two", "@|"};
    QTest::newRow("no blank row without the option") << true << "zzz" << 0 << 0 << 0 << QStringList{};
    QTest::newRow("not containing keeps empty lines")
        << false << "error" << 0 << 0 << 0 << QStringList{"", "Error two", "ok", "nothing here"};
    QTest::newRow("not containing, case ignored")
        << false << "error" << 1 << 1 << 0 << QStringList{"", "ok", "nothing here"};
    QTest::newRow("not containing, blank row when every line contains it")
        << false << "o" << 0 << 1 << 0 << QStringList{"", ""};
}

void LineFiltersTest::selectedLines()
{
    QFETCH(bool, containing);
    QFETCH(QString, text);
    QFETCH(int, ignoreCase);
    QFETCH(int, blankRow);
    QFETCH(int, twoColumns);
    QFETCH(QStringList, rows);
    ExtractionFixture f;
    const QString a = f.addFile("a.txt", "error one\n\nError two\nok\n");
    const QString b = f.addFile("b.txt", "nothing here");
    f.inputs.setField(containing ? Field::ContainingText : Field::NotContainingText, text);
    f.inputs.setCheck(Option::IgnoreCase, ignoreCase);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, blankRow);
    f.inputs.setCheck(Option::ShowSource, twoColumns);
    if (containing)
        f.commands.startContainingRun();
    else
        f.commands.startNotContainingRun();
    rows.replaceInStrings(QRegularExpression("^A\\|"), a + "|");
    rows.replaceInStrings(QRegularExpression("^@\\|"), b + "|");
    QCOMPARE(f.resultRows(), rows);
    QVERIFY(f.boxes.shown.empty());
}

void LineFiltersTest::linesOfBytesThatAreNoUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<QStringList>("rows");
    using namespace Qt::StringLiterals;
    QTest::newRow("Windows-1252 bytes in a found line")
        << QByteArray("ok \xE9t\xE9 error\nfine\n\xFF error\n") << "error" << 0
        << QStringList{u"ok \u00E9t\u00E9 error"_s, u"\u00FF error"_s};
    QTest::newRow("any case") << QByteArray("caf\xE9 ERROR\nerr\xE9or\n") << "error" << 1
                              << QStringList{u"caf\u00E9 ERROR"_s};
    QTest::newRow("valid sequences beside invalid ones")
        << QByteArray("na\xC3\xAFve error\n\xC3 lone lead\nErRoR \xE2\x82\n") << "error" << 1
        << QStringList{u"na\u00EFve error"_s, u"ErRoR \u00E2\u201A"_s};
    QTest::newRow("a found line of valid UTF-8 in a file that is not")
        << QByteArray("\x93quoted\x94\nstra\xC3\x9F" "e ERROR\n") << "ERROR" << 0 << QStringList{u"stra\u00DFe ERROR"_s};
    // Near misses in every pair of the text's places make the search go on in text, past which
    // the rest of the file is no UTF-8.
    QByteArray nearMisses;
    for (int line = 0; line < 300; ++line)
        nearMisses += "abX aXc Xbc abX aXc Xbc\n";
    QTest::newRow("the rest after many near misses")
        << nearMisses + "\xE9 ABC\nx abc\n" << "abc" << 1 << QStringList{u"\u00E9 ABC"_s, "x abc"};
    QTest::newRow("a text with k, any case, beside a Kelvin sign")
        << QByteArray("\xE2\x84\xAA" "ey \xE9\nkey\n\xE2\x84" "key\n") << "KEY" << 1
        << QStringList{u"\u212Aey \u00E9"_s, "key", u"\u00E2\u201Ekey"_s};
}

// A line of bytes that are not UTF-8 is found as its text is found, and listed as that text: its
// valid sequences as they are, each other byte as its Windows-1252 character.
void LineFiltersTest::linesOfBytesThatAreNoUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, ignoreCase);
    QFETCH(QStringList, rows);
    ExtractionFixture f;
    f.addFile("a.txt", bytes);
    f.inputs.setField(Field::ContainingText, text);
    f.inputs.setCheck(Option::IgnoreCase, ignoreCase);
    f.commands.startContainingRun();
    QCOMPARE(f.resultRows(), rows);
    QVERIFY(f.boxes.shown.empty());
}

void LineFiltersTest::duplicateStillCountsAsFound()
{
    ExtractionFixture f;
    f.addFile("a.txt", "match\n");
    f.addFile("b.txt", "other\nmatch\n");
    f.addFile("c.txt", "none\n");
    f.inputs.setField(Field::ContainingText, "match");
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, 1);
    f.commands.startContainingRun();
    // b.txt's match is dropped as a duplicate but still counts as found: no blank row for it.
    QCOMPARE(f.resultRows(), (QStringList{"match", ""}));
}

void LineFiltersTest::caseOptionReadAtEveryLine()
{
    ExtractionFixture f;
    f.addFile("a.txt", "x alpha\nAlpha\nALPHA\nalpha\n");
    f.inputs.setField(Field::ContainingText, "alpha");
    f.inputs.setCheck(Option::IgnoreCase, 0);
    // The case option is ticked in the yield after the first row, the text changed in the one
    // after the second.
    f.events.onYield = [&](long long) {
        if (f.results.rowCount() == 1 && f.inputs.checkValue(Option::IgnoreCase) == 0)
            f.inputs.setCheck(Option::IgnoreCase, 1);
        if (f.results.rowCount() == 2 && f.inputs.fieldText(Field::ContainingText) != "zzz")
            f.inputs.setField(Field::ContainingText, "zzz");
    };
    f.commands.startContainingRun();
    // Each change applies from the line after the yield in which it was made.
    QCOMPARE(f.resultRows(), (QStringList{"x alpha", "Alpha"}));
}

void LineFiltersTest::failingStepNamesTheCommand()
{
    ExtractionFixture f;
    f.files.addRow(f.folder.path("missing.txt"));
    f.inputs.setField(Field::NotContainingText, "x");
    f.commands.startNotContainingRun();
    // The missing file gives one empty line, which does not contain x.
    QCOMPARE(f.resultRows(), QStringList{""});
    QCOMPARE(f.boxes.errorReports().size(), 4);

    ExtractionFixture g;
    g.addFile("a.txt", "x");
    g.addFile("b.txt", "y");
    g.inputs.setField(Field::ContainingText, "x");
    // The file list shrinks during the run: reading entry 2 fails and is reported under the command.
    g.events.onYield = [&](long long count) {
        if (count == 2)
            g.files.removeRow(1);
    };
    g.commands.startContainingRun();
    const QStringList reports = g.boxes.errorReports();
    QVERIFY(!reports.isEmpty());
    QVERIFY2(
        reports.front().contains("Index out of bounds\r\nin Corvane2021/08/31.Form1.PushButton2_Click at line 128"),
        qPrintable(reports.front()));
    QVERIFY(!g.commands.runInProgress());
}

QTEST_GUILESS_MAIN(LineFiltersTest)
#include "tst_LineFilters.moc"
