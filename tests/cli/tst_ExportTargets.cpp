// strandel-cli's two exports (--save and --xlsx) onto targets that are not a plain new file: a device,
// a FIFO with a program reading it, a link, a file of narrow permissions owned by someone else.
// What the program did not make is never removed or replaced, and nothing of its own stays behind.
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace strandel::testing;

namespace {

const QString kCli = QStringLiteral(STRANDEL_CLI_PATH);

struct CliOutcome {
    int exitStatus = -1;
    QByteArray err;
};

// Runs strandel-cli in folder with a home and a temporary folder of its own.
CliOutcome runCli(const QStringList& arguments, const QString& folder, const QString& tempFolder)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("TMPDIR"), tempFolder);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(kCli, arguments);
    CliOutcome outcome;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.exitStatus = process.exitCode();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// A program reading a FIFO to its end: opened before the writer comes (so that a writer that
// opens without waiting finds it), read on a thread of its own until the writer closes.
class FifoReader {
public:
    explicit FifoReader(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK))
    {
        if (fd_ >= 0)
            reader_ = std::thread([this] { readToEnd(); });
    }
    ~FifoReader()
    {
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    QByteArray bytes()
    {
        if (reader_.joinable())
            reader_.join();
        return bytes_;
    }

private:
    void readToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // A FIFO whose writer has closed reports a hang-up; one no writer has opened yet does not.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0)
                bytes_.append(buffer, got);
            else if (got == 0 && (ready.revents & POLLHUP))
                return;
        }
    }

    int fd_;
    QByteArray bytes_;
    std::thread reader_;
};

// What an export says, whatever carries it: the saved text as it is; of a workbook, the sheet's
// part (the others carry the time of writing).
QByteArray exportedContent(const QString& option, const QByteArray& bytes, const TempFolder& folder)
{
    if (option != QLatin1String("--xlsx"))
        return bytes;
    const QString book = folder.write(QStringLiteral("unpacked/book.xlsx"), bytes);
    QProcess unzip;
    unzip.start(QStandardPaths::findExecutable(QStringLiteral("unzip")), {"-p", book, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished(60000);
    QFile::remove(book);
    return unzip.readAllStandardOutput();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class ExportTargetsTest : public QObject {
    Q_OBJECT
private slots:
    void targetsThatAreNotOurs_data();
    void targetsThatAreNotOurs();
};

void ExportTargetsTest::targetsThatAreNotOurs_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitStatus");
    for (const char* option : {"--save", "--xlsx"}) {
        const auto row = [&](const char* target, int exitStatus) {
            QTest::addRow("%s onto %s", option, target) << QString::fromLatin1(option) << QString::fromLatin1(target)
                                                        << exitStatus;
        };
        row("a device that takes everything", 0);
        row("a device that is always full", 2);
        row("a FIFO with a reader", 0);
        row("a link to a file", 0);
        row("a link to nothing yet", 0);
        row("a mode-600 file of another owner", 0);
    }
}

void ExportTargetsTest::targetsThatAreNotOurs()
{
    QFETCH(QString, option);
    QFETCH(QString, target);
    QFETCH(int, exitStatus);
    const bool device = target.contains(QLatin1String("device"));
    if (::geteuid() != 0 && (device || target.contains(QLatin1String("owner"))))
        QSKIP("making device nodes and giving files away needs root");
    if (option == QLatin1String("--xlsx") && QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is needed to read the workbooks");

    TempFolder folder;
    folder.write(QStringLiteral("a.txt"), "alpha\nbeta ERROR ref=1 target\ngamma ERROR two\n");
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("out"))) && QDir().mkpath(folder.path(QStringLiteral("named")))
        && QDir().mkpath(folder.path(QStringLiteral("tmp"))) && QDir().mkpath(folder.path(QStringLiteral("plain"))));
    const QStringList run{"containing", "ERROR", "-s"};
    const QString tempFolder = folder.path(QStringLiteral("tmp"));

    // The same export onto a plain new path, to compare with.
    const QString plain = folder.path(QStringLiteral("plain/results"));
    QCOMPARE(runCli(run + QStringList{option, plain, "a.txt"}, folder.path(QString()), tempFolder).exitStatus, 0);
    const QByteArray expected = exportedContent(option, readAll(plain), folder);
    QVERIFY(expected.contains("ref=1 target") || expected.contains("ref1 target"));

    const QString path = folder.path(QStringLiteral("out/target"));
    const QByteArray native = QFile::encodeName(path);
    const QString named = folder.path(QStringLiteral("named/book"));
    const QByteArray linkText = "../named/book";
    const dev_t deviceNumber = makedev(1, target.contains(QLatin1String("full")) ? 7 : 3);
    std::optional<FifoReader> reader;
    if (device) {
        QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, deviceNumber), 0);
    } else if (target.contains(QLatin1String("FIFO"))) {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        reader.emplace(path);
        QVERIFY(reader->isOpen());
    } else if (target.contains(QLatin1String("link"))) {
        if (!target.contains(QLatin1String("nothing")))
            folder.write(QStringLiteral("named/book"), "the file the link names, before");
        QCOMPARE(::symlink(linkText.constData(), native.constData()), 0);
    } else {
        folder.write(QStringLiteral("out/target"), "an old file of someone else's");
        QCOMPARE(::chmod(native.constData(), 0600), 0);
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    }

    const CliOutcome outcome = runCli(run + QStringList{option, path, "a.txt"}, folder.path(QString()), tempFolder);
    QVERIFY2(outcome.exitStatus == exitStatus, outcome.err.constData());

    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    if (device) {
        QVERIFY(S_ISCHR(after.st_mode));
        QCOMPARE(after.st_rdev, deviceNumber);
        if (exitStatus != 0)
            QVERIFY2(outcome.err.contains("No space left on device"), outcome.err.constData());
    } else if (reader) {
        QVERIFY(S_ISFIFO(after.st_mode));
        QCOMPARE(exportedContent(option, reader->bytes(), folder), expected);
    } else if (target.contains(QLatin1String("link"))) {
        QVERIFY(S_ISLNK(after.st_mode));
        QCOMPARE(QFile::encodeName(QFile::symLinkTarget(path)), QFile::encodeName(named));
        QCOMPARE(exportedContent(option, readAll(named), folder), expected);
    } else {
        QVERIFY(S_ISREG(after.st_mode));
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_gid, gid_t(65534));
        QCOMPARE(exportedContent(option, readAll(path), folder), expected);
    }
    // Nothing of the program's own stays: no file beside the target, no private folder.
    QCOMPARE(entries(folder.path(QStringLiteral("out"))), QStringList{"target"});
    QCOMPARE(entries(folder.path(QStringLiteral("named"))),
        target.contains(QLatin1String("link")) ? QStringList{"book"} : QStringList{});
    QCOMPARE(entries(tempFolder), QStringList{});
}

QTEST_GUILESS_MAIN(ExportTargetsTest)
#include "tst_ExportTargets.moc"
