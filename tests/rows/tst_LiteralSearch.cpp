/*
 * Tests LiteralSearch, a byte search over generalized UTF-8, against QString::indexOf on the same
 * text. expectedMatch turns Qt's UTF-16 answer into a byte offset and length through SearchText,
 * and keeps only matches that start and end on character boundaries. compareWithQt runs both
 * searches from every boundary of a short text, or from match to match in a long one. Fixed rows
 * cover folding edge cases and long stretches, seeded random rounds draw texts and needles from
 * small alphabets, and the last test covers empty needles and starts past the end.
 */
#include "rows/LiteralSearch.h"

#include "SearchText.h"

#include <QtTest>

using namespace strandel;

namespace {

using Match = LiteralSearch::Match;

// What the byte search must find from byte `from` (a character boundary): the first place where
// QString::indexOf finds the needle from the same character that starts and ends on a character
// boundary, as bytes.
std::optional<Match> expectedMatch(const SearchText& text, const QString& needle, Qt::CaseSensitivity mode, size_t from)
{
    // An empty needle is found at from itself, with length zero, unless from lies past the last
    // byte.
    if (needle.isEmpty())
        return from <= text.bytes.size() ? std::optional<Match>(Match{from, 0}) : std::nullopt;
    const qsizetype at = firstWholeMatch(text, needle, mode, text.unitOfByte(from));
    if (at < 0)
        return std::nullopt;
    const size_t end = size_t(at + needle.size());
    return Match{text.byteOfUnit[size_t(at)], text.byteOfUnit[end] - text.byteOfUnit[size_t(at)]};
}

QString describe(const std::optional<Match>& match)
{
    // Both results pass through this text, so offset and length are compared together, as "1+5" or
    // "none".
    return match ? QStringLiteral("%1+%2").arg(match->at).arg(match->length) : QStringLiteral("none");
}

// Compares the search with QString::indexOf from every character boundary (or, for a long text,
// from the start and after each match).
void compareWithQt(const SearchText& text, const QString& needle, Qt::CaseSensitivity mode, bool everyStart)
{
    const LiteralSearch search(needle, mode);
    QCOMPARE(search.isEmpty(), needle.isEmpty());
    const auto check = [&](size_t from) {
        const std::optional<Match> expected = expectedMatch(text, needle, mode, from);
        const std::optional<Match> found = search.find(text.bytes, from);
        if (describe(found) != describe(expected)) {
            const QString message = QStringLiteral("needle \"%1\" (%2) in \"%3\" from byte %4: found %5, Qt finds %6")
                                        .arg(needle,
                                            mode == Qt::CaseSensitive ? QStringLiteral("exact") : QStringLiteral("caseless"),
                                            text.units.left(200))
                                        .arg(from)
                                        .arg(describe(found), describe(expected));
            // The failure is recorded without leaving the lambda; callers stop on
            // currentTestFailed.
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        }
        return found;
    };
    if (everyStart) {
        // Every character start is tried, including the final entry for the end of the text.
        for (size_t u = 0; u < text.byteOfUnit.size(); ++u) {
            if (text.startsCharacter[u])
                check(text.byteOfUnit[u]);
            if (QTest::currentTestFailed())
                return;
        }
        return;
    }
    // Starts at 0, then just after each match's start so that overlapping matches are checked too;
    // stops on failure, on no match, or on a match at the end of the bytes.
    for (size_t from = 0;;) {
        const std::optional<Match> found = check(from);
        if (QTest::currentTestFailed() || !found || found->at >= text.bytes.size())
            return;
        from = found->at + 1;
        // Skips continuation bytes (10xxxxxx) so from lands on a character start, as expectedMatch
        // needs.
        while (from < text.bytes.size() && (std::uint8_t(text.bytes[from]) & 0xC0) == 0x80)
            ++from;
    }
}

} // namespace

class LiteralSearchTest : public QObject {
    Q_OBJECT
private slots:
    void findsWhatQtFinds_data();
    void findsWhatQtFinds();
    void agreesWithQtOnRandomTexts_data();
    void agreesWithQtOnRandomTexts();
    void emptyNeedleAndFromPastTheEnd();
};

void LiteralSearchTest::findsWhatQtFinds_data()
{
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<int>("unit"); // where the first match starts, in UTF-16 units; -1 for none

    QTest::newRow("plain") << "one ERROR two error" << "error" << false << 14;
    QTest::newRow("plain, case ignored") << "one ERROR two error" << "error" << true << 4;
    QTest::newRow("Kelvin sign is k") << "x\u212Aey" << "KEY" << true << 1;
    QTest::newRow("k is the Kelvin sign") << "a key" << "\u212AEY" << true << 2;
    QTest::newRow("Kelvin sign, case counts") << "x\u212Aey key" << "key" << false << 5;
    QTest::newRow("long s is s") << "\u017Ftatus" << "STATUS" << true << 0;
    QTest::newRow("long s in the middle") << "pa\u017F\u017F" << "PASS" << true << 0;
    QTest::newRow("final sigma") << "\u03BF\u03B4\u03BF\u03C2" << "\u039F\u0394\u039F\u03A3" << true << 0;
    QTest::newRow("dotted capital I matches only itself") << "iI\u0131 \u0130" << "\u0130" << true << 4;
    QTest::newRow("i is not dotted capital I") << "\u0130" << "i" << true << -1;
    QTest::newRow("dotless i matches only itself") << "iI\u0131" << "\u0131" << true << 2;
    QTest::newRow("capital sharp s is sharp s") << "STRASSE stra\u1E9Ee" << "stra\u00DFe" << true << 8;
    QTest::newRow("sharp s is not ss") << "strasse" << "stra\u00DFe" << true << -1;
    // U+023A takes two UTF-8 bytes and folds to U+2C65, which takes three, so the byte length of a
    // match differs from the needle's.
    QTest::newRow("fold one byte longer") << "x\u2C65y" << "\u023AY" << true << 1;
    QTest::newRow("fold one byte shorter") << "\u023Ay" << "\u2C65Y" << true << 0;
    QTest::newRow("ohm sign is omega") << "\u03A9 \u2126" << "\u03C9" << true << 0;
    QTest::newRow("accented letters") << "un \u00E9t\u00E9" << "\u00C9T\u00C9" << true << 3;
    QTest::newRow("outside the basic plane") << QString::fromUcs4(U"a\U00010428b") << QString::fromUcs4(U"\U00010400B")
                                             << true << 1;
    QTest::newRow("unpaired surrogate matches only an unpaired one")
        << QString::fromUcs4(U"\U00010000x") + QChar(0xD800) + "y" << QString(QChar(0xD800)) << false << 3;
    QTest::newRow("at the very end") << "0123456789abcdefghijklmnopqrstuvwxyzTAIL" << "tail" << true << 36;
    QTest::newRow("longer than the haystack") << "abc" << "abcd" << true << -1;
    // 600 copies of "ab" put 1200 units of partial matches before the one real match.
    const QString nearMisses = QStringLiteral("ab").repeated(600);
    QTest::newRow("many near misses, then found") << nearMisses + "abab_b" << "abab_b" << false << 1200;
    QTest::newRow("many near misses, then found, case ignored") << nearMisses + "ABAB_B" << "abab_b" << true << 1200;
    QTest::newRow("many near misses with a long s, then found")
        << nearMisses + "AB\u017FB_B" << "absb_b" << true << 1200;
    // The match begins at unit and byte 65534, and its multibyte character reaches past byte
    // 65535.
    const QString stretch = QStringLiteral("a").repeated(65534);
    QTest::newRow("Kelvin sign across a stretch of the search") << stretch + "\u212Aey" << "KEY" << true << 65534;
    QTest::newRow("long s across a stretch of the search") << stretch + "b\u017F" << "BS" << true << 65534;
    QTest::newRow("folded search across its stretches") << stretch + "\u00C9t\u00E9" << "\u00E9T\u00C9" << true << 65534;
}

void LiteralSearchTest::findsWhatQtFinds()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(bool, caseless);
    QFETCH(int, unit);
    const Qt::CaseSensitivity mode = caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A surrogate pair becomes one character; each lone surrogate gets three bytes.
    const SearchText text = searchText(charactersOf(haystack));
    const std::optional<Match> first = expectedMatch(text, needle, mode, 0);
    // The row's expected unit is checked against Qt first, so a wrong row is told apart from a
    // wrong search.
    QCOMPARE(first ? int(text.unitOfByte(first->at)) : -1, unit);
    // Texts under 2000 units are tried from every boundary, longer ones from match to match.
    compareWithQt(text, needle, mode, haystack.size() < 2000);
}

void LiteralSearchTest::agreesWithQtOnRandomTexts_data()
{
    QTest::addColumn<QStringList>("alphabet");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("tricky characters, short texts") << trickyCharacters() << 60;
    QTest::newRow("tricky characters, texts long enough for Qt's Boyer-Moore") << trickyCharacters() << 1500;
    QStringList mostlyAscii;
    for (char c = 'a'; c <= 'z'; ++c)
        mostlyAscii << QString(QChar(c)) << QString(QChar(c)).toUpper();
    mostlyAscii = mostlyAscii + mostlyAscii + mostlyAscii + mostlyAscii + trickyCharacters();
    QTest::newRow("mostly ASCII") << mostlyAscii << 3000;
    QTest::newRow("few letters, many near misses")
        << QStringList{"a", "b", "A", "B", "s", "\u017F", "k", "\u212A"} << 2000;
}

void LiteralSearchTest::agreesWithQtOnRandomTexts()
{
    QFETCH(QStringList, alphabet);
    QFETCH(int, maxLength);
    // A fixed seed makes every round's text and needle the same on each run.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 300; ++round) {
        // The length is drawn from 0 to maxLength, so empty texts occur.
        const QStringList characters = randomCharacters(random, alphabet, int(random.bounded(maxLength + 1)));
        const SearchText text = searchText(characters);
        QStringList needleCharacters;
        // In three rounds of four the needle is cut from the text, which makes matches likely;
        // otherwise it is 1 to 4 random characters.
        if (!characters.isEmpty() && random.bounded(4) != 0) {
            // A piece of the text, each character in another case now and then.
            const int start = int(random.bounded(characters.size()));
            // At most 12 characters, never past the end of the text.
            const int length = 1 + int(random.bounded(std::min<int>(12, characters.size() - start)));
            for (int k = start; k < start + length; ++k) {
                const QString& c = characters[k];
                const int change = int(random.bounded(4));
                // One character in four is uppercased, one in four lowercased, and the rest are
                // kept.
                needleCharacters << (change == 0 ? c.toUpper() : change == 1 ? c.toLower() : c);
            }
        } else {
            needleCharacters = randomCharacters(random, alphabet, 1 + int(random.bounded(4)));
        }
        const QString needle = needleCharacters.join(QString());
        for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            compareWithQt(text, needle, mode, maxLength <= 100);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void LiteralSearchTest::emptyNeedleAndFromPastTheEnd()
{
    const std::string haystack = "abc";
    const LiteralSearch empty(QString(), Qt::CaseInsensitive);
    QVERIFY(empty.isEmpty());
    // An empty needle is found at offset 3, the end of "abc", but not from 4.
    QCOMPARE(empty.find(haystack, 3)->at, size_t(3));
    QVERIFY(!empty.find(haystack, 4));
    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const LiteralSearch search(QStringLiteral("c"), mode);
        QCOMPARE(search.find(haystack, 2)->at, size_t(2));
        QVERIFY(!search.find(haystack, 3));
        QVERIFY(!search.find(haystack, 10));
        // A start past the end finds nothing, whether the needle takes one byte or two.
        QVERIFY(!LiteralSearch(QStringLiteral("\u00E9"), mode).find(haystack, 10));
    }
}

QTEST_GUILESS_MAIN(LiteralSearchTest)
#include "tst_LiteralSearch.moc"
