/*
 * Tests TextSetSearch, which looks for a whole set of texts at once in UTF-8 bytes, against
 * answers worked out item by item with QString matching on the decoded text. Each case builds a
 * search from an item list and a case mode, makes one scratch object from it, and passes that
 * scratch to every findItems and findFirst call. SearchText supplies a line's bytes along with its
 * UTF-16 units, the byte offset of each unit and which units start a character, so unit positions
 * found through QString become byte offsets. Fixed tables cover case folds and shared beginnings,
 * and seeded random sets and a hundred-thousand-item set check the same agreement at scale.
 */
#include "rows/TextSetSearch.h"

#include "SearchText.h"

#include <QtTest>

using namespace strandel;

namespace {

// findFirst's answer when no non-empty item starts at or after the given byte.
constexpr size_t npos = std::string_view::npos;

// What findItems must answer: every item, in list order, that the line contains as
// QString::contains finds it (an empty item in every non-empty line).
std::vector<int> expectedItems(const QStringList& items, const SearchText& line, Qt::CaseSensitivity mode)
{
    std::vector<int> found;
    for (int k = 0; k < items.size(); ++k) {
        // An empty item counts only in a line with at least one unit: items {"", "z"} give {0} in
        // "a" and {} in "".
        const bool occurs
            = items[k].isEmpty() ? !line.units.isEmpty() : firstWholeMatch(line, items[k], mode, 0) >= 0;
        // Indexes are pushed in loop order, so they come out ascending, and an item text listed
        // twice yields both of its indexes.
        if (occurs)
            found.push_back(k);
    }
    return found;
}

// The byte offsets where a non-empty item starts, ascending: findFirst must answer the first
// of them from `from` on.
std::vector<size_t> itemStarts(const QStringList& items, const SearchText& text, Qt::CaseSensitivity mode)
{
    std::vector<size_t> starts;
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        // Each search resumes one unit past the last start, so overlapping matches count: "aa" in
        // "aaa" gives units 0 and 1. Each unit index becomes a byte offset through byteOfUnit.
        for (qsizetype at = firstWholeMatch(text, item, mode, 0); at >= 0; at = firstWholeMatch(text, item, mode, at + 1))
            starts.push_back(text.byteOfUnit[size_t(at)]);
    }
    // Starts are gathered item after item, so only this sort puts them in text order. Equal
    // offsets from different items stay in the list, which lower_bound tolerates.
    std::sort(starts.begin(), starts.end());
    return starts;
}

size_t expectedFirst(const std::vector<size_t>& starts, size_t from)
{
    // A start exactly at from counts. With starts {2, 7}, from 2 gives 2, from 3 gives 7 and from
    // 8 gives npos.
    const auto first = std::lower_bound(starts.begin(), starts.end(), from);
    return first == starts.end() ? npos : *first;
}

QString modeName(Qt::CaseSensitivity mode)
{
    return mode == Qt::CaseSensitive ? QStringLiteral("exact") : QStringLiteral("caseless");
}

// Compares findItems on every line, and findFirst from every line start and a few places
// inside lines, with QString over the decoded text.
void compareWithQt(const QStringList& items, const QList<QStringList>& lines, Qt::CaseSensitivity mode)
{
    const TextSetSearch search(items, mode);
    const auto scratch = search.makeScratch();
    // hasEmptyItem must be true exactly when the list holds an empty item.
    QCOMPARE(search.hasEmptyItem(), items.contains(QString()));
    std::vector<int> found;
    QStringList all;
    for (const QStringList& lineCharacters : lines) {
        const SearchText line = searchText(lineCharacters);
        // found is reused for every line and compared whole against the expected list.
        search.findItems(line.bytes, found, *scratch);
        const std::vector<int> expected = expectedItems(items, line, mode);
        // Searched again from where the first text starts, the line gives the same items.
        const size_t first = search.findFirst(line.bytes, 0, *scratch);
        // fromFirst keeps the expected list when nothing is found. Otherwise it is searched again
        // from byte first, where no non-empty item can start earlier, so it must give the same
        // items.
        std::vector<int> fromFirst = expected;
        if (first != npos)
            search.findItems(line.bytes, fromFirst, *scratch, first);
        // Only counts are printed, and the return stops at the first differing line. The calling
        // test then checks currentTestFailed.
        if (found != expected || fromFirst != expected) {
            QTest::qFail(qPrintable(QStringLiteral("%1 items of %2 in \"%3\": %4 found, %5 expected")
                                        .arg(modeName(mode))
                                        .arg(items.size())
                                        .arg(line.units)
                                        .arg(found.size())
                                        .arg(expected.size())),
                __FILE__, __LINE__);
            return;
        }
        // Every line, the last included, is followed by "\n", so the findFirst pass crosses line
        // ends.
        all << lineCharacters << QStringLiteral("\n");
    }
    const SearchText text = searchText(all);
    const std::vector<size_t> starts = itemStarts(items, text, mode);
    for (size_t u = 0; u < text.byteOfUnit.size(); ++u) {
        // Only units that start a character are tried, so from never falls inside a UTF-8 sequence
        // or between a surrogate pair's halves.
        if (!text.startsCharacter[u])
            continue;
        const size_t from = text.byteOfUnit[u];
        const size_t first = search.findFirst(text.bytes, from, *scratch);
        const size_t expected = expectedFirst(starts, from);
        if (first != expected) {
            QTest::qFail(qPrintable(QStringLiteral("%1 findFirst from byte %2 of \"%3\": %4, expected %5")
                                        .arg(modeName(mode))
                                        .arg(from)
                                        .arg(text.units.left(300))
                                        .arg(qint64(first))
                                        .arg(qint64(expected))),
                __FILE__, __LINE__);
            return;
        }
    }
}

QList<QStringList> linesOf(const QString& text)
{
    QList<QStringList> lines;
    // Splitting on '\n' turns a text without breaks into a single line of characters.
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << charactersOf(line);
    return lines;
}

} // namespace

class TextSetSearchTest : public QObject {
    Q_OBJECT
private slots:
    void findsEveryItemInListOrder_data();
    void findsEveryItemInListOrder();
    void agreesWithQtOnRandomSets_data();
    void agreesWithQtOnRandomSets();
    void largeSetsBuildAndSearch();
    void reportsItemsHoldingLineBreaks();
};

void TextSetSearchTest::findsEveryItemInListOrder_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QList<int>>("found");
    const QStringList poemSet{"i", "width", "misery"};
    // "width" holds the item "i" and "width", and "misery" is absent, giving {0, 1}.
    QTest::newRow("two items, list order") << poemSet << "the width of evening" << true << QList<int>{0, 1};
    QTest::newRow("capital I, case ignored") << poemSet << "Yet I walk" << true << QList<int>{0};
    QTest::newRow("capital I, case counts") << poemSet << "Yet I walk" << false << QList<int>{};
    QTest::newRow("no item") << poemSet << "no boat, no sound" << true << QList<int>{};
    QTest::newRow("empty item in non-empty line") << QStringList{"", "z"} << "a" << false << QList<int>{0};
    QTest::newRow("empty item not in empty line") << QStringList{"", "z"} << "" << false << QList<int>{};
    QTest::newRow("same text twice") << QStringList{"ab", "x", "ab"} << "xab" << false << QList<int>{0, 1, 2};
    QTest::newRow("same text in two cases, case ignored") << QStringList{"AB", "ab"} << "aB" << true << QList<int>{0, 1};
    QTest::newRow("texts inside texts") << QStringList{"she", "he", "hers", "e"} << "ushers" << false
                                        << QList<int>{0, 1, 2, 3};
    // An attempt at byte 0 fails at the third character, so the match at byte 1 is found only if
    // the search does not skip past it.
    QTest::newRow("found after a false start") << QStringList{"aab"} << "aaab" << false << QList<int>{0};
    // With case ignored, U+212A matches k and U+017F matches s, so "key" and "STATUS" are found.
    // "kiss" is absent.
    QTest::newRow("Kelvin sign and long s") << QStringList{"key", "STATUS", "kiss"} << "\u212Aey \u017Ftatus"
                                            << true << QList<int>{0, 1};
    QTest::newRow("k matches the Kelvin sign") << QStringList{"\u212A"} << "K" << true << QList<int>{0};
    QTest::newRow("final sigma") << QStringList{"\u039F\u03A3"} << "\u03BF\u03C2" << true << QList<int>{0};
    // "I" matches "i" when case is ignored, and U+0131 matches only itself. U+0130 matches neither
    // character of the line.
    QTest::newRow("dotted and dotless i") << QStringList{"\u0130", "\u0131", "i"} << "I\u0131" << true
                                          << QList<int>{1, 2};
    // U+00DF and U+1E9E match each other, but "ss" is not treated as equal to either of them.
    QTest::newRow("sharp s and its capital") << QStringList{"\u00DF", "ss"} << "\u1E9E" << true << QList<int>{0};
    // Each pair differs in UTF-8 length: U+023A takes 2 bytes against 3 for U+2C65, and U+2126
    // takes 3 against 2 for U+03C9.
    QTest::newRow("folds of other lengths") << QStringList{"\u023A", "\u2126"} << "\u2C65\u03C9" << true
                                            << QList<int>{0, 1};
    QTest::newRow("letters outside the basic plane fold")
        << QStringList{QString::fromUcs4(U"\U00010400")} << QString::fromUcs4(U"x\U00010428y") << true << QList<int>{0};
    // With case ignored, the text is folded a stretch at a time (the first of 400 bytes here):
    // a long text running past a stretch's end still starts before a short one inside it.
    const QString longText = QStringLiteral("q") + QStringLiteral("y").repeated(99);
    // longText starts at byte 350 and ends at byte 450, past the 400-byte first stretch, and it
    // must still be listed with the "y" items that lie inside it.
    QTest::newRow("long text across the first folded stretch")
        << QStringList{longText, "y"} << QStringLiteral(".").repeated(350) + longText << true << QList<int>{0, 1};
    QTest::newRow("long text across the first folded stretch, after folds to fewer bytes")
        << QStringList{longText, "y"} << QStringLiteral("K").repeated(110) + longText << true << QList<int>{0, 1};
    // A thousand texts that begin alike share one group of the screen; the few others, theirs.
    QStringList tokens;
    for (int i = 1; i <= 980; ++i)
        tokens << QStringLiteral("token%1").arg(i);
    tokens << "ERROR" << "na\u00EFve" << "stra\u00DFe";
    // token1 to token980 are indexes 0 to 979, then ERROR is 980, naïve 981 and straße 982.
    // TOKEN975 holds token9 (8), token97 (96) and token975 (974), which with error and naÏve gives
    // the list shown.
    QTest::newRow("a thousand texts alike, case ignored")
        << tokens << "x TOKEN975 na\u00CFve, error y" << true << QList<int>{8, 96, 974, 980, 981};
    // With case counted, TOKEN975 and naÏve match nothing. token12 holds token1 (0) and token12
    // (11), and straße gives 982.
    QTest::newRow("a thousand texts alike, case counts")
        << tokens << "x TOKEN975 token12 na\u00CFve stra\u00DFe" << false << QList<int>{0, 11, 982};
    QTest::newRow("unpaired surrogate") << QStringList{QString(QChar(0xDC00))}
                                        << QStringLiteral("a") + QChar(0xDC00) << false << QList<int>{0};
}

void TextSetSearchTest::findsEveryItemInListOrder()
{
    QFETCH(QStringList, items);
    QFETCH(QString, line);
    QFETCH(bool, ignoreCase);
    QFETCH(QList<int>, found);
    const Qt::CaseSensitivity mode = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const TextSetSearch search(items, mode);
    const auto scratch = search.makeScratch();
    std::vector<int> result;
    // The line is compared both with the hand-written table and with the reference, so the table
    // is checked too. compareWithQt then adds the findFirst checks.
    const SearchText text = searchText(charactersOf(line));
    search.findItems(text.bytes, result, *scratch);
    QCOMPARE(QList<int>(result.begin(), result.end()), found);
    QCOMPARE(result, expectedItems(items, text, mode));
    compareWithQt(items, linesOf(line), mode);
}

void TextSetSearchTest::agreesWithQtOnRandomSets_data()
{
    QTest::addColumn<QStringList>("alphabet");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("maxItemLength");
    QTest::newRow("small alphabet, overlapping texts") << QStringList{"a", "b", "A", "B"} << 40 << 4;
    QTest::newRow("tricky characters, few texts") << trickyCharacters() << 6 << 4;
    QTest::newRow("tricky characters, many texts") << trickyCharacters() << 60 << 5;
    QTest::newRow("a thousand words") << charactersOf("abcdefghij") << 1000 << 7;
    QTest::newRow("texts that fold to others of other lengths")
        << QStringList{"k", "K", "\u212A", "s", "\u017F", "\u023A", "\u2C65", "x"} << 12 << 6;
}

void TextSetSearchTest::agreesWithQtOnRandomSets()
{
    QFETCH(QStringList, alphabet);
    QFETCH(int, itemCount);
    QFETCH(int, maxItemLength);
    // The fixed seed makes every run draw the same sets, so a failing round repeats.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 20; ++round) {
        QStringList items;
        for (int k = 0; k < itemCount; ++k)
            items << randomCharacters(random, alphabet, int(random.bounded(maxItemLength + 1))).join(QString());
        QList<QStringList> lines;
        for (int l = 0; l < 30; ++l)
            lines << randomCharacters(random, alphabet, int(random.bounded(60)));
        for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            compareWithQt(items, lines, mode);
            // compareWithQt records a failure and returns, but that return leaves only the helper,
            // so the loop is stopped here.
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// A set far too large for a table of every state builds and answers like a small one.
void TextSetSearchTest::largeSetsBuildAndSearch()
{
    QRandomGenerator random(7);
    QStringList items;
    // Random numbers can repeat, so the list may hold equal items, which expectedItems counts
    // index by index.
    for (int k = 0; k < 100000; ++k)
        items << QStringLiteral("w%1").arg(random.bounded(100000000));
    items << QStringLiteral("\u212Aelvin");
    const QStringList sample{items[5], items[99999], items[100000]};
    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const TextSetSearch search(items, mode);
        const auto scratch = search.makeScratch();
        std::vector<int> found;
        // The second line puts sample[1] before "kelvin", which matches the U+212A item only when
        // case is ignored.
        for (const QString& line : {QStringLiteral("x %1 y").arg(sample[0]), QStringLiteral("%1kelvin").arg(sample[1]),
                 QStringLiteral("nothing here")}) {
            const SearchText text = searchText(charactersOf(line));
            search.findItems(text.bytes, found, *scratch);
            QCOMPARE(found, expectedItems(items, text, mode));
            QCOMPARE(search.findFirst(text.bytes, 0, *scratch), expectedFirst(itemStarts(items, text, mode), 0));
        }
    }
}

void TextSetSearchTest::reportsItemsHoldingLineBreaks()
{
    // A space is not a line break, while "\n" and "\r" both count.
    QVERIFY(!TextSetSearch({"a", "b c"}, Qt::CaseSensitive).anyItemHoldsLineBreak());
    QVERIFY(TextSetSearch({"a", "b\nc"}, Qt::CaseSensitive).anyItemHoldsLineBreak());
    QVERIFY(TextSetSearch({"a\r"}, Qt::CaseInsensitive).anyItemHoldsLineBreak());
}

QTEST_GUILESS_MAIN(TextSetSearchTest)
#include "tst_TextSetSearch.moc"
