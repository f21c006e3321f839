/*
 * Tests the results list's editing commands through a ResultsFixture, whose boxes, pointer and
 * commands members record every prompt, message box and pointer change. Each test sets the column
 * layout, adds rows, queues any prompt answer, calls one command, then compares the remaining rows
 * and what was recorded. In two-column layout a row is written as the source path, a bar and the
 * text, and only the text is searched. The data functions run the same checks over both removal
 * commands, both layouts and the empty cases.
 */
#include "ResultsFixture.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

class ResultsEditingTest : public QObject {
    Q_OBJECT
private slots:
    void removeCommands_data();
    void removeCommands();
    void emptyAnswerOrEmptyList_data();
    void emptyAnswerOrEmptyList();
    void duplicateIndexFollowsRemoval();
    void clearListWorksWhileBusy();
    void doubleClickRemovesSelectedRow_data();
    void doubleClickRemovesSelectedRow();
};

void ResultsEditingTest::removeCommands_data()
{
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("remaining");

    // Matching ignores case: "ERROR 1" and "Error 2" both contain "error", so only "OK" is left.
    QTest::newRow("containing ignores case")
        << false << QStringList{"ERROR 1", "OK", "Error 2"} << true << "error" << QStringList{"OK"};
    // The path before the bar is never searched, so "error" in the path removes neither row.
    QTest::newRow("the source path is not tested")
        << true << QStringList{"/logs/error.log|fine", "/logs/error.log|also fine"} << true << "error"
        << QStringList{"/logs/error.log|fine", "/logs/error.log|also fine"};
    QTest::newRow("two columns test the extracted text")
        << true << QStringList{"/a.txt|Warning here", "/b.txt|ok", "/c.txt|WARNING"} << true << "warning"
        << QStringList{"/b.txt|ok"};
    // Not containing keeps only the rows that hold the answer; "cab" holds "ab", so every row
    // stays.
    QTest::newRow("not containing, every row contains")
        << false << QStringList{"ab", "cab", "AB"} << false << "ab" << QStringList{"ab", "cab", "AB"};
    QTest::newRow("not containing, no row contains")
        << false << QStringList{"x", "y"} << false << "ab" << QStringList{};
    // An empty text holds no answer, so the blank row is removed by not containing and kept by
    // containing.
    QTest::newRow("blank rows go with not containing")
        << true << QStringList{"/a.txt|keep me", "/b.txt|"} << false << "keep" << QStringList{"/a.txt|keep me"};
    QTest::newRow("blank rows stay with containing")
        << true << QStringList{"/a.txt|drop me", "/b.txt|"} << true << "drop" << QStringList{"/b.txt|"};
    // The first row decides: a later two-column row is judged by its first column.
    QTest::newRow("first row decides the column")
        << false << QStringList{"plain", "/path/plain.txt|other"} << true << "plain" << QStringList{};
}

void ResultsEditingTest::removeCommands()
{
    QFETCH(bool, twoColumns);
    QFETCH(QStringList, rows);
    QFETCH(bool, containing);
    QFETCH(QString, answer);
    QFETCH(QStringList, remaining);

    ResultsFixture f;
    f.setLayout(twoColumns);
    f.addRows(rows);
    f.boxes.inputAnswers.push_back(answer);
    // Either command reads its answer from the one queued input prompt.
    containing ? f.commands.removeResultsContaining() : f.commands.removeResultsNotContaining();

    QCOMPARE(f.rows(), remaining);
    // Each run asks exactly once, with an empty default answer, and shows no message box.
    QCOMPARE(f.boxes.prompts.size(), size_t(1));
    QCOMPARE(f.boxes.prompts[0].prompt, containing ? kRemoveResultsContainingPrompt : kRemoveResultsNotContainingPrompt);
    QVERIFY(f.boxes.prompts[0].defaultAnswer.isEmpty());
    QVERIFY(f.boxes.shown.empty());
    // The pointer turns busy for the removal and goes back to the default afterwards, in that
    // order.
    QCOMPARE(f.pointer.history, (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
}

void ResultsEditingTest::emptyAnswerOrEmptyList_data()
{
    QTest::addColumn<bool>("containing");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("messages");

    // An empty answer is treated as a cancelled prompt.
    const QStringList none;
    for (const bool containing : {true, false}) {
        const char* name = containing ? "containing" : "not containing";
        QTest::addRow("%s, empty list, empty answer", name) << containing << none << QString() << none;
        // The answer is read before the list is checked: only a given answer reaches the "no
        // results" message, and a cancel on an empty list shows nothing.
        QTest::addRow("%s, empty list, an answer", name)
            << containing << none << "x" << QStringList{kNoResultsToRemove};
        QTest::addRow("%s, rows, cancelled", name) << containing << QStringList{"x"} << QString() << none;
    }
}

void ResultsEditingTest::emptyAnswerOrEmptyList()
{
    QFETCH(bool, containing);
    QFETCH(QStringList, rows);
    QFETCH(QString, answer);
    QFETCH(QStringList, messages);

    ResultsFixture f;
    f.setLayout(false);
    f.addRows(rows);
    f.boxes.inputAnswers.push_back(answer);
    containing ? f.commands.removeResultsContaining() : f.commands.removeResultsNotContaining();

    // Any message is a plain OK box without a title or icon, and the rows never change in these
    // cases.
    QCOMPARE(f.boxes.texts(), messages);
    for (const auto& box : f.boxes.shown) {
        QVERIFY(box.title.isEmpty());
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }
    QCOMPARE(f.rows(), rows);
}

// The lookups containsFirstText and containsPair must follow each removal, so a removed row is no
// longer found and a kept one still is.
void ResultsEditingTest::duplicateIndexFollowsRemoval()
{
    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"alpha", "beta", "gamma"});
    QVERIFY(f.results.containsFirstText(u"beta"));
    // Uppercase "BET" still matches "beta", so only that row goes.
    f.boxes.inputAnswers.push_back(QStringLiteral("BET"));
    f.commands.removeResultsContaining();
    QVERIFY(!f.results.containsFirstText(u"beta"));
    QVERIFY(f.results.containsFirstText(u"gamma"));

    f.results.clearRows();
    f.setLayout(true);
    // Two rows share /a.txt and two share "one", so the pair lookup must match on both columns.
    f.addRows({"/a.txt|one", "/a.txt|two", "/b.txt|one"});
    QVERIFY(f.results.containsPair(u"/a.txt", u"two"));
    f.boxes.inputAnswers.push_back(QStringLiteral("one"));
    // Not containing "one" drops only /a.txt|two.
    f.commands.removeResultsNotContaining();
    QVERIFY(!f.results.containsPair(u"/a.txt", u"two"));
    QVERIFY(f.results.containsPair(u"/a.txt", u"one"));
    QVERIFY(f.results.containsPair(u"/b.txt", u"one"));
}

void ResultsEditingTest::clearListWorksWhileBusy()
{
    ResultsFixture f;
    f.setLayout(true);
    f.addRows({"/a.txt|x", "/b.txt|y"});
    // Clearing is not refused while the pointer is busy, unlike the double-click removal below.
    f.pointer.setPointer(Pointer::Busy);
    f.commands.clearResults();
    QCOMPARE(f.results.rowCount(), 0);
    // The rows go, but both column headers are kept.
    QCOMPARE(f.results.headerCount(), 2);
    QVERIFY(!f.results.containsPair(u"/a.txt", u"x"));
    QVERIFY(f.boxes.shown.empty());
}

void ResultsEditingTest::doubleClickRemovesSelectedRow_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("selected"); // -1: no row selected
    QTest::addColumn<QStringList>("remaining");

    // Removing row 1 of a, b, c leaves a and c.
    QTest::newRow("selected row") << false << 1 << QStringList{"a", "c"};
    // While the pointer is busy the double-click removes nothing.
    QTest::newRow("busy") << true << 1 << QStringList{"a", "b", "c"};
    QTest::newRow("nothing selected") << false << -1 << QStringList{"a", "b", "c"};
}

void ResultsEditingTest::doubleClickRemovesSelectedRow()
{
    QFETCH(bool, busy);
    QFETCH(int, selected);
    QFETCH(QStringList, remaining);

    ResultsFixture f;
    f.setLayout(false);
    f.addRows({"a", "b", "c"});
    if (busy)
        f.pointer.setPointer(Pointer::Busy);
    // A negative selection in the data becomes an empty optional, meaning no row is selected.
    f.commands.ListView2_DblClick(selected < 0 ? std::nullopt : std::optional<qsizetype>(selected));
    QCOMPARE(f.rows(), remaining);
    QCOMPARE(f.results.containsFirstText(u"b"), remaining.contains("b"));
}

QTEST_GUILESS_MAIN(ResultsEditingTest)
#include "tst_ResultsEditing.moc"
