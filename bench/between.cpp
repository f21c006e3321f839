// Benchmarks of "Extract Between X and Y": the search over large texts and a whole run over a
// 200 MB file with a million pieces. Not a test; run by hand (QBENCHMARK options apply).
#include "engine/BetweenCommand.h"
#include "engine/FileSearch.h"
#include "engine/ExtractionFixture.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// Number of records generated. It is also the expected piece count for the exact and case-ignored
// searches, and for the run that keeps duplicates.
constexpr qsizetype kPieces = 1000000;

// A million records of about 200 characters: "...<v=NNNNNN>...;" with X "<v=" and Y ">".
QByteArray recordText()
{
    QByteArray text;
    // Each record is 180 + 3 + 6 + 3 = 192 bytes, so 201 per piece reserves more than enough and
    // the appends never reallocate.
    text.reserve(kPieces * 201);
    const QByteArray filler(180, 'a');
    for (qsizetype i = 0; i < kPieces; ++i)
        text += filler + "<v=" + QByteArray::number(i % 999983).rightJustified(6, '0') + ">;\n";
    return text;
}

// Fixed answers with X "<v=" and Y ">", so the run needs no input from a user.
struct NoInputs : BetweenInputs {
    QString startText() const override { return QStringLiteral("<v="); }
    QString endText() const override { return QStringLiteral(">"); }
    int includeStartValue() const override { return 0; }
    int includeEndValue() const override { return 0; }
    quint64 inputsVersion() const override { return 0; }
};

} // namespace

class BetweenBenchmark : public QObject {
    Q_OBJECT
private slots:
    // Built once for all rows; the text is pure ASCII, so Latin-1 keeps one character per byte.
    void initTestCase() { text_ = QString::fromLatin1(recordText()); }
    void searchMillionPieces_data();
    void searchMillionPieces();
    void runOver200MegabyteFile_data();
    void runOver200MegabyteFile();

private:
    QString text_;
};

void BetweenBenchmark::searchMillionPieces_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("exact") << "<v="
                           << ">" << false << kPieces;
    // The upper-case X matches the lower-case "<v=" in the text only because case is ignored.
    QTest::newRow("case ignored") << "<V="
                                  << ">" << true << kPieces;
    // Every segment misses X: a search that ran past its segment would be quadratic here.
    QTest::newRow("X never found") << "<w="
                                   << ";" << false << qsizetype(0);
}

void BetweenBenchmark::searchMillionPieces()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, ignoreCase);
    QFETCH(qsizetype, expected);
    const auto mode = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Converted outside QBENCHMARK so that only piecesBetween is timed; the count checked is the
    // one from the last iteration.
    const std::string text = text_.toStdString();
    std::vector<RawPiece> pieces;
    QBENCHMARK
    {
        pieces = piecesBetween(text, x, y, mode);
    }
    QCOMPARE(qsizetype(pieces.size()), expected);
}

void BetweenBenchmark::runOver200MegabyteFile_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("removeDuplicates");
    QTest::newRow("no mark") << QByteArray() << 0;
    // These are the UTF-8 byte order mark; the expected count stays kPieces, so the mark must
    // neither add nor hide a piece.
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") << 0;
    QTest::newRow("duplicates removed") << QByteArray() << 1;
}

void BetweenBenchmark::runOver200MegabyteFile()
{
    QFETCH(QByteArray, mark);
    QFETCH(int, removeDuplicates);
    ExtractionFixture f;
    f.addFile("big.txt", mark + text_.toLatin1());
    f.inputs.setCheck(Option::RemoveDuplicates, removeDuplicates);
    NoInputs dialog;
    FakePointer dialogPointer;
    BetweenCommand command(f.context, dialog, dialogPointer);
    // Runs once, because a single pass over 200 MB is already long.
    QBENCHMARK_ONCE
    {
        command.startBetweenRun();
    }
    // With duplicates removed, only the 999983 distinct values remain.
    QCOMPARE(f.results.rowCount(), removeDuplicates ? 999983 : kPieces);
    QVERIFY(f.boxes.shown.empty());
}

QTEST_GUILESS_MAIN(BetweenBenchmark)
#include "between.moc"
