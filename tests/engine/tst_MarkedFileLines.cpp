#include "engine/ExtractionFixture.h"
#include "engine/FakeTextSetItems.h"
#include "engine/TextSetCommand.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// Files with a UTF-8 mark split at CR LF when they hold one and at LF when they hold LF alone;
// every line command sees the same lines of such a file, through the whole read, the screened
// read of "containing" and the head read of lines by number.
class MarkedFileLinesTest : public QObject {
    Q_OBJECT
private slots:
    void everyLineCommandSeesTheSameLines_data();
    void everyLineCommandSeesTheSameLines();
};

namespace {

const QByteArray kMark("\xEF\xBB\xBF");

QStringList holding(const QStringList& lines, const QString& text, bool wanted)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (line.contains(text) == wanted)
            kept << line;
    }
    return kept;
}

// Lines past a reader's first head chunk, so that lines by number must look further.
QByteArray manyLines(const char* lineBreak)
{
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += (i % 2 == 0 ? "line " : "other ") + QByteArray::number(i) + lineBreak;
    return bytes;
}

QStringList manyLinesText()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << (i % 2 == 0 ? "line " : "other ") + QString::number(i);
    return lines;
}

} // namespace

void MarkedFileLinesTest::everyLineCommandSeesTheSameLines_data()
{
    QTest::addColumn<QByteArray>("afterMark");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LF only") << QByteArray("line 1\nother\nline 3") << QStringList{"line 1", "other", "line 3"};
    QTest::newRow("CR LF only") << QByteArray("line 1\r\nother\r\nline 3")
                                << QStringList{"line 1", "other", "line 3"};
    QTest::newRow("mixed LF and CR LF: CR LF ends a line")
        << QByteArray("line 1\nother\r\nline 3\n") << QStringList{"line 1\nother", "line 3\n"};
    QTest::newRow("lone CR ends nothing") << QByteArray("line 1\rother\rline 3")
                                          << QStringList{"line 1\rother\rline 3"};
    QTest::newRow("LF at the very end") << QByteArray("line 1\nother\n") << QStringList{"line 1", "other", ""};
    QTest::newRow("CR LF at the very end") << QByteArray("line 1\r\n") << QStringList{"line 1", ""};
    QTest::newRow("mark only") << QByteArray() << QStringList{""};
    QTest::newRow("LF only, many lines") << manyLines("\n") << manyLinesText() + QStringList{""};
    QTest::newRow("LF lines, then one CR LF far on")
        << manyLines("\n") + "end\r\nlast" << QStringList{QString::fromUtf8(manyLines("\n") + "end"), "last"};
    // The line break is decided by a scan of the bytes in reads: a CR LF split between two of its
    // reads still counts, a CR at the end of one read before another byte does not.
    for (const qsizetype read : {qsizetype(64) << 10, qsizetype(1) << 20}) {
        const QByteArray before(read - 1, 'a');
        QTest::addRow("CR LF split at byte %lld", static_cast<long long>(read))
            << before + "\r\nlast" << QStringList{QString::fromUtf8(before), "last"};
        QTest::addRow("CR, then no LF, at byte %lld", static_cast<long long>(read))
            << before + "\rx\nlast" << QStringList{QString::fromUtf8(before + "\rx"), "last"};
    }
}

void MarkedFileLinesTest::everyLineCommandSeesTheSameLines()
{
    QFETCH(QByteArray, afterMark);
    QFETCH(QStringList, lines);
    ExtractionFixture f;
    f.addFile("marked.txt", kMark + afterMark);

    TextReaders readers;
    QCOMPARE(readers.ReadFileToStringLine(f.files.firstText(0).toString()).data.toStringList(), lines);

    f.commands.startAllLinesRun();
    QCOMPARE(f.resultRows(), lines);

    f.inputs.setField(Field::ContainingText, "line");
    f.commands.startContainingRun();
    QCOMPARE(f.resultRows(), holding(lines, "line", true));

    f.inputs.setField(Field::NotContainingText, "line");
    f.commands.startNotContainingRun();
    QCOMPARE(f.resultRows(), holding(lines, "line", false));

    f.inputs.setField(Field::LineNumbers, "1,2,3");
    f.commands.startByNumberRun();
    QCOMPARE(f.resultRows(), lines.mid(0, 3));

    FakeTextSetItems set;
    set.list = {"line"};
    FakePointer dialogPointer;
    TextSetCommand textSets(f.context, set, dialogPointer, [] { });
    // The text-set run adds to the rows already there.
    f.results.clearRows();
    textSets.startTextSetRun();
    QCOMPARE(f.resultRows(), holding(lines, "line", true));
    QVERIFY2(f.boxes.shown.empty(), qPrintable(f.boxes.texts().join('\n')));
}

QTEST_GUILESS_MAIN(MarkedFileLinesTest)
#include "tst_MarkedFileLines.moc"
