#include "rows/ReportList.h"
#include "platform/qt/ReportListModel.h"
#include "platform/qt/ReportView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QSignalSpy>
#include <QtTest>

using namespace strandel;

// The report view over a list that grows in batches: hit test, scrolling, selection and the
// delivery of appended rows.
class ReportViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void appendedRowsArriveInBatches();
    void hitTestAndScrolling();
    void clickSelectsAndDoubleClickIsSignalled();
    void removalAndResetKeepTheViewConsistent();
    void longRowIsPaintedByItsHeadOnly();
    void readersOfTheDisplayRoleGetALongRowsHead();
    void pathsAreCutInTheMiddleAndTippedWhole();
    void columnWidthsScaleWithTheViewAndFit();
    void keyboardFocusIsDrawn();
    void screenReadersReadRowsAndCells();

private:
    std::unique_ptr<ReportList> list_;
    std::unique_ptr<ReportView> view_;
    ReportListModel* model_ = nullptr;
};

void ReportViewTest::init()
{
    list_ = std::make_unique<ReportList>();
    list_->addHeader("Results");
    view_ = std::make_unique<ReportView>();
    model_ = new ReportListModel(*list_, view_.get());
    view_->setModel(model_);
    view_->resize(300, 200);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void ReportViewTest::cleanup()
{
    view_.reset();
    list_.reset();
}

void ReportViewTest::appendedRowsArriveInBatches()
{
    for (int i = 0; i < 250000; ++i)
        list_->addRow(QString::number(i));
    QCOMPARE(model_->rowCount(), 0); // not yet told
    QTRY_COMPARE(model_->rowCount(), 250000);
    QCOMPARE(view_->verticalScrollBar()->maximum(), 250000 - view_->viewport()->height() / view_->rowHeight());
}

void ReportViewTest::hitTestAndScrolling()
{
    for (int i = 0; i < 1000; ++i)
        list_->addRow(QString::number(i));
    model_->publishAppendedRows();
    const int height = view_->rowHeight();
    QCOMPARE(view_->rowAt(0), 0);
    QCOMPARE(view_->rowAt(height * 3 + 1), 3);
    QCOMPARE(view_->indexAt(QPoint(5, height * 3 + 1)).data().toString(), QStringLiteral("3"));
    view_->scrollTo(model_->index(500, 0));
    QVERIFY(view_->rowAt(0) <= 500);
    QVERIFY(view_->rowAt(view_->viewport()->height() - 1) >= 500);
    QCOMPARE(view_->visualRect(model_->index(500, 0)).top(), (500 - view_->rowAt(0)) * height);
    view_->scrollTo(model_->index(2, 0));
    QCOMPARE(view_->rowAt(0), 2);
    QCOMPARE(view_->rowAt(10000), -1);
}

void ReportViewTest::clickSelectsAndDoubleClickIsSignalled()
{
    list_->addRow(u"a");
    list_->addRow(u"b");
    model_->publishAppendedRows();
    QSignalSpy doubleClicks(view_.get(), &QAbstractItemView::doubleClicked);
    const QPoint second(5, view_->rowHeight() + 2);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(view_->selectionModel()->isRowSelected(1, QModelIndex()));
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(doubleClicks.size(), 1);
    QCOMPARE(doubleClicks.front().front().toModelIndex().row(), 1);
}

void ReportViewTest::removalAndResetKeepTheViewConsistent()
{
    for (int i = 0; i < 50; ++i)
        list_->addRow(QString::number(i));
    model_->publishAppendedRows();
    view_->scrollTo(model_->index(49, 0));
    list_->removeRows({0, 1, 2});
    QCOMPARE(model_->rowCount(), 47);
    QCOMPARE(model_->index(0, 0).data().toString(), QStringLiteral("3"));
    list_->clearRows();
    QCOMPARE(model_->rowCount(), 0);
    QCOMPARE(view_->verticalScrollBar()->maximum(), 0);
    list_->clearHeaders();
    list_->addHeader("Source Filename");
    list_->addHeader("Extraction Results");
    QCOMPARE(model_->columnCount(), 2);
    QCOMPARE(view_->header()->count(), 2);
}

namespace {

// Counts what a paint reads of the rows: whole texts, and heads with the most units asked.
class WatchedModel : public ReportListModel {
public:
    using ReportListModel::ReportListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++wholeTextsRead;
        return ReportListModel::data(index, role);
    }
    QString cellHead(int row, int column, qsizetype maxUnits, bool& cut) const override
    {
        mostUnitsAsked = std::max(mostUnitsAsked, maxUnits);
        return ReportListModel::cellHead(row, column, maxUnits, cut);
    }
    mutable int wholeTextsRead = 0;
    mutable qsizetype mostUnitsAsked = 0;
};

// Pixels of a row that are not the view's background: some text was drawn there.
int inkedPixels(const QImage& image, int top, int height, QRgb background)
{
    int inked = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) != background ? 1 : 0;
    }
    return inked;
}

} // namespace

// A row of many megabytes is painted from as many characters as its cell can show, cut with an
// ellipsis: never converted or laid out whole (which held the window for seconds at every paint
// and drew nothing at all for a row of 500 MB).
void ReportViewTest::longRowIsPaintedByItsHeadOnly()
{
    auto* watched = new WatchedModel(*list_, view_.get());
    view_->setModel(watched);
    list_->addRow(u"short");
    list_->addRow(QString::fromUtf8("\u00e9w").repeated(8 << 20));
    watched->publishAppendedRows();
    watched->wholeTextsRead = 0;
    const QImage painted = view_->viewport()->grab().toImage();

    QCOMPARE(watched->wholeTextsRead, 0);
    QVERIFY(watched->mostUnitsAsked > 0);
    QVERIFY(watched->mostUnitsAsked <= view_->header()->sectionSize(0) + 1);
    const QRgb background = painted.pixel(painted.width() - 1, painted.height() - 1);
    QVERIFY(inkedPixels(painted, view_->rowHeight(), view_->rowHeight(), background) > 0);
    bool cut = false;
    QCOMPARE(watched->cellHead(1, 0, 3, cut), QString::fromUtf8("\u00e9w\u00e9"));
    QVERIFY(cut);
    QCOMPARE(watched->cellHead(0, 0, 5, cut), QStringLiteral("short"));
    QVERIFY(!cut);
}

// The readers of the display role (the view's keyboard search, the model's match, accessibility
// clients) get a long row's head, cut with an ellipsis: the row is never converted whole for them.
void ReportViewTest::readersOfTheDisplayRoleGetALongRowsHead()
{
    auto* watched = new WatchedModel(*list_, view_.get());
    view_->setModel(watched);
    const QString longRow = QStringLiteral("needle ") + QString::fromUtf8("\u00e9w").repeated(8 << 20);
    list_->addRow(u"short");
    list_->addRow(longRow);
    list_->addRow(u"needless");
    watched->publishAppendedRows();
    watched->mostUnitsAsked = 0;

    QCOMPARE(watched->index(1, 0).data().toString(), longRow.left(ReportListModel::kDisplayUnits) + QChar(0x2026));
    QCOMPARE(watched->index(0, 0).data().toString(), QStringLiteral("short"));
    QCOMPARE(watched->index(2, 0).data().toString(), QStringLiteral("needless"));
    const QModelIndexList found = watched->match(watched->index(0, 0), Qt::DisplayRole, QStringLiteral("needle "), -1);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].row(), 1);
    view_->setFocus();
    view_->keyboardSearch(QStringLiteral("needle"));
    QCOMPARE(view_->currentIndex().row(), 1);
    QVERIFY(watched->mostUnitsAsked <= ReportListModel::kDisplayUnits);
}

// A path is cut in its middle, so that the file name stays in sight; a cut cell's tip is its
// whole text, while a cell shown whole keeps the list's own tip.
void ReportViewTest::pathsAreCutInTheMiddleAndTippedWhole()
{
    const QString path = QStringLiteral("/home/user/projects/notes/sub/deeper/still/note-2024-05-17.txt");
    list_->addRow(path);
    list_->addRow(u"/tmp/a.txt");
    model_->publishAppendedRows();
    view_->setToolTip(QStringLiteral("the list's own tip"));
    view_->header()->resizeSection(0, 160);
    bool cut = false;

    QVERIFY(view_->shownText(0, 0, 150, cut).endsWith(QChar(0x2026)));
    QVERIFY(cut);
    view_->setPathColumn(0);
    const QString shown = view_->shownText(0, 0, 150, cut);
    QVERIFY(cut);
    QVERIFY2(shown.startsWith(QStringLiteral("/home")) && shown.endsWith(QStringLiteral(".txt"))
            && shown.contains(QChar(0x2026)),
        qPrintable(shown));
    QCOMPARE(view_->shownText(1, 0, 150, cut), QStringLiteral("/tmp/a.txt"));
    QVERIFY(!cut);

    const auto tipAt = [&](int row) {
        const QPoint at(20, view_->visualRect(model_->index(row, 0)).center().y());
        QHelpEvent help(QEvent::ToolTip, at, view_->viewport()->mapToGlobal(at));
        QToolTip::hideText();
        QApplication::sendEvent(view_->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(0), path);
    QVERIFY(tipAt(1) != QStringLiteral("/tmp/a.txt"));
}

// The widths set for the design width grow with a wider view in the same ratio, so that the
// columns fill it as at the design size; a width set by hand or a fitted column keeps its share.
void ReportViewTest::columnWidthsScaleWithTheViewAndFit()
{
    list_->clearHeaders();
    list_->addHeader(QStringLiteral("Source Filename"));
    list_->addHeader(QStringLiteral("Extraction Results"));
    list_->addRow(QStringLiteral("/a/b.txt"), QStringLiteral("a rather long extracted line of text, long enough"));
    model_->publishAppendedRows();
    QHeaderView* header = view_->header();
    view_->setDesignWidth(300);
    view_->setColumnWidths({200, 100});
    QCOMPARE(header->sectionSize(0), 200);
    QCOMPARE(header->sectionSize(1), 100);

    view_->resize(600, 200);
    QCOMPARE(header->sectionSize(0), 400);
    QCOMPARE(header->sectionSize(1), 200);
    // Narrower than the design width, the set widths stay.
    view_->resize(250, 200);
    QCOMPARE(header->sectionSize(0), 200);

    view_->resize(600, 200);
    header->resizeSection(1, 300);  // as a drag of the divider does
    view_->resize(300, 200);
    QCOMPARE(header->sectionSize(1), 150);

    view_->fitColumn(1);
    const int fitted = header->sectionSize(1);
    QVERIFY(fitted >= view_->fontMetrics().horizontalAdvance(QStringLiteral("a rather long extracted line of text, long enough")));
    bool cut = true;
    view_->shownText(0, 1, fitted - 6, cut);
    QVERIFY(!cut);
    view_->resize(600, 200);
    QCOMPARE(header->sectionSize(1), 2 * fitted);
}

// The current row is framed while the list has the keyboard focus, and the list itself is when it
// has no current row; without the focus neither shows.
void ReportViewTest::keyboardFocusIsDrawn()
{
    list_->addRow(u"one");
    list_->addRow(u"two");
    model_->publishAppendedRows();
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    const auto painted = [&] { return view_->viewport()->grab().toImage(); };

    view_->activateWindow();
    view_->setFocus();
    QTRY_VERIFY(view_->hasFocus());
    const QImage focusedWithoutCurrent = painted();
    view_->setCurrentIndex(model_->index(1, 0));
    const QImage focusedOnRow = painted();
    view_->clearFocus();
    QTRY_VERIFY(!view_->hasFocus());
    const QImage unfocused = painted();

    QVERIFY(focusedOnRow != unfocused);
    QVERIFY(focusedWithoutCurrent != unfocused);
    QVERIFY(focusedWithoutCurrent != focusedOnRow);
}

// A screen reader sees a table with the list's rows and cells, made as it asks for them.
void ReportViewTest::screenReadersReadRowsAndCells()
{
    list_->clearHeaders();
    list_->addHeader(QStringLiteral("Source Filename"));
    list_->addHeader(QStringLiteral("Extraction Results"));
    for (int row = 0; row < 1000000; ++row)
        list_->addRow(QStringLiteral("/logs/f%1.log").arg(row % 7), QStringLiteral("line %1").arg(row));
    model_->publishAppendedRows();

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view_.get());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 1000000);
    QCOMPARE(cells->columnCount(), 2);
    QCOMPARE(cells->columnDescription(1), QStringLiteral("Extraction Results"));
    QCOMPARE(table->childCount(), 2000000);

    QAccessibleInterface* first = cells->cellAt(0, 1);
    QVERIFY(first);
    QCOMPARE(first->role(), QAccessible::Cell);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("line 0"));
    QCOMPARE(cells->cellAt(0, 1), first);  // made once, then kept
    QCOMPARE(table->child(2 * 999999 + 1)->text(QAccessible::Name), QStringLiteral("line 999999"));
    QCOMPARE(table->indexOfChild(first), 1);
    QCOMPARE(first->tableCellInterface()->rowIndex(), 0);
    QCOMPARE(first->tableCellInterface()->table(), table);

    QVERIFY(cells->selectRow(3));
    QCOMPARE(view_->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(cells->selectedRows(), QList<int>{3});
    QVERIFY(cells->cellAt(3, 0)->tableCellInterface()->isSelected());

    // Cleared rows leave no cell that reads a row gone.
    list_->clearRows();
    QCOMPARE(cells->rowCount(), 0);
    QVERIFY(!cells->cellAt(0, 1));
}

QTEST_MAIN(ReportViewTest)
#include "tst_ReportView.moc"
