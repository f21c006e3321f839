/*
 * Qt Test cases for TextReaders: the line reader ReadFileToStringLine, the piece reader
 * ReadFileToStringNoLine and CheckByteOrderMark, together with the free helpers decodeAnsi,
 * SplitTextToLines and FileExists. Each case writes its bytes to a file under a TempFolder, reads
 * it with a TextReaders and compares the ReadResult's data and failure reports with a table.
 * Several cases treat an unlimited read of the same file as the truth, and check that a read with
 * a line limit, a smaller head chunk or a LineScreen keeps the same lines. The last case reads
 * files one after another through one TextReaders while an earlier result is still held, then
 * clears bufferPool.
 */
#include "reading/BufferPool.h"
#include "reading/Decoding.h"
#include "reading/TextReaders.h"
#include "support/ScreenedLines.h"
#include "support/TempFiles.h"

#include <QtTest>

using namespace strandel;
using strandel::testing::TempFolder;
using strandel::testing::linesHolding;
using strandel::testing::linesKept;

class TextReadersTest : public QObject {
    Q_OBJECT
private slots:
    void lineReader_data();
    void lineReader();
    void pieceReader_data();
    void pieceReader();
    void byteOrderMark_data();
    void byteOrderMark();
    void lineLimitKeepsTheFirstLines_data();
    void lineLimitKeepsTheFirstLines();
    void lineLimitKeepsTheFailures_data();
    void lineLimitKeepsTheFailures();
    void missingFileThroughLineReader();
    void missingFileThroughPieceReader();
    void folderIsReportedNotRead();
    void ansiDecodingKeepsEveryByte_data();
    void ansiDecodingKeepsEveryByte();
    void splitTextToLines_data();
    void splitTextToLines();
    void fileExists();
    void screenedReadKeepsTheLinesHoldingTheText_data();
    void screenedReadKeepsTheLinesHoldingTheText();
    void reusedBuffersHoldOnlyTheirOwnFile_data();
    void reusedBuffersHoldOnlyTheirOwnFile();
};

void TextReadersTest::lineReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The rows show how the line reader splits. Without a mark, a final break adds no empty line,
    // but behind a UTF-8 mark a trailing CR LF leaves an empty last line. A lone CR never ends a
    // line. Behind a UTF-8 mark, once the file holds a CR LF, a lone LF stays inside its line. An
    // empty file, a file holding only a mark, or a single FF byte (too short to be a mark, so read
    // as Windows-1252) still gives at least one line.
    QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
    QTest::newRow("utf-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{QString()};
    QTest::newRow("FF FE only") << QByteArray("\xFF\xFE") << QStringList{QString()};
    QTest::newRow("single FF is ansi") << QByteArray("\xFF") << QStringList{QStringLiteral("\u00FF")};
    QTest::newRow("CR LF without mark") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF behind utf-8 mark") << QByteArray("\xEF\xBB\xBF" "a\r\nb\r\n") << QStringList{"a", "b", ""};
    QTest::newRow("lone LF without mark") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("LF only behind utf-8 mark") << QByteArray("\xEF\xBB\xBF" "a\nb") << QStringList{"a", "b"};
    QTest::newRow("lone LF beside CR LF behind utf-8 mark")
        << QByteArray("\xEF\xBB\xBF" "a\nb\r\nc") << QStringList{"a\nb", "c"};
    QTest::newRow("lone CR stays in the line") << QByteArray("a\rb\n") << QStringList{"a\rb"};
    QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << QStringList{"", "", "x"};
    QTest::newRow("utf-8 text without mark") << QByteArray("gr\xC3\xBC\xC3\x9F") << QStringList{"grüß"};
    QTest::newRow("windows-1252 byte") << QByteArray("caf\xE9 \x80") << QStringList{"café €"};
    // Wide encodings are recognised by their marks; the mark is dropped and a CR LF made of wide
    // units still ends a line.
    QTest::newRow("utf-16 LE") << QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10) << QStringList{"a", "b"};
    QTest::newRow("utf-16 BE") << QByteArray("\xFE\xFF\0a\0\n\0b", 8) << QStringList{"a", "b"};
    QTest::newRow("utf-32 LE") << QByteArray("\xFF\xFE\0\0" "a\0\0\0\n\0\0\0", 12) << QStringList{"a"};
    QTest::newRow("utf-32 BE") << QByteArray("\0\0\xFE\xFF\0\0\0z", 8) << QStringList{"z"};
    // An odd last byte of UTF-16 becomes U+FFFD rather than being dropped, and NUL bytes stay
    // inside the text.
    QTest::newRow("odd utf-16 tail") << QByteArray("\xFF\xFE" "a\0b", 5) << QStringList{QStringLiteral("a\uFFFD")};
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b\n", 4) << QStringList{QString::fromUtf16(u"a\0b", 3)};
}

void TextReadersTest::lineReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TempFolder folder;
    TextReaders readers;
    const ReadResult result = readers.ReadFileToStringLine(folder.write("f.txt", bytes));
    QVERIFY(result.failures.empty());
    // Comparing as a QStringList checks the number of lines as well as their text.
    QCOMPARE(result.data.toStringList(), lines);
}

void TextReadersTest::pieceReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("pieceLengths");
    QTest::addColumn<QString>("firstPieceStart");
    // The piece reader keeps line breaks and cuts only by size. Without a mark, 150000 characters
    // come in pieces of 65536, so the row expects 65536, 65536 and 150000 - 131072 = 18928. Behind
    // a UTF-8 mark the same amount comes as one piece. An empty file still gives one empty piece,
    // and a mark's bytes never appear in a piece.
    QTest::newRow("empty file") << QByteArray() << QList<int>{0} << QString();
    QTest::newRow("utf-8 mark only") << QByteArray("\xEF\xBB\xBF") << QList<int>{0} << QString();
    QTest::newRow("150000 characters") << QByteArray(150000, 'x') << QList<int>{65536, 65536, 18928} << "x";
    QTest::newRow("utf-8 mark gives one piece") << QByteArray("\xEF\xBB\xBF") + QByteArray(150000, 'y')
                                                << QList<int>{150000} << "y";
    QTest::newRow("line breaks kept") << QByteArray("a\r\nb") << QList<int>{4} << "a\r\nb";
    QTest::newRow("FF FE mark not in piece") << QByteArray("\xFF\xFEq\0", 4) << QList<int>{1} << "q";
}

void TextReadersTest::pieceReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, pieceLengths);
    QFETCH(QString, firstPieceStart);
    TempFolder folder;
    TextReaders readers;
    const ReadResult result = readers.ReadFileToStringNoLine(folder.write("f.txt", bytes));
    QVERIFY(result.failures.empty());
    QList<int> lengths;
    for (qsizetype i = 0; i < result.data.count(); ++i)
        lengths << int(result.data.at(i).size());
    QCOMPARE(lengths, pieceLengths);
    QVERIFY(result.data.at(0).startsWith(firstPieceStart));
}

void TextReadersTest::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<bool>("utf8");
    // unicode is what CheckByteOrderMark returns, true for the UTF-16 and UTF-32 marks; utf8 is
    // what it leaves in Utf8BomFound. EF BB is only two of the UTF-8 mark's three bytes, so it
    // sets neither.
    QTest::newRow("utf-32 LE") << QByteArray("\xFF\xFE\0\0", 4) << true << false;
    QTest::newRow("utf-32 BE") << QByteArray("\0\0\xFE\xFF", 4) << true << false;
    QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBFx") << false << true;
    QTest::newRow("utf-16 LE") << QByteArray("\xFF\xFE") << true << false;
    QTest::newRow("utf-16 BE") << QByteArray("\xFE\xFF") << true << false;
    QTest::newRow("EF BB is too short") << QByteArray("\xEF\xBB") << false << false;
    QTest::newRow("plain") << QByteArray("abc") << false << false;
}

void TextReadersTest::byteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unicode);
    QFETCH(bool, utf8);
    TempFolder folder;
    TextReaders readers;
    // The flag is set beforehand, so the rows expecting false show that the check clears it rather
    // than merely never setting it.
    readers.Utf8BomFound = true;
    QCOMPARE(readers.CheckByteOrderMark(folder.write("f", bytes)), unicode);
    QCOMPARE(readers.Utf8BomFound, utf8);
}

// Flattens each failure into "procedure line description", so that whole failure chains compare as
// string lists and a mismatch prints readably.
static QStringList describe(const std::vector<ReportedFailure>& failures)
{
    QStringList list;
    for (const ReportedFailure& failure : failures)
        list << failure.procedureLiteral + QLatin1Char(' ') + QString::number(failure.line) + QLatin1Char(' ')
                    + failure.description;
    return list;
}

void TextReadersTest::lineLimitKeepsTheFirstLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray utf8Lines = QByteArray("\xC3\xA9\n\xE2\x82\xAC\n\xF0\x9F\x98\x80\n").repeated(4);
    // Breaks, marks and multi-byte sequences are placed so that head chunks of 4 to 9 bytes cut
    // them in every way; a text without a final break, a single line and an empty file cover the
    // ends.
    QTest::newRow("utf-8 mark and CR LF") << QByteArray("\xEF\xBB\xBF" "ab\r\ncd\r\n\r\nef\rg\r\nh\r\n");
    QTest::newRow("utf-8 mark, CR and LF split by a chunk")
        << QByteArray("\xEF\xBB\xBF" "a\r\n\r\n\r\nbcdefg\r\n\r\nh");
    QTest::newRow("utf-8 mark and LF only") << QByteArray("\xEF\xBB\xBF" "ab\ncd\n\nef\rg\nh\n");
    QTest::newRow("utf-8 mark, LF lines, then a CR LF past the first chunks")
        << QByteArray("\xEF\xBB\xBF" "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\r\nk\nl");
    QTest::newRow("multi-byte characters across chunks") << utf8Lines;
    QTest::newRow("invalid utf-8 stays windows-1252") << QByteArray("\xE2\x82\nx\xC3\n\x80\x80\xE2\n");
    QTest::newRow("utf-16 LE, units cut by chunks") << QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\n\0\xAC\x20\n\0c\0", 18);
    QTest::newRow("utf-16 BE, surrogate pair") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\0\n\0x\0\n\0y", 14);
    QTest::newRow("utf-32 LE") << QByteArray("\xFF\xFE\0\0" "a\0\0\0\n\0\0\0b\0\0\0\n\0\0\0", 20);
    QTest::newRow("no final line break") << QByteArray("one\ntwo\nthree");
    QTest::newRow("CR before LF dropped, lone CR kept") << QByteArray("a\r\nb\rc\n\r\n\rd");
    QTest::newRow("one line") << QByteArray("only");
    QTest::newRow("empty file") << QByteArray();
}

// Every limit, read in chunks of every small size, gives the first lines of the whole read.
void TextReadersTest::lineLimitKeepsTheFirstLines()
{
    QFETCH(QByteArray, bytes);
    TempFolder folder;
    const QString path = folder.write("f.txt", bytes);
    TextReaders whole;
    const QStringList all = whole.ReadFileToStringLine(path).data.toStringList();
    // This covers every chunk size from 4 to 9 and every limit from 0 to one past the line count.
    // A limited read may give more lines than asked, but its first limit lines must equal the
    // whole read's, and both mark flags must match. For example, with 5 lines in all and a limit
    // of 7, got needs at least min(7, 5) = 5 lines, all equal to the whole read.
    for (qsizetype chunk = 4; chunk <= 9; ++chunk) {
        for (qsizetype limit = 0; limit <= all.size() + 1; ++limit) {
            TextReaders limited;
            limited.headChunkBytes = chunk;
            const ReadResult result = limited.ReadFileToStringLine(path, limit);
            QVERIFY(result.failures.empty());
            const QStringList got = result.data.toStringList();
            const QString where = QStringLiteral("chunk %1, limit %2").arg(chunk).arg(limit);
            QVERIFY2(got.size() >= std::min(limit, all.size()), qPrintable(where));
            QVERIFY2(got.mid(0, limit) == all.mid(0, limit), qPrintable(where));
            QCOMPARE(limited.Utf8BomFound, whole.Utf8BomFound);
            QCOMPARE(limited.UnicodeBomFound, whole.UnicodeBomFound);
        }
    }
}

void TextReadersTest::lineLimitKeepsTheFailures_data()
{
    // The folder row makes "sub" a directory by writing a file inside it.
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing file") << false;
    QTest::newRow("folder") << true;
}

void TextReadersTest::lineLimitKeepsTheFailures()
{
    QFETCH(bool, folder);
    TempFolder temp;
    if (folder)
        temp.write("sub/inner.txt", "x");
    const QString path = temp.path(folder ? "sub" : "gone.txt");
    TextReaders whole;
    const ReadResult expected = whole.ReadFileToStringLine(path);
    QVERIFY(!expected.failures.empty());
    // A line limit must not change what a failed read reports or the data it leaves, compared with
    // the unlimited read of the same path.
    for (qsizetype limit : {0, 1, 5}) {
        TextReaders limited;
        const ReadResult result = limited.ReadFileToStringLine(path, limit);
        QCOMPARE(describe(result.failures), describe(expected.failures));
        QCOMPARE(result.data.toStringList(), expected.data.toStringList());
    }
}

void TextReadersTest::missingFileThroughLineReader()
{
    TempFolder folder;
    TextReaders readers;
    // A missing file leaves one empty line and a chain of four reports. The line reader reports
    // "No such file or directory", a second procedure reports the same error, and then that
    // procedure adds two "Object required" reports.
    const ReadResult result = readers.ReadFileToStringLine(folder.path("gone.txt"));
    QCOMPARE(result.data.toStringList(), QStringList{QString()});
    const QString missing = QStringLiteral("No such file or directory");
    QCOMPARE(describe(result.failures),
             (QStringList{"Corvane2021/08/31.Extract1.ReadFileToStringLine 100 " + missing,
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSOLine 102 " + missing,
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSOLine 106 Object required",
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSOLine 120 Object required"}));
}

void TextReadersTest::missingFileThroughPieceReader()
{
    TempFolder folder;
    TextReaders readers;
    const ReadResult result = readers.ReadFileToStringNoLine(folder.path("gone.txt"));
    // The piece reader leaves one empty piece, and its chain has six reports. It reports the
    // missing file twice itself; a second procedure then reports it once more and adds three
    // "Object required" reports.
    QCOMPARE(result.data.count(), 1);
    QCOMPARE(result.data.at(0).toString(), QString());
    const QString missing = QStringLiteral("No such file or directory");
    QCOMPARE(describe(result.failures),
             (QStringList{"Corvane2021/08/31.Extract1.ReadFileToStringNoLine 100 " + missing,
                          "Corvane2021/08/31.Extract1.ReadFileToStringNoLine 102 " + missing,
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSO 102 " + missing,
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSO 104 Object required",
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSO 108 Object required",
                          "Corvane2021/08/31.Extract1.ReadFileToStringFSO 122 Object required"}));
}

void TextReadersTest::folderIsReportedNotRead()
{
    TempFolder folder;
    folder.write("sub/inner.txt", "x");
    TextReaders readers;
    // A directory is not read as text: the data is one empty line, and the first report carries
    // the system's "Is a directory" text.
    const ReadResult result = readers.ReadFileToStringLine(folder.path("sub"));
    QCOMPARE(result.data.toStringList(), QStringList{QString()});
    QVERIFY(!result.failures.empty());
    QCOMPARE(result.failures.front().description, QStringLiteral("Is a directory"));
}

void TextReadersTest::ansiDecodingKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // decodeAnsi decodes valid UTF-8 sequences as UTF-8 and every other byte on its own as
    // Windows-1252, so no byte is lost. A byte that 1252 leaves undefined becomes the code point
    // of the same value, and each byte of an overlong, surrogate or truncated sequence becomes its
    // own character.
    QTest::newRow("undefined 1252 bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                          << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\u00C0\u00AF");
    QTest::newRow("surrogate half") << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ED\u00A0\u20AC");
    QTest::newRow("truncated sequence at end") << QByteArray("ok\xE2\x82") << QStringLiteral("ok\u00E2\u201A");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("\U0001F600");
    QTest::newRow("long ascii run") << QByteArray("abcdefghijklmnopqrstuvwxyz") << QStringLiteral("abcdefghijklmnopqrstuvwxyz");
}

void TextReadersTest::ansiDecodingKeepsEveryByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeAnsi(std::string_view(bytes.constData(), size_t(bytes.size()))), text);
}

void TextReadersTest::splitTextToLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // If the text holds a CR LF, only CR LF ends a line; otherwise LF does. A lone CR stays in its
    // line, a final break leaves an empty last line, and empty text gives one empty line.
    QTest::newRow("empty") << QString() << QStringList{QString()};
    QTest::newRow("final CR LF") << QStringLiteral("a\r\n") << QStringList{"a", ""};
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringList{"a\r", "b"};
    QTest::newRow("LF only") << QStringLiteral("a\rb\nc\n") << QStringList{"a\rb", "c", ""};
    QTest::newRow("LF beside a CR LF") << QStringLiteral("a\nb\r\nc") << QStringList{"a\nb", "c"};
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringList{"a\rb"};
}

void TextReadersTest::splitTextToLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitTextToLines(text).toStringList(), lines);
}

void TextReadersTest::fileExists()
{
    TempFolder folder;
    // folder.path("") names the folder itself, so FileExists is also true for a directory; an
    // empty path gives false.
    QVERIFY(FileExists(folder.write("a.txt", "x")));
    QVERIFY(FileExists(folder.path("")));
    QVERIFY(!FileExists(folder.path("missing")));
    QVERIFY(!FileExists(QString()));
}

void TextReadersTest::screenedReadKeepsTheLinesHoldingTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<bool>("readWhole");
    // readWhole marks the rows where the screened read must fall back to the whole file. These are
    // an empty file, UTF-16, and caseless text beside characters such as the Kelvin sign or the
    // long s, which fold to ASCII letters, so bytes alone cannot decide a match. With case kept,
    // the Kelvin sign row is screened.
    QTest::newRow("LF lines, last without a break")
        << QByteArray("ERROR one\nok\nan ERROR\n\nERRORERROR\nends ERROR") << "ERROR" << false << false;
    QTest::newRow("CR LF and a lone CR") << QByteArray("a ERROR\r\nb\rERROR\r\nc\r\n\r\n") << "ERROR" << false
                                         << false;
    QTest::newRow("text split by a break") << QByteArray("ERR\nOR\nER\r\nROR") << "ERROR" << false << false;
    QTest::newRow("UTF-8 mark with a CR LF: only CR LF ends a line")
        << QByteArray("\xEF\xBB\xBFx ERROR\ny\r\nERROR z\r\nno\nERROR\r\n") << "ERROR" << false << false;
    QTest::newRow("UTF-8 mark, LF only: LF ends a line")
        << QByteArray("\xEF\xBB\xBFx ERROR\ny\nERROR z\nno\nERROR\n") << "ERROR" << false << false;
    QTest::newRow("invalid bytes beside the text")
        << QByteArray("\xE9ERROR\xC3\n\xC3\xA9t\xE9\nERR\xC3\x80OR\n\xF0\x9F\x98\x80ERROR") << "ERROR" << false
        << false;
    QTest::newRow("caseless letters") << QByteArray("Error\nERROR\nerr or\neRRoR\n-_ERROR_-") << "error" << true
                                      << false;
    QTest::newRow("caseless punctuation stays itself") << QByteArray("a[b\na{b\nA[B") << "a[b" << true << false;
    QTest::newRow("case kept") << QByteArray("Error\nERROR\nerror") << "Error" << false << false;
    QTest::newRow("no line holds it") << QByteArray("a\nb\n") << "zzz" << false << false;
    QTest::newRow("empty file") << QByteArray() << "zzz" << false << true;
    QTest::newRow("caseless k beside a Kelvin sign: read whole")
        << QByteArray("\xE2\x84\xAA" "ey\nkey\nKEY") << "key" << true << true;
    QTest::newRow("caseless s beside a long s: read whole") << QByteArray("\xC5\xBFtatus\nstatus") << "STATUS" << true
                                                           << true;
    QTest::newRow("Kelvin sign, case kept: screened") << QByteArray("\xE2\x84\xAA" "ey\nkey") << "key" << false
                                                      << false;
    QTest::newRow("UTF-16: read whole") << QByteArray("\xFF\xFEk\0e\0y\0\n\0", 10) << "key" << false << true;
}

// A screened read keeps exactly the lines of the whole read that hold the text, with their
// numbers, or reads the file whole where bytes cannot tell.
void TextReadersTest::screenedReadKeepsTheLinesHoldingTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, caseless);
    QFETCH(bool, readWhole);
    TempFolder folder;
    const QString path = folder.write("f.txt", bytes);
    TextReaders readers;
    const ReadResult whole = readers.ReadFileToStringLine(path);
    // The screen takes the text as Latin-1 bytes. The caseless punctuation row checks that '[' and
    // '{', which differ only in the bit that separates ASCII cases, are not folded together.
    const LineScreen screen{text.toLatin1(), caseless};
    const ReadResult screened = readers.ReadFileToStringLine(path, kNoLineLimit, &screen);
    QVERIFY(screened.failures.empty());
    // keptLineNumbers is null exactly when the read went whole.
    QCOMPARE(!screened.keptLineNumbers, readWhole);
    if (readWhole) {
        QCOMPARE(screened.data.toStringList(), whole.data.toStringList());
        return;
    }
    // The expected lines come from searching the whole read's lines with QString's case rule.
    const QStringList expected = linesHolding(whole, text, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
    QCOMPARE(linesKept(screened), expected);
    // When no line matches, the data is a single empty line, as for an empty file.
    if (expected.isEmpty())
        QCOMPARE(screened.data.toStringList(), QStringList{QString()});
}

// Files large enough that their buffers go back to the pool are read one after another, larger
// before smaller and the other way round, while an earlier file's lines are still held: each
// read gives its own file's lines, and lines held elsewhere are never written over.
void TextReadersTest::reusedBuffersHoldOnlyTheirOwnFile_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::newRow("ANSI") << QByteArray() << QByteArray("\n");
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n");
}

void TextReadersTest::reusedBuffersHoldOnlyTheirOwnFile()
{
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, lineBreak);
    TempFolder folder;
    // Each file has lines of 40 copies of a letter, followed by the line's index and the break,
    // then "end" with no break, so 40000 lines give 40001 entries.
    const auto fileOf = [&](const QString& name, char letter, int lines) {
        QByteArray bytes = mark;
        for (int i = 0; i < lines; ++i)
            bytes += QByteArray(40, letter) + QByteArray::number(i) + lineBreak;
        return folder.write(name, bytes + "end");
    };
    const QString large = fileOf(QStringLiteral("large.txt"), 'a', 40000);
    const QString small = fileOf(QStringLiteral("small.txt"), 'b', 9000);
    TextReaders readers;
    // The large file's result is held in an optional so the loop can release it. heldCopy is taken
    // first and checked at the end, so reads that reuse pooled buffers must not write over lines
    // still held elsewhere.
    std::optional<ReadResult> held = readers.ReadFileToStringLine(large);
    const TextSpans heldCopy = held->data;
    // The order small, large, small fills a larger buffer with a smaller file and then the other
    // way round. The reset releases held on the first pass and does nothing afterwards.
    for (const QString& path : {small, large, small}) {
        const ReadResult read = readers.ReadFileToStringLine(path);
        const char letter = path == large ? 'a' : 'b';
        QCOMPARE(read.data.count(), path == large ? 40001 : 9001);
        QCOMPARE(read.data.at(0), QString(40, QLatin1Char(letter)) + u'0');
        QCOMPARE(read.data.at(read.data.count() - 1), u"end");
        held.reset();
    }
    // Index 39999 is the last numbered line of the large file.
    QCOMPARE(heldCopy.count(), 40001);
    QCOMPARE(heldCopy.at(39999), QString(40, QLatin1Char('a')) + QStringLiteral("39999"));
    bufferPool::clear();
}

QTEST_GUILESS_MAIN(TextReadersTest)
#include "tst_TextReaders.moc"
