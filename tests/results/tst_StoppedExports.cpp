#include "ResultsFixture.h"
#include "results/ResultsWorkbook.h"
#include "results/SaveTarget.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

enum class Export { Save, Copy, Workbook, WorkbookFile };
enum class StopAt { Start, Middle, FinalWrite };

// Runs an export as the window runs a command: as work that a stop ends. True when it was stopped.
template <typename Command>
bool runAsWork(EventLoop& events, Command&& command)
{
    const EventLoop::Work work(events);
    try {
        command();
    } catch (const StopRequested&) {
        return true;
    }
    return false;
}

void fill(ResultsFixture& f)
{
    f.setLayout(true);
    for (int row = 0; row < 20000; ++row)
        f.results.addRow(u"/some/source/file.txt", QStringLiteral("a result line that takes some room %1").arg(row));
}

// Points the temporary folder, where workbooks get their private folders, elsewhere for a scope.
class TemporaryFolderOf {
public:
    explicit TemporaryFolderOf(const QString& folder)
        : previous_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderOf()
    {
        if (previous_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous_);
    }

private:
    QByteArray previous_;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(Export)
Q_DECLARE_METATYPE(StopAt)

class StoppedExportsTest : public QObject {
    Q_OBJECT
private slots:
    void stoppedExportLeavesEverythingAsItWas_data();
    void stoppedExportLeavesEverythingAsItWas();
    void stopOfASaveWrittenInPlaceIsTold();
};

void StoppedExportsTest::stoppedExportLeavesEverythingAsItWas_data()
{
    QTest::addColumn<Export>("exportKind");
    QTest::addColumn<StopAt>("stopAt");
    const std::pair<const char*, Export> exports[]
        = {{"save", Export::Save}, {"copy", Export::Copy}, {"workbook", Export::Workbook},
            {"workbook file", Export::WorkbookFile}};
    const std::pair<const char*, StopAt> moments[]
        = {{"at the start", StopAt::Start}, {"in the middle", StopAt::Middle}, {"at the final write", StopAt::FinalWrite}};
    for (const auto& [exportName, exportKind] : exports) {
        for (const auto& [momentName, moment] : moments)
            QTest::addRow("%s stopped %s", exportName, momentName) << exportKind << moment;
    }
}

// Escape at any yield of an export: a save (of a text or a workbook file) leaves the old file
// whole and nothing beside it, nor a private folder; a copy leaves the clipboard as it was; a
// workbook export leaves no workbook (nor its folder) and opens nothing; no "Done." or other box
// follows.
void StoppedExportsTest::stoppedExportLeavesEverythingAsItWas()
{
    QFETCH(Export, exportKind);
    QFETCH(StopAt, stopAt);

    TempFolder temporary;
    const auto exportList = [&](ResultsFixture& f) {
        const TemporaryFolderOf workbooksGoTo(temporary.path(QString()));
        switch (exportKind) {
        case Export::Save:
            f.boxes.yesNoAnswers.push_back(true);
            f.dialogs.saveAnswers.push_back(f.folder.path(QStringLiteral("target.txt")));
            f.commands.saveResultsAsText();
            break;
        case Export::Copy:
            f.commands.copyResults();
            break;
        case Export::Workbook:
            f.commands.openResultsInSpreadsheet();
            break;
        case Export::WorkbookFile:
            f.boxes.yesNoAnswers.push_back(true);
            f.dialogs.saveAnswers.push_back(f.folder.path(QStringLiteral("target.txt")));
            f.commands.saveResultsAsWorkbookFile();
            break;
        }
    };

    // The yields of the export when nothing stops it: all of them, and those before its final
    // write (a copy's last yield before the clipboard is set; a workbook's before it is written).
    long long yields = 0;
    long long yieldsBeforeFinalWrite = 0;
    {
        ResultsFixture reference;
        fill(reference);
        reference.folder.write(QStringLiteral("target.txt"), "old content");
        reference.events.onYield = [&](long long count) {
            if (reference.clipboard.attempts == 0)
                yieldsBeforeFinalWrite = count;
        };
        QVERIFY(!runAsWork(reference.events, [&] { exportList(reference); }));
        yields = reference.events.yields;
        if (exportKind == Export::Workbook) {
            // The sheet's rows; the workbook is written after them.
            CollectedFailures failures;
            Guarded guard(failures, QStringLiteral("Form1"), QStringLiteral("PushButton12_Click"));
            FakeEventLoop events;
            ResultsWorkbook sheetOnly(reference.folder.path(QStringLiteral("count.xlsx")));
            writeResultsSheet(guard, reference.results, &sheetOnly, events);
            yieldsBeforeFinalWrite = events.yields;
        }
        for (const QString& entry : entriesOf(temporary.path(QString())))
            ResultsWorkbook::removeNewWorkbook(temporary.path(entry + QStringLiteral("/Results.xlsx")));
    }

    ResultsFixture f;
    fill(f);
    const QString target = f.folder.write(QStringLiteral("target.txt"), "old content");
    f.clipboard.text = QStringLiteral("held before");
    f.clipboard.hasText = true;
    f.events.onYield = [&](long long count) {
        bool stop = false;
        switch (stopAt) {
        case StopAt::Start:
            stop = count == 1;
            break;
        case StopAt::Middle:
            stop = count == yields / 2;
            break;
        case StopAt::FinalWrite:
            switch (exportKind) {
            case Export::Save:
            case Export::WorkbookFile:
                // The closing of the new file, which runs beside the events.
                stop = f.files.closes > 0;
                break;
            case Export::Copy:
                stop = count == yieldsBeforeFinalWrite;
                break;
            case Export::Workbook:
                stop = count == yieldsBeforeFinalWrite + 1;
                break;
            }
            break;
        }
        if (stop)
            f.events.requestStop();
    };
    QVERIFY(runAsWork(f.events, [&] { exportList(f); }));

    QVERIFY(f.boxes.errorReports().isEmpty());
    const QStringList boxes = f.boxes.texts();
    const bool asksFirst = exportKind == Export::Save || exportKind == Export::WorkbookFile;
    QCOMPARE(boxes.size(), asksFirst ? 1 : 0); // the overwrite question
    QCOMPARE(QFile(target).size(), qint64(11));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("old content"));
    QCOMPARE(entriesOf(f.folder.path(QString())), QStringList{QStringLiteral("target.txt")});
    QCOMPARE(f.clipboard.text, QStringLiteral("held before"));
    QCOMPARE(f.clipboard.attempts, 0);
    QVERIFY(f.shell.openedWorkbooks.isEmpty());
    QCOMPARE(entriesOf(temporary.path(QString())), QStringList());
}

// A folder that refuses new files has the target written in place, emptied when the writing
// begins: a stop part way cannot keep the old content, and the user is told in place of "Done.".
void StoppedExportsTest::stopOfASaveWrittenInPlaceIsTold()
{
    ResultsFixture f;
    fill(f);
    f.files.refuseNewFiles = true;
    const QString target = f.folder.write(QStringLiteral("target.txt"), "old content");
    f.events.onYield = [&](long long) {
        if (f.progress.values.size() == 4)
            f.events.requestStop();
    };
    f.boxes.yesNoAnswers.push_back(true);
    f.dialogs.saveAnswers.push_back(target);
    QVERIFY(!runAsWork(f.events, [&] { f.commands.saveResultsAsText(); }));

    QVERIFY(f.boxes.errorReports().isEmpty());
    QCOMPARE(f.boxes.texts().mid(1), QStringList{stoppedInPlaceMessage(target)});
    QVERIFY(!f.progress.texts.contains(QStringLiteral("Done.")));
    QCOMPARE(f.progress.texts.last(), QStringLiteral("Progress Bar"));
    QCOMPARE(f.pointer.current, Pointer::Default);
    QCOMPARE(entriesOf(f.folder.path(QString())), QStringList{QStringLiteral("target.txt")});
}

QTEST_GUILESS_MAIN(StoppedExportsTest)
#include "tst_StoppedExports.moc"
