#include "rows/ReportList.h"

#include <QtTest>

using namespace strandel;

// Long work on a huge row goes a piece at a time, and the view paints only a row's head: the
// pieces must give the text back whole, and neither they nor a head may cut a character.
class RowTextTest : public QObject {
    Q_OBJECT
private slots:
    void piecesGiveTheTextBack_data();
    void piecesGiveTheTextBack();
    void headKeepsCharactersWhole_data();
    void headKeepsCharactersWhole();
    void numberHeldInTheText();
};

namespace {

const QString kMixed = QStringLiteral("a\u00e9\u20ac") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
// Unpaired surrogates keep a text in UTF-16; a pair among them still counts two units.
const QString kWithLoneSurrogate
    = QStringLiteral("x") + QChar(0xD800) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("yz");

RowText storedText(ReportList& list, const QString& text)
{
    list.addRow(text);
    return list.firstText(list.rowCount() - 1);
}

} // namespace

void RowTextTest::piecesGiveTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("ascii") << QStringLiteral("abcdefghij") << 4;
    QTest::newRow("utf-8, pieces smaller than a sequence would allow") << kMixed.repeated(5) << 5;
    QTest::newRow("utf-8, large pieces") << kMixed.repeated(50) << 64;
    QTest::newRow("utf-16 with a surrogate pair") << kWithLoneSurrogate.repeated(7) << 6;
    QTest::newRow("empty") << QString() << 4;
}

void RowTextTest::piecesGiveTheTextBack()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);

    ReportList list;
    const RowText stored = storedText(list, text);
    QString joined;
    qsizetype units = 0;
    int pieces = 0;
    for (std::size_t at = 0; at < stored.byteSize(); ++pieces) {
        const RowText piece = stored.piece(at, std::size_t(maxBytes));
        QVERIFY(piece.byteSize() > 0);
        QVERIFY(piece.byteSize() <= std::size_t(maxBytes));
        // Each piece stands alone: converted on its own it is the matching part of the text.
        QCOMPARE(piece.toString(), text.mid(units, piece.size()));
        piece.appendTo(joined);
        units += piece.size();
        at += piece.byteSize();
    }
    QCOMPARE(joined, text);
    QCOMPARE(units, text.size());
    QVERIFY(pieces >= int(stored.byteSize()) / maxBytes);
    QVERIFY(stored.piece(stored.byteSize(), 4).isEmpty());
}

void RowTextTest::headKeepsCharactersWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxUnits");
    QTest::addColumn<QString>("head");
    QTest::newRow("ascii") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc");
    QTest::newRow("longer than the text") << QStringLiteral("abc") << 10 << QStringLiteral("abc");
    QTest::newRow("none") << QStringLiteral("abc") << 0 << QString();
    QTest::newRow("utf-8 up to the pair") << kMixed << 4 << kMixed.left(3);
    QTest::newRow("utf-8 with the pair") << kMixed << 5 << kMixed.left(5);
    QTest::newRow("utf-16 up to the pair") << kWithLoneSurrogate << 3 << kWithLoneSurrogate.left(2);
    QTest::newRow("utf-16 with the pair") << kWithLoneSurrogate << 4 << kWithLoneSurrogate.left(4);
}

void RowTextTest::headKeepsCharactersWhole()
{
    QFETCH(QString, text);
    QFETCH(int, maxUnits);
    QFETCH(QString, head);

    ReportList list;
    QCOMPARE(storedText(list, text).head(maxUnits).toString(), head);
}

// A number's text lives in the object itself: copies, pieces and heads stay whole after the
// text they came from is gone, and it reads as any ASCII text of those digits would.
void RowTextTest::numberHeldInTheText()
{
    const auto make = [](qint64 value) { return RowText::ofNumber(value); };
    RowText copy;
    RowText piece;
    RowText head;
    {
        const RowText number = make(4294967295);
        copy = number;
        piece = number.piece(0, 4);
        head = number.head(3);
    }
    QCOMPARE(copy.toString(), QStringLiteral("4294967295"));
    QCOMPARE(copy.size(), qsizetype(10));
    QCOMPARE(copy.byteSize(), std::size_t(10));
    QCOMPARE(copy.form(), TextForm::Ascii);
    QVERIFY(!copy.isEmpty());
    QVERIFY(copy == QStringView(u"4294967295"));
    QVERIFY(copy == RowText(std::string_view("4294967295"), TextForm::Ascii));
    QCOMPARE(copy.utf8().value(), std::string_view("4294967295"));
    QCOMPARE(piece.toString(), QStringLiteral("4294"));
    QCOMPARE(head.toString(), QStringLiteral("429"));
    QString appended = QStringLiteral("line ");
    make(1).appendTo(appended);
    QCOMPARE(appended, QStringLiteral("line 1"));
}

QTEST_GUILESS_MAIN(RowTextTest)
#include "tst_RowText.moc"
