// The settings file going wrong: start-up goes on, the user is told once, naming the file, and
// the file is never written over.
#include "platform/qt/QtSettingsStore.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

const QByteArray kStored = "[Strandel]\nCheck1=1\n";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class QtSettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void faultyFileIsToldOnceAndKept_data();
    void faultyFileIsToldOnceAndKept();
    void saveFailureIsToldAtTheFirstSaveOnly();
};

void QtSettingsStoreTest::faultyFileIsToldOnceAndKept_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("permissions"); // -1: left as written
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<QString>("told"); // what the message says went wrong
    QTest::addColumn<QString>("startValue"); // Check1 as read at start-up
    QTest::newRow("damaged (zeroed by a crash)") << QByteArray(64, '\0') << -1 << false << "is damaged"
                                                 << "default";
    // What could be read of it is used.
    QTest::newRow("damaged (cut in a section name)")
        << QByteArray("[Strandel\nCheck1=1\n") << -1 << false << "is damaged"
        << "1";
    QTest::newRow("unreadable") << kStored << 0 << true << "cannot be read"
                                << "default";
    QTest::newRow("read-only") << kStored << 0444 << true << "is read-only"
                               << "1";
}

void QtSettingsStoreTest::faultyFileIsToldOnceAndKept()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, permissions);
    QFETCH(bool, needsUnprivileged);
    QFETCH(QString, told);
    QFETCH(QString, startValue);
    if (needsUnprivileged && ::geteuid() == 0)
        QSKIP("root reads and writes every file; the _unprivileged CTest entry runs this case");

    TempFolder folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path("config"));
    const QString path = folder.write("config/Tarvolen/Tarvolen.ini", contents);
    if (permissions >= 0)
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(permissions)), 0);

    FakeMessageBoxes boxes;
    {
        QtSettingsStore store(&boxes);
        QCOMPARE(store.fileName(), path);
        QCOMPARE(store.get("Check1", "default"), startValue);
        store.save("Check1", "0");
        store.save("Text1", "typed");
        // The session goes on with what it saved.
        QCOMPARE(store.get("Check1", "default"), QStringLiteral("0"));
        QCOMPARE(store.get("Text1", QString()), QStringLiteral("typed"));
    }
    QCOMPARE(boxes.shown.size(), size_t(1));
    const auto& box = boxes.shown[0];
    QCOMPARE(box.text,
        "The settings file " + path + " " + told
            + ".\r\rThe program goes on without it: the file is left as it is, and settings changed now last until "
              "the program closes.");
    QCOMPARE(box.icon, MessageIcon::Warning);
    QCOMPARE(box.title, QStringLiteral("Settings"));
    QCOMPARE(readAll(path), needsUnprivileged && permissions == 0 ? QByteArray("(unreadable)") : contents);
    if (permissions == 0)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0 && readAll(path) == contents);
}

// Also the file that cannot be written at all: its folder cannot be made (a plain file stands
// where it should be). Nothing is told at start-up; the first failing save is told, once.
void QtSettingsStoreTest::saveFailureIsToldAtTheFirstSaveOnly()
{
    TempFolder folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path("config"));
    FakeMessageBoxes boxes;
    {
        QtSettingsStore store(&boxes);
        store.save("Check1", "1");
        QVERIFY(store.problem().isEmpty());
    }
    QVERIFY(boxes.shown.empty());
    QVERIFY(readAll(folder.path("config/Tarvolen/Tarvolen.ini")).contains("Check1=1"));

    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.write("blocked", "a file, not a folder"));
    {
        QtSettingsStore store(&boxes);
        QVERIFY(boxes.shown.empty());
        store.save("Check1", "1");
        store.save("Check2", "1");
        QCOMPARE(store.get("Check2", "0"), QStringLiteral("1"));
    }
    QCOMPARE(boxes.shown.size(), size_t(1));
    QVERIFY(boxes.shown[0].text.startsWith(
        "The settings file " + folder.path("blocked/Tarvolen/Tarvolen.ini") + " cannot be written.\r\r"));
    QCOMPARE(readAll(folder.path("blocked")), QByteArray("a file, not a folder"));
}

QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "tst_QtSettingsStore.moc"
