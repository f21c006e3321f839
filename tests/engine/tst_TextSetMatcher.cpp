/*
 * Checks TextSetMatcher::findItems against a plain search of each item with QString::contains.
 * Fixed rows cover list order, empty items, repeated and overlapping items and case folding beyond
 * ASCII. Seeded random sets over small alphabets then compare the two in both case modes.
 */
#include "engine/TextSetMatcher.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace strandel;

namespace {

// What the set search must answer: every item, in list order, that QString::contains finds.
std::vector<int> expected(const QStringList& items, QStringView line, Qt::CaseSensitivity mode)
{
    std::vector<int> found;
    for (int k = 0; k < items.size(); ++k) {
        // An empty item counts as found in every non-empty line and never in an empty one.
        const bool occurs = items[k].isEmpty() ? !line.isEmpty() : line.contains(items[k], mode);
        if (occurs)
            found.push_back(k);
    }
    return found;
}

// A text of whole characters (a character outside the basic plane is two code units).
QString randomText(QRandomGenerator& random, const QStringList& alphabet, int maxLength)
{
    QString text;
    // bounded(maxLength + 1) gives lengths from 0 to maxLength, so empty items and empty lines
    // occur.
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet[int(random.bounded(alphabet.size()))];
    return text;
}

QStringList characters(const QString& text)
{
    QStringList list;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate takes the next unit too, and i moves past both, so "a" followed by one
        // character outside the basic plane splits into two entries, not three.
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        list << text.mid(i, length);
        i += length - 1;
    }
    return list;
}

} // namespace

class TextSetMatcherTest : public QObject {
    Q_OBJECT
private slots:
    void findsEveryItemInListOrder_data();
    void findsEveryItemInListOrder();
    void agreesWithContainsOnRandomSets_data();
    void agreesWithContainsOnRandomSets();
};

void TextSetMatcherTest::findsEveryItemInListOrder_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QList<int>>("found");
    const QStringList poemSet{"i", "width", "misery"};
    QTest::newRow("two items, list order") << poemSet << "the width of evening" << true << QList<int>{0, 1};
    QTest::newRow("capital I, case ignored") << poemSet << "Yet I walk" << true << QList<int>{0};
    QTest::newRow("capital I, case counts") << poemSet << "Yet I walk" << false << QList<int>{};
    QTest::newRow("no item") << poemSet << "no boat, no sound" << true << QList<int>{};
    QTest::newRow("empty item in non-empty line") << QStringList{"", "z"} << "a" << false << QList<int>{0};
    QTest::newRow("empty item not in empty line") << QStringList{"", "z"} << "" << false << QList<int>{};
    QTest::newRow("same text twice") << QStringList{"ab", "x", "ab"} << "xab" << false << QList<int>{0, 1, 2};
    // In "ushers", "she" starts at 1, "he" and "hers" both at 2, and "e" at 3, so every item is
    // found though they overlap.
    QTest::newRow("texts inside texts") << QStringList{"she", "he", "hers", "e"} << "ushers" << false
                                        << QList<int>{0, 1, 2, 3};
    // A try starting at 0 fails on the third unit, and the item is found starting at 1.
    QTest::newRow("found after a false start") << QStringList{"aab"} << "aaab" << false << QList<int>{0};
    QTest::newRow("accented letters fold") << QStringList{QString::fromUtf8("\xC3\x89T\xC3\x89")}
                                           << QString::fromUtf8("un \xC3\xA9t\xC3\xA9 chaud") << true << QList<int>{0};
    QTest::newRow("letters outside the basic plane fold")
        << QStringList{QString::fromUtf8("\xF0\x90\x90\x80")} << QString::fromUtf8("x\xF0\x90\x90\xA8y") << true
        << QList<int>{0};
}

void TextSetMatcherTest::findsEveryItemInListOrder()
{
    QFETCH(QStringList, items);
    QFETCH(QString, line);
    QFETCH(bool, ignoreCase);
    QFETCH(QList<int>, found);
    const Qt::CaseSensitivity mode = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    TextSetMatcher matcher(items);
    std::vector<int> result;
    matcher.findItems(line, mode, result);
    QCOMPARE(QList<int>(result.begin(), result.end()), found);
    // The same answer must also match the helper's plain search.
    QCOMPARE(result, expected(items, line, mode));
}

void TextSetMatcherTest::agreesWithContainsOnRandomSets_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("maxItemLength");
    QTest::newRow("small alphabet, overlapping texts") << QString("abAB") << 40 << 4;
    QTest::newRow("letters with case pairs")
        << QString::fromUtf8("aAeE\xC3\xA9\xC3\x89\xC3\x9F\xE1\xBA\x9E ") << 60 << 5;
    QTest::newRow("letters outside the basic plane")
        << QString::fromUtf8("a\xF0\x90\x90\x80\xF0\x90\x90\xA8\xF0\x90\x90\x81\xF0\x9F\x98\x80") << 30 << 6;
    QTest::newRow("a thousand words") << QString("abcdefghij") << 1000 << 7;
}

void TextSetMatcherTest::agreesWithContainsOnRandomSets()
{
    QFETCH(QString, alphabet);
    const QStringList letters = characters(alphabet);
    QFETCH(int, itemCount);
    QFETCH(int, maxItemLength);
    // A fixed seed gives the same sets and lines on every run.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 20; ++round) {
        QStringList items;
        for (int k = 0; k < itemCount; ++k)
            items << randomText(random, letters, maxItemLength);
        TextSetMatcher matcher(items);
        // Reused across calls, so each call to findItems must leave only its own answers in it, or
        // the comparison fails.
        std::vector<int> result;
        for (int l = 0; l < 50; ++l) {
            const QString line = randomText(random, letters, 40);
            for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                matcher.findItems(line, mode, result);
                QCOMPARE(result, expected(items, line, mode));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TextSetMatcherTest)
#include "tst_TextSetMatcher.moc"
