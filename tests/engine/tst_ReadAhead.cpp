#include "engine/ReadAhead.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using namespace strandel;
using strandel::testing::TempFolder;

namespace {

QStringList describe(const ReadResult& read)
{
    QStringList list = read.data.toStringList();
    for (const ReportedFailure& failure : read.failures)
        list << QString::number(failure.line) + " " + failure.procedureLiteral + " " + failure.description;
    return list;
}

} // namespace

class ReadAheadTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsReadingAtTheTurn_data();
    void sameAsReadingAtTheTurn();
    void fileChangedAfterTheReadAheadIsReadAgain_data();
    void fileChangedAfterTheReadAheadIsReadAgain();
    void anotherPathIsReadAtItsTurn();
    void readWithAnotherScreenIsReadAgain();
    void filesDroppedAheadMakeRoomForTheWantedOne();
    void eventsRunOnlyWhileALargeFileIsRead();
    void endsWithAReadNotTaken();
    void programEndsWhileAFileIsRead();
};

void ReadAheadTest::sameAsReadingAtTheTurn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qsizetype>("lineLimit");
    QTest::newRow("lines") << int(ReadAhead::Kind::Lines) << kNoLineLimit;
    QTest::newRow("first two lines") << int(ReadAhead::Kind::Lines) << qsizetype(2);
    QTest::newRow("pieces") << int(ReadAhead::Kind::Pieces) << kNoLineLimit;
}

// A run's sequence of files, each read ahead while the one before is worked on: the same text,
// the same failures in the same order and the same module flags as reading each at its turn.
void ReadAheadTest::sameAsReadingAtTheTurn()
{
    QFETCH(int, kind);
    QFETCH(qsizetype, lineLimit);
    TempFolder folder;
    folder.write("sub/inner.txt", "x");
    const QStringList paths{folder.write("a.txt",
                                "\xEF\xBB\xBF"
                                "a\r\nb\r\nc"),
        folder.path("gone.txt"),
        folder.write("u.txt",
            QByteArray("\xFF\xFE"
                       "u\0\n\0v\0\n\0w\0",
                12)),
        folder.path("sub"), folder.write("plain.txt", "1\n2\n3\n"), folder.write("empty.txt", "")};
    TextReaders direct;
    TextReaders runReaders;
    ReadAhead ahead{ReadAhead::Kind(kind)};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const ReadResult expected = ReadAhead::Kind(kind) == ReadAhead::Kind::Lines
            ? direct.ReadFileToStringLine(paths[i], lineLimit)
            : direct.ReadFileToStringNoLine(paths[i]);
        const ReadResult got = ahead.take(paths[i], {lineLimit}, runReaders).read;
        if (i + 1 < paths.size())
            ahead.start(paths[i + 1], {lineLimit});
        QCOMPARE(describe(got), describe(expected));
        QCOMPARE(runReaders.UnicodeBomFound, direct.UnicodeBomFound);
        QCOMPARE(runReaders.Utf8BomFound, direct.Utf8BomFound);
    }
}

void ReadAheadTest::fileChangedAfterTheReadAheadIsReadAgain_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted before its turn") << true;
    QTest::newRow("rewritten before its turn") << false;
}

// Whether the worker read the file before or after the change, the run sees the file as it
// stands at its turn.
void ReadAheadTest::fileChangedAfterTheReadAheadIsReadAgain()
{
    QFETCH(bool, deleted);
    TempFolder folder;
    const QString path = folder.write("f.txt", "old\n");
    ReadAhead ahead(ReadAhead::Kind::Lines);
    ahead.start(path);
    QThread::msleep(20);
    if (deleted)
        QVERIFY(QFile::remove(path));
    else
        folder.write("f.txt", "new, longer\n");
    TextReaders direct;
    TextReaders runReaders;
    QCOMPARE(describe(ahead.take(path, {}, runReaders).read), describe(direct.ReadFileToStringLine(path)));
}

void ReadAheadTest::anotherPathIsReadAtItsTurn()
{
    TempFolder folder;
    const QString first = folder.write("a.txt", "a\n");
    const QString second = folder.write("b.txt", "b\n");
    ReadAhead ahead(ReadAhead::Kind::Lines);
    TextReaders readers;
    ahead.start(first);
    QCOMPARE(ahead.take(second, {}, readers).read.data.toStringList(), QStringList{"b"});
    ahead.start(first, {1});
    QCOMPARE(ahead.take(first, {}, readers).read.data.toStringList(), QStringList{"a"});
}

// The text of lines containing changed after the next file was read ahead: the file is read
// again with the new screen, or whole when there is none now.
void ReadAheadTest::readWithAnotherScreenIsReadAgain()
{
    TempFolder folder;
    const QString path = folder.write("a.txt", "alpha\nbeta\nBETA\n");
    const LineScreen alpha{"alpha", false};
    const LineScreen beta{"beta", true};
    ReadAhead ahead(ReadAhead::Kind::Lines);
    TextReaders readers;
    ahead.start(path, {kNoLineLimit, alpha});
    const ReadResult screened = ahead.take(path, {kNoLineLimit, beta}, readers).read;
    QCOMPARE(screened.data.toStringList(), (QStringList{"beta", "BETA"}));
    QCOMPARE(screened.keptLineNumbers, (std::vector<qsizetype>{1, 2}));
    ahead.start(path, {kNoLineLimit, alpha});
    const ReadResult whole = ahead.take(path, {}, readers).read;
    QCOMPARE(whole.data.toStringList(), (QStringList{"alpha", "beta", "BETA"}));
    QVERIFY(!whole.keptLineNumbers);
}

// Two large files read ahead fill the text the workers may hold, so the small file after them
// waits; then the run no longer reaches them (the list changed) and asks for the small one.
// Dropping them must let a worker read it: the run may not wait for ever.
void ReadAheadTest::filesDroppedAheadMakeRoomForTheWantedOne()
{
    TempFolder folder;
    const QByteArray large = QByteArray(99, 'x').append('\n').repeated(90000);
    const QString a = folder.write("a.txt", large);
    const QString b = folder.write("b.txt", large);
    const QString c = folder.write("c.txt", "small\n");
    ReadAhead ahead(ReadAhead::Kind::Lines);
    ahead.start(a);
    ahead.start(b);
    ahead.start(c);
    QThread::msleep(1000);
    std::atomic<bool> taken{false};
    QStringList lines;
    std::thread run([&] {
        TextReaders readers;
        lines = ahead.take(c, {}, readers).read.data.toStringList();
        taken = true;
    });
    QDeadlineTimer deadline(10000);
    while (!taken && !deadline.hasExpired())
        QThread::msleep(10);
    if (!taken) {
        // The run hangs: end the test program here rather than wait for ever.
        qFatal("take() of the small file did not return");
    }
    run.join();
    QCOMPARE(lines, QStringList{"small"});
}

// The number of events run while waiting must not depend on the machine for small files: a
// run's yields stay where they were.
void ReadAheadTest::eventsRunOnlyWhileALargeFileIsRead()
{
    TempFolder folder;
    const QString small = folder.write("small.txt", QByteArray("line\n").repeated(1000));
    const QString large = folder.write("large.txt", QByteArray("line\n").repeated(400000));
    ReadAhead ahead(ReadAhead::Kind::Lines);
    TextReaders readers;
    int waits = 0;
    const auto count = [&] { ++waits; };
    ahead.start(small);
    QCOMPARE(ahead.take(small, {}, readers, count).read.data.count(), 1000);
    QCOMPARE(waits, 0);
    ahead.start(large);
    QCOMPARE(ahead.take(large, {}, readers, count).read.data.count(), 400000);
}

// A run that ends (or is left) with a read under way leaves no thread behind and does not hang.
void ReadAheadTest::endsWithAReadNotTaken()
{
    TempFolder folder;
    const QString path = folder.write("big.txt", QByteArray("line\n").repeated(200000));
    for (int run = 0; run < 3; ++run) {
        ReadAhead ahead(ReadAhead::Kind::Lines);
        ahead.start(path);
    }
    ReadAhead left(ReadAhead::Kind::Pieces);
    left.start(path);
    ReadAhead::stopAll();
    TextReaders readers;
    QCOMPARE(left.take(path, {}, readers).read.data.count(), 16);
}

// The window may end the program with std::exit while a run waits in the event loop and the
// worker reads: the program must still end cleanly.
void ReadAheadTest::programEndsWhileAFileIsRead()
{
    TempFolder folder;
    const QString path = folder.write("big.txt", QByteArray("a line of text\n").repeated(2000000));
    for (int round = 0; round < 3; ++round) {
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-while-reading"), path});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--exit-while-reading") == 0) {
        static ReadAhead* leftRunning = new ReadAhead(ReadAhead::Kind::Lines);
        leftRunning->start(QString::fromLocal8Bit(argv[2]));
        QThread::msleep(5);
        std::exit(0);
    }
    QCoreApplication app(argc, argv);
    ReadAheadTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ReadAhead.moc"
