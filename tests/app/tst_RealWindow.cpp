// The main window on the X11 platform under a virtual X server, with the program's own event
// loop and clipboard: stopping work, the status line, growing, the keyboard and paths given on
// the command line. Boxes and dialogs stay recording fakes, so nothing modal opens.
#include "app/CommandLine.h"
#include "app/TestWindow.h"
#include "app/Form1.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/ReportView.h"
#include "support/SpreadsheetEngine.h"
#include "support/TempFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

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

QTEST_MAIN(RealWindowTest)
#include "tst_RealWindow.moc"
