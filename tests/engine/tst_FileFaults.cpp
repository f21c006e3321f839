// Files that go wrong under a run of "Extract All Lines": each fault, what the user sees, and
// that the other files still give their results.
#include "engine/ExtractionFixture.h"
#include "reading/Decoding.h"
#include "reading/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QtTest>


#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

const QString kReportTail = QStringLiteral("\r\rPlease email screenshot of this message to support@tarvolen.example");

// The first report of a file the line reader could not open: the byte-order-mark check at line 100.
QString firstReadReport(const QString& description)
{
    return description + QStringLiteral("\r\nin Corvane2021/08/31.Extract1.ReadFileToStringLine at line 100")
        + kReportTail;
}

enum class Change { Grow, Shrink, Empty, Delete, ReplaceByFolder };

} // namespace

Q_DECLARE_METATYPE(Change)

class FileFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void unreadableFileIsReportedAndTheRunGoesOn();
    void fileChangedDuringTheRun_data();
    void fileChangedDuringTheRun();
    void fileLongerThanItsStatedSizeIsReadToTheEnd();
    void binaryFileGivesEveryByteWithoutAReport();
    void specialFilesNeverBlock_data();
    void specialFilesNeverBlock();
};

// Root may read any file: this case runs in the "_unprivileged" CTest entry, as user nobody.
void FileFaultsTest::unreadableFileIsReportedAndTheRunGoesOn()
{
    if (::geteuid() == 0)
        QSKIP("root reads every file; the _unprivileged CTest entry runs this case");
    ExtractionFixture f;
    f.addFile("a.txt", "first");
    const QString locked = f.addFile("locked.txt", "secret");
    f.addFile("c.txt", "last");
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));

    f.commands.startAllLinesRun();
    QCOMPARE(f.resultRows(), (QStringList{"first", "", "last"}));
    const QStringList reports = f.boxes.errorReports();
    QCOMPARE(reports.size(), 4);
    QCOMPARE(reports[0], firstReadReport(QStringLiteral("Permission denied")));
    QCOMPARE(f.pointer.current, Pointer::Default);
}

void FileFaultsTest::fileChangedDuringTheRun_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("firstReport"); // empty: no report
    // a.txt is already read when both files change; b.txt is read after the change.
    QTest::newRow("grows") << Change::Grow << QStringList{"a1", "a2", "b1", "b2", "b3", "b4"} << QString();
    QTest::newRow("shrinks") << Change::Shrink << QStringList{"a1", "a2", "b1"} << QString();
    QTest::newRow("emptied") << Change::Empty << QStringList{"a1", "a2", ""} << QString();
    QTest::newRow("deleted") << Change::Delete << QStringList{"a1", "a2", ""}
                             << firstReadReport(QStringLiteral("No such file or directory"));
    QTest::newRow("replaced by a folder")
        << Change::ReplaceByFolder << QStringList{"a1", "a2", ""} << firstReadReport(QStringLiteral("Is a directory"));
}

void FileFaultsTest::fileChangedDuringTheRun()
{
    QFETCH(Change, change);
    QFETCH(QStringList, rows);
    QFETCH(QString, firstReport);

    ExtractionFixture f;
    const QString a = f.addFile("a.txt", "a1\r\na2");
    const QString b = f.addFile("b.txt", "b1\r\nb2");
    // The files change at the first yield after a.txt's rows are listed: a.txt has been read
    // whole by then, b.txt is taken after it. (A count of yields would depend on how often the
    // run waits for a worker.)
    bool changed = false;
    f.events.onYield = [&](long long) {
        if (changed || f.resultRows() != QStringList{"a1", "a2"})
            return;
        changed = true;
        switch (change) {
        case Change::Grow:
            f.folder.write("a.txt", "a1\r\na2\r\na3");
            f.folder.write("b.txt", "b1\r\nb2\r\nb3\r\nb4");
            break;
        case Change::Shrink:
            f.folder.write("a.txt", "a1");
            f.folder.write("b.txt", "b1");
            break;
        case Change::Empty:
            f.folder.write("b.txt", "");
            break;
        case Change::Delete:
            QFile::remove(b);
            break;
        case Change::ReplaceByFolder:
            QFile::remove(b);
            QDir().mkpath(b);
            break;
        }
    };
    f.commands.startAllLinesRun();
    QVERIFY(changed);
    QCOMPARE(f.resultRows(), rows);
    const QStringList reports = f.boxes.errorReports();
    if (firstReport.isEmpty())
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    else
        QCOMPARE(reports.value(0), firstReport);
    QCOMPARE(f.pointer.current, Pointer::Default);
}

// The system states a size of 0 for the files under /proc, which hold text all the same: the
// reader goes on to the end of the file rather than trusting the stated size.
void FileFaultsTest::fileLongerThanItsStatedSizeIsReadToTheEnd()
{
    const QString path = QStringLiteral("/proc/self/status");
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(qint64(info.st_size), qint64(0));
    ExtractionFixture f;
    f.files.addRow(path);
    f.commands.startAllLinesRun();
    QVERIFY(f.boxes.shown.empty());
    QVERIFY(f.results.rowCount() > 10);
    QVERIFY(f.resultRows().first().startsWith(QStringLiteral("Name:")));
}

void FileFaultsTest::binaryFileGivesEveryByteWithoutAReport()
{
    // Every byte value in turn, NULs included; no CR directly before an LF, no byte-order mark.
    QByteArray bytes;
    for (int i = 0; i < 64 * 256; ++i)
        bytes.append(char(i % 256));
    ExtractionFixture f;
    f.addFile("binary.bin", bytes);
    f.addFile("after.txt", "after");
    f.commands.startAllLinesRun();

    QVERIFY(f.boxes.shown.empty());
    QStringList rows = f.resultRows();
    QCOMPARE(rows.takeLast(), QStringLiteral("after"));
    QCOMPARE(rows.join(QLatin1Char('\n')), decodeAnsi(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

void FileFaultsTest::specialFilesNeverBlock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("firstReport"); // empty: read as an empty file
    QTest::newRow("FIFO without a writer") << "fifo" << QString();
    // The run waits, its events running, until the writer closes.
    QTest::newRow("FIFO whose writer closes without writing") << "fifo with writer" << QString();
    QTest::newRow("socket") << "socket" << firstReadReport(QStringLiteral("No such device or address"));
    QTest::newRow("endless device") << "/dev/zero" << firstReadReport(kDeviceNotRead);
    QTest::newRow("random device") << "/dev/urandom" << firstReadReport(kDeviceNotRead);
}

void FileFaultsTest::specialFilesNeverBlock()
{
    QFETCH(QString, kind);
    QFETCH(QString, firstReport);

    ExtractionFixture f;
    f.addFile("a.txt", "first");
    QString path = f.folder.path("special");
    const QByteArray native = QFile::encodeName(path);
    int writer = -1;
    int socket = -1;
    if (kind.startsWith("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        if (kind == "fifo with writer")
            QVERIFY((writer = ::open(native.constData(), O_RDWR | O_NONBLOCK)) >= 0);
    } else if (kind == "socket") {
        socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(socket, 1), 0);
    } else {
        path = kind;
    }
    f.files.addRow(path);
    f.addFile("c.txt", "last");

    // The writer closes once the run has the FIFO open: read before, it would be a FIFO without one.
    f.events.onYield = [&](long long) {
        if (writer >= 0 && descriptorsOpenOn(path) >= 2) {
            ::close(writer);
            writer = -1;
        }
    };
    f.commands.startAllLinesRun();
    QCOMPARE(writer, -1);
    if (socket >= 0)
        ::close(socket);
    QCOMPARE(f.resultRows(), (QStringList{"first", "", "last"}));
    const QStringList reports = f.boxes.errorReports();
    if (firstReport.isEmpty())
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
    else
        QCOMPARE(reports.value(0), firstReport);
}

QTEST_GUILESS_MAIN(FileFaultsTest)
#include "tst_FileFaults.moc"
