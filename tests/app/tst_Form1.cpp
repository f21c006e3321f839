/*
 * Drives the main window over the recording fakes of TestWindow: each slot opens a fresh Window,
 * finds controls by object name, clicks or types into them, and checks geometry, captions, stored
 * settings, message boxes, pointer state and result rows. Long work runs through the fake event
 * loop, whose onYield hook lets a slot ask for a stop at a chosen point and whose yield count
 * tells how far the work got. Results are read back as the view shows them, through resultTexts()
 * or rowsOf(). The slots that change the application-wide style or palette put both back at their
 * end, so the slots after them see the usual look.
 */
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Form3.h"
#include "filelist/SampleFiles.h"
#include "platform/Paths.h"
#include "app/TestWindow.h"
#include "app/WindowLook.h"
#include "app/WorkRunner.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include "platform/qt/ReportView.h"
#include <QAccessible>
#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QStringListModel>
#include <QStyleFactory>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

using Window = TestWindow;

}  // namespace

// Qt Test runs each private slot as one test; a slot named X_data fills the rows that X reads back
// with QFETCH, one run of X per row.
class Form1Test : public QObject {
    Q_OBJECT
private slots:
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void windowAndFonts();
    void startUpWithEmptyStore();
    void startUpRestoresStoredValues();
    void invalidStoredCheckIsReportedAndStartUpGoesOn_data();
    void invalidStoredCheckIsReportedAndStartUpGoesOn();
    void optionsAndFieldsStoredOnEveryChange();
    void extractAllLinesFromTheWindow();
    void extractAllLinesWithoutFiles();
    void lineNumbersShownAndOpened();
    void hoverNeverReplacesTheBusyPointer();
    void firstStartRecordsTheSampleListOnce();
    void loadSampleFilesButton();
    void resultsListDoubleClickAndPointer();
    void everyControlIsNamedAndDescribedForScreenReaders();
    void escapeClosesBothDialogsAsTheirCloseDoes();
    void stopKeepsWhatWasDoneAndTheNextRunWorks_data();
    void stopKeepsWhatWasDoneAndTheNextRunWorks();
    void fifoIsReadWholeWhileTheWindowWaits_data();
    void fifoIsReadWholeWhileTheWindowWaits();
    void textBoxesKeepTheirLastTexts();
    void storedSizeIsFittedToTheScreen_data();
    void storedSizeIsFittedToTheScreen();
    void commandTimeLeavesOutModalWaits();
    void darkPaletteLeavesTheDesignAreaReadable_data();
    void darkPaletteLeavesTheDesignAreaReadable();
    void optionCaptionsEvenlySpaced_data();
    void optionCaptionsEvenlySpaced();
};

// Each row gives a control's object name, its caption and its place in twips; the row is tagged
// with the name, so a failure names the control.
void Form1Test::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    // Captions are plain Latin-1 literals here; an empty caption stands for a control without one,
    // such as a list view or a line edit.
    const auto row = [](const char* name, const char* caption, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption) << QRect(l, t, w, h);
    };
    row("ListView1", "", 120, 120, 7800, 1575);
    row("PushButton1", "Add Files", 120, 1780, 3840, 405);
    row("PushButton5", "Add All Files In Folder", 4080, 1780, 3840, 405);
    row("PushButton21", "Load List Of Files From Text File", 120, 2290, 3840, 405);
    row("PushButton14", "Clear List", 4080, 2290, 3840, 405);
    row("PushButton3", "Remove Filenames Containing X", 120, 2800, 3840, 405);
    row("PushButton11", "Remove Filenames Not Cont. X", 4080, 2800, 3840, 405);
    row("PushButton22", "Help", 120, 3310, 3840, 405);
    row("PushButton23", "Load Sample/Example Files", 4080, 3310, 3840, 405);
    row("PushButton13", "Extract All Lines", 120, 3820, 7800, 405);
    row("PushButton2", "Extract All Lines Containing This Text:", 120, 4330, 4320, 405);
    row("Text1", "", 4560, 4330, 3360, 400);
    row("PushButton8", "Extract All Lines Not Contain. This Text:", 120, 4840, 4320, 405);
    row("Text2", "", 4560, 4840, 3360, 400);
    row("PushButton10", "Help >", 120, 5350, 960, 405);
    row("PushButton7", "Extract Lines By Number:", 1200, 5350, 3240, 405);
    row("Text5", "", 4560, 5350, 3360, 400);
    row("PushButton16", "Help >", 120, 5860, 960, 405);
    row("PushButton4", "Extract Between X and Y (Repeatedly)", 1200, 5860, 6720, 405);
    row("PushButton17", "Help >", 120, 6370, 960, 405);
    row("PushButton15", "Extract Lines Containing These Text Sets", 1200, 6370, 6720, 405);
    // The rows after Frame2, up to the "?" button, are placed within the frame, since geometry()
    // is relative to the parent: Check14 at (240, 375) lies inside Frame2, which starts at (8040,
    // 30).
    row("Frame2", "Extraction Options", 8040, 30, 7800, 1650);
    row("Check14", "Show source filename next to extracted text", 240, 375, 4335, 255);
    row("ShowLineNumber", "Show line number", 5640, 375, 1920, 255);
    row("Check1", "Remove duplicate results", 240, 775, 2535, 285);
    row("Check2", "Turn off case sensitivity", 3120, 775, 2415, 285);
    row("Check3", "Insert blank line if nothing found in file", 240, 1175, 3600, 255);
    row("PushButton24", "?", 3840, 1125, 600, 345);
    // A progress bar has no caption, so its format() text is compared in its place.
    row("ProgressBar1", "Progress Bar", 8040, 1785, 7800, 405);
    row("ListView2", "", 8040, 2280, 7800, 2985);
    row("PushButton6", "Save Results As Text File", 8040, 5350, 3840, 405);
    row("PushButton12", "Save Results As Excel File", 12000, 5350, 3840, 405);
    row("PushButton18", "Copy Results To Clipboard", 8040, 5860, 3840, 405);
    row("PushButton9", "Clear List", 12000, 5860, 3840, 405);
    row("PushButton19", "Remove Results Containing X", 8040, 6370, 3840, 405);
    row("PushButton20", "Remove Results Not Containing X", 12000, 6370, 3840, 405);
}

void Form1Test::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    Window w;
    QWidget* control = w.find<QWidget>(name);
    QVERIFY2(control, qPrintable(name));
    // Fifteen twips to a pixel, rounded to the nearest whole one by adding seven before dividing:
    // 1780 gives 1787 / 15 = 119, 405 gives 412 / 15 = 27, and 120 gives 8.
    const auto px = [](int t) { return (t + 7) / 15; };
    QCOMPARE(control->geometry(), QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
    QString shown;
    // A caption is read by the kind of control; any other kind leaves shown empty and so must have
    // an empty caption in its row.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    else if (auto* bar = qobject_cast<QProgressBar*>(control))
        shown = bar->format();
    QCOMPARE(shown, caption);
    // Only push buttons carry the bold Arial face; check boxes and the frame use the window's own
    // font, which windowAndFonts reads as 9 points.
    if (qobject_cast<QPushButton*>(control)) {
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QCOMPARE(control->font().pointSizeF(), 11.25);
        QVERIFY(control->font().bold());
    }
}

// Checks the design-size window, its title, its font, the list headers and the tool tips, with the
// window shown so that the layout is final.
void Form1Test::windowAndFonts()
{
    Window w;
    // The design area keeps its size; the status line lies below it.
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w.find<QWidget>("DesignArea")->size(), QSize(1064, 459));
    QCOMPARE(w.form->size(), QSize(1064, 459 + w.find<QWidget>("StatusLine")->height()));
    // Every caption shows whole at the design size.
    for (auto* box : w.form->findChildren<QCheckBox*>())
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Strandel"));
    QCOMPARE(w.form->applicationTitle(), QStringLiteral("Strandel"));
    QCOMPARE(w.form->font().pointSizeF(), 9.0);
    auto* files = w.find<ReportView>("ListView1");
    auto* results = w.find<ReportView>("ListView2");
    QCOMPARE(files->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File(s)"));
    // Section sizes are in pixels; the results column later changes width with the results shown,
    // as extractAllLinesFromTheWindow checks.
    QCOMPARE(files->header()->sectionSize(0), 447);
    QCOMPARE(results->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Results"));
    QCOMPARE(results->header()->sectionSize(0), 487);
    QVERIFY(files->toolTip().startsWith("Drag and drop files here."));
    QCOMPARE(results->toolTip(),
             QStringLiteral("Double-click item to remove it. Move | line to right and out of window to reveal full names."));
    // The "Extract All Lines" button has no tool tip at all, unlike the two lists.
    QVERIFY(w.find<QPushButton>("PushButton13")->toolTip().isEmpty());
}

// With nothing stored, only "Turn off case sensitivity" starts checked, the fields start empty and
// no box is shown.
void Form1Test::startUpWithEmptyStore()
{
    Window w;
    QVERIFY(!w.find<QCheckBox>("Check14")->isChecked());
    QVERIFY(!w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(w.find<QCheckBox>("Check2")->isChecked());
    QVERIFY(!w.find<QCheckBox>("Check3")->isChecked());
    QVERIFY(w.find<QLineEdit>("Text1")->text().isEmpty());
    QVERIFY(w.find<QLineEdit>("Text5")->text().isEmpty());
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(!Form1::AppIsClosing);
}

void Form1Test::startUpRestoresStoredValues()
{
    // Stored values are strings, "1" or "0" for a check box; Text2 keeps its leading and trailing
    // spaces, so stored text is not trimmed.
    Window w({{"Check14", "1"}, {"Check1", "1"}, {"Check2", "0"}, {"Check3", "1"},
              {"Text1", "error"}, {"Text2", " spaced "}, {"Text5", "1,3,4"}});
    QVERIFY(w.find<QCheckBox>("Check14")->isChecked());
    QVERIFY(w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(!w.find<QCheckBox>("Check2")->isChecked());
    QVERIFY(w.find<QCheckBox>("Check3")->isChecked());
    QCOMPARE(w.find<QLineEdit>("Text1")->text(), QStringLiteral("error"));
    QCOMPARE(w.find<QLineEdit>("Text2")->text(), QStringLiteral(" spaced "));
    QCOMPARE(w.find<QLineEdit>("Text5")->text(), QStringLiteral("1,3,4"));
    QVERIFY(w.boxes.shown.empty());
}

void Form1Test::invalidStoredCheckIsReportedAndStartUpGoesOn_data()
{
    // Three stored check values the load rejects, each with the description its error report
    // begins with.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("description");
    QTest::newRow("not a number") << "yes" << "Type mismatch";
    QTest::newRow("out of range") << "7" << "Invalid property value";
    QTest::newRow("too large") << "99999" << "Overflow";
}

void Form1Test::invalidStoredCheckIsReportedAndStartUpGoesOn()
{
    QFETCH(QString, stored);
    QFETCH(QString, description);
    // Only Check1 holds a bad value; Check3 and Text5, stored alongside it, show whether loading
    // went on past the error.
    Window w({{"Check1", stored}, {"Check3", "1"}, {"Text5", "2"}});
    // Exactly one report is expected, and only its first part comes from the data row; the rest
    // names where in the load it rose.
    QCOMPARE(w.boxes.errorReports(),
             QStringList{description + "\r\nin Corvane2021/08/31.Form1.Form_Load at line 128\r\r"
                                       "Please email screenshot of this message to support@tarvolen.example"});
    // The report is a warning, and Check1 keeps its unchecked default while the values after it
    // are still applied.
    QCOMPARE(w.boxes.shown[0].icon, MessageIcon::Warning);
    QVERIFY(!w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(w.find<QCheckBox>("Check3")->isChecked());
    QCOMPARE(w.find<QLineEdit>("Text5")->text(), QStringLiteral("2"));
}

// Each option and field writes its setting the moment it changes, without waiting for the window
// to close.
void Form1Test::optionsAndFieldsStoredOnEveryChange()
{
    Window w;
    // Writes made while the window started are dropped, so only the ones below are counted.
    w.settings.writes.clear();
    for (const char* name : {"Check14", "Check1", "Check2", "Check3"}) {
        auto* box = w.find<QCheckBox>(name);
        const bool before = box->isChecked();
        // Clicking five pixels in, halfway down, lands on the check mark; each click flips the box
        // and writes "1" or "0" at once, and the second click puts the first value back.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(w.settings.values.value(name), QString(before ? "0" : "1"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(w.settings.values.value(name), QString(before ? "1" : "0"));
    }
    auto* field = w.find<QLineEdit>("Text5");
    // Typing "1,3" is three keystrokes, and each one writes the field: "1", then "1,", then "1,3".
    QTest::keyClicks(field, "1,3");
    QCOMPARE(w.settings.values.value("Text5"), QStringLiteral("1,3"));
    int text5Writes = 0;
    for (const auto& write : w.settings.writes)
        text5Writes += write.first == "Text5";
    // Three writes, one per keystroke, so a change is stored as it is typed.
    QCOMPARE(text5Writes, 3);
    w.find<QLineEdit>("Text1")->setText("abc");
    w.find<QLineEdit>("Text2")->setText("");
    QCOMPARE(w.settings.values.value("Text1"), QStringLiteral("abc"));
}

// Runs "Extract All Lines" over two files that share the line "beta", first with duplicates
// removed, then with the source column shown.
void Form1Test::extractAllLinesFromTheWindow()
{
    TempFolder folder;
    Window w;
    const QString a = folder.write("a.txt", "alpha\nbeta\n");
    // The second file has no final line break, yet "gamma" still comes out as a row.
    const QString b = folder.write("b.txt", "beta\ngamma");
    w.form->fileList().addRow(a);
    w.form->fileList().addRow(b);
    // With "Remove duplicate results" on, the shared "beta" is listed once.
    QTest::mouseClick(w.find<QCheckBox>("Check1"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    // QTRY_COMPARE keeps processing events until the rows arrive or its timeout runs out, since
    // the extraction finishes through the event loop.
    QTRY_COMPARE(w.resultTexts(), (QStringList{"alpha", "beta", "gamma"}));
    auto* bar = w.find<QProgressBar>("ProgressBar1");
    // At the end of a run the progress bar is back at zero with its idle caption.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->format(), QStringLiteral("Progress Bar"));
    QCOMPARE(w.find<ReportView>("ListView2")->header()->sectionSize(0), 467);

    // With the source filename shown, both "beta" rows stay although duplicates are still removed:
    // the two rows differ in their file cell.
    QTest::mouseClick(w.find<QCheckBox>("Check14"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    QTRY_COMPARE(w.resultTexts(), (QStringList{a + "|alpha", a + "|beta", b + "|beta", b + "|gamma"}));
    auto* results = w.find<ReportView>("ListView2");
    QCOMPARE(results->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Extraction Results"));
    // In the two-column layout the file column and the text column get their own widths, unlike
    // the single column of the first run.
    QCOMPARE(results->header()->sectionSize(0), 200);
    QCOMPARE(results->header()->sectionSize(1), 293);
}

// "Show line number" adds the line column in both layouts and is kept in the window's group;
// Ctrl+Enter opens the current row's file at its line, in the one-column layout too, while a
// double-click still removes a row.
void Form1Test::lineNumbersShownAndOpened()
{
    // The line column follows "Show line number" at once, without a new run, and its state is
    // stored in the window's own group, not among the program's settings.
    TempFolder folder;
    Window w;
    // The fake shell's application is a command line with a %U place for the file; the command
    // started below shows how the line number is passed to it.
    w.shell.application = {QStringLiteral("gedit %U"), false};
    const QString a = folder.write("a.txt", "alpha\nbeta\n");
    w.form->fileList().addRow(a);
    auto* showLine = w.find<QCheckBox>("ShowLineNumber");
    QVERIFY(showLine);
    QVERIFY(!showLine->isChecked());
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    QTRY_COMPARE(w.resultTexts(), (QStringList{"alpha", "beta"}));
    QTest::mouseClick(showLine, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(w.windowState.values.value("ShowLineNumber"), QStringLiteral("1"));
    QVERIFY(!w.settings.values.contains("ShowLineNumber"));
    // Plain QCOMPARE suffices here: showing the line column rebuilds the rows without running
    // anything.
    QCOMPARE(w.resultTexts(), (QStringList{"1|alpha", "2|beta"}));

    auto* results = w.find<ReportView>("ListView2");
    results->setFocus();
    results->setCurrentIndex(results->model()->index(1, 0));
    QTest::keyClick(results, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.shell.started, (QList<QStringList>{{"gedit", "+2", a}}));
    QVERIFY(w.boxes.shown.empty());

    QTest::mouseClick(w.find<QCheckBox>("Check14"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    QTRY_COMPARE(w.resultTexts(), (QStringList{a + "|1|alpha", a + "|2|beta"}));
    // With the source shown as well, the line number sits between file and text, in the second
    // column headed "Line".
    QCOMPARE(results->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Line"));
    QTest::mouseClick(showLine, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(w.resultTexts(), (QStringList{a + "|alpha", a + "|beta"}));
    QCOMPARE(w.windowState.values.value("ShowLineNumber"), QStringLiteral("0"));

    // A separate store that already holds the option stands in for a window group kept by an
    // earlier run.
    FakeSettingsStore stored;
    stored.values.insert("ShowLineNumber", "1");
    Window again({}, {.windowState = &stored});
    QVERIFY(again.find<QCheckBox>("ShowLineNumber")->isChecked());
    QVERIFY(again.form->resultsList().lineColumnShown());
}

// With no files listed, the run shows a single box and still empties the results list, so the
// earlier row is gone.
void Form1Test::extractAllLinesWithoutFiles()
{
    Window w;
    w.form->resultsList().addRow(u"earlier");
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{"No files added."});
    QCOMPARE(w.form->resultsList().rowCount(), 0);
}

// The pointer follows what the mouse is over only while the window is not busy; a busy pointer
// stays until the work ends.
void Form1Test::hoverNeverReplacesTheBusyPointer()
{
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* button = w.find<QPushButton>("PushButton13");
    QTest::mouseMove(button);
    // Over a push button the pointer becomes the custom one; a point six hundred pixels across the
    // top row of the window lies away from every button, and there it goes back to the default.
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Custom);
    QTest::mouseMove(w.form.get(), QPoint(600, 5));
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Default);
    // Busy is set directly; neither the button nor the frame under the mouse may replace it.
    w.form->pointerControl().setPointer(Pointer::Busy);
    QTest::mouseMove(button);
    QTest::mouseMove(w.find<QGroupBox>("Frame2"));
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Busy);
}

// The first start records the list of sample files under "Snapshot"; a later start that finds it
// stored leaves it untouched.
void Form1Test::firstStartRecordsTheSampleListOnce()
{
    Window first;
    const QString samples = programFolder() + "/Samples/";
    // plainSampleList turns the stored snapshot back into the paths it holds, joined by "|", so
    // the split yields one path per sample file.
    const QStringList recorded = plainSampleList(first.settings.values.value("Snapshot"), first.events).split('|');
    QVERIFY(recorded.contains(samples + "server.log"));
    QVERIFY(recorded.contains(samples + "contacts-utf16.txt"));
    QVERIFY(first.boxes.shown.empty());

    // The second window is started with the first one's snapshot, and none of its setting writes
    // may touch that key.
    Window later({{"Snapshot", first.settings.values.value("Snapshot")}});
    for (const auto& write : later.settings.writes)
        QVERIFY(write.first != "Snapshot");
}

void Form1Test::loadSampleFilesButton()
{
    Window w;
    // Each click asks whether to open the samples folder; the answers are taken in order, yes for
    // the first click and no for the second, so the folder is opened once.
    w.boxes.yesNoAnswers = {true, false};
    QTest::mouseClick(w.find<QPushButton>("PushButton23"), Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>("PushButton23"), Qt::LeftButton);
    const QStringList recorded = plainSampleList(w.settings.values.value("Snapshot"), w.events).split('|');
    QVERIFY(recorded.size() >= 6);
    // Two clicks still leave one file row per recorded sample, in the order recorded.
    QTRY_COMPARE(w.find<ReportView>("ListView1")->model()->rowCount(), int(recorded.size()));
    for (qsizetype row = 0; row < recorded.size(); ++row)
        QCOMPARE(w.form->fileList().firstText(row).toString(), recorded[row]);
    QCOMPARE(w.boxes.texts(), (QStringList{kOpenSamplesFolderQuestion, kOpenSamplesFolderQuestion}));
    QCOMPARE(w.shell.openedFolders, QStringList{programFolder() + "/Samples/"});

    w.boxes.shown.clear();
    // Showing the yes-or-no question now throws, and the click's handler must turn that into an
    // error report instead of letting it escape.
    w.boxes.onShow = [](const FakeMessageBoxes::Shown& box) {
        if (box.buttons == MessageButtons::YesNo)
            throw Failure(QStringLiteral("Permission denied"));
    };
    QTest::mouseClick(w.find<QPushButton>("PushButton23"), Qt::LeftButton);
    QCOMPARE(w.boxes.errorReports(),
             QStringList{"Permission denied\r\nin Corvane2021/08/31.Form1.PushButton23_Click at line 100\r\r"
                         "Please email screenshot of this message to support@tarvolen.example"});
}

// A double-click removes a result row, but not while the window is busy; moving over the list then
// keeps the busy pointer, and "Clear List" still works.
void Form1Test::resultsListDoubleClickAndPointer()
{
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    for (const char* text : {"first", "second", "third"})
        w.form->resultsList().addRow(QString::fromLatin1(text));
    auto* view = w.find<ReportView>("ListView2");
    QTRY_COMPARE(view->model()->rowCount(), 3);
    // Finds the centre of the given row's cell in the viewport and double-clicks there.
    const auto doubleClickRow = [&](int row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QPoint at = view->visualRect(index).center();
        // A double-click well apart from the one before, its button released at the end.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at, 2 * QApplication::doubleClickInterval());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    };

    // While busy, the double-click on "second" leaves all three rows.
    w.form->pointerControl().setPointer(Pointer::Busy);
    doubleClickRow(1);
    QCOMPARE(w.resultTexts(), (QStringList{"first", "second", "third"}));
    QTest::mouseMove(view->viewport(), QPoint(20, 5));
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Busy);

    // With the custom pointer set, moving over the list puts the default back, and the next
    // double-click removes "second".
    w.form->pointerControl().setPointer(Pointer::Custom);
    QTest::mouseMove(view->viewport(), QPoint(20, 8));
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Default);
    doubleClickRow(1);
    QCOMPARE(w.resultTexts(), (QStringList{"first", "third"}));

    // "Clear List" of the results list works while busy.
    w.form->pointerControl().setPointer(Pointer::Busy);
    w.find<QPushButton>("PushButton9")->click();
    QCOMPARE(w.resultTexts(), QStringList{});
}

namespace {

// Walks the accessibility tree (what AT-SPI hands a screen reader) of a window; every control's
// name and description, by its object name.
void readTree(QAccessibleInterface* node, QMap<QString, QPair<QString, QString>>& controls)
{
    // Visits the tree depth first; a child the interface cannot give is skipped, and a control
    // without an object name is not recorded, though the controls below it still are.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child)
            continue;
        // Only widgets are recorded; a later node with the same object name replaces the earlier
        // entry in the map.
        if (auto* widget = qobject_cast<QWidget*>(child->object()); widget && !widget->objectName().isEmpty())
            controls.insert(widget->objectName(), {child->text(QAccessible::Name), child->text(QAccessible::Description)});
        readTree(child, controls);
    }
}

} // namespace

// Each of the three windows must give every control a name and a description; both dialogs are
// opened first so that their trees exist.
void Form1Test::everyControlIsNamedAndDescribedForScreenReaders()
{
    Window w;
    w.form->show();
    QTest::mouseClick(w.find<QPushButton>("PushButton4"), Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>("PushButton15"), Qt::LeftButton);
    for (QWidget* window : {static_cast<QWidget*>(w.form.get()), static_cast<QWidget*>(w.form->findChild<Form2*>()),
             static_cast<QWidget*>(w.form->findChild<Form3*>())}) {
        QMap<QString, QPair<QString, QString>> controls;
        readTree(QAccessible::queryAccessibleInterface(window), controls);
        // Only controls whose object names begin with one of these prefixes count; the containers
        // and labels Qt adds are passed over.
        const QStringList kinds{"PushButton", "Check", "Text", "ListView", "Frame", "Combo", "ProgressBar"};
        int seen = 0;
        for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
            if (std::none_of(kinds.begin(), kinds.end(), [&](const QString& kind) { return it.key().startsWith(kind); }))
                continue;
            ++seen;
            QVERIFY2(!it->first.isEmpty(), qPrintable(window->objectName() + "." + it.key() + " has no name"));
            QVERIFY2(!it->second.isEmpty(), qPrintable(window->objectName() + "." + it.key() + " has no description"));
        }
        // At least eight such controls per window, so that a tree that lost its controls cannot
        // pass with nothing checked.
        QVERIFY2(seen >= 8, qPrintable(window->objectName()));
    }
    QMap<QString, QPair<QString, QString>> main;
    readTree(QAccessible::queryAccessibleInterface(w.form.get()), main);
    // A button's accessible name is its caption, and a list's description is its tool tip.
    QCOMPARE(main.value("PushButton13").first, QStringLiteral("Extract All Lines"));
    QCOMPARE(main.value("Check3").first, QStringLiteral("Insert blank line if nothing found in file"));
    QCOMPARE(main.value("ListView1").second, w.find<ReportView>("ListView1")->toolTip());
    QCOMPARE(main.value("ListView2").second, w.find<ReportView>("ListView2")->toolTip());
}

// Escape hides each dialog as its own close does; the dialog survives to be shown again, so each
// window holds just one of each.
void Form1Test::escapeClosesBothDialogsAsTheirCloseDoes()
{
    Window w;
    w.form->show();
    w.find<QLineEdit>("Text1")->setText("kept");
    for (const char* opener : {"PushButton4", "PushButton15"}) {
        QTest::mouseClick(w.find<QPushButton>(opener), Qt::LeftButton);
        // The dialog is found by its type, since each opener shows a different one.
        QWidget* dialog = opener == QLatin1String("PushButton4") ? static_cast<QWidget*>(w.form->findChild<Form2*>())
                                                                 : static_cast<QWidget*>(w.form->findChild<Form3*>());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The key only reaches the dialog once it is the active window, hence the wait before
        // pressing Escape.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY2(!dialog->isVisible(), opener);
        // Hidden, not gone: the same dialog opens again.
        QTest::mouseClick(w.find<QPushButton>(opener), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        dialog->hide();
    }
    QCOMPARE(w.form->findChildren<Form2*>().size(), 1);
    QCOMPARE(w.form->findChildren<Form3*>().size(), 1);
}

namespace {

// One string per row, read from the cell at index subItemCount(row) + 1; work below compares these
// lists before and after a stop.
QStringList rowsOf(const ReportList& list)
{
    QStringList rows;
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        rows << list.cellText(row, list.subItemCount(row) + 1).toString();
    return rows;
}

// One kind of work in the window, over twelve files or folders: what it needs is put in place
// before each start, and rows() is the list it fills or trims.
struct WorkOfAKind {
    WorkOfAKind(Window& window, const QString& kind)
        : w(window)
        , kind(kind)
    {
        for (int i = 0; i < 12; ++i) {
            QByteArray text;
            for (int line = 0; line < 50; ++line)
                text += QByteArray("<a href=\"") + QByteArray::number(i * 100 + line) + "\">line " + QByteArray::number(line)
                    + "</a>\n";
            const QString file = folder.write(QStringLiteral("tree/d%1/f.txt").arg(i, 2, 10, QLatin1Char('0')), text);
            // A folder scan finds the files itself, so only the other kinds list them here.
            if (kind != u"folder scan")
                w.form->fileList().addRow(file);
        }
        // The between run takes the text between href=" and the closing "> of each link, which is
        // the link's number.
        if (kind == u"between run") {
            w.click("PushButton4");
            auto* dialog = w.form->findChild<Form2*>();
            dialog->findChild<QPlainTextEdit*>("Text1")->setPlainText(QStringLiteral("href=\""));
            dialog->findChild<QPlainTextEdit*>("Text2")->setPlainText(QStringLiteral("\">"));
        } else if (kind == u"text-set run") {
            w.click("PushButton15");
            // The answer is queued before the click, because Form3's PushButton2 asks for a text
            // through an input box, which the fake answers from this queue.
            w.boxes.inputAnswers.push_back(QStringLiteral("line 4"));
            w.form->findChild<Form3*>()->findChild<QPushButton*>("PushButton2")->click();
        }
    }

    // The folder scan fills the file list; every other kind works on the results list.
    ReportList& rows() const { return kind == u"folder scan" ? w.form->fileList() : w.form->resultsList(); }

    void start()
    {
        // The yield count restarts at each start, so it counts the yields of this run alone.
        w.events.yields = 0;
        if (kind == u"folder scan") {
            // The scan first asks for the file extension and then for the folder, and the fakes
            // answer in that order.
            w.boxes.inputAnswers.push_back(QStringLiteral("txt"));
            w.dialogs.folderAnswers.push_back(folder.path(QStringLiteral("tree")));
            w.click("PushButton5");
        } else if (kind == u"between run") {
            w.form->findChild<Form2*>()->findChild<QPushButton*>("PushButton4")->click();
        } else if (kind == u"text-set run") {
            w.form->findChild<Form3*>()->findChild<QPushButton*>("PushButton4")->click();
        } else if (kind == u"results trim") {
            w.form->resultsList().clearRows();
            // Every third row, those with row % 3 == 0, holds "error": rows 0, 3 and so on up to
            // 39999, which makes 13334 of the 40000.
            for (int row = 0; row < 40000; ++row)
                w.form->resultsList().addRow(QStringLiteral("row %1 %2").arg(row).arg(row % 3 ? "fine" : "error"));
            // "Remove Results Containing X" asks for X, so the answer "error" must be queued
            // before the click.
            w.boxes.inputAnswers.push_back(QStringLiteral("error"));
            w.click("PushButton19");
        }
    }

    Window& w;
    QString kind;
    TempFolder folder;
};

} // namespace

// A stop at a yield of each kind of work (Escape or the Stop control, here asked for from the
// event loop) keeps the rows so far, puts the window back as the work's end would and shows no
// box; the next start runs to its end. The trim keeps the list whole.
void Form1Test::stopKeepsWhatWasDoneAndTheNextRunWorks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stopAt");
    QTest::newRow("folder scan while adding the files: every file found") << "folder scan" << "half the rows";
    QTest::newRow("folder scan while walking the folders") << "folder scan" << "two fifths of the yields";
    QTest::newRow("between run") << "between run" << "half the rows";
    QTest::newRow("text-set run") << "text-set run" << "half the rows";
    QTest::newRow("results trim") << "results trim" << "the first yield";
}

// Runs each kind of work three times: whole, stopped at the point the data row names, and whole
// again.
void Form1Test::stopKeepsWhatWasDoneAndTheNextRunWorks()
{
    QFETCH(QString, kind);
    QFETCH(QString, stopAt);
    Window w;
    WorkOfAKind work(w, kind);

    work.start();
    // The unstopped run's rows are the reference that the stopped run must be a start of.
    const QStringList whole = rowsOf(work.rows());
    QVERIFY(!whole.isEmpty());
    const long long yields = w.events.yields;
    // Without any yield, no stop could be asked for in the run below.
    QVERIFY(yields > 0);
    // Emptied, so that the rows counted at a yield are the new ones.
    if (kind != u"results trim")
        work.rows().clearRows();
    const size_t boxesBefore = w.boxes.shown.size();

    // Called at each yield with the count so far; with fifty yields in the whole run, "two fifths"
    // stops at the twentieth.
    w.events.onYield = [&](long long n) {
        if (stopAt == u"the first yield" || (stopAt == u"two fifths of the yields" && n >= yields * 2 / 5)
            || (stopAt == u"half the rows" && work.rows().rowCount() >= whole.size() / 2))
            w.events.requestStop();
    };
    work.start();
    w.events.onYield = {};
    const QStringList kept = rowsOf(work.rows());

    // A stopped trim removes nothing: all 40000 rows, 13334 of them with "error", are still there.
    if (kind == u"results trim") {
        QCOMPARE(kept.size(), 40000);
        QCOMPARE(kept.filter(QStringLiteral("error")).size(), 13334);
    } else if (kind == u"folder scan" && stopAt == u"half the rows") {
        QCOMPARE(kept, whole);
    } else {
        // Stopped while walking, the scan adds the files of the folders listed so far.
        QVERIFY2(!kept.isEmpty() && kept.size() < whole.size(), qPrintable(QString::number(kept.size())));
        // Otherwise the kept rows must be exactly the first rows of the whole run, in the same
        // order.
        QCOMPARE(kept, whole.mid(0, kept.size()));
        if (stopAt == u"half the rows")
            QVERIFY(kept.size() >= whole.size() / 2);
    }
    // A stop is not an error: no box is added.
    QCOMPARE(w.boxes.shown.size(), boxesBefore);
    auto* bar = w.find<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->format(), QStringLiteral("Progress Bar"));
    QCOMPARE(bar->value(), 0);
    // The window and both dialogs are left idle, and the runner no longer counts a work as
    // running.
    QVERIFY(!w.form->pointerControl().isBusy());
    for (Form2* dialog : w.form->findChildren<Form2*>())
        QVERIFY(!dialog->pointerControl().isBusy());
    for (Form3* dialog : w.form->findChildren<Form3*>())
        QVERIFY(!dialog->pointerControl().isBusy());
    QVERIFY(!w.events.workRunning());

    work.start();
    // The scan appends to the file list, which was not cleared, so its rows follow the kept ones;
    // the other kinds start from an empty list and end with the whole result again.
    QCOMPARE(rowsOf(work.rows()), kind == u"folder scan" ? kept + whole : whole);
    QCOMPARE(w.boxes.shown.size(), boxesBefore);
}

// Whether the writer finishes its text or a stop is asked for while the read still waits on it.
void Form1Test::fifoIsReadWholeWhileTheWindowWaits_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("the writer finishes") << false;
    QTest::newRow("stopped while the writer waits") << true;
}

// A FIFO whose writer sends its text in two parts is read whole, from the bytes the byte-order
// mark was checked on, while the window's events run; a stop ends the wait.
void Form1Test::fifoIsReadWholeWhileTheWindowWaits()
{
    QFETCH(bool, stop);
    TempFolder folder;
    Window w;
    const QString fifo = folder.path("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening for both reading and writing, without blocking, returns at once although no reader
    // has the FIFO open yet.
    int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(writer >= 0);
    // The first part, nine bytes with its line break, is waiting before the run starts.
    QCOMPARE(::write(writer, "abcdefgh\n", 9), ssize_t(9));
    w.form->fileList().addRow(folder.write("first.txt", "first\n"));
    w.form->fileList().addRow(fifo);
    w.form->fileList().addRow(folder.write("last.txt", "last\n"));
    long long yieldsWhileOpen = 0;
    // Acts only once the FIFO is held twice, by this writer and by the window's reader, and only
    // from the third such yield, so the window is known to wait on the read.
    w.events.onYield = [&](long long) {
        // The window reads the FIFO: its reader and this writer hold it.
        if (writer < 0 || descriptorsOpenOn(fifo) < 2)
            return;
        if (++yieldsWhileOpen < 3)
            return;
        // With a stop asked for, the writer stays open: the read never sees the end of the FIFO
        // and only the stop can end the wait.
        if (stop) {
            w.events.requestStop();
            return;
        }
        // Otherwise the second part is sent and the writer closed, so the reader meets the end of
        // the FIFO and the read completes.
        QCOMPARE(::write(writer, "second line\n", 12), ssize_t(12));
        ::close(writer);
        writer = -1;
    };
    QTest::mouseClick(w.find<QPushButton>("PushButton13"), Qt::LeftButton);
    w.events.onYield = {};
    QVERIFY(yieldsWhileOpen >= 3);
    QVERIFY(!w.events.workRunning());
    if (stop) {
        // Stopped: the writer was never closed, the FIFO's lines and the file after it are left
        // out, and only "first" remains.
        QVERIFY(writer >= 0);
        ::close(writer);
        QTRY_COMPARE(w.resultTexts(), QStringList{"first"});
    } else {
        // Whole: both parts of the FIFO come between the two files' lines, in file order.
        QTRY_COMPARE(w.resultTexts(), (QStringList{"first", "abcdefgh", "second line", "last"}));
    }
    QVERIFY(w.boxes.shown.empty());
}

// Each text box offers the last 20 texts its command ran with, newest first and each once, and
// finds them again at the next start.
void Form1Test::textBoxesKeepTheirLastTexts()
{
    // The window group outlives the first window, which closes at the end of the block, and the
    // second window reads from it.
    FakeSettingsStore windowGroup;
    QStringList offered;
    {
        Window w({}, {.windowState = &windowGroup});
        auto* field = w.find<QLineEdit>("Text1");
        // Twenty-two different texts, each run once; only the newest twenty, text 3 to text 22,
        // can stay.
        for (int i = 1; i <= 22; ++i) {
            field->setText(QStringLiteral("text %1").arg(i));
            w.click("PushButton2");
        }
        // Running text 5 again moves it to the front instead of adding it twice.
        field->setText(QStringLiteral("text 5"));
        w.click("PushButton2");
        w.find<QLineEdit>("Text5")->setText(QStringLiteral("1,3"));
        w.click("PushButton7");
        offered = static_cast<QStringListModel*>(field->completer()->model())->stringList();
    }
    // The expected list is text 5, then text 22 down to text 3 without text 5: one plus nineteen,
    // twenty in all.
    QStringList expected{QStringLiteral("text 5")};
    for (int i = 22; i >= 3; --i) {
        if (i != 5)
            expected << QStringLiteral("text %1").arg(i);
    }
    QCOMPARE(offered, expected);
    // The history is stored as a JSON array of exactly twenty texts, under a key of the window
    // group.
    QCOMPARE(QJsonDocument::fromJson(windowGroup.values.value(QStringLiteral("Text1History")).toUtf8()).array().size(), 20);

    Window again({}, {.windowState = &windowGroup});
    QCOMPARE(static_cast<QStringListModel*>(again.find<QLineEdit>("Text1")->completer()->model())->stringList(), expected);
    // Text5 keeps the one text its command ran with, and Text2, never run, offers nothing.
    QCOMPARE(static_cast<QStringListModel*>(again.find<QLineEdit>("Text5")->completer()->model())->stringList(),
        QStringList{QStringLiteral("1,3")});
    QVERIFY(static_cast<QStringListModel*>(again.find<QLineEdit>("Text2")->completer()->model())->stringList().isEmpty());
    // The program's own keys are left as they are.
    QVERIFY(!again.settings.values.contains(QStringLiteral("Text1History")));
}

void Form1Test::storedSizeIsFittedToTheScreen_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("fillsTheScreen");
    // Each row stores a width and a height as text, and says whether the fitted window should fill
    // the screen's available area.
    QTest::newRow("stored at a larger scale: smaller than the design") << "400" << "250" << false;
    QTest::newRow("larger than the screen") << "9000" << "7000" << true;
    QTest::newRow("nothing stored") << "" << "" << false;
}

// A stored size is never larger than the screen, nor smaller than the design size where the
// screen has room for it.
void Form1Test::storedSizeIsFittedToTheScreen()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, fillsTheScreen);
    FakeSettingsStore windowGroup;
    // An empty row stores nothing at all, so the window starts from no stored place.
    if (!width.isEmpty())
        windowGroup.values = {{"Left", "10"}, {"Top", "10"}, {"Width", width}, {"Height", height}};
    Window w({}, {.windowState = &windowGroup});
    // The stored place is applied here explicitly before the size is read.
    w.form->restoreWindowPlace();
    const QSize available = w.form->screen()->availableGeometry().size();
    // A size larger than the screen shrinks to the available area; anything else ends at the
    // design size, itself bounded by the screen.
    QCOMPARE(w.form->size(), fillsTheScreen ? available : w.form->designSize().boundedTo(available));
}

// The time the status line gives a command leaves out the time a modal box kept it waiting.
void Form1Test::commandTimeLeavesOutModalWaits()
{
    // The runner is used on its own here, with fresh fakes, without any window.
    FakeEventLoop events;
    FakeMessageBoxes boxes;
    ErrorReporter reports(boxes);
    WorkRunner runner(events, reports);
    // The 400 ms spent between the start and end of a modal wait are taken out, so the command
    // counts well under 200 ms.
    runner.run(WorkRunner::Kind::Command, [&] {
        runner.modalWaitStarted();
        QThread::msleep(400);
        runner.modalWaitEnded();
    });
    QVERIFY2(runner.commandMilliseconds() < 200, qPrintable(QString::number(runner.commandMilliseconds())));
    // With no modal wait, the whole 300 ms sleep is counted.
    runner.run(WorkRunner::Kind::Command, [&] { QThread::msleep(300); });
    QVERIFY(runner.commandMilliseconds() >= 300);
}

void Form1Test::darkPaletteLeavesTheDesignAreaReadable_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    // One light and one dark row for each style this Qt build offers.
    for (const QString& style : QStyleFactory::keys()) {
        QTest::addRow("%s, light", qPrintable(style)) << style << false;
        QTest::addRow("%s, dark", qPrintable(style)) << style << true;
    }
}

namespace {

double lightness(const QColor& colour)
{
    return colour.toHsl().lightnessF();
}

} // namespace

// Under a dark desktop palette the design area keeps its white background with dark text, in
// every style at hand. With STRANDEL_SCREENSHOTS set, the window is photographed there.
void Form1Test::darkPaletteLeavesTheDesignAreaReadable()
{
    QFETCH(QString, style);
    QFETCH(bool, dark);
    // Style and palette are application-wide, so both are saved here and put back at the end for
    // the slots that follow.
    const QPalette before = QApplication::palette();
    const QString beforeStyle = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    QPalette desktop = QApplication::style()->standardPalette();
    if (dark) {
        // The dark palette gives the window, base and button roles a dark grey and the text roles
        // a near white.
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            desktop.setColor(role, QColor(0x2d, 0x2d, 0x30));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            desktop.setColor(role, QColor(0xee, 0xee, 0xee));
    }
    QApplication::setPalette(desktop);
    {
        Window w;
        w.form->resultsList().addRow(QStringLiteral("a result row"));
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        for (const char* name : {"Check14", "Check1", "Check3", "Frame2", "Form1"}) {
            auto* control = name == QByteArray("Form1") ? w.form.get() : w.find<QWidget>(QString::fromLatin1(name));
            const QPalette& colours = control->palette();
            // The design area, its check boxes and its frame keep a white window colour whatever
            // the desktop palette.
            QCOMPARE(colours.color(QPalette::Window), QColor(Qt::white));
            // Text lightness below 0.35 counts as dark on that white.
            QVERIFY2(lightness(colours.color(QPalette::WindowText)) < 0.35, name);
        }
        for (const char* name : {"Text1", "ListView2"}) {
            const QPalette& colours = w.find<QWidget>(QString::fromLatin1(name))->palette();
            // In the text box and the results list, the base must be lighter than the text by more
            // than half the lightness range.
            QVERIFY2(lightness(colours.color(QPalette::Base)) - lightness(colours.color(QPalette::Text)) > 0.5, name);
        }
        // Screenshots are saved only when the variable names a folder, one image per style and
        // palette.
        if (const QString folder = qEnvironmentVariable("STRANDEL_SCREENSHOTS"); !folder.isEmpty())
            w.form->grab().save(QStringLiteral("%1/window-%2-%3.png").arg(folder, style, dark ? "dark" : "light"));
    }
    QApplication::setPalette(before);
    QApplication::setStyle(QStyleFactory::create(beforeStyle));
}

void Form1Test::optionCaptionsEvenlySpaced_data()
{
    QTest::addColumn<QString>("style");
    // One row per style this Qt build offers.
    for (const QString& style : QStyleFactory::keys())
        QTest::newRow(qPrintable(style)) << style;
}

// The option rows stand at twip places 400 twips apart, which whole pixels cannot keep even (25,
// 52 and 78 pixels), and two of them are taller than the others: yet their check marks and
// captions, as drawn, stand at one even step, the same for the two boxes side by side.
void Form1Test::optionCaptionsEvenlySpaced()
{
    QFETCH(QString, style);
    const QString beforeStyle = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    {
        Window w;
        auto* frame = w.find<QGroupBox>("Frame2");
        const QImage drawn = frame->grab().toImage();
        // The first line of pixels, within a box's place, where its check mark's square is drawn.
        const auto markTop = [&](const char* name) {
            const QRect place = w.find<QCheckBox>(name)->geometry();
            const QRgb background = drawn.pixel(place.topLeft());
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x < place.left() + place.height(); ++x) {
                    if (drawn.pixel(x, y) != background)
                        return y;
                }
            }
            // -1 when nothing is drawn in that square.
            return -1;
        };
        const int showSource = markTop("Check14");
        const int removeDuplicates = markTop("Check1");
        const int caseOff = markTop("Check2");
        const int blankLine = markTop("Check3");
        QVERIFY(showSource >= 0);
        // Check2 stands beside Check1, so the two marks must start on the same line.
        QCOMPARE(caseOff, removeDuplicates);
        // The step from the first option row to the second must equal the step from the second to
        // the third, whatever the rounding of each row's place.
        QCOMPARE(blankLine - removeDuplicates, removeDuplicates - showSource);
    }
    QApplication::setStyle(QStyleFactory::create(beforeStyle));
}

QTEST_MAIN(Form1Test)
#include "tst_Form1.moc"
