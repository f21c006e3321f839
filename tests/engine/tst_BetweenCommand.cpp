/*
 * Tests the between-X-and-Y command at two levels: the search functions GetPiecesBetween and
 * searchPiecesBetween on texts in memory, and BetweenCommand run through the main window's fixture
 * with a fake dialog that supplies X, Y and the two include flags. The function tests give a text
 * and expect its pieces, each running from the first X after the previous Y up to the next Y. The
 * scan test checks that a text fed in line-aligned pieces finds exactly what one whole search
 * finds. The command tests add files, set the dialog and the fixture's option checks, call
 * startBetweenRun, then read the rows, headers, message boxes, progress and pointer history the
 * fixture records. Several tests use the fixture's yield hook to change inputs mid-run, and their
 * expectations show each change taking effect at the next file's start.
 */
#include "engine/BetweenCommand.h"
#include "engine/ExtractionFixture.h"
#include "engine/FileSearch.h"
#include "reading/TextPieces.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The worked text: with X "p" and Y "n" its pieces are "pai" from spain and "plai" from plain;
// "rain", "in", "mainly" and "on" end in an n with no p since the previous n, so they give
// nothing.
const QString kRain = QStringLiteral("The rain in spain falls mainly on the plain.");

// Stands in for the dialog: the command reads X, Y and the include flags through these overrides,
// and inputsVersion reports the counter that set() raises.
class FakeBetweenInputs : public BetweenInputs {
public:
    QString startText() const override { return x; }
    QString endText() const override { return y; }
    int includeStartValue() const override { return includeStart; }
    int includeEndValue() const override { return includeEnd; }
    quint64 inputsVersion() const override { return version; }

    // Replaces all four inputs at once and counts one change, so a test can set the dialog before
    // a run or from the yield hook during one.
    void set(const QString& newX, const QString& newY, int start, int end)
    {
        x = newX;
        y = newY;
        includeStart = start;
        includeEnd = end;
        ++version;
    }

    QString x;
    QString y;
    // Both ends are included until a test sets otherwise; the flags are ints, 1 ticked and 0
    // clear, as every test passes them.
    int includeStart = 1;
    int includeEnd = 1;
    quint64 version = 0;
};

// The main window's fixture with the dialog's fields and its own pointer.
struct BetweenFixture : ExtractionFixture {
    // Declared before between, so both exist when between's initializer takes them: members are
    // built in declaration order, after the ExtractionFixture base that supplies context.
    FakeBetweenInputs dialog;
    FakePointer dialogPointer;
    BetweenCommand between{context, dialog, dialogPointer};
};

// What a search found, as texts and their lines.
QStringList foundRows(FoundRows& found)
{
    // Renders each found row as "line:text", so a one-shot search and a fed scan compare as plain
    // string lists, line numbers included.
    QStringList rows;
    for (qsizetype k = 0; k < found.count(); ++k)
        rows << QStringLiteral("%1:%2").arg(found.lines[size_t(k)]).arg(found.texts.text(k).toString());
    return rows;
}

QStringList texts(const std::vector<QStringView>& pieces)
{
    // Copies each view into a QString so QCOMPARE can set the pieces beside an expected
    // QStringList.
    QStringList list;
    for (QStringView piece : pieces)
        list << piece.toString();
    return list;
}

} // namespace

// Each slot with a _data partner runs once for every row that partner adds.
class BetweenCommandTest : public QObject {
    Q_OBJECT
private slots:
    void piecesBetween_data();
    void piecesBetween();
    void scanFindsTheSameWhereverThePiecesEnd_data();
    void scanFindsTheSameWhereverThePiecesEnd();
    void caseModeChangedDuringARunAppliesFromTheNextFile();
    void includeOptions_data();
    void includeOptions();
    void pieceSpanningLinesKeepsItsLineBreak();
    void rowsDropXAndJoinYByTheirUnits_data();
    void rowsDropXAndJoinYByTheirUnits();
    void pairsAreFoundWhereverTheReaderCutsTheText_data();
    void pairsAreFoundWhereverTheReaderCutsTheText();
    void emptyPieceIsSkippedAndGetsTheBlankRow_data();
    void emptyPieceIsSkippedAndGetsTheBlankRow();
    void droppedDuplicateStillCountsAsFound();
    void inputChecksInTheirOrder_data();
    void inputChecksInTheirOrder();
    void progressAndPointerResetAfterEveryFile();
    void ownRunFlagIndependentOfTheMainWindow();
    void changesDuringTheRunApplyFromTheNextFile();
    void unreadableFileIsReportedAndTheRunGoesOn();
};

void BetweenCommandTest::piecesBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("worked example") << kRain << "p"
                                    << "n" << false << QStringList{"pai", "plai"};
    // The text is cut at each Y; a piece starts at the first X of its segment, so later Xs stay
    // inside it: "aXbXcY" gives "XbXc".
    QTest::newRow("first X of a segment starts the piece") << "aXbXcY"
                                                           << "X"
                                                           << "Y" << false << QStringList{"XbXc"};
    // A last segment with no Y after it gives no piece, so "X2" is dropped; likewise a Y met
    // before any X only ends an empty segment.
    QTest::newRow("X without a Y after it") << "X1Y X2"
                                            << "X"
                                            << "Y" << false << QStringList{"X1"};
    QTest::newRow("Y X Y") << "Y X Y"
                           << "X"
                           << "Y" << false << QStringList{"X "};
    // When Y equals X, or Y lies inside X, no segment holds a whole X and nothing is found:
    // "<ab><ab>" cut at "b" leaves "<a", "><a" and ">".
    QTest::newRow("X equal to Y") << R"(a "b" c "d")"
                                  << "\""
                                  << "\"" << false << QStringList{};
    QTest::newRow("Y inside X") << "<ab><ab>"
                                << "<ab>"
                                << "b" << false << QStringList{};
    // Y is matched exactly even with case ignored, so only the capital N ends a segment, giving
    // "Pa ", " pen P_" and " pin"; ignoring case lets "P" start the first piece, while the exact
    // row finds only the second.
    QTest::newRow("small p, capital N, case ignored") << "Pa N pen P_N pin"
                                                      << "p"
                                                      << "N" << true << QStringList{"Pa ", "pen P_"};
    QTest::newRow("small p, capital N, exact") << "Pa N pen P_N pin"
                                               << "p"
                                               << "N" << false << QStringList{"pen P_"};
    // A piece keeps the file's own spelling of X, and Y "</td>" never matches "</TD>", so the next
    // row finds nothing.
    QTest::newRow("X met as written in the file") << "<TD>v</td>"
                                                  << "<td>"
                                                  << "</td>" << true << QStringList{"<TD>v"};
    QTest::newRow("Y never ignores case") << "<td>v</TD>"
                                          << "<td>"
                                          << "</td>" << true << QStringList{};
    QTest::newRow("X immediately followed by Y") << "ab"
                                                 << "a"
                                                 << "b" << false << QStringList{"a"};
    // Y is found left to right without overlap: "aa" is taken at offset 1 of "xaaa", and the last
    // "a" starts no second Y.
    QTest::newRow("Ys do not overlap") << "xaaa"
                                       << "x"
                                       << "aa" << false << QStringList{"x"};
    // A first character of Y met many times without the rest of Y.
    QTest::newRow("Y after many false starts") << "x" + QString(20, 'a') + "b;xab"
                                               << "x"
                                               << "ab" << false << QStringList{"x" + QString(19, 'a'), "x"};
    QTest::newRow("empty text") << ""
                                << "p"
                                << "n" << false << QStringList{};
    QTest::newRow("no Y at all") << "pppp"
                                 << "p"
                                 << "n" << false << QStringList{};
    // A line break typed in X matches LF here and CR LF in the next row, and each piece keeps the
    // break its text holds.
    QTest::newRow("typed line break matches LF") << "key:\nv1;key:\nv2;"
                                                 << "key:\n"
                                                 << ";" << false << QStringList{"key:\nv1", "key:\nv2"};
    QTest::newRow("typed line break matches CR LF") << "key:\r\nv1;\r\n"
                                                    << "key:\n"
                                                    << ";" << false << QStringList{"key:\r\nv1"};
}

void BetweenCommandTest::piecesBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, pieces);
    QCOMPARE(texts(GetPiecesBetween(text, x, y, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive)), pieces);
}

// A file's text reaches the search a piece of whole lines at a time: what it holds between pieces
// (an X found long before its Y, the lines an X or Y with line breaks may start in) must give
// exactly what the whole text gives, wherever the pieces end.
void BetweenCommandTest::scanFindsTheSameWhereverThePiecesEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("rule");
    // LineRule travels through the data table as an int and is cast back in the test.
    const int stream = int(LineRule::Stream);
    const int crLf = int(LineRule::CrLf);
    QTest::newRow("X and Y on their own lines") << QByteArray("a\n<b\nc\n>\n<d>\n") << "<" << ">" << false << stream;
    QTest::newRow("X with a line break") << QByteArray("a\nb<\nc\n<\n>x\n<\nq") << "<\n" << ">" << false << stream;
    QTest::newRow("Y with two line breaks") << QByteArray("<a\n\nb<\n\n\nc\n<\n\nd") << "<" << "\n\n" << false << stream;
    QTest::newRow("Y across three lines") << QByteArray("x<1\nend\nof\nx<2\nend\n\nof") << "x<" << "\nend\nof" << false
                                          << stream;
    QTest::newRow("CR LF text, typed breaks") << QByteArray("k\r\nv1;\r\nK\r\nv2\r\n;\r\n") << "k\n" << ";" << true << crLf;
    QTest::newRow("CR LF rule, lone LFs inside lines") << QByteArray("a<\nb\r\nc>\n<d\r\n>e\r\n") << "<" << ">" << false
                                                       << crLf;
    QTest::newRow("Kelvin sign and long s, case ignored")
        << QByteArray("\xE2\x84\xAA\xC5\xBF\n\nks]\nK\n\xC5\xBF]\n") << "ks" << "]" << true << stream;
    QTest::newRow("X runs past the Y that ends its segment") << QByteArray("q\na]\nz\na]x]\nz\n") << "a]" << "]\nz" << false
                                                              << stream;
    QTest::newRow("empty X") << QByteArray("a;\nb\n;;\nc") << "" << ";" << false << stream;
    QTest::newRow("no Y in the text") << QByteArray("<a\n<b\n<c\n") << "<" << ">" << false << stream;
    // Random texts of a few characters, where X and Y overlap, repeat and hold line breaks.
    const QList<QByteArray> parts{"a", "<", ">", "\n", "\r\n", "\r", "k", "K", "\xE2\x84\xAA", "<\n", "\n>"};
    const QStringList texts{"<", ">", "\n", "<\n", "\n>", "a\n<", ">\n\n", "k", "\u212A>", "", "\n\n"};
    // A fixed seed makes the 60 random rows the same on every run, so a failing "random n" row can
    // be rerun by its name.
    QRandomGenerator random(7);
    for (int n = 0; n < 60; ++n) {
        QByteArray text;
        // 1 to 40 parts, so texts run from a single character to a few dozen, with X and Y drawn
        // from a set chosen to overlap and hold breaks.
        const int count = 1 + random.bounded(40);
        for (int p = 0; p < count; ++p)
            text += parts[random.bounded(parts.size())];
        const QString x = texts[random.bounded(texts.size())];
        const QString y = texts[random.bounded(texts.size())];
        QTest::addRow("random %d", n) << text << x << y << bool(random.bounded(2)) << (random.bounded(2) ? crLf : stream);
    }
}

void BetweenCommandTest::scanFindsTheSameWhereverThePiecesEnd()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, ignoreCase);
    QFETCH(int, rule);
    const LineRule lineRule = LineRule(rule);
    // The whole text searched in one call is the reference that every fed scan below must match.
    const std::shared_ptr<FileSearch> search = searchPiecesBetween(x, y, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    const std::string_view whole(text.constData(), size_t(text.size()));
    FoundRows once;
    search->searchText(whole, lineRule, once);
    const QStringList expected = foundRows(once);

    // Each line end is pushed and becomes the next start, so lineEnds holds every offset where a
    // line stops under this rule; the loop ends once an end reaches the text's size.
    std::vector<size_t> lineEnds;
    for (size_t at = 0; at < whole.size();)
        lineEnds.push_back(at = lineEnd(whole, at, lineRule));
    // Every cut into two pieces, then a piece a line.
    std::vector<std::vector<size_t>> cuttings;
    // One cutting per line end, each splitting the text there into a head and the rest; the cut at
    // the final end feeds the whole text in one call.
    for (const size_t end : lineEnds)
        cuttings.push_back({end});
    // The last cutting feeds one line per call, the most boundaries the scan can meet.
    cuttings.push_back(lineEnds);
    for (const std::vector<size_t>& cuts : cuttings) {
        FoundRows found;
        // A fresh scan per cutting, so what it carries between feeds comes only from this
        // cutting's earlier pieces.
        const std::unique_ptr<TextScan> scan = search->scanText(lineRule);
        size_t from = 0;
        for (const size_t cut : cuts) {
            scan->feed(whole.substr(from, cut - from), found);
            from = cut;
        }
        // Feeds whatever lies after the last cut; skipped when the cut already reached the end, so
        // no empty piece is fed.
        if (from < whole.size())
            scan->feed(whole.substr(from), found);
        QCOMPARE(foundRows(found), expected);
        // The crLfText flag the scan records must also match the whole search's, whatever the
        // cutting.
        QCOMPARE(found.crLfText, once.crLfText);
    }
}

void BetweenCommandTest::caseModeChangedDuringARunAppliesFromTheNextFile()
{
    // The case of X is taken at a file's start: ticking "Turn off case sensitivity" while the
    // run yields inside the first file changes nothing there, and applies to the second file.
    BetweenFixture f;
    f.addFile("one.txt", "A1;A2;a3;");
    f.addFile("two.txt", "A1;A2;a3;");
    f.dialog.set("a", ";", 1, 0);
    bool ticked = false;
    // The hook runs on every yield; ticked limits it to one change, made at the first yield that
    // sees one row.
    f.events.onYield = [&](long long) {
        if (!ticked && f.results.rowCount() == 1) {
            f.inputs.setCheck(Option::IgnoreCase, 1);
            ticked = true;
        }
    };
    f.between.startBetweenRun();
    QVERIFY(ticked);
    // Worked: the first file is searched with case kept, its segments "A1", "A2", "a3" give only
    // "a3"; the tick lands once that row is in, and the second file, searched ignoring case, gives
    // "A1", "A2" and "a3".
    QCOMPARE(f.resultRows(), (QStringList{"a3", "A1", "A2", "a3"}));
}

void BetweenCommandTest::includeOptions_data()
{
    QTest::addColumn<int>("includeStart");
    QTest::addColumn<int>("includeEnd");
    QTest::addColumn<QStringList>("rows");
    // With X "p" and Y "n" on kRain, a ticked start keeps "p" and a ticked end keeps "n"; clearing
    // both leaves "ai" and "lai".
    QTest::newRow("both ticked") << 1 << 1 << QStringList{"pain", "plain"};
    QTest::newRow("both clear") << 0 << 0 << QStringList{"ai", "lai"};
    QTest::newRow("X only") << 1 << 0 << QStringList{"pai", "plai"};
    QTest::newRow("Y only") << 0 << 1 << QStringList{"ain", "lain"};
}

void BetweenCommandTest::includeOptions()
{
    QFETCH(int, includeStart);
    QFETCH(int, includeEnd);
    QFETCH(QStringList, rows);
    BetweenFixture f;
    f.addFile("rain.txt", kRain.toUtf8());
    f.dialog.set("p", "n", includeStart, includeEnd);
    f.between.startBetweenRun();
    QCOMPARE(f.resultRows(), rows);
    // One column without the source option; an empty boxes.shown means no message box appeared.
    QCOMPARE(f.headers(), QStringList{"Results/7000"});
    QVERIFY(f.boxes.shown.empty());

    // The two-column layout puts the listed path beside every piece.
    BetweenFixture two;
    // addFile returns the path as the file list holds it, which every two-column row carries
    // before its "|".
    const QString path = two.addFile("rain.txt", kRain.toUtf8());
    two.dialog.set("p", "n", includeStart, includeEnd);
    two.inputs.setCheck(Option::ShowSource, 1);
    two.between.startBetweenRun();
    QCOMPARE(two.resultRows(), (QStringList{path + "|" + rows[0], path + "|" + rows[1]}));
    QCOMPARE(two.headers(), (QStringList{"Source Filename/3000", "Extraction Results/4400"}));
}

void BetweenCommandTest::pieceSpanningLinesKeepsItsLineBreak()
{
    BetweenFixture f;
    f.addFile("lf.txt", "<p class=\"x\">one\ntwo</p>\n");
    // The mark opens the second file but is part of no row; with both ends dropped each row is the
    // text between the tag and "</p>", with the line break its file holds, LF in one and CR LF in
    // the other.
    f.addFile("crlf.txt", "\xEF\xBB\xBF<p class=\"x\">three\r\nfour</p>\r\n");
    f.dialog.set("class=\"x\">", "</p>", 0, 0);
    f.between.startBetweenRun();
    QCOMPARE(f.resultRows(), (QStringList{"one\ntwo", "three\r\nfour"}));
}

void BetweenCommandTest::rowsDropXAndJoinYByTheirUnits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<int>("removeDuplicates");
    QTest::addColumn<QStringList>("bothClear");
    QTest::addColumn<QStringList>("xOnly");
    QTest::addColumn<QStringList>("yOnly");
    QTest::addColumn<QStringList>("bothTicked");
    using namespace Qt::StringLiterals;
    // 0xD800 alone is a lone surrogate, which has no UTF-8 form, so cases holding it set utf16Only
    // and are written only as UTF-16.
    const QChar lone(char16_t(0xD800));
    // One text with X, Y, the case and duplicate flags, and its expected rows under the four
    // include settings: both clear, X only, Y only, both ticked.
    struct Case {
        const char* name;
        QString text;
        QString x;
        QString y;
        int ignoreCase;
        int removeDuplicates;
        QStringList bothClear, xOnly, yOnly, bothTicked;
        bool utf16Only = false;
    };
    // Worked: in "[]x[y]" the piece "[" is empty once X is dropped and gives no row, so both clear
    // lists only "y"; in the CR LF case typed X "\n<" and Y ">\n" match "\r\n<" and ">\r\n", so
    // both ticked gives "\r\n<cut>\r\n".
    const std::vector<Case> cases = {
        // KELVIN SIGN is three bytes of UTF-8 and one unit, as k is: one unit is dropped.
        {"X matched by a longer character of any case", u"\u212Aab; kcd;"_s, "k", ";", 1, 0, {"ab", "cd"},
            {u"\u212Aab"_s, "kcd"}, {"ab;", "cd;"}, {u"\u212Aab;"_s, "kcd;"}},
        {"X outside the BMP", u"\U0001F600\u00FCn;"_s, u"\U0001F600"_s, ";", 0, 0, {u"\u00FCn"_s},
            {u"\U0001F600\u00FCn"_s}, {u"\u00FCn;"_s}, {u"\U0001F600\u00FCn;"_s}},
        {"a piece that is X alone", "[]x[y]", "[", "]", 0, 0, {"y"}, {"[", "[y"}, {"]", "y]"}, {"[]", "[y]"}},
        {"joined rows as duplicates", "[a][a][b]", "[", "]", 0, 1, {"a", "b"}, {"[a", "[b"}, {"a]", "b]"},
            {"[a]", "[b]"}},
        {"line breaks in X and Y, CR LF file", "a\r\n<cut>\r\nrest\r\n", "\n<", ">\n", 0, 0, {"cut"},
            {"\r\n<cut"}, {"cut>\r\n"}, {"\r\n<cut>\r\n"}},
        {"a lone surrogate in the piece", "[" + QString(lone) + "z]", "[", "]", 0, 0, {QString(lone) + "z"},
            {"[" + QString(lone) + "z"}, {QString(lone) + "z]"}, {"[" + QString(lone) + "z]"}, true},
        {"a lone surrogate in Y", "[az" + QString(lone) + "!", "[", QString(lone), 0, 0, {"az"}, {"[az"},
            {"az" + QString(lone)}, {"[az" + QString(lone)}, true},
    };
    for (const Case& c : cases) {
        // The text's UTF-16 units copied byte for byte from memory, two bytes a unit, to follow
        // the "\xFF\xFE" mark.
        const QByteArray utf16 = QByteArray(reinterpret_cast<const char*>(c.text.utf16()), c.text.size() * 2);
        const auto add = [&](const char* form, const QByteArray& bytes) {
            QTest::addRow("%s, %s", c.name, form) << bytes << c.x << c.y << c.ignoreCase << c.removeDuplicates
                                                  << c.bothClear << c.xOnly << c.yOnly << c.bothTicked;
        };
        // Every case that can be written as UTF-8 runs unmarked, marked and as UTF-16, so each row
        // list is checked against three forms of one text.
        if (!c.utf16Only) {
            add("no mark", c.text.toUtf8());
            add("UTF-8 mark", "\xEF\xBB\xBF" + c.text.toUtf8());
        }
        add("UTF-16", "\xFF\xFE" + utf16);
    }
}

// A row's X is dropped and Y added by their UTF-16 units, whatever the text's form in memory.
void BetweenCommandTest::rowsDropXAndJoinYByTheirUnits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(int, ignoreCase);
    QFETCH(int, removeDuplicates);
    QFETCH(QStringList, bothClear);
    QFETCH(QStringList, xOnly);
    QFETCH(QStringList, yOnly);
    QFETCH(QStringList, bothTicked);
    // The four include settings as (includeX, includeY) pairs, each with the rows it must give.
    const std::vector<std::pair<std::pair<int, int>, QStringList>> options
        = {{{0, 0}, bothClear}, {{1, 0}, xOnly}, {{0, 1}, yOnly}, {{1, 1}, bothTicked}};
    for (const auto& [include, rows] : options) {
        // A fresh fixture per setting, so no setting's rows meet another's results.
        BetweenFixture f;
        f.addFile("one.txt", bytes);
        f.dialog.set(x, y, include.first, include.second);
        f.inputs.setCheck(Option::IgnoreCase, ignoreCase);
        f.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
        f.between.startBetweenRun();
        QCOMPARE(f.resultRows(), rows);
        QVERIFY(f.boxes.shown.empty());
    }
}

void BetweenCommandTest::pairsAreFoundWhereverTheReaderCutsTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<int>("includeX");
    QTest::addColumn<int>("includeY");
    QTest::addColumn<QStringList>("rows");
    // The reader gives a file without a UTF-8 mark in pieces of 65,536 characters.
    constexpr qsizetype kPiece = 65536;
    const auto dots = [](qsizetype count) { return QString(count, QLatin1Char('.')); };
    struct Case {
        const char* name;
        QString text;
        QString x;
        QString y;
        int includeX;
        int includeY;
        QStringList rows;
    };
    // kPiece + 4500 characters makes one row longer than a reader piece; twoPiecesLong makes one
    // that spans two cuts.
    const QString longPiece(kPiece + 4500, QLatin1Char('a'));
    const QString twoPiecesLong(2 * kPiece + 10, QLatin1Char('b'));
    // Worked, first case: "<in>" takes 4 characters and the dots kPiece - 8, so "<across>" starts
    // at kPiece - 4 and its ">" lies at kPiece + 3, across the first cut; in "X cut" and "Y cut"
    // the two-character X or Y sits at kPiece - 1 and kPiece.
    const std::vector<Case> cases = {
        {"X before the cut, Y after it", "<in>" + dots(kPiece - 8) + "<across>" + dots(5000), "<", ">", 0, 0,
            {"in", "across"}},
        {"pairs inside one piece as before", "<one>" + dots(100) + "<two>" + dots(kPiece) + "<three>", "<", ">", 1, 1,
            {"<one>", "<two>", "<three>"}},
        {"the first X after a Y starts the piece across the cut",
            "<a>" + dots(kPiece - 10) + "<b" + dots(20) + "<c>", "<", ">", 1, 0,
            {"<a", "<b" + dots(20) + "<c"}},
        {"X cut", dots(kPiece - 1) + "<<piece>>", "<<", ">>", 0, 0, {"piece"}},
        {"Y cut", dots(kPiece - 6) + "[[abc]]", "[[", "]]", 0, 1, {"abc]]"}},
        {"a piece longer than one reader piece", "{" + longPiece + "}" + dots(10), "{", "}", 0, 0, {longPiece}},
        {"a piece over two cuts", dots(7) + "{" + twoPiecesLong + "}", "{", "}", 0, 0, {twoPiecesLong}},
        {"line breaks in X and Y across the cut, CR LF file", dots(kPiece - 2) + "\r\n<cut>\r\nrest\r\n",
            "\n<", ">\n", 1, 1, {"\r\n<cut>\r\n"}},
    };
    // Each case is written unmarked, UTF-8 marked and as UTF-16, all three expecting the same
    // rows.
    for (const Case& c : cases) {
        const QByteArray utf16 = QByteArray(reinterpret_cast<const char*>(c.text.utf16()), c.text.size() * 2);
        QTest::addRow("%s, no mark", c.name) << c.text.toUtf8() << c.x << c.y << c.includeX << c.includeY << c.rows;
        QTest::addRow("%s, UTF-8 mark", c.name)
            << "\xEF\xBB\xBF" + c.text.toUtf8() << c.x << c.y << c.includeX << c.includeY << c.rows;
        QTest::addRow("%s, UTF-16", c.name) << "\xFF\xFE" + utf16 << c.x << c.y << c.includeX << c.includeY << c.rows;
    }
}

// The reader's pieces change no result: every pair is found wherever it lies in the file.
void BetweenCommandTest::pairsAreFoundWhereverTheReaderCutsTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(int, includeX);
    QFETCH(int, includeY);
    QFETCH(QStringList, rows);
    BetweenFixture f;
    f.addFile("long.txt", bytes);
    f.dialog.set(x, y, includeX, includeY);
    f.between.startBetweenRun();
    QCOMPARE(f.resultRows(), rows);
    QVERIFY(f.boxes.shown.empty());
}

void BetweenCommandTest::emptyPieceIsSkippedAndGetsTheBlankRow_data()
{
    QTest::addColumn<int>("twoColumns");
    QTest::addColumn<int>("blankLine");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("blank line off") << 0 << 0 << QStringList{"b"};
    QTest::newRow("blank line on") << 0 << 1 << QStringList{"", "b"};
    // With two columns the file's path comes before "|"; pn.txt's pieces are all empty once p and
    // n are dropped, so it gives only the blank row.
    QTest::newRow("blank line on, two columns") << 1 << 1 << QStringList{"{pn}|", "{xbx}|b"};
}

void BetweenCommandTest::emptyPieceIsSkippedAndGetsTheBlankRow()
{
    QFETCH(int, twoColumns);
    QFETCH(int, blankLine);
    QFETCH(QStringList, rows);
    BetweenFixture f;
    // pn.txt holds two pieces that are empty without X and Y; xbx.txt gives "b".
    const QString pn = f.addFile("pn.txt", "pn pn");
    const QString xbx = f.addFile("xbx.txt", "pbn");
    f.dialog.set("p", "n", 0, 0);
    f.inputs.setCheck(Option::ShowSource, twoColumns);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, blankLine);
    f.between.startBetweenRun();
    QStringList expected = rows;
    // Paths are known only once the files are added, so the placeholders are swapped in
    // afterwards.
    expected.replaceInStrings("{pn}", pn).replaceInStrings("{xbx}", xbx);
    QCOMPARE(f.resultRows(), expected);
}

void BetweenCommandTest::droppedDuplicateStillCountsAsFound()
{
    BetweenFixture f;
    // c.txt holds no "[" at all, so it is the one file with nothing found.
    f.addFile("a.txt", "[v][w]");
    f.addFile("b.txt", "[v]");
    f.addFile("c.txt", "nothing here");
    f.dialog.set("[", "]", 0, 0);
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, 1);
    f.between.startBetweenRun();
    // b.txt's only piece is a duplicate and gives no row, yet no blank row either.
    QCOMPARE(f.resultRows(), (QStringList{"v", "w", ""}));
}

void BetweenCommandTest::inputChecksInTheirOrder_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("message");
    // Empty X with no files gives the fill-out message, not the files one: the texts are checked
    // before the file list.
    QTest::newRow("empty X, no files") << ""
                                       << "n" << false << QString(kFillOutBetweenTexts);
    QTest::newRow("empty Y") << "p"
                             << "" << true << QString(kFillOutBetweenTexts);
    QTest::newRow("no files") << "p"
                              << "n" << false << "No files added.";
}

void BetweenCommandTest::inputChecksInTheirOrder()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, withFile);
    QFETCH(QString, message);
    BetweenFixture f;
    if (withFile)
        f.addFile("a.txt", "pan");
    // A row from before the run shows that a refused start leaves the results alone.
    f.results.addRow(u"earlier");
    f.dialog.set(x, y, 1, 1);
    f.between.startBetweenRun();
    QCOMPARE(f.boxes.texts(), QStringList{message});
    // The box has no icon, no title and only an OK button.
    QCOMPARE(f.boxes.shown[0].icon, MessageIcon::None);
    QCOMPARE(f.boxes.shown[0].title, QString());
    QCOMPARE(f.boxes.shown[0].buttons, MessageButtons::Ok);
    // The results and their headers stay as they were.
    QCOMPARE(f.resultRows(), QStringList{"earlier"});
    QCOMPARE(f.headers(), QStringList{"Results/7300"});
    QVERIFY(!f.between.runInProgress());
    // No pointer change at all: a refused start never reaches the busy pointer set for each file.
    QVERIFY(f.dialogPointer.history.empty());
}

void BetweenCommandTest::progressAndPointerResetAfterEveryFile()
{
    BetweenFixture f;
    f.addFile("one.txt", "pan");
    f.addFile("two.txt", "pun");
    f.dialog.set("p", "n", 1, 1);
    f.between.startBetweenRun();
    // Worked, two files: each file sets the bar to its share with its caption, one of two as 50
    // and two of two as 100, and the bar returns to 0 with "Progress Bar" once that file is done.
    QCOMPARE(f.progress.values, (std::vector<double>{50.0, 0.0, 100.0, 0.0}));
    QCOMPARE(
        f.progress.texts, (QStringList{"Processing: one.txt", "Progress Bar", "Processing: two.txt", "Progress Bar"}));
    QCOMPARE(f.dialogPointer.history,
        (std::vector<Pointer>{Pointer::Busy, Pointer::Default, Pointer::Busy, Pointer::Default}));
    // Only the dialog's pointer turns busy; the main window's pointer history stays empty.
    QVERIFY(f.pointer.history.empty());
    // At least the yield of each file; the run also yields between pieces and while it waits.
    QVERIFY(f.events.yields >= 2);
}

void BetweenCommandTest::ownRunFlagIndependentOfTheMainWindow()
{
    BetweenFixture f;
    f.addFile("a.txt", "pan");
    f.addFile("b.txt", "pin");
    f.dialog.set("p", "n", 1, 1);
    QStringList seenDuringLineRun;
    // The first yield comes before the between run has given a row; a second start of the same
    // command is ignored there, while the main window's all-lines command runs to its end inside
    // the yield.
    f.events.onYield = [&](long long yields) {
        if (yields == 1) {
            f.between.startBetweenRun(); // the dialog's own second start does nothing
            f.commands.startAllLinesRun(); // the main window's command is not blocked
            seenDuringLineRun = f.resultRows();
        }
    };
    f.between.startBetweenRun();
    QCOMPARE(seenDuringLineRun, (QStringList{"pan", "pin"}));
    // Worked: the line run's "pan" and "pin" come first, then the between run's pieces with p and
    // n both kept, "pan" and "pin" again.
    QCOMPARE(f.resultRows(), (QStringList{"pan", "pin", "pan", "pin"}));
    QVERIFY(!f.between.runInProgress());
    QVERIFY(f.boxes.shown.empty());
}

void BetweenCommandTest::changesDuringTheRunApplyFromTheNextFile()
{
    BetweenFixture f;
    f.addFile("a.txt", "<a>;<b>;");
    f.addFile("b.txt", "<a>;(b);");
    f.dialog.set("<", ";", 1, 1);
    // Changed in the yield of the second file.
    bool changed = false;
    f.events.onYield = [&](long long) {
        // The caption for b.txt is shown before that file's inputs are taken, so a change made in
        // this yield already applies to b.txt.
        if (!changed && f.progress.texts.endsWith(QStringLiteral("Processing: b.txt"))) {
            f.dialog.set("(", ";", 0, 0);
            f.inputs.setCheck(Option::ShowSource, 1);
            changed = true;
        }
    };
    f.between.startBetweenRun();
    // Worked: a.txt with "<" and ";" kept gives "<a>;" and "<b>;"; b.txt, now with X "(" and both
    // ends dropped, gives "b)" behind its path, while the header stays the one-column header of
    // the run's start.
    QCOMPARE(f.resultRows(), (QStringList{"<a>;", "<b>;", f.files.firstText(1).toString() + "|b)"}));
    QCOMPARE(f.headers(), QStringList{"Results/7000"});
}

void BetweenCommandTest::unreadableFileIsReportedAndTheRunGoesOn()
{
    BetweenFixture f;
    // A path put straight into the list with no file written for it, so reading it fails.
    f.files.addRow(f.folder.path("gone.txt"));
    f.addFile("b.txt", "pan");
    f.dialog.set("p", "n", 1, 1);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, 1);
    f.between.startBetweenRun();
    QVERIFY(!f.boxes.errorReports().isEmpty());
    QVERIFY(f.boxes.errorReports().front().contains("No such file or directory"));
    QVERIFY(f.boxes.errorReports().front().contains("Extract1.ReadFileToStringNoLine"));
    // Worked: the missing file comes first, gives its report and, with the blank-row option, the
    // "" row; b.txt then gives "pan", so the run went on past the failure and ended.
    QCOMPARE(f.resultRows(), (QStringList{"", "pan"}));
    QVERIFY(!f.between.runInProgress());
}

QTEST_MAIN(BetweenCommandTest)
#include "tst_BetweenCommand.moc"
