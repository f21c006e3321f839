/*
 * Checks strandel's case folding against Qt's. foldCase is compared with QChar::toCaseFolded over
 * every code point, and the set of non-ASCII code points that fold into ASCII is pinned. Each
 * folded byte conversion must equal converting the text Qt has already folded, and appendFolded's
 * start offsets must map each folded byte back to its source character.
 */
#include "rows/CaseFolding.h"

#include <QtTest>

using namespace strandel;

// The byte matchers compare folded code points; the fold must be Qt's own for every one of them.
class CaseFoldingTest : public QObject {
    Q_OBJECT
private slots:
    void foldsEveryCodePointAsQtDoes();
    void onlyKelvinSignAndLongSFoldIntoAscii();
    void foldedBytesMapBackToTheirCharacters_data();
    void foldedBytesMapBackToTheirCharacters();
};

void CaseFoldingTest::foldsEveryCodePointAsQtDoes()
{
    // Covers 0 through 0x10FFFF, surrogates included; the first mismatch fails with its hex code
    // point, such as U+212a.
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (foldCase(c) != QChar::toCaseFolded(c))
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
    // Values past Unicode, up to the largest char32_t, come back unchanged.
    QCOMPARE(foldCase(0x110000), char32_t(0x110000));
    QCOMPARE(foldCase(0xFFFFFFFF), char32_t(0xFFFFFFFF));
}

// The caseless ASCII search looks for exactly these two outside ASCII.
void CaseFoldingTest::onlyKelvinSignAndLongSFoldIntoAscii()
{
    std::vector<char32_t> intoAscii;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if (foldCase(c) < 0x80)
            intoAscii.push_back(c);
    }
    QCOMPARE(intoAscii, (std::vector<char32_t>{0x017F, 0x212A}));
}

void CaseFoldingTest::foldedBytesMapBackToTheirCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << QStringLiteral("Hello, World") << QStringLiteral("hello, world");
    QTest::newRow("shorter folds") << QStringLiteral("\u212A\u017F\u1E9E") << QStringLiteral("ks\u00DF");
    QTest::newRow("longer fold") << QStringLiteral("\u023Ax") << QStringLiteral("\u2C65x");
    QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U00010400a") << QString::fromUcs4(U"\U00010428a");
    QTest::newRow("unpaired surrogate stays") << QString(QChar(0xDC00)) + QStringLiteral("\u03A3")
                                              << QString(QChar(0xDC00)) + QStringLiteral("\u03C3");
}

void CaseFoldingTest::foldedBytesMapBackToTheirCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    const std::string bytes = toSearchBytes(text);
    QCOMPARE(toFoldedSearchBytes(text), toSearchBytes(folded));
    // The four bytes already in out must survive, so appendFolded appends; hence the 4 subtracted
    // below.
    std::string out = "kept";
    std::vector<std::uint32_t> starts;
    appendFolded(bytes, out, &starts);
    QCOMPARE(out, "kept" + toSearchBytes(folded));
    // One start per folded byte plus a final entry equal to the input length: "Hello, World" gives
    // 13 starts, the last 12.
    QCOMPARE(starts.size(), out.size() - 4 + 1);
    QCOMPARE(starts.back(), std::uint32_t(bytes.size()));
    // Every folded byte points at the start of the character it came from, in order.
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        QVERIFY(starts[k] < bytes.size());
        QVERIFY((std::uint8_t(bytes[starts[k]]) & 0xC0) != 0x80);
        QVERIFY(starts[k] <= starts[k + 1]);
    }
}

QTEST_GUILESS_MAIN(CaseFoldingTest)
#include "tst_CaseFolding.moc"
