/*
 * Drives the main form's file list, shown in the ReportView named "ListView1", through Qt Test.
 * Window shows the form and adds helpers that read the view's rows, send mouse events to its
 * viewport and send drag-enter or drop events. Most tests fill the list by queuing an answer for
 * the open dialog and then clicking "PushButton1". Each test then checks the rows after key,
 * mouse, drag or drop input.
 */
#include "app/Form1.h"
#include "app/TestWindow.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QMimeData>
#include <QPushButton>
#include "platform/qt/ReportView.h"
#include <QUrl>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The main window with its file list shown.
struct Window : TestWindow {
    Window()
    {
        form->show();
        view = find<ReportView>("ListView1");
    }
    // The rows as the view shows them.
    QStringList shownRows() const
    {
        // Pending events are handled, then the test waits 150 ms so that queued updates reach the
        // model before the column-0 text of each row is read.
        QCoreApplication::processEvents();
        QTest::qWait(150);
        QStringList rows;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            rows << view->model()->index(row, 0).data().toString();
        return rows;
    }
    QPoint rowCentre(int row) const { return view->visualRect(view->model()->index(row, 0)).center(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // The button that changed is left for a press or release and none for a move, while
        // buttons carries what is held, so a move with NoButton is a hover and not a drag.
        const QPointF global = view->viewport()->mapToGlobal(QPointF(at));
        QMouseEvent event(type, QPointF(at), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
            Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    bool dropEvent(QEvent::Type type, QMimeData* data)
    {
        // Both the drag-enter and the drop land on the centre of row 0.
        const QPointF at = rowCentre(0);
        if (type == QEvent::Drop) {
            QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
            return event.isAccepted();
        }
        QDragEnterEvent event(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        // A drag-enter counts as taken only if it is accepted and its action is not IgnoreAction.
        return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
    }

    ReportView* view = nullptr;
};

} // namespace

class Form1FileListTest : public QObject {
    Q_OBJECT
private slots:
    void addFilesThenDeleteAndDoubleClick();
    void busyPointerKeepsTheList();
    void droppedFoldersAndFiles();
    void dragReordersEntries();
};

void Form1FileListTest::addFilesThenDeleteAndDoubleClick()
{
    Window w;
    w.dialogs.openAnswers.push_back({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/e.txt"});
    w.click("PushButton1");
    QCOMPARE(w.shownRows(), QStringList({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/e.txt"}));

    // This selects row 1, "/d/b.txt", so the first Delete removes it.
    w.view->setCurrentIndex(w.view->model()->index(1, 0));
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.shownRows(), QStringList({"/d/a.txt", "/d/c.txt", "/d/e.txt"}));
    // The entry that moved up is selected, so Delete goes on removing.
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.shownRows(), QStringList({"/d/a.txt", "/d/e.txt"}));
    // Backspace removes nothing, so two rows remain.
    QTest::keyClick(w.view, Qt::Key_Backspace);
    QCOMPARE(w.shownRows().size(), 2);

    // A double-click is a click followed by the double-click itself.
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.rowCentre(0));
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, w.rowCentre(0));
    // The double-click on row 0 removed "/d/a.txt", and no message box was shown.
    QCOMPARE(w.shownRows(), QStringList({"/d/e.txt"}));
    QVERIFY(w.boxes.shown.empty());
}

void Form1FileListTest::busyPointerKeepsTheList()
{
    Window w;
    w.dialogs.openAnswers.push_back({"/d/a.txt", "/d/b.txt"});
    w.click("PushButton1");
    w.view->setCurrentIndex(w.view->model()->index(0, 0));
    // With the busy pointer set, the Delete, the clicks and "PushButton14" below must leave both
    // rows in place.
    w.form->pointerControl().setPointer(Pointer::Busy);
    QTest::keyClick(w.view, Qt::Key_Delete);
    QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {}, w.rowCentre(0));
    QTest::mouseDClick(w.view->viewport(), Qt::LeftButton, {}, w.rowCentre(0));
    w.click("PushButton14");
    QCOMPARE(w.shownRows(), QStringList({"/d/a.txt", "/d/b.txt"}));
    w.form->pointerControl().setPointer(Pointer::Default);
    // Once the pointer is back to default, "PushButton14" empties the list.
    w.click("PushButton14");
    QCOMPARE(w.shownRows(), QStringList());
}

void Form1FileListTest::droppedFoldersAndFiles()
{
    Window w;
    TempFolder temp;
    temp.write("one/a.txt", "x");
    temp.write("one/sub/b.txt", "x");
    temp.write("two/c.log", "x");
    // write returns the full path of the file it created, which is used below as an expected row.
    const QString loose = temp.write("loose.txt", "x");

    QMimeData text;
    text.setText("not files");
    // Plain text without URLs is refused when the drag enters.
    QVERIFY(!w.dropEvent(QEvent::DragEnter, &text));

    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(temp.path("two")), QUrl::fromLocalFile(loose), QUrl::fromLocalFile(temp.path("one"))});
    QVERIFY(w.dropEvent(QEvent::DragEnter, &files));
    QVERIFY(w.dropEvent(QEvent::Drop, &files));
    // Dropped folders expand to the files inside them, subfolders included, and the drop order is
    // kept: "two" gives c.log, then the loose file, then "one" gives a.txt and sub/b.txt.
    // QTRY_COMPARE retries until the rows match or it times out.
    QTRY_COMPARE(w.shownRows(),
        QStringList({temp.path("two/c.log"), loose, temp.path("one/a.txt"), temp.path("one/sub/b.txt")}));
    // After the drop the pointer must be back to default.
    QCOMPARE(w.form->pointerControl().pointer(), Pointer::Default);
}

void Form1FileListTest::dragReordersEntries()
{
    Window w;
    w.dialogs.openAnswers.push_back({"/d/a.txt", "/d/b.txt", "/d/c.txt"});
    w.click("PushButton1");
    QCOMPARE(w.shownRows().size(), 3);

    // Pressing on row 0, dragging over rows 1 and 2 and releasing on row 2 moves "/d/a.txt" to the
    // end, and the current row follows it to row 2.
    w.mouse(QEvent::MouseButtonPress, w.rowCentre(0), Qt::LeftButton);
    w.mouse(QEvent::MouseMove, w.rowCentre(1), Qt::LeftButton);
    w.mouse(QEvent::MouseMove, w.rowCentre(2), Qt::LeftButton);
    w.mouse(QEvent::MouseButtonRelease, w.rowCentre(2), Qt::NoButton);
    QCOMPARE(w.shownRows(), QStringList({"/d/b.txt", "/d/c.txt", "/d/a.txt"}));
    QCOMPARE(w.view->currentIndex().row(), 2);

    // Moving without a held button changes nothing.
    w.mouse(QEvent::MouseMove, w.rowCentre(0), Qt::NoButton);
    QCOMPARE(w.shownRows(), QStringList({"/d/b.txt", "/d/c.txt", "/d/a.txt"}));
}

QTEST_MAIN(Form1FileListTest)
#include "tst_Form1FileList.moc"
