/*
 * Checks TextFinder::indexIn against QStringMatcher::indexIn for the same text and pattern, in
 * both case modes and from every start position. The data rows cover a match at the very end, a
 * pattern longer than the text, long runs of near misses, case folding of non-ASCII letters,
 * surrogate pairs and an empty pattern.
 */
#include "engine/TextFinder.h"

#include <QStringMatcher>
#include <QtTest>

using namespace strandel;

// Every search must find what Qt's own matcher finds, from every starting place: the screen may
// only rule out places where the text cannot start.
class TextFinderTest : public QObject {
    Q_OBJECT
private slots:
    void findsWhatTheMatcherFinds_data();
    void findsWhatTheMatcherFinds();
};

void TextFinderTest::findsWhatTheMatcherFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // The pattern "abab_b" starts with a and ends with b, and a and b sit at nearly every place in
    // these 1203 units, so a check on those two units alone rules out almost nothing.
    const QString nearMisses = QStringLiteral("ab").repeated(600) + QStringLiteral("abc");
    QTest::newRow("plain") << QStringLiteral("one ERROR two error three") << QStringLiteral("error");
    QTest::newRow("one unit") << QStringLiteral("xxyxxY") << QStringLiteral("y");
    QTest::newRow("at the very end") << QStringLiteral("0123456789abcdefTAIL") << QStringLiteral("TAIL");
    QTest::newRow("longer than the text") << QStringLiteral("abc") << QStringLiteral("abcd");
    QTest::newRow("common first and last units, many near misses") << nearMisses << QStringLiteral("abab_b");
    QTest::newRow("many near misses, then found") << nearMisses + QStringLiteral("abab_b") << QStringLiteral("abab_b");
    QTest::newRow("Kelvin sign and long s fold to k and s")
        << QStringLiteral("key \u212Aey \u017Ftatus STATUS") << QStringLiteral("KEY STATUS");
    QTest::newRow("text of non-ASCII units") << QStringLiteral("город ГОРОД Straße STRASSE") << QStringLiteral("ГОРОД");
    QTest::newRow("surrogate pairs") << QStringLiteral("a\U0001F600b \U0001F600B") << QStringLiteral("\U0001F600b");
    QTest::newRow("empty text") << QStringLiteral("abc") << QString();
}

void TextFinderTest::findsWhatTheMatcherFinds()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const TextFinder finder(pattern, mode);
        const QStringMatcher matcher(pattern, mode);
        // The loop goes to text.size() + 1, so a start one past the end is tried as well.
        for (qsizetype from = 0; from <= text.size() + 1; ++from) {
            // QStringMatcher is not asked about an empty pattern. The expected answer is the start
            // itself while it lies within the text, so on "abc" a start of 3 gives 3 and a start
            // of 4 gives -1.
            const qsizetype expected = pattern.isEmpty() ? (from <= text.size() ? from : -1) : matcher.indexIn(text, from);
            QVERIFY2(finder.indexIn(text, from) == expected,
                qPrintable(QStringLiteral("mode %1 from %2").arg(int(mode)).arg(from)));
        }
    }
}

QTEST_GUILESS_MAIN(TextFinderTest)
#include "tst_TextFinder.moc"
