/*
 * Tests removeRowsWhere on a ReportList. Each case builds rows, works out which rows should
 * survive without using the filter, runs the filter under a FakeEventLoop, and compares the rows
 * left, in order. The fake loop counts yields and calls the onYield hook at each one, so a case
 * can stop the trim or change the list partway through. A stop comes out of removeRowsWhere as a
 * thrown StopRequested. Rows of several columns are built through KeptTexts::addColumns and added
 * by their index in the batch.
 */
#include "rows/RowFilter.h"
#include "support/Fakes.h"

#include <QStringMatcher>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;
using namespace Qt::StringLiterals;

// The row filter decides as a case-insensitive QStringMatcher does on the row's UTF-16, which is
// how it decided when the rows were kept as UTF-16. That is QStringView::contains with
// Qt::CaseInsensitive, but for a text holding an unpaired surrogate: contains finds a lone low
// surrogate inside a pair, the matcher does not.
class RowFilterTest : public QObject {
    Q_OBJECT
private slots:
    void keepsWhatTheMatcherKeeps_data();
    void keepsWhatTheMatcherKeeps();
    void stopOrChangeDuringATrim_data();
    void stopOrChangeDuringATrim();
    void aRowOfColumnsHoldsWhatOneColumnHolds_data();
    void aRowOfColumnsHoldsWhatOneColumnHolds();
};

void RowFilterTest::keepsWhatTheMatcherKeeps_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("x");

    // Cases are gathered in an array before going to newRow, so that rows can hold QStrings built
    // at run time, such as the lone surrogates and the long run.
    struct Case {
        const char* name;
        QStringList rows;
        QString x;
    };
    const QStringList sharpS = {u"Straße 5"_s, u"STRASSE 5"_s, u"strasse"_s, u"STRAẞE"_s, u"Strasse"_s};
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    // Three million 'x' come before each row's tail, so any match in the long case lies far into
    // the row.
    const QString longRun(3'000'000, QLatin1Char('x'));
    const Case cases[] = {
        {"STRASSE against sharp s", sharpS, u"STRASSE"_s},
        {"straße against SS", sharpS, u"straße"_s},
        {"ASCII in ASCII rows", {u"an ERROR here"_s, u"Err"_s, u"error"_s, QString()}, u"eRRor"_s},
        {"ASCII text, Kelvin sign and long s in rows",
            {u"\u212Aelvin"_s, u"kelvin"_s, u"\u017Fo"_s, u"so"_s, u"none"_s}, u"k"_s},
        {"long s as the text", {u"so"_s, u"SO"_s, u"xo"_s}, u"\u017F"_s},
        {"Greek final sigma", {u"ΣΑΣ"_s, u"σας"_s, u"σα"_s}, u"σας"_s},
        {"dotted capital I", {u"İstanbul"_s, u"istanbul"_s, u"ıstanbul"_s}, u"istanbul"_s},
        {"title-case digraph", {u"ǅ"_s, u"ǆ"_s, u"Ǆ"_s}, u"ǆ"_s},
        {"letters beyond the BMP", {u"a \U00010400 b"_s, u"a \U00010428 b"_s, u"a b"_s}, u"\U00010428"_s},
        {"lone low surrogate as the text", {u"\U00010400"_s, loneLow, u"x"_s}, loneLow},
        {"lone surrogate in a row", {u"a"_s + loneHigh + u"B"_s, u"ab"_s}, u"b"_s},
        {"line breaks inside rows", {u"one\r\nTWO"_s, u"one two"_s, u"two\n"_s}, u"\ntwo"_s},
        {"empty text", {u"a"_s, QString(), u"ü"_s}, QString()},
        {"3 million characters", {longRun + u"NEEDLE"_s, longRun + u"née"_s, longRun + u"NÉE"_s}, u"née"_s},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << c.rows << c.x;
}

void RowFilterTest::keepsWhatTheMatcherKeeps()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, x);
    // The matcher is the reference: whether a row is kept is decided by its indexIn alone,
    // independently of the filter under test.
    const QStringMatcher matcher(x, Qt::CaseInsensitive);

    // Each case runs four times: the text as the only column or as the second column after a path,
    // removing rows that contain the text or rows that lack it.
    for (const TestedColumn column : {TestedColumn::First, TestedColumn::Second}) {
        for (const RemoveWhen when : {RemoveWhen::Contains, RemoveWhen::Lacks}) {
            ReportList list;
            QStringList kept;
            for (const QString& row : rows) {
                if (column == TestedColumn::First)
                    list.addRow(row);
                else
                    list.addRow(QStringLiteral("/data/ERROR.txt"), row);
                // A row is kept when "matches" differs from "remove on contains". With x "eRRor"
                // and row "Err", indexIn is -1: under Contains the row is kept, and under Lacks it
                // is removed.
                if ((matcher.indexIn(row) >= 0) != (when == RemoveWhen::Contains))
                    kept << row;
            }
            FakeEventLoop events;
            removeRowsWhere(list, events, column, when, x);
            QStringList left;
            for (qsizetype row = 0; row < list.rowCount(); ++row)
                left << list.cellText(row, column == TestedColumn::First ? 1 : 2).toString();
            QCOMPARE(left, kept);
        }
    }
}

namespace {
// Gathers the first-column text of every row, in row order, for comparison as a whole list.
QStringList rowsOf(const ReportList& list)
{
    QStringList rows;
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        rows << list.firstText(row).toString();
    return rows;
}
} // namespace

// What the trim of "error" rows leaves when, at one of its yields, the user stops it or changes
// the list: never a half-trimmed list, and never rows removed by numbers from before the change.
void RowFilterTest::stopOrChangeDuringATrim_data()
{
    QTest::addColumn<int>("atYield");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("nothing happens: the trim as ever") << 0 << "" << "trimmed";
    QTest::newRow("stop at the first yield") << 1 << "stop" << "untouched";
    QTest::newRow("stop at the last yield") << -1 << "stop" << "untouched";
    QTest::newRow("list cleared") << 2 << "clear" << "empty";
    QTest::newRow("list cleared and refilled") << 2 << "refill" << "refilled";
    QTest::newRow("a row added") << 1 << "add" << "untouched and added";
    QTest::newRow("a row removed") << 1 << "remove first" << "untouched less the first";
}

void RowFilterTest::stopOrChangeDuringATrim()
{
    QFETCH(int, atYield);
    QFETCH(QString, during);
    QFETCH(QString, outcome);

    // Enough short rows for several yields.
    ReportList list;
    QStringList all;
    QStringList withoutErrors;
    // Every third row (row % 3 == 0) holds "ERROR", so a full trim removes 20000 of the 60000 rows
    // and leaves withoutErrors.
    for (int row = 0; row < 60000; ++row) {
        const QString text = row % 3 == 0 ? QStringLiteral("row %1 ERROR").arg(row) : QStringLiteral("row %1 fine").arg(row);
        list.addRow(text);
        all << text;
        if (row % 3 != 0)
            withoutErrors << text;
    }
    // Two of the three refill rows contain "error". The "refilled" outcome expects all three, so
    // the interrupted trim must not apply its decisions to rows that replaced the old ones.
    const QStringList refill = {QStringLiteral("new error"), QStringLiteral("new fine"), QStringLiteral("error again")};

    // A first trim that changes nothing counts the yields, so that a case can name the last.
    FakeEventLoop events;
    {
        ReportList probe;
        for (const QString& text : all)
            probe.addRow(text);
        removeRowsWhere(probe, events, TestedColumn::First, RemoveWhen::Contains, u"nowhere");
    }
    const long long yields = events.yields;
    QVERIFY2(yields >= 3, "the trim yields while it works");
    // -1 picks the last yield: if the probe counted 5 yields, chosen is 5.
    const long long chosen = atYield < 0 ? yields : atYield;
    // The counter restarts at zero so the real trim's yields are numbered as the probe's were.
    events.yields = 0;
    events.onYield = [&](long long n) {
        if (n != chosen)
            return;
        if (during == u"stop")
            events.requestStop();
        else if (during == u"clear")
            list.clearRows();
        else if (during == u"refill") {
            list.clearRows();
            for (const QString& text : refill)
                list.addRow(text);
        } else if (during == u"add")
            list.addRow(QStringLiteral("added error"));
        else if (during == u"remove first")
            list.removeRow(0);
    };

    bool stopped = false;
    {
        const EventLoop::Work work(events);
        // Only the "stop" cases should see StopRequested; any other case that throws fails the
        // comparison below.
        try {
            removeRowsWhere(list, events, TestedColumn::First, RemoveWhen::Contains, u"error");
        } catch (const StopRequested&) {
            stopped = true;
        }
    }
    QCOMPARE(stopped, during == u"stop");

    // The "empty" outcome matches no branch here, so expected stays an empty list.
    QStringList expected;
    if (outcome == u"trimmed")
        expected = withoutErrors;
    else if (outcome == u"untouched")
        expected = all;
    else if (outcome == u"refilled")
        expected = refill;
    else if (outcome == u"untouched and added")
        expected = all + QStringList{QStringLiteral("added error")};
    else if (outcome == u"untouched less the first")
        expected = all.mid(1);
    QCOMPARE(rowsOf(list), expected);

    // The next trim works on what is there.
    events.onYield = {};
    removeRowsWhere(list, events, TestedColumn::First, RemoveWhen::Contains, u"error");
    QVERIFY(!rowsOf(list).join(QLatin1Char('\n')).contains(QStringLiteral("error"), Qt::CaseInsensitive));
}

// A row of several columns (a pattern's groups) holds a text when one of its columns holds it; the
// tab that joins the columns in a copy is no part of any column.
void RowFilterTest::aRowOfColumnsHoldsWhatOneColumnHolds_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QStringList>("containing"); // the rows, columns joined by "|"

    QTest::newRow("in the first column") << "ANN" << QStringList{"ann|1"};
    QTest::newRow("in a later column, case ignored") << "Größe" << QStringList{"bob|GRÖSSE|größe"};
    // The text holds a tab, and no single column of any row holds it.
    QTest::newRow("not across two columns") << "1\tann" << QStringList{};
    // The empty text is held by every row, even "|", whose two columns are both empty.
    QTest::newRow("the empty text: every row") << "" << QStringList{"ann|1", "bob|GRÖSSE|größe", "|"};
}

void RowFilterTest::aRowOfColumnsHoldsWhatOneColumnHolds()
{
    QFETCH(QString, x);
    QFETCH(QStringList, containing);
    const QStringList rows{"ann|1", "bob|GRÖSSE|größe", "|"};
    for (const RemoveWhen when : {RemoveWhen::Contains, RemoveWhen::Lacks}) {
        ReportList list;
        KeptTexts texts;
        for (const QString& row : rows) {
            // utf8 owns the bytes that the string_views point into, and it lives until after
            // addColumns has been called.
            std::vector<QByteArray> utf8;
            for (const QString& column : row.split(QLatin1Char('|')))
                utf8.push_back(column.toUtf8());
            std::vector<std::string_view> columns;
            for (const QByteArray& column : utf8)
                columns.emplace_back(column.constData(), size_t(column.size()));
            texts.addColumns(columns, false);
            // texts.count() - 1 is the index of the columns just added, so each row takes its own
            // entry of the growing batch.
            list.addRow(ReportList::RowSource{nullptr, 0}, texts, texts.count() - 1);
        }
        FakeEventLoop events;
        removeRowsWhere(list, events, TestedColumn::First, when, x);
        QStringList left;
        for (qsizetype row = 0; row < list.rowCount(); ++row)
            left << list.firstText(row).toString().replace(QLatin1Char('\t'), QLatin1Char('|'));
        QStringList expected;
        for (const QString& row : rows) {
            // The same keep rule as the matcher test: a row survives when "contains the text"
            // differs from "remove on contains".
            if (containing.contains(row) != (when == RemoveWhen::Contains))
                expected << row;
        }
        QCOMPARE(left, expected);
    }
}

QTEST_MAIN(RowFilterTest)
#include "tst_RowFilter.moc"
