/*
 * Builds the main window and wires it up. The window lays out its controls at twip positions in a
 * scrollable design area. Every button click goes through WorkRunner. The file and result lists
 * are shared with the line and result commands through context objects, and the options and text
 * boxes are restored from the settings and stored back. The constructor's order matters: the
 * runner exists before the buttons that call it, the progress bar and lists exist before the
 * contexts that refer to them, and the stored-field handlers are connected only after Form_Load
 * has put the stored values in.
 */
#include "app/Form1.h"

#include "app/HoverPointer.h"
#include "app/ListInputLock.h"
#include "app/Accessibility.h"
#include "app/StoredCheck.h"
#include "app/TextHistory.h"
#include "app/WindowLook.h"
#include "filelist/SampleFiles.h"
#include "platform/Paths.h"
#include "platform/qt/ReportListModel.h"
#include "platform/qt/ReportView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace strandel {

// Static flag shared by all code reading Form1::AppIsClosing: Form_Load sets it to false and
// closeEvent sets it to true.
bool Form1::AppIsClosing = false;

namespace {

// Tool tip of the file list; the accessibility table gives the same text as the list's
// description.
const QString kFileListTip = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal "
    "full names.");
// Tool tip of the results list, matched in the same way by the accessibility table.
const QString kResultsTip
    = QStringLiteral("Double-click item to remove it. Move | line to right and out of window to reveal full names.");

using Kind = WorkRunner::Kind;

// The command buttons of the main window with their handlers, in the order Tab visits them.
// "In frame" buttons sit in the options frame, placed relative to it.
struct ButtonPlace {
    // Object name, also used by kTabOrder, the accessibility table and buttonCaption to find the
    // button.
    const char* name;
    const char* caption;
    // Position and size in twips, converted by placeControl like every other placement here.
    int left, top, width, height;
    // Member handler called on this window from inside runner_->run.
    void (Form1::*handler)();
    // Tells the runner what kind of work the click starts. The extract buttons are ExtractionRun,
    // while PushButton4 and PushButton15, which open dialogs, are Command.
    Kind kind;
    // When true, the parent is Frame2 and the coordinates are relative to it: the "?" button at
    // 3840,1125 sits inside the options frame.
    bool inFrame;
};

// Buttons are created in array order, so buttons_ holds them in this order. Focus order is then
// set separately by kTabOrder at the end of buildControls.
constexpr ButtonPlace kButtons[] = {
    {"PushButton1", "Add Files", 120, 1780, 3840, 405, &Form1::PushButton1_Click, Kind::Command, false},
    {"PushButton5", "Add All Files In Folder", 4080, 1780, 3840, 405, &Form1::PushButton5_Click, Kind::Command, false},
    {"PushButton21", "Load List Of Files From Text File", 120, 2290, 3840, 405, &Form1::PushButton21_Click,
        Kind::Command, false},
    {"PushButton14", "Clear List", 4080, 2290, 3840, 405, &Form1::PushButton14_Click, Kind::Command, false},
    {"PushButton3", "Remove Filenames Containing X", 120, 2800, 3840, 405, &Form1::PushButton3_Click, Kind::Command,
        false},
    {"PushButton11", "Remove Filenames Not Cont. X", 4080, 2800, 3840, 405, &Form1::PushButton11_Click, Kind::Command,
        false},
    {"PushButton22", "Help", 120, 3310, 3840, 405, &Form1::PushButton22_Click, Kind::Command, false},
    {"PushButton23", "Load Sample/Example Files", 4080, 3310, 3840, 405, &Form1::PushButton23_Click, Kind::Command,
        false},
    {"PushButton13", "Extract All Lines", 120, 3820, 7800, 405, &Form1::PushButton13_Click, Kind::ExtractionRun, false},
    {"PushButton2", "Extract All Lines Containing This Text:", 120, 4330, 4320, 405, &Form1::PushButton2_Click,
        Kind::ExtractionRun, false},
    {"PushButton8", "Extract All Lines Not Contain. This Text:", 120, 4840, 4320, 405, &Form1::PushButton8_Click,
        Kind::ExtractionRun, false},
    {"PushButton10", "Help >", 120, 5350, 960, 405, &Form1::PushButton10_Click, Kind::Command, false},
    {"PushButton7", "Extract Lines By Number:", 1200, 5350, 3240, 405, &Form1::PushButton7_Click, Kind::ExtractionRun,
        false},
    {"PushButton16", "Help >", 120, 5860, 960, 405, &Form1::PushButton16_Click, Kind::Command, false},
    {"PushButton4", "Extract Between X and Y (Repeatedly)", 1200, 5860, 6720, 405, &Form1::PushButton4_Click,
        Kind::Command, false},
    {"PushButton17", "Help >", 120, 6370, 960, 405, &Form1::PushButton17_Click, Kind::Command, false},
    {"PushButton15", "Extract Lines Containing These Text Sets", 1200, 6370, 6720, 405, &Form1::PushButton15_Click,
        Kind::Command, false},
    {"PushButton24", "?", 3840, 1125, 600, 345, &Form1::PushButton24_Click, Kind::Command, true},
    {"PushButton6", "Save Results As Text File", 8040, 5350, 3840, 405, &Form1::PushButton6_Click, Kind::Command,
        false},
    {"PushButton12", "Save Results As Excel File", 12000, 5350, 3840, 405, &Form1::PushButton12_Click, Kind::Command,
        false},
    {"PushButton18", "Copy Results To Clipboard", 8040, 5860, 3840, 405, &Form1::PushButton18_Click, Kind::Command,
        false},
    {"PushButton9", "Clear List", 12000, 5860, 3840, 405, &Form1::PushButton9_Click, Kind::Command, false},
    {"PushButton19", "Remove Results Containing X", 8040, 6370, 3840, 405, &Form1::PushButton19_Click, Kind::Command,
        false},
    {"PushButton20", "Remove Results Not Containing X", 12000, 6370, 3840, 405, &Form1::PushButton20_Click,
        Kind::Command, false},
};

// The order Tab visits the controls: down the left column, each text box right after its
// command button, then the options, the results list and its buttons.
const char* const kTabOrder[] = {"ListView1", "PushButton1", "PushButton5", "PushButton21", "PushButton14",
    "PushButton3", "PushButton11", "PushButton22", "PushButton23", "PushButton13", "PushButton2", "Text1",
    "PushButton8", "Text2", "PushButton10", "PushButton7", "Text5", "PushButton16", "PushButton4", "PushButton17",
    "PushButton15", "Check14", "ShowLineNumber", "Check1", "Check2", "Check3", "PushButton24", "ListView2",
    "PushButton6", "PushButton12", "PushButton18", "PushButton9", "PushButton19", "PushButton20", "SaveWorkbookButton",
    "StopButton"};

} // namespace

// The services are taken by value; it is a struct of references, so the windows share the real
// desktop objects.
Form1::Form1(DesktopServices services, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , errorReport_(services.boxes)
    , pointer_(this)
{
    // Set first, because describeControls, called from buildControls, matches rows by this name.
    setObjectName(QStringLiteral("Form1"));
    // Created before buildControls because every button's click lambda calls runner_->run. Its
    // parent is this window, so Qt deletes it with the window.
    runner_ = new WorkRunner(services_.events, errorReport_, this);
    runner_->afterStop = [this] { putBackAfterStop(); };
    buildControls();
    // Needs ProgressBar1, which exists only once buildControls has run.
    progress_ = QtProgressDisplay(ProgressBar1);
    // The contexts are held by unique_ptr, so their addresses stay fixed while the command objects
    // built from them keep references.
    context_ = std::make_unique<ExtractionContext>(ExtractionContext{
        files_, results_, *this, progress_, pointer_, services_.events, services_.boxes, *runner_, readers_});
    lineCommands_ = std::make_unique<LineCommands>(*context_);
    setUpFileList();
    resultsContext_ = std::make_unique<ResultsContext>(ResultsContext{results_, services_.boxes, services_.dialogs,
        services_.clipboard, services_.shell, services_.events, pointer_, progress_, *runner_,
        SaveFileSystem::real()});
    resultsCommands_ = std::make_unique<ResultsCommands>(*resultsContext_);
    openAtLine_ = std::make_unique<OpenAtLine>(services_.windowState, services_.shell, services_.boxes);
    // Disabling results turns into locking the results list's input, so the lock's state is the
    // inverse of enabled.
    auto* resultsLock = new ListInputLock(ListView2);
    context_->setResultsEnabled = [resultsLock](bool enabled) { resultsLock->setLocked(!enabled); };
    // Runs after the contexts exist, because it fills the list headers and restores the options
    // the commands later read.
    Form_Load();
    // Connected after Form_Load has restored the check boxes and text boxes.
    connectStoredFields();
    refreshStatus();
}

// Event filters are removed before the deletes so that eventFilter, which reads this window's
// members, is not reached through these views while they go. std::exchange leaves the pointers
// null rather than dangling.
Form1::~Form1()
{
    // The list views show lists that are members of this window: they must go before the lists.
    for (ReportView* view : {ListView1, ListView2}) {
        view->viewport()->removeEventFilter(this);
        view->removeEventFilter(this);
    }
    delete std::exchange(ListView1, nullptr);
    delete std::exchange(ListView2, nullptr);
}

// The model keeps a reference to list, and so does the header-width lambda, so list must outlive
// the view. This is why the destructor deletes both views explicitly.
ReportView* Form1::addList(const char* name, ReportList& list, QRect twips, const QString& toolTip)
{
    auto* view = placeControl(new ReportView(DesignArea), name, twips);
    view->setDesignWidth(twipsToPixels(twips.width()));
    view->setToolTip(toolTip);
    // Mouse tracking on the view and its viewport delivers moves without a button held, which
    // hover handling needs.
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    auto* model = new ReportListModel(list, view);
    view->setModel(model);
    connect(model, &ReportListModel::headerWidthsChanged, this, [this, view, &list] { applyHeaderWidths(view, list); });
    // Idle changes of the lists (a drop, a removal) reach the status line as the view hears of them;
    // while work runs, the status line's own ticks follow the lists.
    const auto refreshWhenIdle = [this] {
        // statusTimer_ is active only while work runs, and its own ticks then refresh the status
        // line.
        if (!statusTimer_.isActive())
            refreshStatus();
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, refreshWhenIdle);
    connect(model, &QAbstractItemModel::modelReset, this, refreshWhenIdle);
    return view;
}

// ReportList columns are counted from 1, while the widths list is indexed from 0. For example, a
// single results column of 7300 twips becomes one pixel width.
void Form1::applyHeaderWidths(ReportView* view, const ReportList& list)
{
    QList<int> widths;
    for (int column = 1; column <= list.columnCount(); ++column)
        widths << twipsToPixels(list.columnWidthTwips(column));
    view->setColumnWidths(widths);
    // The file list holds paths; the results do in their first column when they have two.
    view->setPathColumn(view == ListView1 || list.headerCount() == 2 ? 0 : -1);
}

// Builds in dependency order: the scroll area and DesignArea first, as every control's parent;
// then the lists, text boxes, options frame, buttons, progress bar and status line; and only then
// the tab order and accessible names, which look controls up by name.
void Form1::buildControls()
{
    setFont(windowFont());
    useWhiteBackground(this);
    hover_ = new HoverPointer(this, pointer_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->viewport()->setAutoFillBackground(false);
    DesignArea = new QWidget;
    DesignArea->setObjectName(QStringLiteral("DesignArea"));
    // The minimum size keeps the whole design in pixels, so the scroll area shows scroll bars when
    // the window is smaller.
    DesignArea->setMinimumSize(twipsToPixels(kDesignWidthTwips), twipsToPixels(kDesignHeightTwips));
    scrollArea_->setWidget(DesignArea);
    DesignArea->setAutoFillBackground(false);
    // This filter lets eventFilter re-lay the design area on each resize.
    DesignArea->installEventFilter(this);
    hover_->watch(DesignArea);

    ListView1 = addList("ListView1", files_, QRect(120, 120, 7800, 1575), kFileListTip);
    // addList set a ReportListModel as this view's model, which the cast relies on.
    filesModel_ = static_cast<ReportListModel*>(ListView1->model());
    ListView1->setEmptyHint(QStringLiteral("Drop files or folders here"));
    restoreLineColumn();
    ListView2 = addList("ListView2", results_, QRect(8040, 2280, 7800, 2985), kResultsTip);
    resultsModel_ = static_cast<ReportListModel*>(ListView2->model());
    hover_->watch(ListView2->viewport());

    const auto addField
        = [this](const char* name, QRect twips) { return placeControl(new QLineEdit(DesignArea), name, twips); };
    Text1 = addField("Text1", QRect(4560, 4330, 3360, 400));
    Text2 = addField("Text2", QRect(4560, 4840, 3360, 400));
    Text5 = addField("Text5", QRect(4560, 5350, 3360, 400));
    // Each text box keeps its own history in the window-state store.
    containingHistory_ = new TextHistory(Text1, services_.windowState);
    notContainingHistory_ = new TextHistory(Text2, services_.windowState);
    numbersHistory_ = new TextHistory(Text5, services_.windowState);

    Frame2 = placeControl(
        new QGroupBox(QStringLiteral("Extraction Options"), DesignArea), "Frame2", QRect(8040, 30, 7800, 1650));
    hover_->watch(Frame2);
    useWhiteBackground(Frame2);
    const auto addCheck = [this](const char* name, const char* caption, QRect twips) {
        auto* box = placeControl(new OptionCheckBox(QString::fromLatin1(caption), Frame2), name, twips);
        useLightColours(box);
        return box;
    };
    auto* showSource = addCheck("Check14", "Show source filename next to extracted text", QRect(240, 375, 4335, 255));
    auto* removeDuplicates = addCheck("Check1", "Remove duplicate results", QRect(240, 775, 2535, 285));
    auto* caseOff = addCheck("Check2", "Turn off case sensitivity", QRect(3120, 775, 2415, 285));
    // Reaching up to the "?" button beside it, so that its caption can be read whole.
    auto* blankLine = addCheck("Check3", "Insert blank line if nothing found in file", QRect(240, 1175, 3600, 255));
    // The program's own option, in the room the first row leaves.
    auto* showLine = addCheck("ShowLineNumber", "Show line number", QRect(5640, 375, 1920, 255));
    // The check boxes are first created at their nominal rows, then spaced evenly in three rows.
    spaceOptionRowsEvenly({{showSource, showLine}, {removeDuplicates, caseOff}, {blankLine}});
    showLineNumber_ = showLine;
    Check14 = showSource;
    Check1 = removeDuplicates;
    Check2 = caseOff;
    Check3 = blankLine;

    for (const ButtonPlace& place : kButtons) {
        auto* button = placeControl(new QPushButton(QString::fromLatin1(place.caption), place.inFrame ? Frame2 : DesignArea),
            place.name, QRect(place.left, place.top, place.width, place.height), buttonFont());
        hover_->watch(button);
        buttons_.push_back(button);
        // The handler pointer and kind are copied into the lambda, so each button keeps its own
        // pair. Every click thus runs under runner_ rather than calling the handler directly.
        connect(button, &QPushButton::clicked, this,
            [this, handler = place.handler, kind = place.kind] { runner_->run(kind, [&] { (this->*handler)(); }); });
    }
    // Enter in a text box runs the command the box belongs to.
    for (auto [field, button] : {std::pair{Text1, "PushButton2"}, {Text2, "PushButton8"}, {Text5, "PushButton7"}})
        connect(field, &QLineEdit::returnPressed, findChild<QPushButton*>(QLatin1String(button)), &QPushButton::click);

    for (QCheckBox* box : {Check14, Check1, Check2, Check3, showLineNumber_})
        keepCaptionWhole(box);

    ProgressBar1 = placeControl(new QProgressBar(DesignArea), "ProgressBar1", QRect(8040, 1785, 7800, 405));
    // The range is a percentage, 0 to 100. The fixed format makes the bar show the words "Progress
    // Bar" rather than a number.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));
    connect(ListView2, &ReportView::doubleClicked, this, &Form1::ListView2_DblClick);

    buildStatusLine();
    setUpOpenAtLine();
    // The scroll area takes all spare height (stretch 1), and the status line keeps its own height
    // below it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(scrollArea_, 1);
    column->addWidget(statusLine_);

    // Each name is chained to the one before it. For example, ListView1 then PushButton1 gives
    // setTabOrder(ListView1, PushButton1), then setTabOrder(PushButton1, PushButton5).
    QWidget* previous = nullptr;
    for (const char* name : kTabOrder) {
        QWidget* next = findChild<QWidget*>(QLatin1String(name));
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    describeControls(this);
    // Starts the window at the design size.
    resize(designSize());
}

// Looks a button up by its object name from kButtons and returns its current caption.
QString Form1::buttonCaption(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name))->text();
}

// Each setting key equals the control's object name. All of them share inputsVersion_.
void Form1::connectStoredFields()
{
    storeCheckOnChange(Check14, services_.settings, QStringLiteral("Check14"), inputsVersion_);
    storeCheckOnChange(Check1, services_.settings, QStringLiteral("Check1"), inputsVersion_);
    storeCheckOnChange(Check2, services_.settings, QStringLiteral("Check2"), inputsVersion_);
    storeCheckOnChange(Check3, services_.settings, QStringLiteral("Check3"), inputsVersion_);
    storeFieldOnChange(Text1, services_.settings, QStringLiteral("Text1"), inputsVersion_);
    storeFieldOnChange(Text2, services_.settings, QStringLiteral("Text2"), inputsVersion_);
    storeFieldOnChange(Text5, services_.settings, QStringLiteral("Text5"), inputsVersion_);
}

// Wraps one restore in a guarded step with the given step number. defaultValue is used when the
// key was never stored.
void Form1::restoreCheck(Guarded& guard, int line, QCheckBox* box, const QString& key, const QString& defaultValue)
{
    guard.step(line, [&] { box->setChecked(storedCheckValue(services_.settings, key, defaultValue)); });
}

// Each step runs under the guard named Form1/Form_Load with its own step number. Check2 (case
// insensitivity) defaults to on and the other options to off.
void Form1::Form_Load()
{
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
    guard.step(100, [&] { ApplySkin(); });
    guard.step(102, [&] { AppIsClosing = false; });
    useHandPointer(guard, 104, pointer_);
    // guard.test returns the lambda's result, so the sample list is recorded only when no snapshot
    // has been stored yet.
    if (guard.test(108, [&] { return services_.settings.get(kSnapshotKey, QString()).isEmpty(); }))
        guard.step(110, [&] { sampleFiles().RecordSampleList(); });
    guard.step(112, [&] { setWindowTitle(kProductName); });
    guard.step(114, [&] { setWindowIcon(QIcon(programFolder() + QStringLiteral("/strandel.png"))); });
    guard.step(116, [&] { SetAppTitle(); });
    // Header widths are in twips: 6700 for the file list and 7300 for the results.
    guard.step(118, [&] { files_.addHeader(QStringLiteral("File(s)")); });
    guard.step(120, [&] { files_.setHeaderWidth(1, 6700); });
    guard.step(122, [&] { results_.addHeader(QStringLiteral("Results")); });
    guard.step(124, [&] { results_.setHeaderWidth(1, 7300); });
    restoreCheck(guard, 126, Check14, QStringLiteral("Check14"), QStringLiteral("0"));
    restoreCheck(guard, 128, Check1, QStringLiteral("Check1"), QStringLiteral("0"));
    restoreCheck(guard, 130, Check2, QStringLiteral("Check2"), QStringLiteral("1"));
    restoreCheck(guard, 132, Check3, QStringLiteral("Check3"), QStringLiteral("0"));
    guard.step(134, [&] { Text1->setText(services_.settings.get(QStringLiteral("Text1"), QString())); });
    guard.step(136, [&] { Text2->setText(services_.settings.get(QStringLiteral("Text2"), QString())); });
    guard.step(138, [&] { Text5->setText(services_.settings.get(QStringLiteral("Text5"), QString())); });
}

// With no skin file this does nothing and the default look stays. A file that exists but cannot be
// opened throws Failure with the file's error text, and by then the face colour has already been
// applied.
void Form1::ApplySkin()
{
    QFile skin(programFolder() + QStringLiteral("/x/o.cjs"));
    if (!skin.exists())
        return;
    UseFaceColour(this);
    if (!skin.open(QIODevice::ReadOnly))
        throw Failure(skin.errorString());
    setStyleSheet(QString::fromUtf8(skin.readAll()));
}

// The derived title is given both to the message boxes and to the Qt application name.
void Form1::SetAppTitle()
{
    applicationTitle_ = appTitleFrom(kProductName);
    QtMessageBoxes::setApplicationTitle(applicationTitle_);
    QCoreApplication::setApplicationName(applicationTitle_);
}

// Returns 1 or 0 for a check box. A value outside the four cases returns 0, and the line-number
// box is not reachable through this switch.
int Form1::checkValue(Option option) const
{
    switch (option) {
    case Option::RemoveDuplicates:
        return Check1->isChecked() ? 1 : 0;
    case Option::IgnoreCase:
        return Check2->isChecked() ? 1 : 0;
    case Option::BlankRowIfNothingFound:
        return Check3->isChecked() ? 1 : 0;
    case Option::ShowSource:
        return Check14->isChecked() ? 1 : 0;
    }
    return 0;
}

// A value outside the three cases returns an empty string.
QString Form1::fieldText(Field field) const
{
    switch (field) {
    case Field::ContainingText:
        return Text1->text();
    case Field::NotContainingText:
        return Text2->text();
    case Field::LineNumbers:
        return Text5->text();
    }
    return QString();
}

void Form1::PushButton13_Click()
{
    lineCommands_->startAllLinesRun();
}

void Form1::PushButton2_Click()
{
    // The text is stored in the box's history before the run starts, so it is kept even if the run
    // fails.
    containingHistory_->remember();
    lineCommands_->startContainingRun();
}

void Form1::PushButton8_Click()
{
    notContainingHistory_->remember();
    lineCommands_->startNotContainingRun();
}

void Form1::PushButton7_Click()
{
    numbersHistory_->remember();
    lineCommands_->startByNumberRun();
}

// Resize handling does not consume the event; it goes on to the file list, the open-at-line key
// and then the base class, and the first that returns true stops it.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DesignArea && event->type() == QEvent::Resize)
        layOutDesignArea();
    if (watched == statusText_ && event->type() == QEvent::Resize)
        tipWholeStatusWhenCut();
    return fileListEvent(watched, event) || openAtLineKey(watched, event) || QWidget::eventFilter(watched, event);
}

// The window place is saved before anything that might end the process.
void Form1::closeEvent(QCloseEvent* event)
{
    saveWindowPlace();
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
    // After the flag is set, two passes of pending events let running code see it before the
    // program exits.
    guard.step(100, [&] { AppIsClosing = true; });
    guard.step(102, [&] { QCoreApplication::processEvents(); });
    guard.step(104, [&] { QCoreApplication::processEvents(); });
    event->accept();
    // The program ends at once, also when a command was still running in a yield.
    QCoreApplication::exit(0);
    // Inside a yield, the running command is still on the stack, so std::exit ends the process
    // without returning to it.
    if (QtEventLoop::insideYield())
        std::exit(0);
}

} // namespace strandel
