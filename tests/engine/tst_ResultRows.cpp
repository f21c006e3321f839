/*
 * Tests the emit step (emitResult), the blank-row step (addBlankRow), the first-column lookup of a
 * results list, and FileNameFromPath. Each data-driven pair works the same way: the _data slot
 * builds named cases and its partner fetches them, sets the options on a fresh ExtractionFixture,
 * drives the step, and compares f.resultRows(). In two-column mode a row reads as "path|text"; in
 * one-column mode it is the text alone.
 */
#include "engine/ExtractionFixture.h"
#include "engine/ResultRows.h"
#include "platform/Paths.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// The emit step and the blank-row step on their own, with the line labels of the extraction
// frame, and the helpers that every command shares.
class ResultRowsTest : public QObject {
    Q_OBJECT
private slots:
    void emitStep_data();
    void emitStep();
    void blankRow_data();
    void blankRow();
    void listContainsTextComparesFirstColumnExactly();
    void listContainsTextFollowsRemovals();
    void fileNameFromPath_data();
    void fileNameFromPath();
};

void ResultRowsTest::emitStep_data()
{
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<int>("twoColumns");
    // Each candidate is split at its single '>' into a path and a text, so no text used here may
    // hold a '>'.
    QTest::addColumn<QStringList>("candidates"); // "path>text"
    QTest::addColumn<QStringList>("rows");
    // Whether the texts come as a reading worker keeps them, or plain.
    QTest::addColumn<bool>("keptByWorker");
    // long2 differs from long1 only by a final é, so the duplicate test must compare the whole
    // text and not a prefix; the third candidate repeats long1 under another path and is dropped.
    const QString long1 = QString(70'000, QLatin1Char('x'));
    const QString long2 = long1 + QStringLiteral("é");
    // Every case runs twice: once with texts passed as plain views, and once with texts held in a
    // KeptTexts and referred to by index.
    for (const bool kept : {false, true}) {
        const auto row = [kept](const char* name) {
            // Row names must differ, so the suffix tells the two runs apart; newRow's address is
            // returned so that *row(...) can stream the columns.
            return &QTest::newRow(qPrintable(QString::fromLatin1(name) + (kept ? " (kept by a worker)" : "")));
        };
        *row("kept without test") << 0 << 0 << QStringList{"p>a", "p>a"} << QStringList{"a", "a"} << kept;
        *row("one column drops repeats across paths")
            << 1 << 0 << QStringList{"p>a", "q>a", "q>b"} << QStringList{"a", "b"} << kept;
        *row("case counts") << 1 << 0 << QStringList{"p>a", "p>A"} << QStringList{"a", "A"} << kept;
        *row("spaces count") << 1 << 0 << QStringList{"p>a", "p>a "} << QStringList{"a", "a "} << kept;
        *row("non-ASCII repeats") << 1 << 0 << QStringList{"p>straße", "q>straße", "p>東京"} << QStringList{"straße", "東京"}
                                  << kept;
        *row("long texts") << 1 << 0 << QStringList{"p>" + long1, "p>" + long2, "q>" + long1}
                           << QStringList{long1, long2} << kept;
        *row("two columns keep the pair")
            << 1 << 1 << QStringList{"p>a", "q>a", "p>a"} << QStringList{"p|a", "q|a"} << kept;
        *row("two columns without the option")
            << 0 << 1 << QStringList{"p>a", "p>a"} << QStringList{"p|a", "p|a"} << kept;
    }
}

void ResultRowsTest::emitStep()
{
    QFETCH(int, removeDuplicates);
    QFETCH(int, twoColumns);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, rows);
    QFETCH(bool, keptByWorker);
    ExtractionFixture f;
    f.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
    f.inputs.setCheck(Option::ShowSource, twoColumns);
    Guarded guard(f.errorReport, "Form1", "PushButton13_Click");
    KeptTexts texts;
    for (const QString& candidate : candidates) {
        const QStringList parts = candidate.split('>');
        if (keptByWorker) {
            // The text is added before the call, so count() - 1 is the index of the text just
            // added.
            texts.add(parts[1]);
            emitResult(f.context, guard, 144, parts[0], ResultText(parts[1], texts, texts.count() - 1), 0);
        } else {
            emitResult(f.context, guard, 144, parts[0], QStringView(parts[1]), 0);
        }
    }
    // The kept texts are dropped before the rows are read, so the comparison also checks that the
    // rows do not rest on them.
    texts = KeptTexts();
    QCOMPARE(f.resultRows(), rows);
}

void ResultRowsTest::blankRow_data()
{
    QTest::addColumn<int>("twoColumns");
    QTest::addColumn<QStringList>("rows");
    // A blank row is an empty text, or "p|" in two columns; two are expected even with
    // RemoveDuplicates ticked.
    QTest::newRow("one column") << 0 << QStringList{"", ""};
    QTest::newRow("two columns") << 1 << QStringList{"p|", "p|"};
}

void ResultRowsTest::blankRow()
{
    QFETCH(int, twoColumns);
    QFETCH(QStringList, rows);
    ExtractionFixture f;
    f.inputs.setCheck(Option::ShowSource, twoColumns);
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    Guarded guard(f.errorReport, "Form1", "PushButton2_Click");
    // No duplicate test: two blank rows for the same path both stay.
    addBlankRow(f.context, guard, 176, "p");
    addBlankRow(f.context, guard, 176, "p");
    QCOMPARE(f.resultRows(), rows);
}

void ResultRowsTest::listContainsTextComparesFirstColumnExactly()
{
    ReportList list;
    // The second row has two columns: only its path "/data/a.txt" counts as first text, not
    // "beta".
    list.addRow(u"alpha");
    list.addRow(u"/data/a.txt", u"beta");
    const ResultsListSink sink(list);
    const auto holds = [&sink](QStringView text) { return sink.containsFirstText(ResultText(text)); };
    QVERIFY(holds(u"alpha"));
    QVERIFY(holds(u"/data/a.txt"));
    QVERIFY(!holds(u"beta"));
    // Case and a trailing space both count, so the match is exact.
    QVERIFY(!holds(u"Alpha"));
    QVERIFY(!holds(u"alpha "));
    // An empty text is found only once an empty row exists.
    list.addRow(u"");
    QVERIFY(holds(u""));
}

void ResultRowsTest::listContainsTextFollowsRemovals()
{
    ReportList list;
    for (int i = 0; i < 1000; ++i)
        list.addRow(QString::number(i));
    list.addRow(u"/p", u"x");
    const ResultsListSink sink(list);
    const auto holds = [&sink](QStringView text) { return sink.containsFirstText(ResultText(text)); };
    QVERIFY(holds(u"500"));
    QVERIFY(list.containsPair(u"/p", u"x"));
    // Rows 0 to 999 hold the numbers and row 1000 holds the "/p" pair, so this removes "500" and
    // the pair; "501" shifts down and must still be found.
    list.removeRows({500, 1000});
    QVERIFY(!holds(u"500"));
    QVERIFY(!holds(u"/p"));
    QVERIFY(!list.containsPair(u"/p", u"x"));
    QVERIFY(holds(u"501"));
    // A text removed and then added again is found again, and clearRows leaves nothing to find.
    list.addRow(u"500");
    QVERIFY(holds(u"500"));
    list.clearRows();
    QVERIFY(!holds(u"500"));
}

void ResultRowsTest::fileNameFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << "/home/ann/logs/a.txt"
                               << "a.txt";
    QTest::newRow("no separator") << "a.txt"
                                  << "a.txt";
    QTest::newRow("trailing separator") << "/home/ann/"
                                        << "";
    // Only '/' splits the path; a backslash stays part of the name.
    QTest::newRow("backslash is a name character") << "/x/a\\b.txt"
                                                   << "a\\b.txt";
}

void ResultRowsTest::fileNameFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameFromPath(path), name);
}

QTEST_GUILESS_MAIN(ResultRowsTest)
#include "tst_ResultRows.moc"
