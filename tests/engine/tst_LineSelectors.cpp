/*
 * Checks that the look-ahead selectors from selectLinesWithText, selectLinesNumbered and
 * selectEveryLine pick the same line indices as a plain rule applied to each line. selectedBy
 * drives a selector through windows of a chosen number of lines, and selectedByRule gives the
 * expected indices. Each text case is split both by splitStreamLines and by SplitTextToLines, then
 * compared with and without the containing flag at window sizes 1, 3 and the whole line count. The
 * caseless search is also compared with QStringMatcher for every unit of the basic plane, as the
 * needle's first or last character.
 */
#include "engine/LineSelectors.h"

#include <QRandomGenerator>
#include <QStringMatcher>
#include <QtTest>

using namespace strandel;

// The look-ahead selectors against the plain rule applied line by line.
class LineSelectorsTest : public QObject {
    Q_OBJECT
private slots:
    void matchesThePerLineRule_data();
    void matchesThePerLineRule();
    void caselessSearchMissesNoUnit();
    void numberedLines();
};

namespace {

// Asks the selector for the next selected line in the window [j, end), at most stretch lines long.
// A result at or beyond end means nothing was selected there, so the scan jumps to end. Example
// with five lines, stretch 2 and selection {0, 3}: window [0,2) gives 0, and j becomes 1. Window
// [1,3) gives nothing, so j becomes 3. Window [3,5) gives 3, then [4,5) gives nothing and the loop
// stops.
QList<qsizetype> selectedBy(const LineSelector& selector, const TextSpans& lines, qsizetype stretch)
{
    QList<qsizetype> selected;
    qsizetype j = 0;
    while (j < lines.count()) {
        const qsizetype end = std::min(lines.count(), j + stretch);
        const qsizetype next = selector.nextSelected(lines, j, end);
        if (next >= end) {
            j = end;
            continue;
        }
        selected << next;
        j = next + 1;
    }
    return selected;
}

// An empty line never counts as containing the text, even an empty needle. So with an empty
// needle, the containing rule selects only the non-empty lines, and the not-containing rule
// selects only the empty lines.
QList<qsizetype> selectedByRule(const TextSpans& lines, const QString& text, Qt::CaseSensitivity mode, bool containing)
{
    QList<qsizetype> selected;
    for (qsizetype j = 0; j < lines.count(); ++j) {
        const QStringView line = lines.at(j);
        const bool contains = !line.isEmpty() && line.indexOf(text, 0, mode) >= 0;
        if (contains == containing)
            selected << j;
    }
    return selected;
}

} // namespace

void LineSelectorsTest::matchesThePerLineRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("ignoreCase");
    QTest::newRow("match at line starts and ends") << "ab\nxab\nabx\n\nba\nab"
                                                   << "ab" << 0;
    QTest::newRow("CR LF line ends") << "ab\r\nx\r\nAB\r\n"
                                     << "ab" << 1;
    QTest::newRow("lone CR stays inside a line") << "a\rb\nab"
                                                 << "a\rb" << 0;
    QTest::newRow("needle with a line feed") << "a\nb\nab"
                                             << "a\nb" << 0;
    QTest::newRow("empty needle") << "x\n\ny"
                                  << "" << 0;
    QTest::newRow("several matches in one line") << "ababab\nb\nab"
                                                 << "ab" << 0;
    QTest::newRow("case folded") << "Straße\nSTRASSE\nstraße"
                                 << "STRAßE" << 1;
    QTest::newRow("Kelvin sign and long s")
        << QStringLiteral("\u212Aiss\nKIS\u017F\nkiss\nxx\u212A\u017Fxx") << "kiss" << 1;
    QTest::newRow("needle ending in a non-ASCII letter") << "ÉTÉ\nété\nete\nxxxxxxxxxxxÉté"
                                                         << "étÉ" << 1;
    // A null text makes the test body generate the text.
    QTest::newRow("generated text") << QString() << "lamp" << 1;
    QTest::newRow("generated text, exact case") << QString() << "lamp" << 0;
    QTest::newRow("one-unit needle in long lines")
        << "xxxxxxxxxxxxxxxxxxxxa\nyyyyyyyyyyyyyyyyyyyyyyyyy\na\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxa"
        << "a" << 0;
    QTest::newRow("first and last units without the middle") << "aXXXXa aXYXa aXXa.........\n.........aXXXa\naXXX"
                                                             << "aXXXa" << 0;
    QTest::newRow("match at the very end") << QString(40, 'x') + "\n" + QString(29, 'y') + "end"
                                           << "end" << 0;
    QTest::newRow("needle longer than a line") << "short\nshort and a long needle\nneedle"
                                               << "a long needle" << 0;
    QTest::newRow("surrogate pairs") << QStringLiteral("\U0001F600a\U0001F600\nb\U0001F601\nxxxxxxxx\U0001F600")
                                     << QStringLiteral("\U0001F600") << 0;
}

void LineSelectorsTest::matchesThePerLineRule()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, ignoreCase);
    if (text.isEmpty()) {
        // The fixed seed gives the same lines on every run. The words mix the needle in both
        // cases, pieces of it, an empty word and a word split by a line feed. About one line end
        // in three is CR LF.
        QRandomGenerator random(7);
        const QStringList words{"lamp", "LAMP", "la", "mp", "", "x", "lam\np", "alampa"};
        for (int i = 0; i < 20000; ++i)
            text += words[random.bounded(int(words.size()))] + (random.bounded(3) == 0 ? "\r\n" : "\n");
    }
    const Qt::CaseSensitivity mode = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The expected list is worked out from the same split as the selector, so the check does not
    // depend on how the two splitters cut lines.
    for (const bool utf8Reader : {false, true}) {
        const TextSpans lines = utf8Reader ? SplitTextToLines(text) : splitStreamLines(text);
        for (const bool containing : {true, false}) {
            const auto selector = selectLinesWithText(needle, mode, containing);
            const QList<qsizetype> expected = selectedByRule(lines, needle, mode, containing);
            // With a window of 1, every call sees a single line. With 3, matches fall near window
            // edges. With the whole count, one call can skip far ahead.
            for (const qsizetype stretch : {qsizetype(1), qsizetype(3), lines.count()})
                QCOMPARE(selectedBy(*selector, lines, stretch), expected);
        }
    }
}

// The case-insensitive search screens places by the units that fold to the needle's first and
// last characters; against the matcher itself, over every unit of the basic plane in both places.
void LineSelectorsTest::caselessSearchMissesNoUnit()
{
    QString before;
    QString after;
    // Each line holds one unit beside "zz". Line feed and carriage return are left out, and so are
    // lone surrogates.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u) || u == u'\n' || u == u'\r')
            continue;
        before += QChar(char16_t(u)) + QStringLiteral("zz\n");
        after += QStringLiteral("zz") + QChar(char16_t(u)) + u'\n';
    }
    const TextSpans beforeLines = splitStreamLines(before);
    const TextSpans afterLines = splitStreamLines(after);
    // Every printable ASCII character is tried as the needle's first unit, against the lines with
    // the unit before "zz", and as its last unit, against the lines with the unit after.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        for (const bool first : {true, false}) {
            const QString needle = first ? QChar(c) + QStringLiteral("zz") : QStringLiteral("zz") + QChar(c);
            const TextSpans& lines = first ? beforeLines : afterLines;
            const QStringMatcher matcher(needle, Qt::CaseInsensitive);
            QList<qsizetype> expected;
            for (qsizetype j = 0; j < lines.count(); ++j) {
                if (matcher.indexIn(lines.at(j)) >= 0)
                    expected << j;
            }
            const auto selector = selectLinesWithText(needle, Qt::CaseInsensitive, true);
            QCOMPARE(selectedBy(*selector, lines, lines.count()), expected);
        }
    }
}

void LineSelectorsTest::numberedLines()
{
    const TextSpans lines = splitStreamLines("A\nB\nC\nD\nE");
    const auto selector = selectLinesNumbered({4, 1, 2.5, 0, -3, 4, 99});
    QCOMPARE(selectedBy(*selector, lines, 2), (QList<qsizetype>{0, 3}));
    QCOMPARE(selectedBy(*selectEveryLine(), lines, 2), (QList<qsizetype>{0, 1, 2, 3, 4}));
}

QTEST_GUILESS_MAIN(LineSelectorsTest)
#include "tst_LineSelectors.moc"
