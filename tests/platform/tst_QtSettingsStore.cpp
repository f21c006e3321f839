// The settings file going wrong: start-up goes on, the user is told once, naming the file, and
// the file is never written over.
#include "platform/qt/QtSettingsStore.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    void nodeIsNeitherReadNorReplaced_data();
    void nodeIsNeitherReadNorReplaced();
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

// A settings file that is a FIFO would hold the start for ever; one that leads to a device would
// be replaced by a file at the first save. Neither is read or written: the session starts with
// the defaults, and the user is told once what stands there.
void QtSettingsStoreTest::nodeIsNeitherReadNorReplaced_data()
{
    QTest::addColumn<QString>("node"); // what stands at the settings file's path
    QTest::addColumn<QString>("told");
    QTest::newRow("a FIFO") << "fifo" << "is a FIFO, not a regular file";
    QTest::newRow("a link to a FIFO") << "link to fifo" << "is a link to %1, which is a FIFO, not a regular file";
    QTest::newRow("a link to a device") << "link to device"
                                        << "is a link to %1, which is a character device, not a regular file";
}

void QtSettingsStoreTest::nodeIsNeitherReadNorReplaced()
{
    QFETCH(QString, node);
    QFETCH(QString, told);
    const bool device = node.contains("device");
    if (device && ::geteuid() != 0)
        QSKIP("making a device node needs root");

    TempFolder folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path("config"));
    QVERIFY(QDir().mkpath(folder.path("config/Tarvolen")));
    const QString path = folder.path("config/Tarvolen/Tarvolen.ini");
    // The device is /dev/null's twin, made here: the real /dev is never touched.
    const QString made = node.startsWith("link") ? folder.path(device ? "null-device" : "fifo") : path;
    const dev_t nullDevice = makedev(1, 3);
    if (device)
        QCOMPARE(::mknod(QFile::encodeName(made).constData(), S_IFCHR | 0666, nullDevice), 0);
    else
        QCOMPARE(::mkfifo(QFile::encodeName(made).constData(), 0644), 0);
    if (made != path)
        QCOMPARE(::symlink(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()), 0);

    // A store that opens the FIFO waits for a writer: the watchdog plays one, which ends the wait
    // and marks the case failed, instead of letting the test hang.
    std::atomic<bool> started{false};
    std::atomic<bool> blocked{false};
    std::thread watchdog([&] {
        for (int tick = 0; tick < 200 && !started; ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!started && !device) {
            blocked = true;
            const int writer = ::open(QFile::encodeName(made).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    });
    FakeMessageBoxes boxes;
    {
        QtSettingsStore settings(&boxes);
        QtSettingsStore windowState(nullptr, QStringLiteral("Window"));
        started = true;
        watchdog.join();
        QVERIFY2(!blocked, "the store waited in the open of the FIFO");
        QCOMPARE(settings.get("Check1", "default"), QStringLiteral("default"));
        settings.save("Check1", "1");
        windowState.save("Left", "40");
        QCOMPARE(settings.get("Check1", "default"), QStringLiteral("1"));
        QCOMPARE(windowState.get("Left", QString()), QStringLiteral("40"));
    }
    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].title, QStringLiteral("Settings"));
    QCOMPARE(boxes.shown[0].text,
        "The settings file " + path + " " + (made != path ? told.arg(made) : told)
            + ".\r\rThe program goes on without it: the file is left as it is, and settings changed now last until "
              "the program closes.");
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(S_ISLNK(after.st_mode), made != path);
    QCOMPARE(::lstat(QFile::encodeName(made).constData(), &after), 0);
    if (device) {
        QVERIFY(S_ISCHR(after.st_mode));
        QCOMPARE(after.st_rdev, nullDevice);
    } else {
        QVERIFY(S_ISFIFO(after.st_mode));
    }
    QCOMPARE(QDir(folder.path("config/Tarvolen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"Tarvolen.ini"});
}

QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "tst_QtSettingsStore.moc"
