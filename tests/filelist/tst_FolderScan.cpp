#include "filelist/AddFolder.h"
#include "filelist/FolderListing.h"
#include "platform/Desktop.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The real file system, except that listing the folders named in failures fails with the
// error number given, as an unreadable folder does for a user without the right (the tests run
// as root, who may read any folder). A folder also named in vanishing is removed as its listing
// fails, as a folder of /proc goes with its process.
class FailingFileSystem : public PosixFileSystem {
public:
    QList<FolderEntry> listFolder(const QString& folder, const FileNameFilter& keepFile) override
    {
        listed << folder;
        const QString key = folder.endsWith('/') ? folder : folder + '/';
        const auto found = failures.find(key);
        if (found != failures.end()) {
            if (vanishing.count(key) != 0)
                QDir(key).removeRecursively();
            throw FileSystemFailure(found->second);
        }
        return PosixFileSystem::listFolder(folder, keepFile);
    }
    std::map<QString, int> failures; // folder path with its closing "/" -> error number
    std::set<QString> vanishing;
    QStringList listed;
};

// A scan over a temporary tree with a fake event loop and a recording error report.
struct Scan {
    Scan()
        : report(boxes)
        , addFolder(fileSystem, events, report)
    {
        list.addHeader("File(s)");
    }

    QString root(const QString& name = {}) const { return name.isEmpty() ? temp.path("R") : temp.path("R/" + name); }
    void file(const QString& name) const { temp.write("R/" + name, "x"); }
    void folder(const QString& name) const { QDir().mkpath(root(name)); }
    QStringList rows() const
    {
        QStringList texts;
        for (qsizetype row = 0; row < list.rowCount(); ++row)
            texts << list.firstText(row).toString();
        return texts;
    }
    // The rows with the root folder cut off.
    QStringList relativeRows() const
    {
        QStringList texts;
        for (const QString& row : rows())
            texts << (row.startsWith(root() + '/') ? row.mid(root().size() + 1) : row);
        return texts;
    }
    QStringList walk()
    {
        QStringList folders{root() + '/'};
        addFolder.GetSubDirectories2016(folders, true);
        QStringList relative;
        for (const QString& folder : folders)
            relative << folder.mid(temp.path("").size());
        return relative;
    }

    TempFolder temp;
    FailingFileSystem fileSystem;
    FakeEventLoop events;
    FakeMessageBoxes boxes;
    ErrorReporter report;
    AddFolder addFolder;
    ReportList list;
};

} // namespace

class FolderScanTest : public QObject {
    Q_OBJECT
private slots:
    void foldersAreVisitedLevelByLevel();
    void patternSelectsFiles_data();
    void patternSelectsFiles();
    void tildeAndDotFilesAreLeftOutDotFoldersWalked();
    void symbolicLinksToFoldersAreNotFollowed();
    void unreadableFolderIsDroppedAndSiblingsScanned();
    void otherListingFailureIsReportedAndScanGoesOn();
    void goneFolderIsDroppedWhateverTheListingFailure_data();
    void goneFolderIsDroppedWhateverTheListingFailure();
    void foldersFromThePathLimitOnAreNeitherListedNorAdded();
    void chosenFolderEndingInSlashGivesSingleSlashes();
    void unusualFolderNamesAreSkipped();
    void hasUnusualCharacters_data();
    void hasUnusualCharacters();
    void wildcards_data();
    void wildcards();
    void scanYieldsForEveryFolderAndSubfolder();
    void stopAtAnyYieldKeepsTheFilesFoundSoFar();
    void runningTwiceAddsEveryFileTwice();
    void specialEntriesNeitherBlockNorStopTheScan();
    void folderVanishingMidScanIsDropped();
    void foldersOfAnEndedProcessAreDroppedQuietly();
};

void FolderScanTest::foldersAreVisitedLevelByLevel()
{
    Scan scan;
    for (const char* folder : {"A/A1/A11", "A/A2", "B/B1"})
        scan.folder(folder);
    QCOMPARE(scan.walk(), QStringList({"R/", "R/A/", "R/B/", "R/A/A1/", "R/A/A2/", "R/B/B1/", "R/A/A1/A11/"}));

    for (const char* file : {"B/B1/b1.txt", "A/A1/A11/a11.txt", "r.txt", "A/a.txt", "A/A2/a2.txt"})
        scan.file(file);
    scan.fileSystem.listed.clear();
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"r.txt", "A/a.txt", "A/A2/a2.txt", "B/B1/b1.txt", "A/A1/A11/a11.txt"}));
    QVERIFY(scan.boxes.shown.empty());
    // One listing per folder gives both its subfolders and its files.
    QStringList listed;
    for (const QString& folder : scan.fileSystem.listed)
        listed << folder.mid(scan.temp.path("").size());
    QCOMPARE(listed, QStringList({"R/", "R/A/", "R/B/", "R/A/A1/", "R/A/A2/", "R/B/B1/", "R/A/A1/A11/"}));
}

void FolderScanTest::patternSelectsFiles_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("every file") << "*" << QStringList({"a.TXT", "noext", "sub/b.doc", "sub/c.txt"});
    QTest::newRow("txt, any case") << "txt" << QStringList({"a.TXT", "sub/c.txt"});
    QTest::newRow("doc") << "doc" << QStringList({"sub/b.doc"});
    QTest::newRow("typed wildcard kept") << "t?t" << QStringList({"a.TXT", "sub/c.txt"});
    QTest::newRow("nothing matches") << "pdf" << QStringList();
}

void FolderScanTest::patternSelectsFiles()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, expected);
    Scan scan;
    for (const char* file : {"a.TXT", "noext", "sub/b.doc", "sub/c.txt"})
        scan.file(file);
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*." + extension);
    QCOMPARE(scan.relativeRows(), expected);
}

void FolderScanTest::tildeAndDotFilesAreLeftOutDotFoldersWalked()
{
    Scan scan;
    for (const char* file : {"~notes.txt", ".hidden.txt", "keep.txt", ".config/inside.txt", ".config/.deeper/d.txt",
             "sub/~lock.txt", "sub/x~.txt"})
        scan.file(file);
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(
        scan.relativeRows(), QStringList({"keep.txt", ".config/inside.txt", "sub/x~.txt", ".config/.deeper/d.txt"}));
}

void FolderScanTest::symbolicLinksToFoldersAreNotFollowed()
{
    Scan scan;
    scan.file("A/a.txt");
    scan.file("target.txt");
    // A loop back to the top, a link to a folder beside the tree, and a link to a file.
    QVERIFY(QFile::link(scan.root(), scan.root("A/loop")));
    QDir().mkpath(scan.temp.path("outside"));
    scan.temp.write("outside/o.txt", "x");
    QVERIFY(QFile::link(scan.temp.path("outside"), scan.root("A/away")));
    QVERIFY(QFile::link(scan.root("target.txt"), scan.root("A/link.txt")));
    QVERIFY(QFile::link(scan.root("gone"), scan.root("A/dangling.txt")));

    QCOMPARE(scan.walk(), QStringList({"R/", "R/A/"}));
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"target.txt", "A/a.txt", "A/link.txt"}));

    // The folder the user chose is taken as it is, even when it is a link.
    Scan throughLink;
    throughLink.addFolder.addFolderFiles(throughLink.list, scan.root("A/away"), "*.*");
    QCOMPARE(throughLink.rows(), QStringList({scan.root("A/away/o.txt")}));
}

void FolderScanTest::unreadableFolderIsDroppedAndSiblingsScanned()
{
    Scan scan;
    for (const char* file : {"r.txt", "A/a.txt", "B/b.txt", "B/deep/d.txt", "C/c.txt"})
        scan.file(file);
    scan.fileSystem.failures[scan.root("B") + '/'] = EACCES;
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"r.txt", "A/a.txt", "C/c.txt"}));
    QVERIFY(scan.boxes.shown.empty());

    // A chosen folder that has gone gives nothing and no message.
    Scan missing;
    missing.addFolder.addFolderFiles(missing.list, missing.root("nowhere"), "*.*");
    QCOMPARE(missing.list.rowCount(), 0);
    QVERIFY(missing.boxes.shown.empty());
}

void FolderScanTest::otherListingFailureIsReportedAndScanGoesOn()
{
    Scan scan;
    for (const char* file : {"A/a.txt", "A/sub/s.txt", "B/b.txt"})
        scan.file(file);
    scan.fileSystem.failures[scan.root("A") + '/'] = EIO;
    QCOMPARE(scan.walk(), QStringList({"R/", "R/A/", "R/B/"}));
    QCOMPARE(scan.boxes.errorReports(),
        QStringList({ErrorReporter::reportText(
            {"BorrinTitle2021/08/31.AddFolder.GetSubDirectories2016", 104, QString::fromLocal8Bit(strerror(EIO))})}));
}

void FolderScanTest::goneFolderIsDroppedWhateverTheListingFailure_data()
{
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("gone");
    QTest::newRow("EINVAL, gone") << EINVAL << true;
    QTest::newRow("ESRCH, gone") << ESRCH << true;
    QTest::newRow("EIO, gone") << EIO << true;
    QTest::newRow("EINVAL, still there") << EINVAL << false;
    QTest::newRow("ESRCH, still there") << ESRCH << false;
}

// A folder that went between its parent's listing and its own is dropped without a message,
// whatever the code of the failed listing; one still there is reported.
void FolderScanTest::goneFolderIsDroppedWhateverTheListingFailure()
{
    QFETCH(int, errorNumber);
    QFETCH(bool, gone);
    Scan scan;
    for (const char* file : {"r.txt", "A/a.txt", "A/sub/s.txt", "B/b.txt"})
        scan.file(file);
    const QString failing = scan.root("A") + '/';
    scan.fileSystem.failures[failing] = errorNumber;
    if (gone)
        scan.fileSystem.vanishing.insert(failing);
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"r.txt", "B/b.txt"}));
    const QStringList reports = gone ? QStringList()
                                     : QStringList({ErrorReporter::reportText({kGetSubDirectoriesLiteral, 104,
                                         QString::fromLocal8Bit(strerror(errorNumber))})});
    QCOMPARE(scan.boxes.errorReports(), reports);
}

// The limit counts the whole path with its closing "/": the system's PATH_MAX.
void FolderScanTest::foldersFromThePathLimitOnAreNeitherListedNorAdded()
{
    Scan scan;
    QString parent = scan.root() + '/';
    while (kPathLimit - 1 - parent.size() > 250) {
        parent += QString(200, 'd') + '/';
        QVERIFY(QDir().mkpath(parent));
    }
    const qsizetype keptLength = kPathLimit - 1 - parent.size() - 1;
    const QString justShort = parent + QString(keptLength, 'k') + '/';
    const QString tooLong = parent + QString(keptLength + 1, 'x') + '/';
    QCOMPARE(justShort.size(), kPathLimit - 1);
    QVERIFY(QDir().mkpath(justShort));
    QVERIFY(QDir().mkpath(tooLong));

    const QStringList walked = scan.walk();
    QCOMPARE(walked.last(), justShort.mid(scan.temp.path("").size()));
    QVERIFY(!walked.contains(tooLong.mid(scan.temp.path("").size())));
    QCOMPARE(scan.fileSystem.listed.last(), justShort);
    QStringList direct{parent};
    scan.addFolder.GetSubDirectories2016(direct, false);
    QCOMPARE(direct, QStringList({parent, justShort}));

    // Chosen as it is, such a folder gives nothing, without a message.
    Scan chosen;
    chosen.addFolder.addFolderFiles(chosen.list, tooLong.chopped(1), "*.*");
    QVERIFY(chosen.fileSystem.listed.isEmpty());
    QCOMPARE(chosen.list.rowCount(), 0);
    QVERIFY(chosen.boxes.shown.empty());
}

void FolderScanTest::chosenFolderEndingInSlashGivesSingleSlashes()
{
    Scan scan;
    scan.file("a.txt");
    scan.file("S/b.txt");
    scan.addFolder.addFolderFiles(scan.list, scan.root() + '/', "*.*");
    QCOMPARE(scan.rows(), QStringList({scan.root("a.txt"), scan.root("S/b.txt")}));
}

void FolderScanTest::unusualFolderNamesAreSkipped()
{
    Scan scan;
    scan.file("ok/a.txt");
    scan.file("q?mark/b.txt");
    scan.file(QString("ctl") + QChar(0x85) + "/c.txt");
    // A name whose bytes are not UTF-8 cannot be shown; the scan leaves it out, folder or file.
    const QByteArray badName = QFile::encodeName(scan.root()) + "/bad\xff";
    QCOMPARE(::mkdir(badName.constData(), 0755), 0);
    // The temporary folder cannot remove what it cannot name.
    const auto removeBadNames = qScopeGuard([&] {
        ::unlink((badName + "/d.txt").constData());
        ::unlink((badName + ".txt").constData());
        ::rmdir(badName.constData());
    });
    for (const QByteArray& file : {badName + "/d.txt", badName + ".txt"}) {
        const int created = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(created >= 0);
        ::close(created);
    }
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"ok/a.txt"}));
}

void FolderScanTest::hasUnusualCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unusual");
    QTest::newRow("plain") << "Reports 2021" << false;
    QTest::newRow("accented") << QString::fromUtf8("Grüße") << false;
    QTest::newRow("Greek") << QString::fromUtf8("αβγ") << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("DEL") << QString("a") + QChar(127) << true;
    QTest::newRow("C1 159") << QString("a") + QChar(159) << true;
    QTest::newRow("160 is usual") << QString("a") + QChar(160) << false;
    QTest::newRow("question mark") << "why?" << true;
}

void FolderScanTest::hasUnusualCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, unusual);
    QCOMPARE(HasUnusualCharacters(name), unusual);
}

void FolderScanTest::wildcards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("*.* without dot") << "README"
                                     << "*.*" << true;
    QTest::newRow("case ignored") << "A.TXT"
                                  << "*.txt" << true;
    QTest::newRow("other extension") << "a.doc"
                                     << "*.txt" << false;
    QTest::newRow("extension is the end") << "a.txt.bak"
                                          << "*.txt" << false;
    QTest::newRow("question mark one char") << "a.tx"
                                            << "*.t?t" << false;
    QTest::newRow("star in the middle") << "report-2021.log"
                                        << "rep*21.log" << true;
    QTest::newRow("star matches nothing") << "a.txt"
                                          << "a*.txt" << true;
}

void FolderScanTest::wildcards()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(matchesWildcard(name, pattern), matches);
}

void FolderScanTest::scanYieldsForEveryFolderAndSubfolder()
{
    Scan scan;
    for (const char* file : {"A/A1/a.txt", "A/A2/b.txt", "B/c.txt"})
        scan.file(file);
    // Each of the five folders is yielded for before it is listed, and once more as it is found.
    std::set<QString> listedAtYield;
    scan.events.onYield = [&](long long) { listedAtYield.insert(QString::number(scan.fileSystem.listed.size())); };
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QVERIFY2(scan.events.yields >= 5 + 4, qPrintable(QString::number(scan.events.yields)));
    // The window had its turn between the listings, not only before and after the scan.
    QVERIFY(listedAtYield.size() >= 5);
}

// Whatever yield the stop comes at, the scan adds the files of the folders listed so far, a head
// of what the whole scan adds, and the stop passes on.
void FolderScanTest::stopAtAnyYieldKeepsTheFilesFoundSoFar()
{
    Scan scan;
    for (const char* file : {"a.txt", "b.txt", "A/A1/c.txt", "A/d.txt", "A/e.txt", "B/f.txt", "B/B1/g.txt"})
        scan.file(file);
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    const QStringList whole = scan.relativeRows();
    const long long yields = scan.events.yields;
    QCOMPARE(whole.size(), 7);

    qsizetype keptBefore = 0;
    bool keptPart = false;
    for (long long stopAt = 1; stopAt <= yields; ++stopAt) {
        scan.list.clearRows();
        scan.events.yields = 0;
        scan.fileSystem.listed.clear();
        qsizetype listedAtStop = -1;
        scan.events.onYield = [&](long long n) {
            if (n != stopAt)
                return;
            listedAtStop = scan.fileSystem.listed.size();
            scan.events.requestStop();
        };
        bool stopped = false;
        {
            const EventLoop::Work work(scan.events);
            try {
                scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
            } catch (const StopRequested&) {
                stopped = true;
            }
        }
        QVERIFY2(stopped, qPrintable(QString::number(stopAt)));
        const QStringList kept = scan.relativeRows();
        QCOMPARE(kept, whole.mid(0, kept.size()));
        QVERIFY(kept.size() >= keptBefore);
        keptBefore = kept.size();
        if (listedAtStop < 5)
            keptPart = keptPart || (!kept.isEmpty() && kept.size() < whole.size());
        else
            QCOMPARE(kept, whole);
    }
    QVERIFY(keptPart);
}

void FolderScanTest::runningTwiceAddsEveryFileTwice()
{
    Scan scan;
    scan.file("a.txt");
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QCOMPARE(scan.relativeRows(), QStringList({"a.txt", "a.txt"}));
}

// A FIFO (nobody writing), a listening socket and symbolic links that loop on themselves are
// listed like files; none of them holds the scan up.
void FolderScanTest::specialEntriesNeitherBlockNorStopTheScan()
{
    Scan scan;
    scan.file("a.txt");
    scan.file("S/s.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(scan.root("S/fifo.txt")).constData(), 0600), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(scan.root("S/socket.txt"));
    QVERIFY(size_t(socketPath.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QVERIFY(QFile::link(scan.root("S/self.txt"), scan.root("S/self.txt")));
    QVERIFY(QFile::link(scan.root("S/pong.txt"), scan.root("S/ping.txt")));
    QVERIFY(QFile::link(scan.root("S/ping.txt"), scan.root("S/pong.txt")));

    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    ::close(socket);
    const QStringList rows = scan.relativeRows();
    QCOMPARE(rows.first(), QStringLiteral("a.txt"));
    QVERIFY(rows.contains(QStringLiteral("S/s.txt")));
    QVERIFY(rows.contains(QStringLiteral("S/fifo.txt")));
    QVERIFY(rows.contains(QStringLiteral("S/socket.txt")));
    QVERIFY2(scan.boxes.shown.empty(), qPrintable(scan.boxes.texts().join('\n')));
}

// A folder removed while the scan runs (between its finding and its listing) is dropped like a
// folder that cannot be read; the rest of the tree is still added.
void FolderScanTest::folderVanishingMidScanIsDropped()
{
    Scan scan;
    for (const char* file : {"A/a.txt", "B/b.txt", "B/deep/d.txt", "C/c.txt"})
        scan.file(file);
    bool removed = false;
    scan.events.onYield = [&](long long) {
        if (!removed && scan.fileSystem.listed.size() >= 2) {
            removed = QDir(scan.root("B")).removeRecursively();
        }
    };
    scan.addFolder.addFolderFiles(scan.list, scan.root(), "*.*");
    QVERIFY(removed);
    QCOMPARE(scan.relativeRows(), QStringList({"A/a.txt", "C/c.txt"}));
    QVERIFY(scan.boxes.shown.empty());
}

// A process that has ended but is not yet reaped keeps its folder in /proc, and some folders
// in it (net) can be found but no longer listed (EINVAL): a scan of /proc while processes come
// and go meets them, and drops them like any folder that has gone.
void FolderScanTest::foldersOfAnEndedProcessAreDroppedQuietly()
{
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
        ::_exit(0);
    // Ended, and left unreaped until the scan is done.
    const QString folder = QStringLiteral("/proc/%1").arg(child);
    const auto ended = [&] {
        QFile stat(folder + QStringLiteral("/stat"));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 5000);
    Scan scan;
    scan.addFolder.addFolderFiles(scan.list, folder, "*.*");
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(scan.boxes.shown.empty(), qPrintable(scan.boxes.texts().join('\n')));
    QVERIFY(scan.list.rowCount() > 0);
}

QTEST_GUILESS_MAIN(FolderScanTest)
#include "tst_FolderScan.moc"
