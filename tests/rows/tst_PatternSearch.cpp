/*
 * Tests PatternSearch, a regular expression search over UTF-8 byte subjects. matchesOf gets a
 * scratch from makeScratch and drives forEachMatch, writing each match as its start byte followed
 * by its columns, with "stopped" appended when the outcome is not Done. The rows cover captured
 * columns, empty matches, case folding, Unicode classes, and the difference between EachLine and
 * WholeText scope. Further tests cover column names, error messages with character positions, and
 * runaway patterns stopped at a limit with the scratch still usable afterward. The last one checks
 * that nextCandidate never lands past the end of the first match.
 */
#include "rows/PatternSearch.h"

#include <QtTest>

#include <string>

using namespace strandel;

namespace {

// Each match as "start:column|column...", the start a byte of the subject.
QStringList matchesOf(const PatternSearch& search, std::string_view subject)
{
    QStringList rows;
    // The same scratch serves every match found in this subject.
    const PatternSearch::ScratchPointer scratch = search.makeScratch();
    const PatternSearch::Outcome outcome
        = search.forEachMatch(subject, *scratch, [&](size_t start, std::span<const std::string_view> columns) {
              QStringList cells;
              for (const std::string_view column : columns)
                  cells.append(QString::fromUtf8(column.data(), qsizetype(column.size())));
              rows.append(QString::number(start) + QLatin1Char(':') + cells.join(QLatin1Char('|')));
              return true;
          });
    // Any outcome other than Done adds a final "stopped" row, so an expected list without one also
    // asserts a complete run.
    if (outcome != PatternSearch::Outcome::Done)
        rows.append(QStringLiteral("stopped"));
    return rows;
}

} // namespace

class TestPatternSearch : public QObject {
    Q_OBJECT

private slots:
    void matchesAndColumns_data();
    void matchesAndColumns();
    void columnNames_data();
    void columnNames();
    void invalidPatternsTellWhere_data();
    void invalidPatternsTellWhere();
    void runawayPatternsStopAtALimit_data();
    void runawayPatternsStopAtALimit();
    void candidatesNeverSkipAMatch_data();
    void candidatesNeverSkipAMatch();
};

void TestPatternSearch::matchesAndColumns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("wholeText");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QStringList>("expected");

    // With no groups, the single column holds the whole match.
    QTest::newRow("whole match without groups") << "\\d+" << false << false << QByteArray("a1 b22 c333")
                                                << QStringList{"1:1", "4:22", "8:333"};
    QTest::newRow("each group a column") << "(\\w+)=(\\d+)" << false << false << QByteArray("x=1, yy=22")
                                         << QStringList{"0:x|1", "5:yy|22"};
    QTest::newRow("a group that took no part is empty") << "(a)|(b)" << false << false << QByteArray("ab")
                                                        << QStringList{"0:a|", "1:|b"};
    QTest::newRow("a trailing unset group is empty too") << "x(y)?(z)?" << false << false << QByteArray("x xy")
                                                         << QStringList{"0:|", "2:y|"};
    // After the empty match at 0 the search moves on one character; the empty matches at 3, just
    // after "xx", and at 4, the end, are both reported.
    QTest::newRow("empty matches advance by a character") << "x*" << false << false << QByteArray("axxb")
                                                          << QStringList{"0:", "1:xx", "3:", "4:"};
    // "é" takes two bytes and "€" three, so the empty matches fall at 0, 2 and 5, never inside a
    // character.
    QTest::newRow("an empty match over a multibyte character") << "" << false << false << QByteArray("é€")
                                                               << QStringList{"0:", "2:", "5:"};
    // The empty lookahead match at 1 does not keep "b" from matching at that same offset.
    QTest::newRow("empty match then a non-empty one at the same place") << "(?=b)|b" << false << false
                                                                        << QByteArray("ab")
                                                                        << QStringList{"1:", "1:b"};
    QTest::newRow("case counts") << "error" << false << false << QByteArray("Error error ERROR") << QStringList{"6:error"};
    QTest::newRow("case ignored") << "error" << true << false << QByteArray("Error error ERROR")
                                  << QStringList{"0:Error", "6:error", "12:ERROR"};
    // The subject's first character takes three bytes and its second two, so "KS" starts at byte
    // 6.
    QTest::newRow("Kelvin sign and long s fold into k and s") << "ks" << true << false
                                                              << QByteArray("\xE2\x84\xAA\xC5\xBF KS")
                                                              << QStringList{"0:\u212A\u017F", "6:KS"};
    // Σ, Α and ς take two bytes each, giving starts 0, 4 and 7.
    QTest::newRow("final sigma folds with sigma") << "σ" << true << false << QByteArray("ΣΑΣ ς")
                                                  << QStringList{"0:Σ", "4:Σ", "7:ς"};
    // "grüße" takes seven bytes; after ", " the next word starts at byte 9.
    QTest::newRow("\\w knows Unicode letters") << "\\w+" << false << false << QByteArray("grüße, 東京")
                                               << QStringList{"0:grüße", "9:東京"};
    // The ß in "aß" follows a letter, so it has no boundary before it; only the ß at byte 4 starts
    // a word.
    QTest::newRow("\\b knows Unicode letters") << "\\bß\\w*" << false << false << QByteArray("aß ßb")
                                               << QStringList{"4:ßb"};
    QTest::newRow("a character outside the BMP is one character") << "." << false << false << QByteArray("😀a")
                                                                   << QStringList{"0:😀", "4:a"};
    // The three bytes between a and b count as the one character "." needs.
    QTest::newRow("a lone surrogate matches as a character") << "a.b" << false << false
                                                             << QByteArray("a\xED\xA0\x80" "b")
                                                             << QStringList{"0:a\xED\xA0\x80" "b"};
    // "two three" holds a space and fails, while "four" still matches before its CR LF; the starts
    // are 0, 14 and 20.
    QTest::newRow("^ and $ at every line of a whole text") << "^\\w+$" << false << true
                                                           << QByteArray("one\ntwo three\nfour\r\nfive")
                                                           << QStringList{"0:one", "14:four", "20:five"};
    QTest::newRow(". stops at a line break") << "a.+" << false << true << QByteArray("ab\nac")
                                             << QStringList{"0:ab", "3:ac"};
    QTest::newRow("(?s) lets . cross lines") << "(?s)a.+" << false << true << QByteArray("ab\nac")
                                             << QStringList{"0:ab\nac"};
    QTest::newRow("a match across lines") << "begin\\n(.*)\\nend" << false << true
                                          << QByteArray("x\nbegin\nmiddle\nend\n")
                                          << QStringList{"2:middle"};
    // No empty match is reported at byte 2 or 5, between a CR and its LF.
    QTest::newRow("empty matches of a whole CR LF text step over the break") << "^|$" << false << true
                                                                             << QByteArray("a\r\nb\r\n")
                                                                             << QStringList{"0:", "1:", "3:", "4:", "6:"};
}

void TestPatternSearch::matchesAndColumns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, wholeText);
    QFETCH(QByteArray, subject);
    QFETCH(QStringList, expected);
    const PatternSearch search(pattern, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive,
        wholeText ? PatternScope::WholeText : PatternScope::EachLine);
    QVERIFY(!search.error());
    QCOMPARE(matchesOf(search, std::string_view(subject.constData(), size_t(subject.size()))), expected);
}

void TestPatternSearch::columnNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");

    // A pattern without groups still has one column, and it has no name.
    QTest::newRow("no groups: one unnamed column") << "a+" << QStringList{QString()};
    // An unnamed group takes its number as its name.
    QTest::newRow("numbered groups") << "(a)(b)(c)" << QStringList{"Group 1", "Group 2", "Group 3"};
    QTest::newRow("named and numbered") << "(?<user>\\w+)@(\\w+)" << QStringList{"user", "Group 2"};
    QTest::newRow("a non-capturing group is no column") << "(?:a)(?<host>b)" << QStringList{"host"};
    QTest::newRow("a name outside ASCII") << "(?<größe>\\d+)" << QStringList{"größe"};
}

void TestPatternSearch::columnNames()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    const PatternSearch search(pattern, Qt::CaseSensitive, PatternScope::EachLine);
    QCOMPARE(search.columnNames(), names);
    QCOMPARE(search.columnCount(), names.size());
}

void TestPatternSearch::invalidPatternsTellWhere_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("position");

    // Position 5 is the end of "ab(cd".
    QTest::newRow("missing closing parenthesis") << "ab(cd" << "missing closing parenthesis" << 5;
    QTest::newRow("nothing to repeat") << "x|*" << "quantifier does not follow a repeatable item" << 2;
    // The position counts the pattern's characters, not its UTF-8 bytes.
    QTest::newRow("position after characters outside ASCII") << "ééé[" << "missing terminating ] for character class" << 4;
}

void TestPatternSearch::invalidPatternsTellWhere()
{
    QFETCH(QString, pattern);
    QFETCH(QString, message);
    QFETCH(int, position);
    const PatternSearch search(pattern, Qt::CaseSensitive, PatternScope::EachLine);
    QVERIFY(search.error());
    QCOMPARE(search.error()->message, message);
    QCOMPARE(search.error()->position, position);
    // An invalid pattern gives no scratch.
    QVERIFY(!search.makeScratch());
}

void TestPatternSearch::runawayPatternsStopAtALimit_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("subject");

    // Forty a's followed by "!" make (a+)+$ try a great many ways of splitting the run before it
    // can fail.
    QTest::newRow("nested repeats") << "(a+)+$" << QByteArray(40, 'a') + "!";
    QTest::newRow("alternatives that overlap") << "^(a|aa|aaa)*b" << QByteArray(60, 'a') + "cb";
}

void TestPatternSearch::runawayPatternsStopAtALimit()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, subject);
    const PatternSearch search(pattern, Qt::CaseSensitive, PatternScope::EachLine);
    const PatternSearch::ScratchPointer scratch = search.makeScratch();
    int found = 0;
    const PatternSearch::Outcome outcome = search.forEachMatch(
        std::string_view(subject.constData(), size_t(subject.size())), *scratch, [&](size_t, auto) { return ++found, true; });
    // Any of the three limits is accepted as the one that stops the search.
    QVERIFY(outcome == PatternSearch::Outcome::MatchLimit || outcome == PatternSearch::Outcome::HeapLimit
        || outcome == PatternSearch::Outcome::JitStackLimit);
    QVERIFY(!PatternSearch::limitText(outcome).isEmpty());
    // Nothing was reported before the limit stopped the search.
    QCOMPARE(found, 0);
    // The scratch serves the next subject as before.
    const std::string_view next = "aab";
    // The same scratch then runs "aab" through to Done.
    QVERIFY(search.forEachMatch(next, *scratch, [&](size_t, auto) { return ++found, true; }) == PatternSearch::Outcome::Done);
}

void TestPatternSearch::candidatesNeverSkipAMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QByteArray>("text");
    // Where the text's first match ends; -1 for none.
    QTest::addColumn<int>("matchEnd");

    QTest::newRow("a required punctuation byte") << "user=(\\w+)" << false << QByteArray("abc user=x") << 10;
    QTest::newRow("a letter in either case under (?i)") << "(?i)zq" << false << QByteArray("abc ZQ") << 6;
    // The text ends in the three bytes of the Kelvin sign, and the match ends at 5.
    QTest::newRow("k under case ignored may be the Kelvin sign") << "k" << true << QByteArray("ab\xE2\x84\xAA") << 5;
    QTest::newRow("s under case ignored may be the long s") << "(?i)s" << false << QByteArray("a\xC5\xBF") << 3;
    QTest::newRow("no required byte") << "\\d" << false << QByteArray("abc 1") << 5;
    QTest::newRow("none left") << "=" << false << QByteArray("abc") << -1;
    QTest::newRow("a leading literal") << "user=(\\w+)" << false << QByteArray("id=1 user=x") << 11;
    QTest::newRow("a leading literal after ^") << "^key: (\\w+)" << false << QByteArray("key: v") << 6;
    QTest::newRow("a letter made optional is left out") << "users?=1" << false << QByteArray("ab user=1") << 9;
    QTest::newRow("a letter repeated from zero is left out") << "abc*d" << false << QByteArray("xx abd") << 6;
    QTest::newRow("an alternation anywhere: no leading literal") << "abc(d)|xyz" << false << QByteArray("--xyz") << 5;
    QTest::newRow("a leading literal, case ignored") << "error: (\\d)" << true << QByteArray("x ERROR: 1") << 10;
    QTest::newRow("a leading literal cut at the s, case ignored") << "ends (\\d)" << true << QByteArray("END\xC5\xBF 1")
                                                                    << 7;
    QTest::newRow("a leading literal outside ASCII, case ignored") << "ünit (\\d)" << true << QByteArray("ÜNIT 1") << 8;
    // The emoji takes four bytes, so "a😀x" ends its match at byte 6.
    QTest::newRow("a leading literal with a character outside the BMP") << "😀😀?x" << false << QByteArray("a😀x") << 6;
}

void TestPatternSearch::candidatesNeverSkipAMatch()
{
    QFETCH(QString, pattern);
    QFETCH(bool, ignoreCase);
    QFETCH(QByteArray, text);
    QFETCH(int, matchEnd);
    const PatternSearch search(pattern, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive, PatternScope::EachLine);
    // Looks from byte 0 for the first place where a match might begin.
    const size_t candidate = search.nextCandidate(std::string_view(text.constData(), size_t(text.size())), 0);
    // A candidate past the match's end would pass over the line that holds it.
    if (matchEnd < 0)
        QCOMPARE(candidate, std::string_view::npos);
    else
        QVERIFY(candidate < size_t(matchEnd));
}

QTEST_GUILESS_MAIN(TestPatternSearch)
#include "tst_PatternSearch.moc"
