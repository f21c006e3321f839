/*
 * Checks removeRowsWhere against a case-insensitive QStringMatcher used as the reference. Each
 * data row gives some rows and a searched text. For each tested column and removal mode, the test
 * fills a ReportList, works out which rows the matcher would keep, runs the filter and compares
 * the surviving cell texts in order.
 */
#include "filelist/RowFilter.h"

#include <QStringMatcher>
#include <QtTest>

using namespace strandel;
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
};

void RowFilterTest::keepsWhatTheMatcherKeeps_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("x");

    struct Case {
        const char* name;
        QStringList rows;
        QString x;
    };
    // These rows are shared by the two sharp s cases, so a spelled-out SS and the sharp s are each
    // tried as the searched text over the same rows.
    const QStringList sharpS = {u"Straße 5"_s, u"STRASSE 5"_s, u"strasse"_s, u"STRAẞE"_s, u"Strasse"_s};
    const QString loneHigh(QChar(0xD800));
    const QString loneLow(QChar(0xDC00));
    // Three million characters put the searched text far from the start of each row, so the filter
    // is tried on long rows with the match only at the end.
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
    const QStringMatcher matcher(x, Qt::CaseInsensitive);

    // Every pair of column and removal mode is tried, four runs per data row, each on a fresh
    // list.
    for (const TestedColumn column : {TestedColumn::First, TestedColumn::Second}) {
        for (const RemoveWhen when : {RemoveWhen::Contains, RemoveWhen::Lacks}) {
            ReportList list;
            QStringList kept;
            for (const QString& row : rows) {
                // For the second column the first cell holds a fixed path containing ERROR, so a
                // filter looking at the wrong cell would decide the ASCII case differently.
                if (column == TestedColumn::First)
                    list.addRow(row);
                else
                    list.addRow(QStringLiteral("/data/ERROR.txt"), row);
                // A row is kept when matching and removing-on-contains disagree: with Contains a
                // matching row goes, with Lacks a non-matching one goes.
                if ((matcher.indexIn(row) >= 0) != (when == RemoveWhen::Contains))
                    kept << row;
            }
            removeRowsWhere(list, column, when, x);
            QStringList left;
            for (qsizetype row = 0; row < list.rowCount(); ++row)
                left << list.cellText(row, column == TestedColumn::First ? 1 : 2).toString();
            QCOMPARE(left, kept);
        }
    }
}

QTEST_MAIN(RowFilterTest)
#include "tst_RowFilter.moc"
