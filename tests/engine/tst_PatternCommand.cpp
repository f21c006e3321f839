/*
 * Checks the pattern command end to end over real files. PatternFixture extends the shared
 * extraction fixture with three parts: a sink that records the line of every row it passes on,
 * fake pattern inputs that run() fills in, and a PatternCommand built on the fixture's context.
 * Each test adds files, sets options such as ignore case, show source or remove duplicates, and
 * runs. It then compares the shown rows, the recorded lines, the headers, the cells or the message
 * boxes. The last test builds its expected rows independently, matching each line from
 * plain::linesOf with QRegularExpression, and demands the same rows and lines from the command.
 */
#include "engine/ExtractionFixture.h"
#include "engine/PatternCommand.h"
#include "engine/PlainExtraction.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The command reads its pattern and its across-lines choice back through these overrides. They
// return the plain public fields that PatternFixture::run sets just before each run.
class FakePatternInputs : public PatternInputs {
public:
    QString patternText() const override { return pattern; }
    bool acrossLines() const override { return across; }

    QString pattern;
    bool across = false;
};

// The results list, with the line (from 1) each row was given with.
class LineRecordingSink : public ResultsListSink {
public:
    using ResultsListSink::ResultsListSink;

    // The line is recorded before the row is forwarded, so the recorded lines keep the order of
    // the rows. The +1 turns the zero-based line into the one-based numbers the expected lists
    // use.
    void addRow(const QString* path, const ResultText& text, qint64 line) override
    {
        lines.push_back(line + 1);
        ResultsListSink::addRow(path, text, line);
    }
    void addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override
    {
        for (qsizetype k = from; k < to; ++k)
            lines.push_back(firstLine + found.lines[size_t(k)] + 1);
        ResultsListSink::addRows(path, found, from, to, firstLine);
    }

    QList<qint64> lines;
};

// Members are built in declaration order, so sink, dialog and dialogPointer already exist when
// command is constructed with them. The constructor body then routes the context's rows through
// the recording sink.
struct PatternFixture : ExtractionFixture {
    PatternFixture() { context.sink = &sink; }

    // The rows with the tab between columns shown as "|" and the source path left out.
    QStringList rows() const
    {
        QStringList shown;
        for (QString row : resultRows()) {
            row.replace(QLatin1Char('\t'), QLatin1Char('|'));
            // With the source shown, a row begins with the file's full path. Everything up to and
            // including the first "|" is cut, so "<folder>/a.txt|ann" becomes "ann". Rows without
            // the source are kept whole by mid(0). This lets one expected list serve both layouts.
            shown << row.mid(row.startsWith(folder.path(QString())) ? row.indexOf(QLatin1Char('|')) + 1 : 0);
        }
        return shown;
    }

    void run(const QString& pattern, bool across = false)
    {
        dialog.pattern = pattern;
        dialog.across = across;
        // The run happens while this Work on the fixture's events is alive, and the guard ends
        // when run() returns.
        EventLoop::Work work(events);
        command.startPatternRun();
    }

    LineRecordingSink sink{results};
    FakePatternInputs dialog;
    FakePointer dialogPointer;
    PatternCommand command{context, dialog, dialogPointer};
};

// Each UTF-16 code unit is two bytes, hence size() * 2. For example, "a" becomes the two mark
// bytes plus two more, four bytes in all.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

class PatternCommandTest : public QObject {
    Q_OBJECT
private slots:
    void rowsAndLines_data();
    void rowsAndLines();
    void headersNameTheColumns_data();
    void headersNameTheColumns();
    void duplicatesNeedEveryColumnEqual_data();
    void duplicatesNeedEveryColumnEqual();
    void refusedBeforeTheRun_data();
    void refusedBeforeTheRun();
    void runawayFileIsReportedAndTheRunGoesOn_data();
    void runawayFileIsReportedAndTheRunGoesOn();
    void literalPatternGivesTheRowsOfContaining_data();
    void literalPatternGivesTheRowsOfContaining();
    void stopKeepsTheRowsTaken();
    void lineColumnFollowsTheSource_data();
    void lineColumnFollowsTheSource();
    void bytesGiveTheMatchesOfTheirText_data();
    void bytesGiveTheMatchesOfTheirText();
};

void PatternCommandTest::rowsAndLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<qint64>>("lines");

    const QByteArray log("id=1 user=ann\nnothing here\nuser=bob id=2 user=cy\n");
    QTest::newRow("whole matches") << log << "user=\\w+" << false << false
                                   << QStringList{"user=ann", "user=bob", "user=cy"} << QList<qint64>{1, 3, 3};
    QTest::newRow("one group") << log << "user=(\\w+)" << false << false << QStringList{"ann", "bob", "cy"}
                               << QList<qint64>{1, 3, 3};
    // On the third line the first match is "user=bob", which has no "id=" before it, so group 1 is
    // empty and gives "|bob". The next match then starts at "id=2 user=cy".
    QTest::newRow("groups as columns, an unmatched one empty")
        << log << "(?:id=(\\d)\\s)?user=(\\w+)" << false << false << QStringList{"1|ann", "|bob", "2|cy"}
        << QList<qint64>{1, 3, 3};
    QTest::newRow("named groups") << log << "(?<key>\\w+)=(?<value>\\w+)" << false << false
                                  << QStringList{"id|1", "user|ann", "user|bob", "id|2", "user|cy"}
                                  << QList<qint64>{1, 1, 3, 3, 3};
    QTest::newRow("an empty match is a row and moves on") << QByteArray("ab\n\nb") << "a?" << false << false
                                                          << QStringList{"a", "", "", "", "", ""}
                                                          << QList<qint64>{1, 1, 1, 2, 3, 3};
    QTest::newRow("case counts") << QByteArray("Error 1\nerror 2\nERROR 3") << "error (\\d)" << false << false
                                 << QStringList{"2"} << QList<qint64>{2};
    QTest::newRow("case ignored") << QByteArray("Error 1\nerror 2\nERROR 3") << "error (\\d)" << true << false
                                  << QStringList{"1", "2", "3"} << QList<qint64>{1, 2, 3};
    QTest::newRow("each line on its own: no match across a break") << QByteArray("begin\nend") << "begin\\nend"
                                                                   << false << false << QStringList{}
                                                                   << QList<qint64>{};
    QTest::newRow("across lines: the line where a match begins")
        << QByteArray("x\nbegin\nmiddle\nend\nbegin\nend") << "begin\\n(?:(\\w+)\\n)?end" << false << true
        << QStringList{"middle", ""} << QList<qint64>{2, 5};
    QTest::newRow("across lines in a CR LF file with a UTF-8 mark")
        << QByteArray("\xEF\xBB\xBFone\r\ntwo\r\nthree") << "^t\\w+$" << false << true << QStringList{"two", "three"}
        << QList<qint64>{2, 3};
    QTest::newRow("UTF-8") << QByteArray("größe=12\nstraße=7") << "(\\w+)=(\\d+)" << false << false
                           << QStringList{"größe|12", "straße|7"} << QList<qint64>{1, 2};
    QTest::newRow("UTF-16 with its mark") << utf16le("größe=12\r\nГород=7\r\n") << "(\\w+)=(\\d+)" << false << false
                                          << QStringList{"größe|12", "Город|7"} << QList<qint64>{1, 2};
    QTest::newRow("UTF-16 across lines") << utf16le("a\r\nkey\r\nb") << "^k.." << false << true << QStringList{"key"}
                                         << QList<qint64>{2};
    QTest::newRow("Windows-1252 bytes") << QByteArray("caf\xE9=1\n\x93quoted\x94=2") << "(\\S+)=(\\d)" << false << false
                                        << QStringList{"café|1", "“quoted”|2"} << QList<qint64>{1, 2};
    QTest::newRow("case ignored outside ASCII") << QByteArray("ÉTÉ été") << "été" << true << false
                                                << QStringList{"ÉTÉ", "été"} << QList<qint64>{1, 1};
}

void PatternCommandTest::rowsAndLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, pattern);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, across);
    QFETCH(QStringList, rows);
    QFETCH(QList<qint64>, lines);
    // Each case runs with the source both off and on. rows() strips the path, so one expected list
    // covers both runs. Only the sub-item count per row differs: one with the source, none
    // without.
    for (const bool showSource : {false, true}) {
        PatternFixture f;
        f.addFile("a.txt", file);
        f.inputs.setCheck(Option::IgnoreCase, ignoreCase ? 1 : 0);
        f.inputs.setCheck(Option::ShowSource, showSource ? 1 : 0);
        f.run(pattern, across);
        QVERIFY2(f.boxes.shown.empty(), qPrintable(f.boxes.texts().join(';')));
        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.sink.lines, lines);
        for (qsizetype row = 0; row < f.results.rowCount(); ++row)
            QCOMPARE(f.results.subItemCount(row), showSource ? 1 : 0);
    }
}

void PatternCommandTest::headersNameTheColumns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("showSource");
    QTest::addColumn<QStringList>("headers");

    // The numbers after the slash divide one total among the columns. One column takes 7000. With
    // the source, 3000 goes to it and 4400 to the rest, split as 2200 each for two groups. Eight
    // groups would get 7000/8 = 875 each, but they are kept at 1000.
    QTest::newRow("no groups, one column: the usual layout") << "a+" << false << QStringList{"Results/7000"};
    QTest::newRow("no groups, with the source") << "a+" << true
                                                << QStringList{"Source Filename/3000", "Extraction Results/4400"};
    QTest::newRow("one group") << "x(a+)" << false << QStringList{"Group 1/7000"};
    QTest::newRow("named and numbered groups with the source")
        << "(?<user>\\w+)@(\\w+)" << true << QStringList{"Source Filename/3000", "user/2200", "Group 2/2200"};
    QTest::newRow("many groups keep a least width") << "(a)(b)(c)(d)(e)(f)(g)(h)" << false
                                                    << QStringList{"Group 1/1000", "Group 2/1000", "Group 3/1000",
                                                           "Group 4/1000", "Group 5/1000", "Group 6/1000",
                                                           "Group 7/1000", "Group 8/1000"};
}

void PatternCommandTest::headersNameTheColumns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, showSource);
    QFETCH(QStringList, headers);
    PatternFixture f;
    f.addFile("a.txt", "aaa");
    f.inputs.setCheck(Option::ShowSource, showSource ? 1 : 0);
    f.run(pattern);
    QCOMPARE(f.headers(), headers);
}

void PatternCommandTest::duplicatesNeedEveryColumnEqual_data()
{
    QTest::addColumn<bool>("showSource");
    QTest::addColumn<QStringList>("rows");

    // One column: a row repeated in another file is a duplicate; with the source it is not.
    QTest::newRow("one column") << false << QStringList{"ann|1", "ann|2", "bob|1"};
    QTest::newRow("with the source") << true << QStringList{"ann|1", "ann|2", "bob|1", "ann|1"};
}

void PatternCommandTest::duplicatesNeedEveryColumnEqual()
{
    QFETCH(bool, showSource);
    QFETCH(QStringList, rows);
    PatternFixture f;
    // The second "ann=1" in a.txt is dropped in both cases because even its source matches. Only
    // the copy in b.txt depends on whether the source column is shown.
    f.addFile("a.txt", "ann=1\nann=2\nann=1\nbob=1\n");
    f.addFile("b.txt", "ann=1\n");
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    f.inputs.setCheck(Option::ShowSource, showSource ? 1 : 0);
    f.run("(\\w+)=(\\d)");
    QCOMPARE(f.rows(), rows);
}

void PatternCommandTest::refusedBeforeTheRun_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << kFillOutPattern;
    // Position 9 is the length of "user=(\\w+" as typed, the end of the text, where the missing
    // parenthesis is found.
    QTest::newRow("invalid, with PCRE2's message and the position")
        << "user=(\\w+" << "This pattern cannot be used: missing closing parenthesis at position 9.";
}

void PatternCommandTest::refusedBeforeTheRun()
{
    QFETCH(QString, pattern);
    QFETCH(QString, message);
    PatternFixture f;
    f.addFile("a.txt", "user=ann");
    // This row stands for earlier results. It must survive a refused pattern, so the list may not
    // be cleared before the pattern is accepted.
    f.results.addRow(QStringLiteral("kept"));
    f.run(pattern);
    QCOMPARE(f.boxes.texts(), QStringList{message});
    QCOMPARE(f.resultRows(), QStringList{"kept"});
    QVERIFY(!f.command.runInProgress());
}

void PatternCommandTest::runawayFileIsReportedAndTheRunGoesOn_data()
{
    QTest::addColumn<bool>("across");
    QTest::newRow("each line") << false;
    QTest::newRow("across lines") << true;
}

void PatternCommandTest::runawayFileIsReportedAndTheRunGoesOn()
{
    QFETCH(bool, across);
    PatternFixture f;
    // The nested quantifier backtracks heavily on 40 a's followed by no b. Only that line should
    // exceed a PCRE2 limit. The first line "ab" still matches before it, with group 1 "a".
    const QString hostile = f.addFile("hostile.txt", "ab\n" + QByteArray(40, 'a') + "!b\naa\n");
    f.addFile("fine.txt", "aa\n");
    f.run("(a+)+b", across);
    const QStringList reports = f.boxes.errorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.front().contains(hostile), qPrintable(reports.front()));
    QVERIFY2(reports.front().contains("the match limit") || reports.front().contains("the heap limit")
            || reports.front().contains("the JIT stack limit"),
        qPrintable(reports.front()));
    // The match before the runaway line stands; the next file is searched as always.
    QCOMPARE(f.rows(), QStringList{"a"});
    // The same fixture is run again. The expected list holds only this run's four rows, with no
    // "a" left from the first run. Those rows come from the three lines of hostile.txt and the one
    // line of fine.txt.
    f.run("(a+)", across);
    QCOMPARE(f.rows(), (QStringList{"a", QString(40, 'a'), "aa", "aa"}));
}

void PatternCommandTest::literalPatternGivesTheRowsOfContaining_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreCase");

    for (const bool ignoreCase : {false, true}) {
        const char* mode = ignoreCase ? "case ignored" : "case counts";
        QTest::addRow("ASCII, %s", mode) << "Error" << ignoreCase;
        QTest::addRow("characters a pattern would read, %s", mode) << "a.b*(c)\\E[d]" << ignoreCase;
        QTest::addRow("Kelvin sign and long s, %s", mode) << "ks" << ignoreCase;
        QTest::addRow("final sigma, %s", mode) << "σ" << ignoreCase;
        QTest::addRow("ß, %s", mode) << "ß" << ignoreCase;
        QTest::addRow("outside the BMP, %s", mode) << "𐐨" << ignoreCase;
    }
}

void PatternCommandTest::literalPatternGivesTheRowsOfContaining()
{
    QFETCH(QString, text);
    QFETCH(bool, ignoreCase);
    const QByteArray lines = "Error one\nerror two\nERROR\nnone\n"
                             "a.b*(c)\\E[d] and A.B*(C)\\E[D]\nab\n"
                             "\xE2\x84\xAA\xC5\xBF KS ks Ks\n"
                             "ΣΑΣ ςσ\nß SS ẞ\n𐐀 𐐨\n";
    QStringList containing;
    QStringList byPattern;
    for (const bool byLiteral : {false, true}) {
        PatternFixture f;
        f.addFile("a.txt", lines);
        f.addFile("b.txt", "\xEF\xBB\xBF" + lines);
        f.addFile("c.txt", utf16le(QString::fromUtf8(lines)));
        f.inputs.setCheck(Option::IgnoreCase, ignoreCase ? 1 : 0);
        f.inputs.setCheck(Option::ShowSource, 1);
        if (byLiteral) {
            // Each line holding the text: the line, matched whole around the literal.
            QString quoted = text;
            // A literal "\E" inside the text would end the \Q quote early. Each one becomes
            // "\E\\E\Q": close the quote, match a backslash and E, then reopen. For example,
            // "a\Eb" becomes "\Qa\E\\E\Qb" inside the pattern.
            quoted.replace(QStringLiteral("\\E"), QStringLiteral("\\E\\\\E\\Q"));
            // Anchoring and the lazy ".*?" make the match the whole line. Each row therefore
            // equals the row Containing gives for the same line, in all three encodings of the
            // file.
            f.run(QStringLiteral("^.*?\\Q") + quoted + QStringLiteral("\\E.*$"));
            // Paths are removed because each fixture has its own folder. Without this, the two
            // runs could never compare equal.
            byPattern = f.resultRows().replaceInStrings(f.folder.path(QString()), QString());
        } else {
            f.inputs.setField(Field::ContainingText, text);
            EventLoop::Work work(f.events);
            f.commands.startContainingRun();
            containing = f.resultRows().replaceInStrings(f.folder.path(QString()), QString());
        }
    }
    // At least one row must exist, or two empty lists would pass trivially.
    QVERIFY(!containing.isEmpty());
    QCOMPARE(byPattern, containing);
}

void PatternCommandTest::stopKeepsTheRowsTaken()
{
    PatternFixture f;
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += "n=" + QByteArray::number(i) + "\n";
    f.addFile("a.txt", many);
    f.addFile("b.txt", many);
    long long stopAt = 0;
    // The stop is requested at the first yield that sees 50 or more rows. stopAt stays non-zero
    // afterwards, so later yields request nothing.
    f.events.onYield = [&](long long count) {
        if (stopAt == 0 && f.results.rowCount() >= 50) {
            stopAt = count;
            f.events.requestStop();
        }
    };
    // The stop surfaces as a StopRequested thrown out of the run. The command must still report no
    // run in progress afterwards.
    QVERIFY_THROWS_EXCEPTION(StopRequested, f.run("n=(\\d+)"));
    QVERIFY(!f.command.runInProgress());
    const QStringList rows = f.rows();
    // Between 50 and fewer than the 400 rows the two whole files would give.
    QVERIFY(rows.size() >= 50 && rows.size() < 400);
    // The rows run 0..199 from a.txt, then restart at 0 from b.txt. Row i equal to i % 200 shows
    // that the kept rows are in order with none lost before the stop.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], QString::number(i % 200));
}

void PatternCommandTest::lineColumnFollowsTheSource_data()
{
    QTest::addColumn<bool>("showSource");
    QTest::addColumn<QStringList>("shown"); // captions, then each row's cells, joined by "|"

    QTest::newRow("the line first, then the groups") << false << QStringList{"Line|Group 1|Group 2", "1|id|1", "2|n|22"};
    QTest::newRow("the source, the line, then the groups")
        << true << QStringList{"Source Filename|Line|Group 1|Group 2", "a.txt|1|id|1", "a.txt|2|n|22"};
}

void PatternCommandTest::lineColumnFollowsTheSource()
{
    QFETCH(bool, showSource);
    QFETCH(QStringList, shown);
    PatternFixture f;
    f.addFile("a.txt", "id=1\nn=22\n");
    f.inputs.setCheck(Option::ShowSource, showSource ? 1 : 0);
    f.results.setLineColumnShown(true);
    f.run("(\\w+)=(\\d+)");
    QStringList cells;
    QStringList seen;
    // Columns are read from 1 through columnCount inclusive. The captions form the first entry,
    // followed by one entry per row with the folder path removed from the cells.
    for (int column = 1; column <= f.results.columnCount(); ++column)
        cells << f.results.columnCaption(column);
    seen << cells.join('|');
    for (qsizetype row = 0; row < f.results.rowCount(); ++row) {
        cells.clear();
        for (int column = 1; column <= f.results.columnCount(); ++column)
            cells << f.results.cellText(row, column).toString().replace(f.folder.path(QString()), QString());
        seen << cells.join('|');
    }
    QCOMPARE(seen, shown);
}

namespace {

// Lines of log text with invalid UTF-8 and Windows-1252 bytes, user= and order= in either case,
// near misses of them, and every line break, past several pieces of 256 KiB.
QByteArray mixedLog(quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so a failing case can be repeated.
    QRandomGenerator random(seed);
    const QList<QByteArray> parts{"user=ann ", "USER=Bob ", "user=caf\xE9 ", "user=\x93q\x94 ", "user=\xC3 ", "usEr=\xC3\xA9t\xC3\xA9 ",
        "\xE2\x82 ", "\xED\xA0\x80 ", "\xFF", "k\xE2\x84\xAA\xC5\xBF ", "uses= ", "user ", "=x ", "plain words ", "id=7 ",
        "order=\xE9 ", "ORDER=n ", "Order=\xC3\xA9 "};
    const QList<QByteArray> breaks{"\n", "\r\n", "\r"};
    QByteArray bytes;
    // 700,000 bytes is about 2.7 pieces of 256 KiB, so lines and matches fall near piece
    // boundaries.
    while (bytes.size() < 700'000) {
        // bounded(6) yields 0 to 5 parts, so some lines are empty before their break.
        const int count = random.bounded(6);
        for (int i = 0; i < count; ++i)
            bytes += parts[random.bounded(int(parts.size()))];
        bytes += breaks[random.bounded(int(breaks.size()))];
    }
    return bytes;
}

// Near misses of order= in every place, so many that a screen of two of its bytes gives up and the
// rest of the piece is searched another way, then the rest: bytes that may be no UTF-8, and matches.
QByteArray nearMissesThen(const QByteArray& rest)
{
    // The first line gives one true match ahead of the near misses.
    QByteArray bytes("before order=one\n");
    for (int i = 0; i < 300; ++i)
        bytes += "xrder= oxder= orxer= ordxr= ordex= orderx ";
    return bytes + "\n" + rest;
}

} // namespace

void PatternCommandTest::bytesGiveTheMatchesOfTheirText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("ignoreCase");

    const QByteArray log = mixedLog(7);
    const QByteArray windows1252("caf\xE9 user=\xE9t\xE9\r\n\x93user=quoted\x94\r\nuser=\x80\x81\x8D\r\n");
    for (const bool ignoreCase : {false, true}) {
        const char* mode = ignoreCase ? "case ignored" : "case counts";
        QTest::addRow("a literal start, %s", mode) << log << "user=(\\w+)" << ignoreCase;
        QTest::addRow("a literal start without k or s, %s", mode) << log << "order=(\\w+)" << ignoreCase;
        QTest::addRow("a byte every match holds, %s", mode) << log << "\\w+=(\\w*)" << ignoreCase;
        QTest::addRow("a literal with k and s, %s", mode) << log << "k\\W*(\\w+)" << ignoreCase;
        QTest::addRow("a literal outside ASCII, %s", mode) << log << "\u00E9t(\\w*)" << ignoreCase;
        QTest::addRow("Windows-1252, %s", mode) << windows1252 << "user=(\\S+)" << ignoreCase;
        QTest::addRow("near misses, then invalid bytes, %s", mode)
            << nearMissesThen("order=caf\xE9\n\x80 ORDER=two\n") << "order=(\\w+)" << ignoreCase;
        QTest::addRow("near misses, then valid UTF-8, %s", mode)
            << nearMissesThen("order=caf\xC3\xA9\nORDER=two\n") << "order=(\\w+)" << ignoreCase;
    }
}

// The matches over a file's bytes, screened as they are read, are those of the plain way: each
// line decoded (invalid bytes as Windows-1252) and matched alone with Qt's own PCRE2.
void PatternCommandTest::bytesGiveTheMatchesOfTheirText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, pattern);
    QFETCH(bool, ignoreCase);
    // Unicode properties let \w and case folding reach letters outside ASCII in the reference
    // matches.
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption
            | (ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
    QVERIFY(expression.isValid());
    QStringList rows;
    QList<qint64> lines;
    const QStringList fileLines = plain::linesOf(file);
    for (qsizetype j = 0; j < fileLines.size(); ++j) {
        // Every match on a line gives its group 1 as a row and the one-based line j + 1. This
        // mirrors what the sink records.
        for (QRegularExpressionMatchIterator it = expression.globalMatch(fileLines[j]); it.hasNext();) {
            rows << it.next().captured(1);
            lines << j + 1;
        }
    }
    // The expected rows must not be empty, so every case actually exercises matching.
    QVERIFY(!rows.isEmpty());

    PatternFixture f;
    f.addFile("a.txt", file);
    f.inputs.setCheck(Option::IgnoreCase, ignoreCase ? 1 : 0);
    f.run(pattern);
    QVERIFY2(f.boxes.shown.empty(), qPrintable(f.boxes.texts().join(';')));
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.sink.lines, lines);
}

QTEST_MAIN(PatternCommandTest)
#include "tst_PatternCommand.moc"
