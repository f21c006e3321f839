/*
 * Tests the every-line extraction command, and in the last test the containing and not-containing
 * commands too, by driving an ExtractionFixture that holds the file list, option checks, text
 * fields, message boxes, progress bar, pointer and event hooks. Each test builds a new fixture,
 * adds files in list order, sets options and starts a run. It then compares the rows, headers,
 * boxes, progress steps and pointer history that the run left behind. The onYield hook fires at
 * each yield inside a run, so a test can click again or tick an option while the run is still
 * going.
 */
#include "engine/ExtractionFixture.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// QtTest runs each private slot as one test; a slot ending in _data supplies the named rows that
// its twin slot reads with QFETCH.
class ExtractAllLinesTest : public QObject {
    Q_OBJECT
private slots:
    void noFilesEmptiesResultsAndKeepsHeaders();
    void everyLineOfEveryFile_data();
    void everyLineOfEveryFile();
    void twoColumnLayoutShowsTheListedPath();
    void progressPerFileThenIdle();
    void secondClickDuringRunDoesNothing();
    void deletedFileGivesReportsAndOneEmptyRow();
    void optionChangedDuringRunAppliesToLaterRows();
    void rowsTakenManyAtATimeAreThoseTakenOneByOne_data();
    void rowsTakenManyAtATimeAreThoseTakenOneByOne();
};

// With an empty file list the run still clears old rows and sets the header. It shows one plain,
// untitled box and ends, so a second click gives a second box instead of being refused as a run in
// progress.
void ExtractAllLinesTest::noFilesEmptiesResultsAndKeepsHeaders()
{
    ExtractionFixture f;
    f.results.addRow(u"old row");
    f.commands.startAllLinesRun();
    QCOMPARE(f.results.rowCount(), 0);
    QCOMPARE(f.headers(), QStringList{"Results/7300"});
    QCOMPARE(f.boxes.texts(), QStringList{"No files added."});
    QCOMPARE(f.boxes.shown[0].icon, MessageIcon::None);
    QCOMPARE(f.boxes.shown[0].title, QString());
    QVERIFY(!f.commands.runInProgress());
    f.commands.startAllLinesRun();
    QCOMPARE(f.boxes.texts().size(), 2);
}

void ExtractAllLinesTest::everyLineOfEveryFile_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<QStringList>("rows");
    // Each row lists file contents, the two option ticks and the rows expected in the single
    // column, in order.
    QTest::newRow("empty file gives one empty row") << QByteArrayList{""} << 0 << 0 << QStringList{""};
    QTest::newRow("final line break adds no row") << QByteArrayList{"a\nb\n"} << 0 << 0 << QStringList{"a", "b"};
    // Unlike a final LF, a final CR LF gives a trailing empty row, and the UTF-8 mark at the start
    // does not reach the text: "a\r\n" gives "a" and "".
    QTest::newRow("utf-8 mark and final CR LF adds empty row") << QByteArrayList{"\xEF\xBB\xBF"
                                                                                 "a\r\n"}
                                                               << 0 << 0 << QStringList{"a", ""};
    QTest::newRow("files in list order") << QByteArrayList{"1\n2", "3"} << 0 << 0 << QStringList{"1", "2", "3"};
    QTest::newRow("duplicates kept") << QByteArrayList{"abc", "abc"} << 0 << 0 << QStringList{"abc", "abc"};
    // Duplicate removal spans files: the three "abc" lines give one row, and "x" keeps its place
    // after it.
    QTest::newRow("duplicates across files dropped")
        << QByteArrayList{"abc", "abc\nx", "abc"} << 1 << 0 << QStringList{"abc", "x"};
    // With both ticks set, "ABC" and "abc" still both survive, so the duplicate test compares
    // exact text.
    QTest::newRow("duplicate test ignores the case option")
        << QByteArrayList{"ABC\nabc"} << 1 << 1 << QStringList{"ABC", "abc"};
    // The content splits into "", "", "q", "" with no row after the last break, and duplicate
    // removal leaves "" and "q".
    QTest::newRow("empty lines once") << QByteArrayList{"\n\nq\n\n"} << 1 << 0 << QStringList{"", "q"};
}

void ExtractAllLinesTest::everyLineOfEveryFile()
{
    QFETCH(QByteArrayList, files);
    QFETCH(int, removeDuplicates);
    QFETCH(int, ignoreCase);
    QFETCH(QStringList, rows);
    ExtractionFixture f;
    // Files are named f0.txt, f1.txt and so on, and rows come out in this order.
    for (qsizetype i = 0; i < files.size(); ++i)
        f.addFile(QStringLiteral("f%1.txt").arg(i), files[i]);
    f.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
    f.inputs.setCheck(Option::IgnoreCase, ignoreCase);
    f.commands.startAllLinesRun();
    QCOMPARE(f.resultRows(), rows);
    QCOMPARE(f.headers(), QStringList{"Results/7000"});
    // A run that reads every file shows no message box.
    QVERIFY(f.boxes.shown.empty());
}

void ExtractAllLinesTest::twoColumnLayoutShowsTheListedPath()
{
    ExtractionFixture f;
    // addFile returns the listed path, and the expected path|text rows are built from it.
    const QString a = f.addFile("a.txt", "x\ny\nx");
    const QString b = f.addFile("b.txt", "x");
    f.inputs.setCheck(Option::ShowSource, 1);
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    f.commands.startAllLinesRun();
    QCOMPARE(f.headers(), (QStringList{"Source Filename/3000", "Extraction Results/4400"}));
    // With both options ticked a duplicate is the same text from the same listed path.
    QCOMPARE(f.resultRows(), (QStringList{a + "|x", a + "|y", b + "|x"}));
    // Progress text names the file by its plain name, while the rows carry the listed path.
    QVERIFY(f.progress.texts.contains("Processing: a.txt"));
}

void ExtractAllLinesTest::progressPerFileThenIdle()
{
    ExtractionFixture f;
    f.addFile("one.txt", "1");
    f.addFile("two.txt", "2");
    f.addFile("three.txt", "3");
    f.commands.startAllLinesRun();
    // Three files give one progress step each, at i*100/3 (the second is 200/3, about 66.67), then
    // a reset to 0 with the idle text.
    QCOMPARE(f.progress.values.size(), size_t(4));
    QCOMPARE(f.progress.values[0], 100.0 / 3);
    QCOMPARE(f.progress.values[1], 200.0 / 3);
    QCOMPARE(f.progress.values[2], 100.0);
    QCOMPARE(f.progress.values[3], 0.0);
    QCOMPARE(f.progress.texts,
        (QStringList{"Processing: one.txt", "Processing: two.txt", "Processing: three.txt", "Progress Bar"}));
    // The pointer turns busy first and is back to default when the run ends.
    QCOMPARE(f.pointer.current, Pointer::Default);
    QVERIFY(f.pointer.history.front() == Pointer::Busy);
}

void ExtractAllLinesTest::secondClickDuringRunDoesNothing()
{
    ExtractionFixture f;
    f.addFile("a.txt", "1\n2\n3");
    f.addFile("b.txt", "4");
    // The hook starts a nested run on the first three yields; each must be ignored, so every row
    // still appears once and no box shows.
    int nestedClicks = 0;
    f.events.onYield = [&](long long) {
        if (nestedClicks++ < 3)
            f.commands.startAllLinesRun();
    };
    f.commands.startAllLinesRun();
    QCOMPARE(f.resultRows(), (QStringList{"1", "2", "3", "4"}));
    QVERIFY(!f.commands.runInProgress());
    QVERIFY(f.boxes.shown.empty());
}

void ExtractAllLinesTest::deletedFileGivesReportsAndOneEmptyRow()
{
    ExtractionFixture f;
    f.addFile("a.txt", "first");
    // The row is added without creating the file, so reading it fails.
    f.files.addRow(f.folder.path("deleted.txt"));
    f.addFile("c.txt", "last");
    f.commands.startAllLinesRun();
    QCOMPARE(f.resultRows(), (QStringList{"first", "", "last"}));
    // The empty row stands for a file that was never read: it has no line.
    QCOMPARE(f.resultLines(), (QStringList{"1", "", "1"}));
    // One missing file gives four warning reports. The first is checked in full; the rest only by
    // the step each one names.
    const QStringList reports = f.boxes.errorReports();
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports[0],
        QStringLiteral("No such file or directory\r\nin Corvane2021/08/31.Extract1.ReadFileToStringLine at line "
                       "100\r\rPlease email screenshot of this message to support@tarvolen.example"));
    QCOMPARE(f.boxes.shown[0].icon, MessageIcon::Warning);
    QVERIFY(reports[1].contains("ReadFileToStringFSOLine at line 102"));
    QVERIFY(reports[2].contains("ReadFileToStringFSOLine at line 106"));
    QVERIFY(reports[3].contains("ReadFileToStringFSOLine at line 120"));
}

void ExtractAllLinesTest::optionChangedDuringRunAppliesToLaterRows()
{
    ExtractionFixture f;
    const QString a = f.addFile("a.txt", "x");
    const QString b = f.addFile("b.txt", "y");
    // The second progress text appears when b.txt starts, so the tick comes too late for "x" but
    // in time for "y".
    f.events.onYield = [&](long long) {
        if (f.progress.texts.size() == 2)
            f.inputs.setCheck(Option::ShowSource, 1);
    };
    f.commands.startAllLinesRun();
    // The headers stay as the run set them; the later row takes the two-column form.
    QCOMPARE(f.headers(), QStringList{"Results/7000"});
    QCOMPARE(f.resultRows(), (QStringList{"x", b + "|y"}));
}

void ExtractAllLinesTest::rowsTakenManyAtATimeAreThoseTakenOneByOne_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("showSource");
    QTest::addColumn<int>("removeDuplicates");
    // Ten rows: five command and option mixes per layout, where command 0 is every line, 1 is
    // containing and 2 is not containing.
    for (int showSource = 0; showSource < 2; ++showSource) {
        const char* layout = showSource ? "two columns" : "one column";
        QTest::addRow("every line, %s", layout) << 0 << showSource << 0;
        QTest::addRow("containing, %s", layout) << 1 << showSource << 0;
        QTest::addRow("not containing, %s", layout) << 2 << showSource << 0;
        QTest::addRow("every line, duplicates removed, %s", layout) << 0 << showSource << 1;
        QTest::addRow("containing, duplicates removed, %s", layout) << 1 << showSource << 1;
    }
}

// Between two yields that run events, the run adds the rows a worker found many at a time; the
// rows, their order and their columns are those of one row per yield.
void ExtractAllLinesTest::rowsTakenManyAtATimeAreThoseTakenOneByOne()
{
    QFETCH(int, command);
    QFETCH(int, showSource);
    QFETCH(int, removeDuplicates);
    // Under the duplicate rule, lines repeat within the file, far apart and close by.
    const int distinct = removeDuplicates ? 2500 : 20000;
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += (i % 7 == 0 ? "error " : "line ") + QByteArray::number(i % distinct) + (i % 3 ? "\n" : "\r\n");
    // eventsAlwaysDue true makes every yield run events, which gives one row per yield; false lets
    // rows arrive in batches.
    const auto run = [&](bool oneByOne) {
        ExtractionFixture f;
        f.events.eventsAlwaysDue = oneByOne;
        f.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
        f.addFile("big.log", big);
        f.addFile("small.txt", "error here\n\nlast");
        // A UTF-8 file name and a marked UTF-8 file check that both paths decode text the same
        // way.
        f.addFile("caf\xC3\xA9.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 error\r\nnone");
        f.inputs.setCheck(Option::ShowSource, showSource);
        // Both fields hold "error", so each command filters on the same word.
        f.inputs.setField(Field::ContainingText, "error");
        f.inputs.setField(Field::NotContainingText, "error");
        if (command == 0)
            f.commands.startAllLinesRun();
        else if (command == 1)
            f.commands.startContainingRun();
        else
            f.commands.startNotContainingRun();
        return f.resultRowsWithLines();
    };
    const QStringList oneByOne = run(true);
    // Guards against both runs agreeing only because they found nothing.
    QVERIFY(oneByOne.size() > 2);
    QCOMPARE(run(false), oneByOne);
    // Each row knows its line.
    if (removeDuplicates)
        return;
    const QString lastOfBig = QString::fromLatin1(command == 2 ? "19999:%1line 19998" : "20000:%1error 19999")
                                  .arg(QLatin1String(showSource ? "big.log|" : ""));
    QVERIFY2(oneByOne.contains(lastOfBig), qPrintable(lastOfBig));
}

// A test with no GUI runs all slots, and the moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(ExtractAllLinesTest)
#include "tst_ExtractAllLines.moc"
