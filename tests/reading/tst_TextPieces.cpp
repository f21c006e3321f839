#include "reading/TextFile.h"
#include "reading/TextPieces.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace strandel;

// The reader gives a file's text in pieces of whole lines, whatever size its reads start at, and
// a reader that takes the buffer the one before it left on the same thread sees nothing of that
// reader's bytes.
class TextPiecesTest : public QObject {
    Q_OBJECT
private slots:
    void piecesAreWholeLinesOfTheText_data();
    void piecesAreWholeLinesOfTheText();
};

void TextPiecesTest::piecesAreWholeLinesOfTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QByteArray>("text");
    const QByteArray longLine = QByteArray(300000, 'x');
    const QByteArray lines = QByteArray("alpha\nbeta\r\ngamma\n").repeated(20000);
    QTest::newRow("short lines, LF and CR LF") << lines << int(LineRule::Stream) << lines;
    QTest::newRow("a line longer than a read") << QByteArray("a\n" + longLine + "\nb") << int(LineRule::Stream)
                                               << QByteArray("a\n" + longLine + "\nb");
    QTest::newRow("CR LF rule: a lone LF is inside a line")
        << QByteArray("a\nb\r\n").repeated(30000) << int(LineRule::CrLf) << QByteArray("a\nb\r\n").repeated(30000);
    QTest::newRow("no break at the end") << QByteArray("one\ntwo") << int(LineRule::Stream) << QByteArray("one\ntwo");
    QTest::newRow("invalid UTF-8 as Windows-1252") << QByteArray("caf\xE9\n").repeated(70000) << int(LineRule::Stream)
                                                   << QByteArray("caf\xC3\xA9\n").repeated(70000);

    // UTF-16 and UTF-32 are transcoded a read at a time: reads of 1 and 7 bytes cut code units,
    // surrogate pairs and CR LF pairs everywhere.
    const QString wide = QStringLiteral("a\U0001F600b\r\n\u03B2 \u00DF\n").repeated(30000)
        + QString(300000, QLatin1Char('x')) + QStringLiteral("\n\U00010348 end");
    const auto encoded = [](QStringEncoder::Encoding encoding, const QByteArray& mark, const QString& text) {
        QStringEncoder encoder(encoding);
        return mark + QByteArray(encoder(text));
    };
    QTest::newRow("UTF-16 LE: pairs, CR LF, a line longer than a read")
        << encoded(QStringEncoder::Utf16LE, "\xFF\xFE", wide) << int(LineRule::Stream) << wide.toUtf8();
    QTest::newRow("UTF-16 BE") << encoded(QStringEncoder::Utf16BE, "\xFE\xFF", wide) << int(LineRule::Stream)
                               << wide.toUtf8();
    QTest::newRow("UTF-32 LE") << encoded(QStringEncoder::Utf32LE, QByteArray("\xFF\xFE\0\0", 4), wide)
                               << int(LineRule::Stream) << wide.toUtf8();
    // A lone high surrogate keeps its generalized three bytes; an odd last byte is U+FFFD.
    QTest::newRow("UTF-16 LE: a lone surrogate, an odd last byte")
        << QByteArray("\xFF\xFE" "a\0\n\0\x00\xD8" "b\0\n\0" "c", 13) << int(LineRule::Stream)
        << QByteArray("a\n\xED\xA0\x80" "b\n\xEF\xBF\xBD");
}

void TextPiecesTest::piecesAreWholeLinesOfTheText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rule);
    QFETCH(QByteArray, text);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("text.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // A long line first leaves a large buffer full of its bytes for the readers after it.
    QFile before(folder.filePath(QStringLiteral("before.txt")));
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write(QByteArray(600000, 'z'));
    before.close();
    const TextFile other(before.fileName());
    {
        TextPieces earlier(other, LineRule::Stream, 0, other.size());
        std::string_view piece;
        QVERIFY(earlier.next(piece));
    }

    const TextFile opened(file.fileName());
    const LineRule lineRule = LineRule(rule);
    for (const qint64 firstRead : {qint64(1), qint64(7), qint64(16) << 10, TextPieces::kReadBytes}) {
        TextPieces pieces(opened, lineRule, 0, opened.size(), firstRead);
        QByteArray joined;
        std::string_view piece;
        while (pieces.next(piece)) {
            if (!pieces.endsFile())
                QVERIFY2(endsInBreak(piece, lineRule), qPrintable(QStringLiteral("first read %1").arg(firstRead)));
            joined.append(piece.data(), qsizetype(piece.size()));
        }
        QVERIFY(pieces.endsFile());
        QCOMPARE(joined.size(), text.size());
        QVERIFY2(joined == text, qPrintable(QStringLiteral("first read %1").arg(firstRead)));
    }
}

QTEST_GUILESS_MAIN(TextPiecesTest)
#include "tst_TextPieces.moc"
