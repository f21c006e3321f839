// The main window on the X11 platform under a virtual X server, with the program's own event
// loop and clipboard: stopping work, the status line, growing, the keyboard and paths given on
// the command line. Boxes and dialogs stay recording fakes, so nothing modal opens.
#include "app/CommandLine.h"
#include "app/TestWindow.h"
#include "app/Form1.h"
#include "app/ProblemsPanel.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/ReportView.h"
#include "support/SpreadsheetEngine.h"
#include "support/TempFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <algorithm>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The program's own event loop and clipboard, made before the window that uses them.
struct RealParts {
    QtEventLoop loop;
    QtClipboard realClipboard;
};

struct RealWindow : RealParts, TestWindow {
    RealWindow()
        : TestWindow({}, {nullptr, &loop, &realClipboard})
    {
        form->show();
        form->activateWindow();
    }
    // Each file i holds lines "file i line j".
    void addFiles(const TempFolder& folder, int files, int lines)
    {
        for (int i = 0; i < files; ++i) {
            QByteArray text;
            for (int j = 0; j < lines; ++j)
                text += "file " + QByteArray::number(i) + " line " + QByteArray::number(j) + "\n";
            form->fileList().addRow(folder.write(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), text));
        }
    }
    QString status() const { return find<QLabel>("StatusText")->text(); }
    void pressEscape() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape); }
};

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT
private slots:
    void escapeStopsARunKeepingItsRows();
    void escapeStopsACopyLeavingTheClipboard();
    void escapeStopsATrimLeavingTheList();
    void statusLineCountsARun();
    void growingGivesTheListsTheRoom();
    void tabFollowsTheLayoutAndEnterRuns();
    void commandLinePathsLandInTheFileList();
    void workbookFileFromTheStatusLine();
    void readErrorsBoxedOrGathered_data();
    void readErrorsBoxedOrGathered();
    void folderScanTellsFilesAdded();
    void statusLineFollowsALargeFile();
    void maximisedColumnsFillTheList();
};

// The stop comes while the run shows the report of an unreadable entry: the rows of the files
// before it stay, the files after it are not read, and the window is as after a run.
void RealWindowTest::escapeStopsARunKeepingItsRows()
{
    TempFolder folder;
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.addFiles(folder, 2, 1000);
    w.form->fileList().addRow(folder.path(QString()));  // a folder: "Is a directory"
    w.addFiles(folder, 3, 1000);
    w.boxes.onShow = [&](const FakeMessageBoxes::Shown&) { w.pressEscape(); };

    w.click("PushButton13");

    QCOMPARE(w.form->resultsList().rowCount(), 2000);
    QCOMPARE(w.form->resultsList().firstText(1999).toString(), QStringLiteral("file 1 line 999"));
    // The reports of the folder entry, and no box after them.
    QVERIFY(!w.boxes.errorReports().isEmpty());
    QCOMPARE(w.boxes.shown.size(), size_t(w.boxes.errorReports().size()));
    QCOMPARE(w.find<QProgressBar>("ProgressBar1")->format(), QStringLiteral("Progress Bar"));
    QCOMPARE(w.find<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(!w.form->pointerControl().isBusy());
    QVERIFY(!w.find<QPushButton>("StopButton")->isVisible());

    // The run can start again, and this time runs to its end.
    w.boxes.onShow = {};
    w.click("PushButton13");
    QCOMPARE(w.form->resultsList().rowCount(), 5000 + 1);  // the empty line of the folder entry
}

void RealWindowTest::escapeStopsACopyLeavingTheClipboard()
{
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->resultsList().addHeader(QStringLiteral("Results"));
    for (int row = 0; row < 500000; ++row)
        w.form->resultsList().addRow(QStringLiteral("result row %1 with some text").arg(row));
    QVERIFY(w.realClipboard.setText(QStringLiteral("what the user copied before")));
    // Pressed as soon as the copy first lets events run.
    QTimer::singleShot(0, w.form.get(), [&w] { w.pressEscape(); });

    w.click("PushButton18");

    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("what the user copied before"));
    QCOMPARE(w.form->resultsList().rowCount(), 500000);
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(w.find<QProgressBar>("ProgressBar1")->format(), QStringLiteral("Progress Bar"));
    QVERIFY(!w.form->pointerControl().isBusy());
}

void RealWindowTest::escapeStopsATrimLeavingTheList()
{
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->resultsList().addHeader(QStringLiteral("Results"));
    for (int row = 0; row < 500000; ++row)
        w.form->resultsList().addRow(QStringLiteral("result row %1 %2").arg(row).arg(row % 2 ? "fine" : "error"));
    w.boxes.inputAnswers.push_back(QStringLiteral("error"));
    QTimer::singleShot(0, w.form.get(), [&w] { w.pressEscape(); });

    w.click("PushButton19");

    QCOMPARE(w.form->resultsList().rowCount(), 500000);
    QCOMPARE(w.form->resultsList().firstText(0).toString(), QStringLiteral("result row 0 error"));
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(!w.form->pointerControl().isBusy());

    w.boxes.inputAnswers.push_back(QStringLiteral("error"));
    w.click("PushButton19");
    QCOMPARE(w.form->resultsList().rowCount(), 250000);
}

void RealWindowTest::statusLineCountsARun()
{
    TempFolder folder;
    RealWindow w;
    w.addFiles(folder, 3, 4);
    w.form->fileList().addRow(folder.path(QStringLiteral("gone.txt")));
    w.click("PushButton13");
    const QString status = w.status();
    QVERIFY2(status.contains(QStringLiteral("Files: 4")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Results: 13")), qPrintable(status));  // 12 lines and the gone file's empty line
    QVERIFY(!w.boxes.errorReports().isEmpty());
    QVERIFY2(status.contains(QStringLiteral("Error reports: %1").arg(w.boxes.errorReports().size())), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Time: ")), qPrintable(status));
    // A change of the lists outside any command is counted too.
    w.form->resultsList().clearRows();
    QTRY_VERIFY2(w.status().contains(QStringLiteral("Results: 0")), qPrintable(w.status()));
}

void RealWindowTest::growingGivesTheListsTheRoom()
{
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const auto place = [&](const char* name) { return w.find<QWidget>(name)->geometry(); };
    const QRect files = place("ListView1");
    const QRect results = place("ListView2");
    const QRect addFiles = place("PushButton1");
    const QRect removeNotContaining = place("PushButton20");
    const QRect options = place("Frame2");

    w.form->resize(w.form->size() + QSize(200, 100));
    QTRY_COMPARE(w.find<QWidget>("DesignArea")->size(), QSize(1264, 559));

    QCOMPARE(place("ListView1"), files.adjusted(0, 0, 100, 100));
    QCOMPARE(place("ListView2"), results.adjusted(100, 0, 200, 100));
    QCOMPARE(place("PushButton1"), addFiles.adjusted(0, 100, 50, 100));
    QCOMPARE(place("PushButton20"), removeNotContaining.adjusted(150, 100, 200, 100));
    QCOMPARE(place("Frame2"), options.adjusted(100, 0, 200, 0));

    // Back at the design size every control is where it was.
    w.form->resize(w.form->designSize());
    QTRY_COMPARE(place("ListView1"), files);
    QCOMPARE(place("PushButton20"), removeNotContaining);
}

void RealWindowTest::tabFollowsTheLayoutAndEnterRuns()
{
    TempFolder folder;
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.find<QWidget>("PushButton13")->setFocus();
    QStringList visited;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
        QStringList({"PushButton2", "Text1", "PushButton8", "Text2", "PushButton10", "PushButton7", "Text5",
            "PushButton16"}));

    w.addFiles(folder, 2, 5);
    struct Case {
        const char* field;
        const char* text;
        QStringList rows;
    };
    const Case cases[] = {
        {"Text1", "line 3", {"file 0 line 3", "file 1 line 3"}},
        {"Text2", "line", {}},
        {"Text5", "2", {"file 0 line 1", "file 1 line 1"}},
    };
    for (const Case& c : cases) {
        auto* field = w.find<QLineEdit>(c.field);
        field->setText(QString::fromLatin1(c.text));
        field->setFocus();
        w.form->resultsList().addRow(QStringLiteral("left from before"));
        QTest::keyClick(field, Qt::Key_Return);
        QStringList rows;
        for (qsizetype row = 0; row < w.form->resultsList().rowCount(); ++row)
            rows << w.form->resultsList().firstText(row).toString();
        QCOMPARE(rows, c.rows);
    }
}

void RealWindowTest::commandLinePathsLandInTheFileList()
{
    TempFolder folder;
    const QString file = folder.write(QStringLiteral("one.txt"), "x\n");
    folder.write(QStringLiteral("sub/a.log"), "y\n");
    folder.write(QStringLiteral("sub/b.txt"), "z\n");
    const CommandLine line
        = readCommandLine({QUrl::fromLocalFile(file).toString(), QStringLiteral("--"), folder.path(QStringLiteral("sub"))});
    QVERIFY(line.unknownOption.isEmpty());

    RealWindow w;
    w.form->addPathsFromCommandLine(line.paths);
    QTRY_COMPARE(w.form->fileList().rowCount(), 3);
    QCOMPARE(w.form->fileList().firstText(0).toString(), file);
    QCOMPARE(w.form->fileList().firstText(1).toString(), folder.path(QStringLiteral("sub/a.log")));
    QCOMPARE(w.form->fileList().firstText(2).toString(), folder.path(QStringLiteral("sub/b.txt")));
}

// "Save Results As Workbook File..." in the status line writes the results list's sheet to the
// chosen file, with no spreadsheet application, and a spreadsheet engine reads it back.
void RealWindowTest::workbookFileFromTheStatusLine()
{
    STRANDEL_REQUIRE_SPREADSHEET_ENGINE();
    TempFolder folder;
    RealWindow w;
    w.shell.installed = false;
    w.addFiles(folder, 2, 2);
    w.click("PushButton13");
    const QString saved = folder.path(QStringLiteral("out/results.xlsx"));
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("out"))));
    w.dialogs.saveAnswers.push_back(saved);
    w.click("SaveWorkbookButton");
    QCOMPARE(w.boxes.texts(), QStringList{QStringLiteral("Done.")});
    QVERIFY(w.shell.openedWorkbooks.isEmpty());

    const QStringList csv = convertToCsv({saved}, folder.path(QStringLiteral("csv")), folder.path(QStringLiteral("profile")));
    QCOMPARE(csv.size(), 1);
    QCOMPARE(readLines(csv[0]),
        csvLines({{"Results"}, {"file 0 line 0"}, {"file 0 line 1"}, {"file 1 line 0"}, {"file 1 line 1"}}));
}

void RealWindowTest::readErrorsBoxedOrGathered_data()
{
    QTest::addColumn<bool>("gather");
    QTest::newRow("boxes, as defined") << false;
    QTest::newRow("gathered in the list") << true;
}

// Twenty files the user may not read, among readable ones: either every report is a box, or no
// box shows and the list holds each report with the whole path of its file.
void RealWindowTest::readErrorsBoxedOrGathered()
{
    QFETCH(bool, gather);
    TempFolder folder;
    QStringList refused;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder.write(QStringLiteral("sub/refused %1.log").arg(i, 2, 10, QLatin1Char('0')), "secret\n");
        QVERIFY(QFile::setPermissions(path, {}));
        refused << path;
    }
    if (QFile(refused.front()).open(QIODevice::ReadOnly))
        QSKIP("This user reads files without read permission (root); the unprivileged run meets the refusal.");
    RealWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.addFiles(folder, 2, 3);
    for (const QString& path : refused)
        w.form->fileList().addRow(path);
    auto* gatherBox = w.find<QCheckBox>("GatherReadErrors");
    QVERIFY(!gatherBox->isChecked());
    if (gather) {
        gatherBox->click();
        QCOMPARE(w.windowState.values.value(QStringLiteral("GatherReadErrors")), QStringLiteral("1"));
    }

    w.click("PushButton13");

    const ProblemsPanel& panel = w.form->problemsPanel();
    QStringList listedPaths;
    int refusals = 0;
    for (const QString& line : panel.reportsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 4);
        QVERIFY2(fields[1].startsWith(QStringLiteral("Corvane2021/08/31.")) && fields[2].toInt() >= 100, qPrintable(line));
        QVERIFY2(!fields[3].isEmpty(), qPrintable(line));
        refusals += fields[3] == QStringLiteral("Permission denied") ? 1 : 0;
        if (!listedPaths.contains(fields[0]))
            listedPaths << fields[0];
    }
    QCOMPARE(listedPaths, refused);
    QVERIFY(refusals >= 20);
    QVERIFY(panel.count() >= 20);
    if (gather) {
        QVERIFY(w.boxes.shown.empty());
    } else {
        QCOMPARE(w.boxes.errorReports().size(), panel.count());
        QCOMPARE(w.boxes.shown.size(), size_t(panel.count()));
    }
    const QString status = w.status();
    QVERIFY2(status.contains(QStringLiteral("Error reports: %1").arg(panel.count())), qPrintable(status));
    // Past five boxes the line tells once that the reports can be gathered.
    QCOMPARE(status.count(QStringLiteral("Gather read errors in a list")), gather ? 0 : 1);
    QCOMPARE(w.form->resultsList().rowCount(), 2 * 3 + 20);

    // The count opens the list; the next run starts it afresh.
    QVERIFY(!panel.isVisible());
    w.find<QLabel>("StatusText")->linkActivated(QStringLiteral("problems"));
    QVERIFY(panel.isVisible());
    w.form->fileList().clearRows();
    w.addFiles(folder, 1, 1);
    w.click("PushButton13");
    QCOMPARE(panel.count(), 0);
    QVERIFY2(w.status().contains(QStringLiteral("Error reports: 0")), qPrintable(w.status()));
}

// The folder scan tells how many files it added, none included; a cancelled scan tells nothing.
void RealWindowTest::folderScanTellsFilesAdded()
{
    TempFolder folder;
    folder.write(QStringLiteral("a.txt"), "x\n");
    folder.write(QStringLiteral("deep/b.txt"), "y\n");
    RealWindow w;
    struct Case {
        const char* extension;
        const char* told;
    };
    for (const Case& c : {Case{"*.log", "0 files added"}, Case{"txt", "2 files added"}}) {
        w.boxes.inputAnswers.push_back(QString::fromLatin1(c.extension));
        w.dialogs.folderAnswers.push_back(folder.path(QString()));
        w.click("PushButton5");
        QVERIFY2(w.status().contains(QString::fromLatin1(c.told)), qPrintable(w.status()));
    }
    QCOMPARE(w.form->fileList().rowCount(), 2);
    w.boxes.inputAnswers.push_back(QStringLiteral("txt"));
    w.click("PushButton5");  // the folder browser is cancelled
    QVERIFY2(!w.status().contains(QStringLiteral("added")), qPrintable(w.status()));
}

// During one file of 100 MB the status line tells the file's place, how far the run is into it
// and the rows it gave so far, and these move while the run goes. The line, longer than the
// window at its design size has room for, never widens the window: it is cut, and whole in its tip.
void RealWindowTest::statusLineFollowsALargeFile()
{
    TempFolder folder;
    const QByteArray line = QByteArray(60, 'x') + '\n';
    QByteArray text;
    text.reserve(100 << 20);
    while (text.size() < (100 << 20))
        text += line;
    RealWindow w;
    w.form->fileList().addRow(folder.write(QStringLiteral("large.log"), text));
    text.clear();
    w.form->fileList().addRow(folder.write(QStringLiteral("small.log"), "one line\n"));
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const int designWidth = w.form->width();
    auto* statusText = w.find<QLabel>("StatusText");
    QStringList seen;
    int widest = 0;
    QStringList cutWithoutTip;
    bool cutSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != w.status())
            seen << w.status();
        widest = std::max(widest, w.form->width());
        if (statusText->sizeHint().width() > statusText->width()) {
            cutSeen = true;
            if (statusText->toolTip() != statusText->text())
                cutWithoutTip << statusText->text();
        }
        // Each look holds the run for a status interval: the line is refreshed at nearly every
        // yield, however fast the run gets through the file.
        QThread::msleep(100);
    });
    watch.start(20);

    w.click("PushButton13");
    watch.stop();
    QCOMPARE(widest, designWidth);
    QVERIFY(cutSeen);
    QVERIFY2(cutWithoutTip.isEmpty(), qPrintable(cutWithoutTip.join(QLatin1Char('\n'))));

    const QStringList inLargeFile = seen.filter(QStringLiteral("File 1 of 2"));
    QVERIFY2(inLargeFile.size() >= 3, qPrintable(seen.join(QLatin1Char('\n'))));
    const QRegularExpression share(QStringLiteral("(\\d+) % of 100\\.\\d MB"));
    const QRegularExpression ofFile(QStringLiteral("\\(([\\d,.]+) from this file\\)"));
    QList<int> shares;
    QList<qlonglong> rows;
    for (const QString& status : inLargeFile) {
        if (const auto match = share.match(status); match.hasMatch())
            shares << match.captured(1).toInt();
        if (const auto match = ofFile.match(status); match.hasMatch())
            rows << QLocale().toLongLong(match.captured(1));
    }
    QVERIFY2(shares.size() >= 2 && shares.first() < shares.last(), qPrintable(inLargeFile.join(QLatin1Char('\n'))));
    QVERIFY(std::is_sorted(shares.begin(), shares.end()));
    QVERIFY2(rows.size() >= 2 && rows.first() < rows.last(), qPrintable(inLargeFile.join(QLatin1Char('\n'))));
    // After the run the line holds the totals only.
    QVERIFY2(!w.status().contains(QStringLiteral("File ")), qPrintable(w.status()));
    QVERIFY2(w.status().contains(QStringLiteral("Results: %1").arg(QLocale().toString(qlonglong(w.form->resultsList().rowCount())))),
        qPrintable(w.status()));
}

// Maximised by the window manager, the window's lists grow and their columns with them, filling
// each list as they do at the design size.
void RealWindowTest::maximisedColumnsFillTheList()
{
    const QString windowManager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (windowManager.isEmpty())
        QSKIP("openbox is not installed (scripts/setup.sh installs it with the test tools)");
    QProcess manager;
    manager.start(windowManager, {QStringLiteral("--sm-disable")});
    QVERIFY(manager.waitForStarted());
    const auto endManager = qScopeGuard([&] {
        manager.terminate();
        manager.waitForFinished();
    });
    RealWindow w;
    w.form->fileList().addRow(QStringLiteral("/var/log/some/folder/file.log"));
    w.form->resultsList().addRow(QStringLiteral("a result"));
    auto* files = w.find<ReportView>("ListView1");
    auto* results = w.find<ReportView>("ListView2");
    const auto filled = [](ReportView* view) { return double(view->header()->length()) / view->width(); };
    const double filesAtDesign = filled(files);
    const double resultsAtDesign = filled(results);
    const int designWidth = results->width();

    // The window manager may still be starting: maximise until it has done so.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            w.form->showMaximized();
            return w.form->isMaximized() && results->width() > designWidth + 100;
        }(),
        20000);
    QVERIFY2(qAbs(filled(results) - resultsAtDesign) < 0.01, qPrintable(QString::number(filled(results))));
    QVERIFY2(qAbs(filled(files) - filesAtDesign) < 0.01, qPrintable(QString::number(filled(files))));
    w.form.reset();
}

QTEST_MAIN(RealWindowTest)
#include "tst_RealWindow.moc"
