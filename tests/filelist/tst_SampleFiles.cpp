/*
 * Tests SampleFiles: the scramble that stores the sample list in the settings, recording the files
 * of a samples folder, and loading them into the file list. A Samples fixture wires fake settings,
 * message boxes, shell and event loop to a temporary samples folder. RecordSampleList writes the
 * scrambled list into the fake settings, and LoadSampleFiles reads it back, appends the files and
 * asks whether to open the folder. One test uses the real settings store, and the last reads the
 * samples beside the program.
 */
#include "filelist/FolderListing.h"
#include "filelist/SampleFiles.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/qt/QtSettingsStore.h"
#include "reading/TextReaders.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// A samples folder of our own, the settings store and the boxes, as the main window passes them.
struct Samples {
    // Members are built in declaration order, so the temporary folder and every fake exist before
    // samples is given references to them; moving samples above them would pass unbuilt objects.
    Samples()
        : samples(settings, boxes, shell, events, dir.path("Samples"))
    {
        QDir().mkpath(folder());
    }

    QString folder() const { return dir.path("Samples"); }
    // Writes one CR LF line into the samples folder and returns the full path the file got, which
    // the tests compare against.
    QString add(const QString& name) const { return dir.write("Samples/" + name, "line\r\n"); }
    QStringList listed() const
    {
        QStringList texts;
        for (qsizetype row = 0; row < fileList.rowCount(); ++row)
            texts << fileList.firstText(row).toString();
        return texts;
    }

    TempFolder dir;
    FakeSettingsStore settings;
    FakeMessageBoxes boxes;
    FakeShell shell;
    FakeEventLoop events;
    ReportList fileList;
    SampleFiles samples;
};

// Every code from 1 to 255; zero is left out, matching the range the scrambled text is checked to
// stay in.
QString everyCode()
{
    QString all;
    for (int code = 1; code <= 255; ++code)
        all += QChar(code);
    return all;
}

} // namespace

class SampleFilesTest : public QObject {
    Q_OBJECT
private slots:
    void scrambleShiftsAndWraps_data();
    void scrambleShiftsAndWraps();
    void roundTripForEveryCodeAndKeyCharacter();
    void keyIsUsedCyclically();
    void storedListSurvivesTheSettingsFile_data();
    void storedListSurvivesTheSettingsFile();
    void recordsThreeFilesInListingOrder();
    void loadsEachSampleOnceOnTwoClicks();
    void samplePathDifferingInCaseIsAddedAgain();
    void emptyOrMissingSamplesFolder_data();
    void emptyOrMissingSamplesFolder();
    void nothingRecordedOrProgramMoved();
    void ownSamplesReadAsTheyShow();
};

void SampleFilesTest::scrambleShiftsAndWraps_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("scrambled");
    // The scrambled code is the sum of code and key code while it stays at most 255; 47 + 113
    // gives 160.
    QTest::newRow("plain sum") << int('/') << int('q') << 47 + 113;
    QTest::newRow("sum of exactly 255 stays") << 142 << int('q') << 255;
    // Past 255 the sum drops by 255, not 256: 143 + 113 = 256 becomes 1, and 255 + 255 = 510
    // becomes 255, so no byte becomes zero.
    QTest::newRow("sum of 256 wraps to 1") << 143 << int('q') << 1;
    QTest::newRow("largest sum") << 255 << 255 << 255;
    QTest::newRow("smallest sum") << 1 << 1 << 2;
}

void SampleFilesTest::scrambleShiftsAndWraps()
{
    QFETCH(int, code);
    QFETCH(int, keyCode);
    QFETCH(int, scrambled);
    FakeEventLoop events;
    const QByteArray text(1, char(code));
    const QByteArray key(1, char(keyCode));
    QCOMPARE(int(static_cast<unsigned char>(ScrambleText(text, key, events).at(0))), scrambled);
    QCOMPARE(UnscrambleText(QByteArray(1, char(scrambled)), key, events), text);
}

void SampleFilesTest::roundTripForEveryCodeAndKeyCharacter()
{
    FakeEventLoop events;
    QByteArray everyByte;
    for (int code = 1; code <= 255; ++code)
        everyByte.append(char(code));
    // Each single-character key is tried on every nonzero byte: the length must stay, no zero may
    // appear and unscrambling must give the input back.
    for (int keyCode = 1; keyCode <= 255; ++keyCode) {
        const QByteArray key(1, char(keyCode));
        const QByteArray scrambled = ScrambleText(everyByte, key, events);
        QCOMPARE(scrambled.size(), everyByte.size());
        QVERIFY2(!scrambled.contains('\0'), qPrintable(QString::number(keyCode)));
        QCOMPARE(UnscrambleText(scrambled, key, events), everyByte);
    }
    QCOMPARE(UnscrambleText(ScrambleText(everyByte, kSampleListKey, events), kSampleListKey, events), everyByte);
}

void SampleFilesTest::keyIsUsedCyclically()
{
    FakeEventLoop events;
    // Ten equal bytes make the result depend on the key alone, so the expected text shows how the
    // key is repeated; the fake event loop must also have yielded at least ten times.
    QCOMPARE(ScrambleText(QByteArray(10, '\x01'), kSampleListKey, events), QByteArray("rvpswjofrv"));
    QVERIFY(events.yields >= 10);
}

void SampleFilesTest::storedListSurvivesTheSettingsFile_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("paths") << QStringLiteral("/opt/strandel/Samples/a.log|/opt/strandel/Samples/b c.txt");
    QTest::newRow("beyond one byte") << QStringLiteral("/home/zoë/Łódź/Samples/王.txt|/tmp/Samples/😀.txt");
    // The ini syntax row holds characters an ini file treats specially, and the every code row
    // covers the whole range 1 to 255.
    QTest::newRow("every code") << everyCode();
    QTest::newRow("ini syntax") << QStringLiteral("@Invalid()|;x=1|\"q\"|[Strandel]|\\n\\");
}

void SampleFilesTest::storedListSurvivesTheSettingsFile()
{
    QFETCH(QString, plain);
    FakeEventLoop events;
    // The stored form has one character per UTF-8 byte of the plain text, each in 1 to 255, so
    // text beyond one byte grows in characters but stays representable.
    const QString stored = storedSampleList(plain, events);
    QCOMPARE(stored.size(), plain.toUtf8().size());
    for (const QChar c : stored)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    {
        QtSettingsStore store;
        store.save(kSnapshotKey, stored);
    }
    QtSettingsStore reopened;
    QCOMPARE(reopened.get(kSnapshotKey, QStringLiteral("False")), stored);
    QCOMPARE(plainSampleList(reopened.get(kSnapshotKey, QStringLiteral("False")), events), plain);
}

void SampleFilesTest::recordsThreeFilesInListingOrder()
{
    Samples s;
    const QString b = s.add("b.txt");
    const QString a = s.add("a.log");
    const QString c = s.add("c.html");
    s.samples.RecordSampleList();
    // Files were written as b, a, c but the list is expected as a, b, c, the order of the folder
    // listing.
    const QString joined = a + "|" + b + "|" + c;
    QCOMPARE(a, s.folder() + "/a.log");
    const QString stored = s.settings.values.value(kSnapshotKey);
    QCOMPARE(stored.size(), joined.size());
    // ASCII paths keep their length when scrambled, yet the stored text must differ from the plain
    // one.
    QVERIFY(stored != joined);
    QCOMPARE(plainSampleList(stored, s.events), joined);
    QVERIFY(s.boxes.shown.empty());
}

void SampleFilesTest::loadsEachSampleOnceOnTwoClicks()
{
    Samples s;
    const QStringList paths{s.add("a.log"), s.add("b.txt"), s.add("c.html")};
    s.samples.RecordSampleList();
    s.fileList.addRow(u"/elsewhere/mine.txt");
    // The first question is answered no and the second yes, so only the second load opens the
    // folder.
    s.boxes.yesNoAnswers = {false, true};

    s.samples.LoadSampleFiles(s.fileList);
    QCOMPARE(s.listed(), QStringList{"/elsewhere/mine.txt"} + paths);
    QVERIFY(s.shell.openedFolders.isEmpty());

    // The second load adds nothing, as each sample path is already listed; the recorded files stay
    // after the row that was there first.
    s.samples.LoadSampleFiles(s.fileList);
    QCOMPARE(s.listed(), QStringList{"/elsewhere/mine.txt"} + paths);
    QCOMPARE(s.shell.openedFolders, QStringList{s.folder() + "/"});

    QCOMPARE(s.boxes.shown.size(), size_t(2));
    for (const auto& box : s.boxes.shown) {
        QCOMPARE(box.text,
            QStringLiteral("Would you like this software to open the folder where these sample files "
                           "are stored (so that you can view them before working with them)?"));
        QCOMPARE(box.title, QString());
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::YesNo);
    }
}

void SampleFilesTest::samplePathDifferingInCaseIsAddedAgain()
{
    Samples s;
    const QString a = s.add("a.log");
    const QString b = s.add("b.txt");
    s.samples.RecordSampleList();
    const QString otherCase = s.folder() + "/A.LOG";
    s.fileList.addRow(otherCase);
    s.fileList.addRow(b);
    s.samples.LoadSampleFiles(s.fileList);
    // The path check is case-sensitive: A.LOG does not stand for a.log, so a.log is appended,
    // while b, already present, is not added again.
    QCOMPARE(s.listed(), (QStringList{otherCase, b, a}));
}

void SampleFilesTest::emptyOrMissingSamplesFolder_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("empty") << false;
    QTest::newRow("missing") << true;
}

void SampleFilesTest::emptyOrMissingSamplesFolder()
{
    QFETCH(bool, missing);
    Samples s;
    // A subfolder alone gives no file to record, and in the missing case the folder itself is
    // removed.
    QDir(s.folder()).mkdir("subfolder");
    if (missing)
        QVERIFY(QDir(s.folder()).removeRecursively());
    s.samples.RecordSampleList();
    // Recording still writes once, an empty list, and loading still asks and opens the folder
    // though nothing is added.
    QCOMPARE(s.settings.writes.size(), size_t(1));
    QCOMPARE(s.settings.values.value(kSnapshotKey, "absent"), QString());
    s.boxes.yesNoAnswers = {true};
    s.samples.LoadSampleFiles(s.fileList);
    QVERIFY(s.fileList.isEmpty());
    QCOMPARE(s.boxes.shown.size(), size_t(1));
    QCOMPARE(s.shell.openedFolders, QStringList{s.folder() + "/"});
}

void SampleFilesTest::nothingRecordedOrProgramMoved()
{
    Samples s;
    s.samples.LoadSampleFiles(s.fileList);
    QVERIFY(s.fileList.isEmpty());
    // With nothing recorded no file is added, yet the open-folder question is still asked.
    QCOMPARE(s.boxes.texts(), QStringList{kOpenSamplesFolderQuestion});

    s.add("a.log");
    s.add("b.txt");
    s.samples.RecordSampleList();
    // Moving the folder leaves the recorded paths pointing nowhere, so loading adds none but asks
    // again.
    QVERIFY(QDir().rename(s.folder(), s.dir.path("moved")));
    s.samples.LoadSampleFiles(s.fileList);
    QVERIFY(s.fileList.isEmpty());
    QCOMPARE(s.boxes.texts(), (QStringList{kOpenSamplesFolderQuestion, kOpenSamplesFolderQuestion}));
}

// The samples beside the program read without a report, and the two with a byte-order mark decode
// by it (the UTF-8 one is split at CR LF, so its lines must end that way).
void SampleFilesTest::ownSamplesReadAsTheyShow()
{
    const QString folder = programFolder() + "/Samples";
    testing::FakeEventLoop events;
    const QStringList names = ListFilesInFolder(PosixFileSystem::instance(), events, folder, "*.*");
    // The program's own sample folder must hold at least six files, each giving at least five
    // lines with no CR and no U+FFFD replacement character.
    QVERIFY(names.size() >= 6);
    TextReaders readers;
    QMap<QString, QStringList> lines;
    for (const QString& name : names) {
        const ReadResult read = readers.ReadFileToStringLine(folder + "/" + name);
        QVERIFY2(read.failures.empty(), qPrintable(name));
        lines[name] = read.data.toStringList();
        QVERIFY2(lines[name].size() >= 5, qPrintable(name));
        for (const QString& line : lines[name])
            QVERIFY2(!line.contains('\r') && !line.contains(QChar(0xFFFD)), qPrintable(name));
    }
    QCOMPARE(lines["recipes-utf8.txt"].first(), QStringLiteral("Crème brûlée - 4 servings"));
    QCOMPARE(lines["contacts-utf16.txt"].at(1), QStringLiteral("Zoë Lindqvist\tUppsala\tzoe.lindqvist@example.net"));
    QVERIFY(lines["newsletter.html"].join('\n').contains("remove=mara.quist@example.net target"));
}

QTEST_GUILESS_MAIN(SampleFilesTest)
#include "tst_SampleFiles.moc"
