/*
 * Checks the two number readers of VbNumber.h. toWholeNumber16 reads the whole text as a 16-bit
 * integer, rounding half to even, and throws a Failure described as Type mismatch or Overflow.
 * leadingNumberValue returns the double read from the number at the text's start, or 0 when there
 * is none.
 */
#include "platform/Guard.h"
#include "platform/VbNumber.h"

#include <QtTest>

using namespace strandel;

class VbNumberTest : public QObject {
    Q_OBJECT
private slots:
    void wholeNumber_data();
    void wholeNumber();
    void leadingNumber_data();
    void leadingNumber();
};

void VbNumberTest::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    // Both markers lie outside the 16-bit range, so no result read from the text can be mistaken
    // for them.
    QTest::addColumn<int>("value"); // -99999 stands for Type mismatch, 99999 for Overflow
    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("spaces and tab around") << " \t7 " << 7;
    QTest::newRow("sign") << "-3" << -3;
    QTest::newRow("plus") << "+3" << 3;
    // Half rounds to the even neighbour: 2.5 gives 2 while 3.5 gives 4.
    QTest::newRow("half to even down") << "2.5" << 2;
    QTest::newRow("half to even up") << "3.5" << 4;
    QTest::newRow("below half") << "2.49" << 2;
    QTest::newRow("leading point") << ".6" << 1;
    QTest::newRow("hex") << "&H1F" << 31;
    // 65535 fits in 16 bits and is read as signed, giving -1; &H10000 needs 17 bits and overflows.
    QTest::newRow("hex wraps to 16 bits") << "&HFFFF" << -1;
    QTest::newRow("octal") << "&o17" << 15;
    QTest::newRow("exponent") << "1e2" << 100;
    QTest::newRow("edge high") << "32767" << 32767;
    QTest::newRow("edge low") << "-32768" << -32768;
    QTest::newRow("overflow") << "32768" << 99999;
    // 32767.5 rounds to the even 32768, one past the highest value.
    QTest::newRow("overflow after rounding") << "32767.5" << 99999;
    QTest::newRow("big hex") << "&H10000" << 99999;
    QTest::newRow("empty") << "" << -99999;
    QTest::newRow("spaces only") << "   " << -99999;
    QTest::newRow("inner space") << "1 2" << -99999;
    QTest::newRow("range") << "2-4" << -99999;
    QTest::newRow("letters") << "abc" << -99999;
    QTest::newRow("bare prefix") << "&H" << -99999;
}

void VbNumberTest::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    try {
        QCOMPARE(int(toWholeNumber16(text)), value);
    } catch (const Failure& failure) {
        QCOMPARE(failure.description(), value == 99999 ? QStringLiteral("Overflow") : QStringLiteral("Type mismatch"));
        QVERIFY(value == 99999 || value == -99999);
    }
}

void VbNumberTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("range") << "1-3" << 1.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("inner space") << "1 2" << 12.0;
    // Tabs and line feeds inside the number are skipped like spaces: the digits 1 and 2 give 12,
    // and the x ends the reading.
    QTest::newRow("tab and line feed") << "\t1\n2x" << 12.0;
    QTest::newRow("decimal") << "2.5.1" << 2.5;
    QTest::newRow("exponent") << "3e1z" << 30.0;
    QTest::newRow("hex") << "&H1Fz" << 31.0;
    // 8 is not an octal digit, so nothing follows the prefix and the value is 0.
    QTest::newRow("octal") << "&O8" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // The result is a double, so a value beyond 16 bits comes back as it is.
    QTest::newRow("large") << "40000" << 40000.0;
}

void VbNumberTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(leadingNumberValue(text), value);
}

QTEST_GUILESS_MAIN(VbNumberTest)
#include "tst_VbNumber.moc"
