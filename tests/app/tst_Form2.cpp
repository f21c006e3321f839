/*
 * Tests for the non-modal "between" extraction dialog opened from the main window. They cover
 * where its controls sit, how it looks, how its fields and two options are loaded from and saved
 * to the settings store, how closing hides it, its help text, a full extraction run and the mouse
 * pointer over it. Each test builds a fresh TestWindow, clicks the main window's PushButton4 to
 * create or reshow the dialog, then works on the dialog's controls by object name. Message boxes
 * and stored settings go through the window's fakes, except in the restart test, which uses the
 * real Qt settings store.
 */
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Help.h"
#include "platform/qt/QtSettingsStore.h"
#include "app/TestWindow.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include "platform/qt/ReportView.h"
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The main window (with the real settings store where given) and its between dialog, whose
// controls find looks for.
struct Window : TestWindow {
    // A null store leaves TestWindow on its in-memory settings fake; the restart test passes a
    // real store instead.
    explicit Window(SettingsStore* store = nullptr)
        : TestWindow({}, {store})
    {
    }
    Form2* openDialog()
    {
        // On the main window PushButton4 opens this dialog; the dialog's own PushButton4 is its
        // Start Extracting button.
        click("PushButton4");
        // The dialog is created as a child of the main form, so it is found there rather than as a
        // separate top-level object.
        return form->findChild<Form2*>();
    }
    // Looks inside the dialog only, because the main form has controls with the same names. Call
    // openDialog first: before that findChild<Form2*> returns null and this dereferences it.
    template <typename T> T* find(const QString& name) const { return form->findChild<Form2*>()->findChild<T*>(name); }
};

// Clicks near the left edge at half height, which lies inside even the smallest box (Check1 is
// 2535 by 255 twips, about 169 by 17 pixels).
void tick(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

} // namespace

class Form2Test : public QObject {
    Q_OBJECT
private slots:
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void dialogLook();
    void firstUseTicksBothOptions();
    void fieldsPersistAcrossARestart();
    void invalidStoredOptionIsReportedAndLoadGoesOn();
    void closingHidesAndReopeningKeepsTheFields();
    void closingForGoodWhenTheMainWindowCloses();
    void helpShowsTheBetweenHelp();
    void startExtractingFillsTheMainResults();
    void hoverNeverReplacesTheBusyPointer();
};

// One row per control: its parent's object name, its caption and its rectangle in twips as laid
// out on the form.
void Form2Test::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    const auto row = [](const char* name, const char* parent, const char* caption, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << QString::fromLatin1(caption)
                            << QRect(l, t, w, h);
    };
    row("PushButton11", "Form2", "Help", 120, 120, 7800, 405);
    row("Frame2", "Form2", "Start with (X)", 120, 570, 7800, 1245);
    row("Text1", "Frame2", "", 240, 300, 7320, 765);
    row("Frame1", "Form2", "End with (Y)", 120, 1875, 7800, 1245);
    row("Text2", "Frame1", "", 240, 300, 7320, 765);
    row("Frame3", "Form2", "Include Option", 120, 3180, 7800, 660);
    row("Check1", "Frame3", "Include (X) text in results", 240, 255, 2535, 255);
    row("Check2", "Frame3", "Include (Y) text in results", 3120, 255, 3015, 255);
    row("PushButton4", "Form2", "Start Extracting", 120, 3960, 3840, 405);
    row("PushButton1", "Form2", "Close This Window", 4080, 3960, 3840, 405);
}

// Converts each twip rectangle to pixels and checks the control's geometry, parent and shown
// caption.
void Form2Test::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    Window w;
    w.openDialog();
    QWidget* control = w.find<QWidget>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Rounds to the nearest pixel at 15 twips per pixel: 7800 gives (7800 + 7) / 15 = 520 and 405
    // gives 412 / 15 = 27.
    const auto px = [](int t) { return (t + 7) / 15; };
    QCOMPARE(control->geometry(), QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
    // Text edits are neither buttons nor group boxes, so shown stays a null QString; it still
    // equals the empty caption because QString compares contents.
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    QCOMPARE(shown, caption);
}

// The main window is shown first so the dialog opens beside a visible owner.
void Form2Test::dialogLook()
{
    Window w;
    w.form->show();
    Form2* dialog = w.openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow());
    // The dialog must not be modal; the main form stays enabled while it is open.
    QVERIFY(!dialog->isModal());
    QVERIFY(w.form->isEnabled());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Extract Between X and Y (Repeatedly)"));
    QCOMPARE(dialog->size(), QSize(536, 297));
    // The dialog, a frame and a check box all take the style's standard button colour as their
    // background.
    const QColor face = QApplication::style()->standardPalette().color(QPalette::Button);
    QCOMPARE(dialog->palette().color(QPalette::Window), face);
    QCOMPARE(w.find<QGroupBox>("Frame3")->palette().color(QPalette::Window), face);
    QCOMPARE(w.find<QCheckBox>("Check2")->palette().color(QPalette::Window), face);
    // Opening the dialog must not pop up any message box.
    QVERIFY(w.boxes.shown.empty());
}

// With an empty store both options start ticked, the text fields start empty, and the defaults are
// written back as "1".
void Form2Test::firstUseTicksBothOptions()
{
    Window w;
    w.openDialog();
    QVERIFY(w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(w.find<QCheckBox>("Check2")->isChecked());
    QVERIFY(w.find<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    QCOMPARE(w.settings.values.value("Check21"), QStringLiteral("1"));
    QCOMPARE(w.settings.values.value("Check22"), QStringLiteral("1"));
}

// Whatever is typed or ticked is saved straight away and read back by a new window with a new
// store, as on the next program run.
void Form2Test::fieldsPersistAcrossARestart()
{
    // Clears the user-scope INI settings under these names, so the first window starts with no
    // earlier values.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvolen", "Tarvolen").clear();
    QtSettingsStore first;
    {
        Window w(&first);
        Form2* dialog = w.openDialog();
        auto* text1 = w.find<QPlainTextEdit>("Text1");
        QTest::keyClicks(text1, "id=\"");
        // Return inserts a line break into the start text and does not press any button; the saved
        // value keeps the newline.
        QTest::keyClick(text1, Qt::Key_Return);
        QTest::keyClicks(text1, " x");
        QTest::keyClicks(w.find<QPlainTextEdit>("Text2"), "\" ");
        // Check2 starts ticked by the first-use default, so this click clears it and stores "0".
        tick(w.find<QCheckBox>("Check2"));
        QCOMPARE(dialog->startText(), QStringLiteral("id=\"\n x"));
        QCOMPARE(first.get("StartWith", "?"), QStringLiteral("id=\"\n x"));
        // The store is read while the dialog is still open, so the values are saved on each edit
        // and not only when the dialog closes.
        QCOMPARE(first.get("Check22", "?"), QStringLiteral("0"));
    }
    QtSettingsStore second;
    Window w(&second);
    Form2* dialog = w.openDialog();
    QCOMPARE(dialog->startText(), QStringLiteral("id=\"\n x"));
    QCOMPARE(dialog->endText(), QStringLiteral("\" "));
    // Check1 was never touched; it stays ticked because the first-use default "1" was saved.
    QVERIFY(w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(!w.find<QCheckBox>("Check2")->isChecked());
}

// Check21 holds "yes", which is not a valid option value. Loading reports one error and carries
// on: both boxes end up clear and EndWith is still filled.
void Form2Test::invalidStoredOptionIsReportedAndLoadGoesOn()
{
    Window w;
    w.settings.values = {{"Check21", "yes"}, {"Check22", "0"}, {"EndWith", "</td>"}};
    Form2* dialog = w.openDialog();
    QCOMPARE(w.boxes.errorReports(),
        QStringList{"Type mismatch\r\nin Corvane2021/08/31.Form2.Form_Load at line 112\r\r"
                    "Please email screenshot of this message to support@tarvolen.example"});
    QVERIFY(!w.find<QCheckBox>("Check1")->isChecked());
    QVERIFY(!w.find<QCheckBox>("Check2")->isChecked());
    QCOMPARE(dialog->endText(), QStringLiteral("</td>"));
}

// Closing only hides the dialog. Reopening shows the same object with the fields as they were
// left, even if the store has changed in the meantime.
void Form2Test::closingHidesAndReopeningKeepsTheFields()
{
    Window w;
    w.form->show();
    Form2* dialog = w.openDialog();
    QTest::keyClicks(w.find<QPlainTextEdit>("Text2"), "</b>");
    tick(w.find<QCheckBox>("Check1"));
    QTest::mouseClick(w.find<QPushButton>("PushButton1"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(w.boxes.shown.empty());
    // The store changes behind the dialog's back: showing it again reads nothing.
    w.settings.values["EndWith"] = "other";
    QCOMPARE(w.openDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->endText(), QStringLiteral("</b>"));
    QVERIFY(!w.find<QCheckBox>("Check1")->isChecked());
    // The close box hides it too.
    QVERIFY(!dialog->close());
    QVERIFY(!dialog->isVisible());
    // Reopening must not create a second dialog.
    QCOMPARE(w.form->findChildren<Form2*>().size(), 1);
}

// When Form1::AppIsClosing is set, the dialog accepts the close instead of hiding.
void Form2Test::closingForGoodWhenTheMainWindowCloses()
{
    Window w;
    Form2* dialog = w.openDialog();
    Form1::AppIsClosing = true;
    const bool closed = dialog->close();
    // The static flag is reset before the check, so a failed check does not leave it set for later
    // tests.
    Form1::AppIsClosing = false;
    QVERIFY(closed);
}

// The help button shows the shared between-help text in a box with no icon.
void Form2Test::helpShowsTheBetweenHelp()
{
    Window w;
    w.openDialog();
    QTest::mouseClick(w.find<QPushButton>("PushButton11"), Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{betweenHelp()});
    QCOMPARE(w.boxes.shown[0].icon, MessageIcon::None);
}

// Two HTML files are in the main file list. Start with empty fields only shows the fill-out
// message; with both fields filled and both include options cleared, each href target is listed
// without its delimiters.
void Form2Test::startExtractingFillsTheMainResults()
{
    TempFolder folder;
    Window w;
    w.form->fileList().addRow(folder.write("a.html", "<a href=\"one.html\">1</a>\n<a href=\"two.html\">2</a>"));
    w.form->fileList().addRow(folder.write("b.html", "<a href=\"three.html\">3</a>"));
    w.openDialog();
    QTest::mouseClick(w.find<QPushButton>("PushButton4"), Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{kFillOutBetweenTexts});

    QTest::keyClicks(w.find<QPlainTextEdit>("Text1"), "href=\"");
    QTest::keyClicks(w.find<QPlainTextEdit>("Text2"), "\">");
    // Both options start ticked, so these clicks leave the X and Y texts out of the results.
    tick(w.find<QCheckBox>("Check1"));
    tick(w.find<QCheckBox>("Check2"));
    QTest::mouseClick(w.find<QPushButton>("PushButton4"), Qt::LeftButton);
    // Results can arrive after the click returns, so the comparison is retried until it holds or
    // times out.
    QTRY_COMPARE(w.resultTexts(), (QStringList{"one.html", "two.html", "three.html"}));
    // The only box shown is the earlier fill-out message; the successful run shows none.
    QCOMPARE(w.boxes.texts().size(), 1);
    // After the run the dialog's pointer is no longer busy.
    QVERIFY(!w.form->findChild<Form2*>()->pointerControl().isBusy());
}

// Real mouse moves over the exposed dialog: buttons set the custom pointer, and frame or dialog
// background sets the default. Once the pointer is busy, hovering leaves it busy.
void Form2Test::hoverNeverReplacesTheBusyPointer()
{
    // Only the dialog is shown, so that every move lands on it.
    Window w;
    Form2* dialog = w.openDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseMove(w.find<QPushButton>("PushButton4"));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Custom);
    // The point (400, 5) is inside Frame3 but away from its check boxes, so it counts as frame
    // background.
    QTest::mouseMove(w.find<QGroupBox>("Frame3"), QPoint(400, 5));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Default);
    QTest::mouseMove(w.find<QPushButton>("PushButton1"));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Custom);
    QTest::mouseMove(dialog, QPoint(3, 3));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Default);
    dialog->pointerControl().setPointer(Pointer::Busy);
    QTest::mouseMove(w.find<QPushButton>("PushButton11"));
    QTest::mouseMove(w.find<QGroupBox>("Frame1"), QPoint(400, 5));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Busy);
    // The main window's pointer is its own.
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Default);
}

QTEST_MAIN(Form2Test)
#include "tst_Form2.moc"
