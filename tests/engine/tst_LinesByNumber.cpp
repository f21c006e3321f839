/*
 * Tests "Extract Lines By Number:" through ExtractionFixture. The comma-separated list in the
 * line-numbers field selects lines by number in each file, and rows come in file order rather than
 * list order. An entry that fails to parse gives an error report and is skipped, while the other
 * entries still select lines. The cases cover number parsing (rounding, hexadecimal, octal,
 * exponent), overflow, duplicates across files, the order of reports against reading, and the
 * input checks.
 */
#include "engine/ExtractionFixture.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

// "Extract Lines By Number:".
class LinesByNumberTest : public QObject {
    Q_OBJECT
private slots:
    void numberList_data();
    void numberList();
    void reportsComeBeforeAnyFileIsRead();
    void lineFortyThousand();
    void sameLineInTwoFilesOnceWithDuplicatesRemoved();
    void inputChecks();
};

void LinesByNumberTest::numberList_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("reportDescriptions");
    // Two files: A..G and a..c.
    QTest::newRow("1,3,4") << "1,3,4" << QStringList{"A", "C", "D", "a", "c"} << QStringList{};
    QTest::newRow("spaces around numbers") << " 1, 3 ,4" << QStringList{"A", "C", "D", "a", "c"} << QStringList{};
    QTest::newRow("file order, not list order") << "3,1" << QStringList{"A", "C", "a", "c"} << QStringList{};
    QTest::newRow("a number twice") << "2,2" << QStringList{"B", "b"} << QStringList{};
    // An empty entry, a trailing comma and a range each give a "Type mismatch" report. The entries
    // that parse still select their lines.
    QTest::newRow("empty entry") << "1,,3" << QStringList{"A", "C", "a", "c"} << QStringList{"Type mismatch"};
    QTest::newRow("trailing comma") << "1,3," << QStringList{"A", "C", "a", "c"} << QStringList{"Type mismatch"};
    QTest::newRow("no ranges") << "2-4" << QStringList{"B", "b"} << QStringList{"Type mismatch"};
    QTest::newRow("half rounds to even, down") << "2.5" << QStringList{"B", "b"} << QStringList{};
    QTest::newRow("half rounds to even, up") << "3.5" << QStringList{"D"} << QStringList{};
    QTest::newRow("hexadecimal") << "&H3" << QStringList{"C", "c"} << QStringList{};
    QTest::newRow("octal") << "&O7" << QStringList{"G"} << QStringList{};
    QTest::newRow("space inside a number") << "1 2" << QStringList{} << QStringList{"Type mismatch"};
    QTest::newRow("space inside, small value") << "0 3" << QStringList{"C", "c"} << QStringList{"Type mismatch"};
    // Numbers past the last line, zero and negative numbers select nothing and give no report.
    QTest::newRow("beyond the last line, zero, negative") << "99,0,-1" << QStringList{} << QStringList{};
    QTest::newRow("text") << "abc,2" << QStringList{"B", "b"} << QStringList{"Type mismatch"};
    // 40000 gives an "Overflow" report, while the 1 after it is still used.
    QTest::newRow("out of range") << "40000,1" << QStringList{"A", "a"} << QStringList{"Overflow"};
    QTest::newRow("exponent") << "4e0" << QStringList{"D"} << QStringList{};
}

void LinesByNumberTest::numberList()
{
    QFETCH(QString, input);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, reportDescriptions);
    ExtractionFixture f;
    f.addFile("letters.txt", "A\nB\nC\nD\nE\nF\nG\n");
    f.addFile("small.txt", "a\r\nb\r\nc");
    f.inputs.setField(Field::LineNumbers, input);
    f.inputs.setCheck(Option::BlankRowIfNothingFound, 1); // no blank rows in this command
    f.commands.startByNumberRun();
    QCOMPARE(f.resultRows(), rows);
    QStringList expectedReports;
    // Every report is the description followed by the same location and closing text.
    for (const QString& description : reportDescriptions)
        expectedReports << description
                + "\r\nin Corvane2021/08/31.Form1.PushButton7_Click at line 134\r\r"
                  "Please email screenshot of this message to support@tarvolen.example";
    QCOMPARE(f.boxes.errorReports(), expectedReports);
}

void LinesByNumberTest::reportsComeBeforeAnyFileIsRead()
{
    ExtractionFixture f;
    f.addFile("a.txt", "A\nB");
    f.inputs.setField(Field::LineNumbers, "x,,2");
    qsizetype progressWhenReported = -1;
    f.boxes.onShow = [&](const FakeMessageBoxes::Shown&) {
        if (progressWhenReported < 0)
            progressWhenReported = qsizetype(f.progress.values.size());
    };
    f.commands.startByNumberRun();
    QCOMPARE(f.boxes.errorReports().size(), 2);
    QCOMPARE(progressWhenReported, 0);
    QCOMPARE(f.resultRows(), QStringList{"B"});
}

void LinesByNumberTest::lineFortyThousand()
{
    ExtractionFixture f;
    QByteArray text;
    for (int line = 1; line <= 40001; ++line)
        text += "line " + QByteArray::number(line) + "\n";
    f.addFile("long.txt", text);
    f.inputs.setField(Field::LineNumbers, "40000");
    f.commands.startByNumberRun();
    QCOMPARE(f.resultRows(), QStringList{"line 40000"});
    QCOMPARE(f.boxes.errorReports().size(), 1);
    QVERIFY(f.boxes.errorReports().front().startsWith("Overflow\r\n"));
}

void LinesByNumberTest::sameLineInTwoFilesOnceWithDuplicatesRemoved()
{
    ExtractionFixture f;
    f.addFile("a.txt", "same\nx");
    f.addFile("b.txt", "same\ny");
    f.inputs.setField(Field::LineNumbers, "1,2");
    f.inputs.setCheck(Option::RemoveDuplicates, 1);
    f.commands.startByNumberRun();
    // With duplicates removed, b.txt's "same" is dropped because a.txt's first line matches it,
    // which leaves three rows.
    QCOMPARE(f.resultRows(), (QStringList{"same", "x", "y"}));
}

void LinesByNumberTest::inputChecks()
{
    ExtractionFixture f;
    f.results.addRow(u"kept");
    // The first run has an empty field and no files; the second has "1" but no files. An empty
    // field is reported ahead of the missing files, and the existing results are left untouched.
    f.commands.startByNumberRun();
    f.inputs.setField(Field::LineNumbers, "1");
    f.commands.startByNumberRun();
    QCOMPARE(f.boxes.texts(), (QStringList{"Fill out text to use to extract lines.", "No files added."}));
    QCOMPARE(f.resultRows(), QStringList{"kept"});
}

QTEST_GUILESS_MAIN(LinesByNumberTest)
#include "tst_LinesByNumber.moc"
