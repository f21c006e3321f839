/*
 * Loads the cursor files that sit in the program folder through loadCursorFile and checks the
 * optional it returns: each named file gives a 32 by 32 cursor and, where the data gives one, its
 * hot spot. A missing file or a file of filler bytes gives no value.
 */
#include "platform/Paths.h"
#include "platform/qt/QtDesktop.h"

#include <QtTest>

using namespace strandel;

// The pointer images the build draws beside the program load as cursors with their hot spots.
class PointerFilesTest : public QObject {
    Q_OBJECT
private slots:
    void pointerFilesLoad_data();
    void pointerFilesLoad();
    void missingOrBrokenFileGivesNoCursor();
};

void PointerFilesTest::pointerFilesLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::newRow("hand") << "HAND-M.CUR" << QPoint(12, 2);
    QTest::newRow("drag") << "drag.ico" << QPoint(-1, -1);
}

void PointerFilesTest::pointerFilesLoad()
{
    QFETCH(QString, name);
    QFETCH(QPoint, hotSpot);
    const auto cursor = loadCursorFile(programFolder() + "/" + name);
    QVERIFY(cursor.has_value());
    QCOMPARE(cursor->pixmap().size(), QSize(32, 32));
    // A negative x in the data marks a row whose hot spot goes unchecked, as for drag.ico.
    if (hotSpot.x() >= 0)
        QCOMPARE(cursor->hotSpot(), hotSpot);
}

void PointerFilesTest::missingOrBrokenFileGivesNoCursor()
{
    QTemporaryDir dir;
    QVERIFY(!loadCursorFile(dir.path() + "/none.cur").has_value());
    QFile broken(dir.path() + "/broken.cur");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Forty copies of one byte make a file that exists but must still be refused.
    broken.write(QByteArray(40, '\x02'));
    broken.close();
    QVERIFY(!loadCursorFile(broken.fileName()).has_value());
}

QTEST_MAIN(PointerFilesTest)
#include "tst_PointerFiles.moc"
