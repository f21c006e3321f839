/*
 * Tests TextSetCommand's "Start Extracting" run, which reads each listed file, tests each line
 * against the items of the text set and appends rows to the results list. TextSetRun wires the
 * command to the ExtractionFixture fakes and records dialog closes and calls that enable the
 * results list. A test adds files, set items and options, calls startTextSetRun, then inspects
 * rows, headers, progress, message boxes and pointers. Hooks on the fake events' yields and on
 * shown boxes let a test act in the middle of a run, the way a user click or an option change
 * would.
 */
#include "app/Help.h"
#include "engine/ExtractionFixture.h"
#include "engine/FakeTextSetItems.h"
#include "engine/TextSetCommand.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// A run of "Start Extracting" over the fixture's files, with the dialog's pointer and its closing
// recorded, and the results list's enabled state followed.
struct TextSetRun : ExtractionFixture {
    // Replaces the context's setResultsEnabled so that every lock and unlock is kept both as the
    // latest state and in call order.
    TextSetRun()
    {
        context.setResultsEnabled = [this](bool enabled) {
            resultsEnabled = enabled;
            enableCalls.push_back(enabled);
        };
    }

    FakeTextSetItems set;
    FakePointer dialogPointer;
    int closes = 0;
    // Starts true, like an unlocked list, so a run that ends without unlocking shows up as false.
    bool resultsEnabled = true;
    std::vector<bool> enableCalls;
    // Declared last: members are built in declaration order, so set, dialogPointer and closes
    // exist before the command is built over them. The callback counts dialog closes.
    TextSetCommand command{context, set, dialogPointer, [this] { ++closes; }};
};

// Options whose Check1 fails once, as a broken control would, when first read while the results
// list is locked for a line's pairs.
struct FlakyInputs : FakeInputs {
    // Throws at most once: only on the first RemoveDuplicates read made while resultsLocked and
    // failWhenLocked are both set. It clears the flag before throwing, so later reads return the
    // stored check value.
    int checkValue(Option option) const override
    {
        if (option == Option::RemoveDuplicates && failWhenLocked && resultsLocked) {
            failWhenLocked = false;
            throw Failure(QStringLiteral("Type mismatch"));
        }
        return FakeInputs::checkValue(option);
    }
    // Mutable so that the const checkValue can clear it.
    mutable bool failWhenLocked = false;
    // Set from the context's setResultsEnabled callback by the test that uses these inputs.
    bool resultsLocked = false;
};

} // namespace

class TextSetCommandTest : public QObject {
    Q_OBJECT
private slots:
    void poemWithTheHelpSet_data();
    void poemWithTheHelpSet();
    void rowsOfEarlierRunsStay_data();
    void rowsOfEarlierRunsStay();
    void twoColumnLayoutAddsEveryPair();
    void headerShowsTheFileDuringTheRun_data();
    void headerShowsTheFileDuringTheRun();
    void progressInWholeNumbersThenIdle();
    void noFilesKeepsTheDialogOpen();
    void emptySetClosesTheDialogAndLeavesTheResults();
    void filesWithoutMatchesAddNothing_data();
    void filesWithoutMatchesAddNothing();
    void emptyFirstTextOccursInEveryNonEmptyLine();
    void resultsLockedWhileALineIsTested();
    void secondClickDuringRunDoesNothing();
    void unreadableFileIsReportedAndTheRunGoesOn();
    void caseOptionChangedDuringAPairAppliesToTheNextItems();
    void rowsTakenManyAtATimeAreThoseTakenOneByOne_data();
    void rowsTakenManyAtATimeAreThoseTakenOneByOne();
};

void TextSetCommandTest::poemWithTheHelpSet_data()
{
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<QStringList>("rows");
    const QString gull = "   a gull is calling far from home;";
    const QString width = "the width of evening, cold and wide,";
    const QString walk = "Yet I walk on where lanterns glow,";
    const QString find = "   and find the harbour bright with rain;";
    const QString misery = "   and misery sails out again.";
    // Case ignored, the walk line counts for item "i" through its capital I. With case counting it
    // has no lowercase i and drops out, as in the rows below.
    QTest::newRow("case ignored, one row per line") << 1 << 0 << QStringList{gull, width, walk, find, misery};
    // With RemoveDuplicates checked, a line gets a row for each item it holds. The width line
    // holds "i" and "width", and the misery line holds "i" and "misery", so each of them appears
    // twice.
    QTest::newRow("case ignored, one row per pair")
        << 1 << 1 << QStringList{gull, width, width, walk, find, misery, misery};
    QTest::newRow("case counts, one row per line") << 0 << 0 << QStringList{gull, width, find, misery};
    QTest::newRow("case counts, one row per pair") << 0 << 1 << QStringList{gull, width, width, find, misery, misery};
}

void TextSetCommandTest::poemWithTheHelpSet()
{
    QFETCH(int, ignoreCase);
    QFETCH(int, removeDuplicates);
    QFETCH(QStringList, rows);
    TextSetRun r;
    // Lines are joined with CRLF, and the expected rows carry no carriage return.
    r.addFile("poem.txt", textSetPoem().join("\r\n").toUtf8());
    r.set.list = {"i", "width", "misery"};
    r.inputs.setCheck(Option::IgnoreCase, ignoreCase);
    r.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
    r.command.startTextSetRun();
    QCOMPARE(r.resultRows(), rows);
    // After the run the header is back to its one-column form. The dialog has closed once with no
    // message, and no run is in progress.
    QCOMPARE(r.headers(), QStringList{"Results/7000"});
    QVERIFY(r.boxes.shown.empty());
    QCOMPARE(r.closes, 1);
    QVERIFY(!r.command.runInProgress());
}

void TextSetCommandTest::rowsOfEarlierRunsStay_data()
{
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<QStringList>("rows");
    // The "alpha one" row from an earlier run blocks the new "alpha one" line, and the second
    // "beta" line is dropped as a repeat. "earlier text" holds no item, so it gives no row.
    QTest::newRow("line already listed is not added again") << 0 << QStringList{"earlier", "alpha one", "beta"};
    // With every pair added, the earlier "alpha one" row stays and the new one is added beside it,
    // and both beta lines give rows.
    QTest::newRow("every pair added") << 1 << QStringList{"earlier", "alpha one", "alpha one", "beta", "beta"};
}

void TextSetCommandTest::rowsOfEarlierRunsStay()
{
    QFETCH(int, removeDuplicates);
    QFETCH(QStringList, rows);
    TextSetRun r;
    r.results.addRow(u"earlier");
    r.results.addRow(u"alpha one");
    r.addFile("a.txt", "alpha one\nbeta\nearlier text\nbeta");
    r.set.list = {"alpha", "beta"};
    r.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
    r.command.startTextSetRun();
    QCOMPARE(r.resultRows(), rows);
}

void TextSetCommandTest::twoColumnLayoutAddsEveryPair()
{
    TextSetRun r;
    const QString a = r.addFile("a.txt", "red and blue\nred");
    const QString b = r.addFile("b.txt", "red");
    r.set.list = {"red", "blue"};
    r.inputs.setCheck(Option::ShowSource, 1);
    r.command.startTextSetRun();
    QCOMPARE(r.headers(), (QStringList{"Source Filename/3000", "Extraction Results/4400"}));
    // RemoveDuplicates is not set here, yet "red and blue" gives one row for red and one for blue.
    // Each row is the source path, a bar and the line.
    QCOMPARE(r.resultRows(), (QStringList{a + "|red and blue", a + "|red and blue", a + "|red", b + "|red"}));
}

void TextSetCommandTest::headerShowsTheFileDuringTheRun_data()
{
    QTest::addColumn<int>("twoColumns");
    QTest::addColumn<QString>("captionAfter");
    QTest::newRow("one column") << 0 << "Results";
    QTest::newRow("two columns") << 1 << "Source Filename";
}

void TextSetCommandTest::headerShowsTheFileDuringTheRun()
{
    QFETCH(int, twoColumns);
    QFETCH(QString, captionAfter);
    TextSetRun r;
    const QString a = r.addFile("a.txt", "x\ny");
    const QString b = r.addFile("b.txt", "z");
    r.set.list = {"x"};
    r.inputs.setCheck(Option::ShowSource, twoColumns);
    // The captions in the order they were seen: a run waiting on a slow read yields more often
    // with the same caption.
    QStringList seen;
    // Called at each yield of the run. It keeps a caption only when it differs from the last one
    // kept, and it checks that the dialog pointer is Busy for the whole run.
    r.events.onYield = [&](long long) {
        const QString caption = r.results.header(1).caption;
        if (seen.isEmpty() || seen.last() != caption)
            seen << caption;
        QCOMPARE(r.dialogPointer.current, Pointer::Busy);
    };
    r.command.startTextSetRun();
    // During the run the caption names the file being read. Afterwards it returns to the caption
    // of the chosen layout, the dialog pointer returns to Default, and the main pointer is never
    // changed.
    QCOMPARE(seen, (QStringList{"Results - Looking at: " + a, "Results - Looking at: " + b}));
    QCOMPARE(r.results.header(1).caption, captionAfter);
    QCOMPARE(r.dialogPointer.current, Pointer::Default);
    QVERIFY(r.pointer.history.empty());
}

void TextSetCommandTest::progressInWholeNumbersThenIdle()
{
    TextSetRun r;
    for (const char* name : {"1.txt", "2.txt", "3.txt"})
        r.addFile(name, "q");
    r.set.list = {"q"};
    r.command.startTextSetRun();
    // Three files step the bar to 33, 66 and 100: two thirds is 66.67 and shows as 66, so the
    // values are cut to whole numbers rather than rounded. When the run ends the bar is reset to 0
    // and its text to "Progress Bar".
    QCOMPARE(r.progress.values, (std::vector<double>{33, 66, 100, 0}));
    QCOMPARE(
        r.progress.texts, (QStringList{"Processing: 1.txt", "Processing: 2.txt", "Processing: 3.txt", "Progress Bar"}));
}

// With no files, a box with no icon and no title says so, the dialog stays open, earlier rows
// remain and the progress bar is never touched.
void TextSetCommandTest::noFilesKeepsTheDialogOpen()
{
    TextSetRun r;
    r.set.list = {"a"};
    r.results.addRow(u"kept");
    r.command.startTextSetRun();
    QCOMPARE(r.boxes.texts(), QStringList{"No files added."});
    QCOMPARE(r.boxes.shown[0].icon, MessageIcon::None);
    QCOMPARE(r.boxes.shown[0].title, QString());
    QCOMPARE(r.closes, 0);
    QCOMPARE(r.resultRows(), QStringList{"kept"});
    QVERIFY(r.progress.values.empty());
    QVERIFY(!r.command.runInProgress());
}

// An empty set still closes the dialog and resets the progress bar, and the header returns to one
// column even though ShowSource is on.
void TextSetCommandTest::emptySetClosesTheDialogAndLeavesTheResults()
{
    TextSetRun r;
    r.addFile("a.txt", "text");
    r.results.addRow(u"kept");
    r.inputs.setCheck(Option::ShowSource, 1);
    r.command.startTextSetRun();
    QCOMPARE(r.boxes.texts(), QStringList{"Please add item to 'Containing Text' dropdown list."});
    QCOMPARE(r.closes, 1);
    QCOMPARE(r.resultRows(), QStringList{"kept"});
    QCOMPARE(r.headers(), QStringList{"Results/7300"});
    QCOMPARE(r.progress.values, std::vector<double>{0});
    QCOMPARE(r.progress.texts, QStringList{"Progress Bar"});
    QCOMPARE(r.dialogPointer.current, Pointer::Default);
    QVERIFY(!r.command.runInProgress());
}

void TextSetCommandTest::filesWithoutMatchesAddNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("set");
    // The one line of an empty file is empty, and the empty item is never found in an empty line,
    // so nothing matches.
    QTest::newRow("empty file, empty text in the set") << QByteArray() << QStringList{"zzz", ""};
    QTest::newRow("no line matches") << QByteArray("one\ntwo\n") << QStringList{"zzz"};
}

void TextSetCommandTest::filesWithoutMatchesAddNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, set);
    // Each option value gets a fresh TextSetRun; whether or not BlankRowIfNothingFound is checked,
    // nothing is added.
    for (const int blankLine : {0, 1}) {
        TextSetRun r;
        r.addFile("a.txt", bytes);
        r.set.list = set;
        r.inputs.setCheck(Option::BlankRowIfNothingFound, blankLine);
        r.command.startTextSetRun();
        QVERIFY(r.resultRows().isEmpty());
        QVERIFY(r.boxes.shown.empty());
    }
}

void TextSetCommandTest::emptyFirstTextOccursInEveryNonEmptyLine()
{
    TextSetRun r;
    r.addFile("a.txt", "a\n\nb");
    // The set parses to {"", "b"}. The empty item occurs in "a" and "b" but not in the blank
    // middle line, so the b line gives two rows and the result is a, b, b.
    r.set.list = parseTextSetList(kTextSetSeparator + "b");
    r.inputs.setCheck(Option::RemoveDuplicates, 1);
    r.command.startTextSetRun();
    QCOMPARE(r.resultRows(), (QStringList{"a", "b", "b"}));
}

void TextSetCommandTest::resultsLockedWhileALineIsTested()
{
    TextSetRun r;
    r.addFile("a.txt", "k1\nk2\nnone");
    r.set.list = {"k"};
    std::vector<bool> enabledAtAppend;
    struct Recorder : ReportListListener {
        std::function<void()> appended;
        void rowsAppended() override { appended(); }
        void aboutToReset() override { }
        void resetDone() override { }
        void headerCaptionChanged(int) override { }
        void rowsChanged(qsizetype, qsizetype) override { }
    } recorder;
    // Records the lock state at each append; both k lines must be appended while the list is
    // disabled.
    recorder.appended = [&] { enabledAtAppend.push_back(r.resultsEnabled); };
    r.results.setListener(&recorder);
    // The list must be enabled at every yield, so a lock never spans a run of events.
    r.events.onYield = [&](long long) { QVERIFY(r.resultsEnabled); };
    r.command.startTextSetRun();
    r.results.setListener(nullptr);
    QCOMPARE(enabledAtAppend, (std::vector<bool>{false, false}));
    // Locked around each line that gives rows; a line without a text of the set is passed with no
    // event in between, so it needs no lock.
    QCOMPARE(r.enableCalls, (std::vector<bool>{false, true, false, true}));
    QVERIFY(r.resultsEnabled);
}

void TextSetCommandTest::secondClickDuringRunDoesNothing()
{
    TextSetRun r;
    r.addFile("a.txt", "go\ngo again");
    r.set.list = {"go"};
    r.inputs.setCheck(Option::RemoveDuplicates, 1);
    bool clicked = false;
    r.events.onYield = [&](long long) {
        if (!clicked) {
            clicked = true;
            QVERIFY(r.command.runInProgress());
            // A second start from inside the first run's yield must add no rows and close nothing:
            // the rows and the single close are those of one run.
            r.command.startTextSetRun();
        }
    };
    r.command.startTextSetRun();
    QCOMPARE(r.resultRows(), (QStringList{"go", "go again"}));
    QCOMPARE(r.closes, 1);
}

void TextSetCommandTest::unreadableFileIsReportedAndTheRunGoesOn()
{
    TextSetRun r;
    // The missing path goes straight into the file list. The run reports an error carrying the
    // system's message and still reads b.txt.
    r.files.addRow(r.folder.path("missing.txt"));
    r.addFile("b.txt", "found");
    r.set.list = {"f"};
    r.command.startTextSetRun();
    QCOMPARE(r.resultRows(), QStringList{"found"});
    QVERIFY(!r.boxes.errorReports().isEmpty());
    QVERIFY(r.boxes.errorReports().front().contains("No such file or directory"));
    QCOMPARE(r.closes, 1);
}

void TextSetCommandTest::caseOptionChangedDuringAPairAppliesToTheNextItems()
{
    ExtractionFixture f;
    f.addFile("a.txt", "a b c");
    FlakyInputs inputs;
    inputs.setCheck(Option::RemoveDuplicates, 1);
    inputs.failWhenLocked = true;
    // Built by hand so that the command reads FlakyInputs rather than the fixture's inputs.
    ExtractionContext context{
        f.files, f.results, inputs, f.progress, f.pointer, f.events, f.boxes, f.errorReport, f.readers};
    // Marks the inputs locked whenever the command disables the results list.
    context.setResultsEnabled = [&](bool enabled) { inputs.resultsLocked = !enabled; };
    FakeTextSetItems set;
    set.list = {"a", "B", "c"};
    FakePointer dialogPointer;
    TextSetCommand command(context, set, dialogPointer, [] {});
    // The error report of the first pair runs events; the user ticks "Turn off case sensitivity" then.
    f.boxes.onShow = [&](const FakeMessageBoxes::Shown&) { inputs.setCheck(Option::IgnoreCase, 1); };
    command.startTextSetRun();
    QCOMPARE(f.boxes.errorReports().size(), 1);
    QVERIFY(f.boxes.errorReports()[0].contains("Form3.PushButton4_Click at line 154"));
    // Case counting, "B" would not occur in "a b c". Its row shows that the option ticked during
    // the report applied to the items tested after it.
    QCOMPARE(f.resultRows(), (QStringList{"a b c", "a b c", "a b c"}));
}

void TextSetCommandTest::rowsTakenManyAtATimeAreThoseTakenOneByOne_data()
{
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<int>("showSource");
    QTest::addColumn<int>("ignoreCase");
    QTest::newRow("duplicate rule, one column") << 0 << 0 << 0;
    QTest::newRow("duplicate rule, one column, any case") << 0 << 0 << 1;
    QTest::newRow("duplicate rule, two columns") << 0 << 1 << 0;
    QTest::newRow("every pair, one column") << 1 << 0 << 0;
    QTest::newRow("every pair, two columns") << 1 << 1 << 1;
}

// Between two yields that run events, the run takes the lines a worker found many at a time; the
// rows, their order and their lines are those of one line per yield: a line repeated in the file,
// in another file or in a row of an earlier run is added once under the duplicate rule.
void TextSetCommandTest::rowsTakenManyAtATimeAreThoseTakenOneByOne()
{
    QFETCH(int, removeDuplicates);
    QFETCH(int, showSource);
    QFETCH(int, ignoreCase);
    QByteArray big;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray number = QByteArray::number(i % 3000);
        // Every fifth line is "Alpha beta N", other multiples of three are "beta N", and the rest
        // are "gamma N", with N = i % 3000. So i = 0 gives "Alpha beta 0" with CRLF, i = 15 gives
        // "Alpha beta 15" with LF, and "beta 3" comes back at i = 3003.
        big += (i % 5 == 0 ? "Alpha beta " : i % 3 == 0 ? "beta " : "gamma ") + number + (i % 4 ? "\n" : "\r\n");
    }
    bool unlockedAtEnd = true;
    const auto run = [&](bool oneByOne) {
        TextSetRun r;
        // True makes events due at every yield, so the run takes one line at a time. False lets it
        // take the worker's lines in batches.
        r.events.eventsAlwaysDue = oneByOne;
        r.results.addRow(u"beta 7");
        r.addFile("big.log", big);
        // Its lines repeat the earlier "beta 7" row and lines of big.log, so the duplicate rule is
        // tested across files and runs.
        r.addFile("again.log", "beta 7\nalpha beta 12\nbeta 2999\nnone");
        // The empty item and the repeated "beta" give several items per line.
        r.set.list = {"alpha", "beta", "", "beta"};
        r.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
        r.inputs.setCheck(Option::ShowSource, showSource);
        r.inputs.setCheck(Option::IgnoreCase, ignoreCase);
        r.command.startTextSetRun();
        unlockedAtEnd = unlockedAtEnd && r.resultsEnabled;
        return r.resultRowsWithLines();
    };
    const QStringList oneByOne = run(true);
    // Makes sure there are enough rows for batching to happen at all.
    QVERIFY(oneByOne.size() > 1000);
    QCOMPARE(run(false), oneByOne);
    QVERIFY(unlockedAtEnd);
}

QTEST_GUILESS_MAIN(TextSetCommandTest)
#include "tst_TextSetCommand.moc"
