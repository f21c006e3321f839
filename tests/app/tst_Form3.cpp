/*
 * Tests for the non-modal text-set dialog opened from the main window's PushButton15. They cover
 * control layout, its single reused instance, how the Combo1 item list is stored as one
 * separator-joined value and restored, loading items from a file, a run against the main file
 * list, the hover pointer, and the input lock on the results list. Items are added through the
 * fake input box by queuing an answer in boxes.inputAnswers before clicking Add Item. Carrying
 * w.settings.values into a new Window stands in for a restart.
 */
#include "app/Form1.h"
#include "app/Form3.h"
#include "app/Help.h"
#include "app/ListInputLock.h"
#include "platform/qt/ReportListModel.h"
#include "app/TestWindow.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include "platform/qt/ReportView.h"
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The separator between items in the stored value.
const QString S = kTextSetSeparator;

// The main window and its text-set dialog; the settings store may be carried over to a later
// window, as to the next program run.
struct Window : TestWindow {
    using TestWindow::TestWindow;
    // Each click either creates the dialog or shows the existing one; it is then looked up by its
    // object name.
    Form3* openTextSets()
    {
        form->findChild<QPushButton*>("PushButton15")->click();
        return form->findChild<Form3*>("Form3");
    }
    // Item texts in display order.
    QStringList comboItems(Form3* dialog) const
    {
        QStringList items;
        auto* combo = dialog->findChild<QComboBox*>("Combo1");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    using TestWindow::click;
    // Declaring click here would hide TestWindow's own click overloads; the using line above keeps
    // them available.
    void click(Form3* dialog, const char* button) { dialog->findChild<QPushButton*>(button)->click(); }
};

} // namespace

class Form3Test : public QObject {
    Q_OBJECT
private slots:
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void openedOnceWithoutBlockingAndHiddenOnClose();
    void listRestoredAfterRestart_data();
    void listRestoredAfterRestart();
    void storedListRestoredWhole_data();
    void storedListRestoredWhole();
    void loadedTextsStayUntilTheNextStoredEdit();
    void helpSampleComesOutAsTheHelpShowsIt();
    void runKeepsTheDialogOpenOnlyWithoutFiles();
    void hoverNeverReplacesTheBusyPointer();
    void lockedResultsListIgnoresTheKeyboard();
};

// Control rectangles in twips as laid out on the form, with the caption expected for buttons and
// frames.
void Form3Test::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    const auto row = [](const char* name, const char* caption, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption) << QRect(l, t, w, h);
    };
    row("PushButton11", "Help", 120, 120, 7800, 405);
    row("Frame2", "Containing Text", 120, 570, 7800, 800);
    row("Combo1", "", 240, 300, 7320, 345);
    row("PushButton2", "Add Item", 120, 1485, 3840, 405);
    row("PushButton1", "Remove Selected Item", 4080, 1485, 3840, 405);
    row("PushButton5", "Clear All Items", 120, 1985, 3840, 405);
    row("PushButton3", "Load Multiple Items From Text File", 4080, 1980, 3840, 405);
    row("PushButton4", "Start Extracting", 120, 2485, 7800, 405);
}

// Buttons must also use an 11.25-point font. The one control that is neither a button nor a frame
// must be a non-editable combo placed inside Frame2.
void Form3Test::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    Window w;
    Form3* dialog = w.openTextSets();
    QWidget* control = dialog->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // Same nearest-pixel rounding at 15 twips per pixel: 1485 gives 1492 / 15 = 99.
    const auto px = [](int t) { return (t + 7) / 15; };
    QCOMPARE(control->geometry(), QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->font().pointSizeF(), 11.25);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(frame->title(), caption);
    } else {
        auto* combo = qobject_cast<QComboBox*>(control);
        QVERIFY(combo);
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->parentWidget()->objectName(), QStringLiteral("Frame2"));
    }
}

// The dialog opens non-modal. Closing hides it, and reopening returns the same object with its
// items kept. The added item must not raise an error report.
void Form3Test::openedOnceWithoutBlockingAndHiddenOnClose()
{
    Window w;
    w.form->show();
    Form3* dialog = w.openTextSets();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Extract Lines Containing These Text Sets"));
    QCOMPARE(dialog->size(), QSize(536, 200));
    w.boxes.inputAnswers.push_back("kept");
    w.click(dialog, "PushButton2");
    QVERIFY(dialog->close() == false);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.openTextSets(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(w.form->findChildren<Form3*>().size(), 1);
    QCOMPARE(w.comboItems(dialog), QStringList{"kept"});
    QVERIFY(w.boxes.errorReports().isEmpty());
}

// Each row is a script of dialog actions, the stored value it must leave, and the items a new
// window must show.
void Form3Test::listRestoredAfterRestart_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("a, b, c") << QStringList{"add:a", "add:b", "add:c"} << "a" + S + "b" + S + "c"
                             << QStringList{"a", "b", "c"};
    QTest::newRow("cleared") << QStringList{"add:a", "add:b", "clear"} << QString("") << QStringList{};
    QTest::newRow("only item removed") << QStringList{"add:a", "select:0", "remove"} << QString("") << QStringList{};
    // The Add click after "cancel" has no queued answer; the expected rows show it adds nothing.
    // An item of three spaces is stored and restored as is, not trimmed away.
    QTest::newRow("three spaces") << QStringList{"add:   ", "cancel"} << QString("   ") << QStringList{"   "};
}

void Form3Test::listRestoredAfterRestart()
{
    QFETCH(QStringList, script);
    QFETCH(QString, stored);
    QFETCH(QStringList, restored);
    // Captured inside the inner scope so the first window is destroyed before the second is built.
    QMap<QString, QString> store;
    {
        Window w;
        Form3* dialog = w.openTextSets();
        auto* combo = dialog->findChild<QComboBox*>("Combo1");
        for (const QString& action : script) {
            if (action.startsWith("add:")) {
                w.boxes.inputAnswers.push_back(action.mid(4));
                w.click(dialog, "PushButton2");
                // Adding an item never selects it.
                QCOMPARE(combo->currentIndex(), -1);
            } else if (action == "cancel") {
                w.click(dialog, "PushButton2");
            } else if (action.startsWith("select:")) {
                combo->setCurrentIndex(action.mid(7).toInt());
            } else if (action == "remove") {
                w.click(dialog, "PushButton1");
            } else if (action == "clear") {
                w.click(dialog, "PushButton5");
            }
        }
        // Each edit is stored at once. Clearing or removing the last item stores an empty string
        // rather than removing the key.
        QCOMPARE(w.settings.values.value(kTextSetKey), stored);
        store = w.settings.values;
    }
    Window next(store);
    Form3* dialog = next.openTextSets();
    QCOMPARE(next.comboItems(dialog), restored);
    // The restored list also opens with nothing selected.
    QCOMPARE(dialog->findChild<QComboBox*>("Combo1")->currentIndex(), -1);
}

// Stored values to split: missing, a single text, a leading separator, empty parts in the middle
// and at the end, and 100,000 parts.
void Form3Test::storedListRestoredWhole_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("nothing stored") << QString() << QStringList{};
    QTest::newRow("one text") << QString("a") << QStringList{"a"};
    // Splitting keeps empty parts, so a leading separator gives an empty first item and a trailing
    // one gives an empty last item.
    QTest::newRow("starts with the separator") << S + "a" << QStringList{"", "a"};
    QTest::newRow("empty parts between and at the end") << "a" + S + S + "b" + S << QStringList{"a", "", "b", ""};
    QStringList many;
    for (int i = 0; i < 100000; ++i)
        many << QStringLiteral("text %1").arg(i);
    QTest::newRow("100,000 texts") << many.join(S) << many;
}

// The restored list holds every stored part in order with nothing selected, and the next stored
// edit stores it back unchanged.
void Form3Test::storedListRestoredWhole()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, restored);
    // A null value means the key is absent from the store, which is different from a stored empty
    // string.
    Window w(stored.isNull() ? QMap<QString, QString>{} : QMap<QString, QString>{{kTextSetKey, stored}});
    Form3* dialog = w.openTextSets();
    auto* combo = dialog->findChild<QComboBox*>("Combo1");
    QCOMPARE(w.comboItems(dialog), restored);
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QString());

    w.boxes.inputAnswers.push_back("added");
    w.click(dialog, "PushButton2");
    QCOMPARE(combo->count(), restored.size() + 1);
    QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("added"));
    QCOMPARE(combo->currentIndex(), -1);
    // The new item is appended after the restored ones. With "a" stored this gives "a", separator,
    // "added"; with nothing stored it is just "added", with no leading separator.
    QCOMPARE(w.settings.values.value(kTextSetKey), restored.isEmpty() ? QString("added") : stored + S + "added");
    combo->setCurrentIndex(combo->count() - 1);
    w.click(dialog, "PushButton1");
    // Removing the added item stores the original value again; only the absent-key case comes back
    // as an empty string.
    QCOMPARE(w.settings.values.value(kTextSetKey), stored.isNull() ? QString("") : stored);
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(w.boxes.errorReports().isEmpty());
}

// Items loaded from a file are added to the list but not stored. They are stored with the next
// edit that writes the list, here a Remove click.
void Form3Test::loadedTextsStayUntilTheNextStoredEdit()
{
    TempFolder folder;
    Window w({{kTextSetKey, "a"}});
    Form3* dialog = w.openTextSets();
    // The file's blank line and its line of three spaces are skipped, so only x and y are added.
    w.dialogs.openAnswers.push_back({folder.write("words.txt", "x\n\n   \ny\n")});
    w.click(dialog, "PushButton3");
    QCOMPARE(w.comboItems(dialog), (QStringList{"a", "x", "y"}));
    QCOMPARE(w.settings.values.value(kTextSetKey), QStringLiteral("a"));
    // The queued path names a file that does not exist, so loading only shows a message and
    // changes no items.
    w.dialogs.openAnswers.push_back({folder.path("gone.txt")});
    w.click(dialog, "PushButton3");
    QCOMPARE(w.boxes.texts(), QStringList{"File not found"});
    w.click(dialog, "PushButton1");
    // The stored value now holds a, x and y, so the Remove click took nothing out.
    QCOMPARE(w.settings.values.value(kTextSetKey), "a" + S + "x" + S + "y");
}

// Runs the help text's own sample: the poem file, three items, then Start Extracting. The main
// results must match the lines the help lists after "Results:".
void Form3Test::helpSampleComesOutAsTheHelpShowsIt()
{
    TempFolder folder;
    Window w;
    // The poem lines are joined with CRLF to form the file the run reads.
    w.form->fileList().addRow(folder.write("poem.txt", textSetPoem().join("\r\n").toUtf8()));
    Form3* dialog = w.openTextSets();
    for (const char* text : {"i", "width", "misery"}) {
        w.boxes.inputAnswers.push_back(QString::fromLatin1(text));
        w.click(dialog, "PushButton2");
    }
    w.click(dialog, "PushButton11");
    QCOMPARE(w.boxes.texts(), QStringList{textSetHelp()});
    w.click(dialog, "PushButton4");

    const QStringList help = textSetHelp().split('\r');
    // Keeps the help lines after "Results:" and drops the empty parts left by blank lines.
    QStringList shown = help.mid(help.indexOf("Results:") + 1);
    shown.removeAll(QString());
    QStringList rows;
    const ReportList& results = w.form->resultsList();
    for (qsizetype i = 0; i < results.rowCount(); ++i)
        rows << results.firstText(i).toString().trimmed();
    QCOMPARE(rows, shown);
    QCOMPARE(results.header(1).caption, QStringLiteral("Results"));
    // A run with files hides the dialog; the only box shown is the help message.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.boxes.texts().size(), 1);
}

// With no files the run only shows a message and the dialog stays open. With a file but no items
// it shows a different message and the dialog is still hidden.
void Form3Test::runKeepsTheDialogOpenOnlyWithoutFiles()
{
    TempFolder folder;
    Window w;
    Form3* dialog = w.openTextSets();
    w.click(dialog, "PushButton4");
    QCOMPARE(w.boxes.texts(), QStringList{"No files added."});
    QVERIFY(dialog->isVisible());
    w.form->fileList().addRow(folder.write("a.txt", "text"));
    w.click(dialog, "PushButton4");
    QCOMPARE(w.boxes.texts().last(), QStringLiteral("Please add item to 'Containing Text' dropdown list."));
    QVERIFY(!dialog->isVisible());
}

// Enter and move events are sent straight to the widgets, so the dialog need not be shown or
// exposed.
void Form3Test::hoverNeverReplacesTheBusyPointer()
{
    Window w;
    Form3* dialog = w.openTextSets();
    const auto enter = [](QWidget* widget) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &event);
    };
    // x = 2 is left of every control, since the leftmost ones start at 120 twips, which is 8
    // pixels, so this move lands on the dialog background.
    const auto moveOverBackground = [dialog] {
        QMouseEvent event(
            QEvent::MouseMove, QPointF(2, 60), QPointF(2, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog, &event);
    };
    auto* button = dialog->findChild<QPushButton*>("PushButton4");
    enter(button);
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Custom);
    enter(dialog->findChild<QGroupBox*>("Frame2"));
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Default);
    enter(dialog->findChild<QPushButton*>("PushButton11"));
    // Entering the help button sets the custom pointer; the background move then puts it back to
    // the default.
    moveOverBackground();
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Default);
    dialog->pointerControl().setPointer(Pointer::Busy);
    enter(button);
    moveOverBackground();
    QCOMPARE(dialog->pointerControl().pointer(), Pointer::Busy);
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Default);
}

// The results view ListView2 carries a ListInputLock. During a run every yield must see it
// unlocked, and it stays unlocked afterwards. When locked, it swallows arrow keys.
void Form3Test::lockedResultsListIgnoresTheKeyboard()
{
    TempFolder folder;
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* view = w.form->findChild<ReportView*>("ListView2");
    auto* lock = view->findChild<ListInputLock*>();
    QVERIFY(lock);
    w.form->fileList().addRow(folder.write("a.txt", "line\nline two"));
    Form3* dialog = w.openTextSets();
    w.boxes.inputAnswers.push_back("line");
    w.click(dialog, "PushButton2");
    int yields = 0;
    // Called on every yield of the run. Counts the yields and checks that the lock is not held at
    // that point.
    w.events.onYield = [&](long long) {
        ++yields;
        QVERIFY(!lock->isLocked());
    };
    w.click(dialog, "PushButton4");
    // A yield before each line found, and those while the run waits for its workers.
    QVERIFY(yields >= 2);
    QVERIFY(!lock->isLocked());
    // Rows appended by the run are made visible to the view before it is navigated.
    static_cast<ReportListModel*>(view->model())->publishAppendedRows();
    view->setCurrentIndex(view->model()->index(0, 0));
    lock->setLocked(true);
    // While locked, Down must leave the current row at 0; after unlocking, the same key moves to
    // row 1.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 0);
    lock->setLocked(false);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);
}

QTEST_MAIN(Form3Test)
#include "tst_Form3.moc"
