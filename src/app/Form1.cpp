#include "app/Form1.h"

#include "app/HoverPointer.h"
#include "app/ListInputLock.h"
#include "app/StoredCheck.h"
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
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace strandel {

bool Form1::AppIsClosing = false;

namespace {

const QString kFileListTip = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal "
    "full names.");
const QString kResultsTip
    = QStringLiteral("Double-click item to remove it. Move | line to right and out of window to reveal full names.");

struct ButtonPlace {
    const char* name;
    const char* caption;
    int left, top, width, height;
};

// The command buttons of the main window, outside the options frame.
constexpr ButtonPlace kButtons[] = {
    {"PushButton1", "Add Files", 120, 1780, 3840, 405},
    {"PushButton5", "Add All Files In Folder", 4080, 1780, 3840, 405},
    {"PushButton21", "Load List Of Files From Text File", 120, 2290, 3840, 405},
    {"PushButton14", "Clear List", 4080, 2290, 3840, 405},
    {"PushButton3", "Remove Filenames Containing X", 120, 2800, 3840, 405},
    {"PushButton11", "Remove Filenames Not Cont. X", 4080, 2800, 3840, 405},
    {"PushButton22", "Help", 120, 3310, 3840, 405},
    {"PushButton23", "Load Sample/Example Files", 4080, 3310, 3840, 405},
    {"PushButton13", "Extract All Lines", 120, 3820, 7800, 405},
    {"PushButton2", "Extract All Lines Containing This Text:", 120, 4330, 4320, 405},
    {"PushButton8", "Extract All Lines Not Contain. This Text:", 120, 4840, 4320, 405},
    {"PushButton10", "Help >", 120, 5350, 960, 405},
    {"PushButton7", "Extract Lines By Number:", 1200, 5350, 3240, 405},
    {"PushButton16", "Help >", 120, 5860, 960, 405},
    {"PushButton4", "Extract Between X and Y (Repeatedly)", 1200, 5860, 6720, 405},
    {"PushButton17", "Help >", 120, 6370, 960, 405},
    {"PushButton15", "Extract Lines Containing These Text Sets", 1200, 6370, 6720, 405},
    {"PushButton6", "Save Results As Text File", 8040, 5350, 3840, 405},
    {"PushButton12", "Save Results As Excel File", 12000, 5350, 3840, 405},
    {"PushButton18", "Copy Results To Clipboard", 8040, 5860, 3840, 405},
    {"PushButton9", "Clear List", 12000, 5860, 3840, 405},
    {"PushButton19", "Remove Results Containing X", 8040, 6370, 3840, 405},
    {"PushButton20", "Remove Results Not Containing X", 12000, 6370, 3840, 405},
};

} // namespace

Form1::Form1(DesktopServices services, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , errorReport_(services.boxes)
    , pointer_(this)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    progress_ = QtProgressDisplay(ProgressBar1);
    context_ = std::make_unique<ExtractionContext>(ExtractionContext{
        files_, results_, *this, progress_, pointer_, services_.events, services_.boxes, errorReport_, readers_});
    lineCommands_ = std::make_unique<LineCommands>(*context_);
    setUpFileList();
    resultsContext_ = std::make_unique<ResultsContext>(ResultsContext{results_, services_.boxes, services_.dialogs,
        services_.clipboard, services_.shell, services_.events, pointer_, progress_, errorReport_,
        SaveFileSystem::real()});
    resultsCommands_ = std::make_unique<ResultsCommands>(*resultsContext_);
    auto* resultsLock = new ListInputLock(ListView2);
    context_->setResultsEnabled = [resultsLock](bool enabled) { resultsLock->setLocked(!enabled); };
    Form_Load();
    connectStoredFields();
}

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

QPushButton* Form1::addButton(const char* name, const QString& caption, QRect twips, QWidget* parent)
{
    auto* button = placeControl(new QPushButton(caption, parent ? parent : this), name, twips, buttonFont());
    hover_->watch(button);
    buttons_.push_back(button);
    return button;
}

ReportView* Form1::addList(const char* name, ReportList& list, QRect twips, const QString& toolTip)
{
    auto* view = placeControl(new ReportView(this), name, twips);
    view->setToolTip(toolTip);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    auto* model = new ReportListModel(list, view);
    view->setModel(model);
    connect(model, &ReportListModel::headerWidthsChanged, this, [this, view, &list] { applyHeaderWidths(view, list); });
    return view;
}

void Form1::applyHeaderWidths(ReportView* view, const ReportList& list)
{
    for (int column = 1; column <= list.headerCount(); ++column)
        view->header()->resizeSection(column - 1, twipsToPixels(list.header(column).widthTwips));
}

void Form1::buildControls()
{
    setFixedSize(twipsToPixels(15960), twipsToPixels(6885));
    setFont(windowFont());
    useWhiteBackground(this);
    hover_ = new HoverPointer(this, pointer_);

    ListView1 = addList("ListView1", files_, QRect(120, 120, 7800, 1575), kFileListTip);
    filesModel_ = static_cast<ReportListModel*>(ListView1->model());
    ListView2 = addList("ListView2", results_, QRect(8040, 2280, 7800, 2985), kResultsTip);
    resultsModel_ = static_cast<ReportListModel*>(ListView2->model());
    hover_->watch(ListView2->viewport());

    for (const ButtonPlace& place : kButtons)
        addButton(
            place.name, QString::fromLatin1(place.caption), QRect(place.left, place.top, place.width, place.height));

    const auto addField
        = [this](const char* name, QRect twips) { return placeControl(new QLineEdit(this), name, twips); };
    Text1 = addField("Text1", QRect(4560, 4330, 3360, 400));
    Text2 = addField("Text2", QRect(4560, 4840, 3360, 400));
    Text5 = addField("Text5", QRect(4560, 5350, 3360, 400));

    Frame2 = placeControl(
        new QGroupBox(QStringLiteral("Extraction Options"), this), "Frame2", QRect(8040, 30, 7800, 1650));
    hover_->watch(Frame2);
    useWhiteBackground(Frame2);
    const auto addCheck = [this](const char* name, const char* caption, QRect twips) {
        auto* box = placeControl(new QCheckBox(QString::fromLatin1(caption), Frame2), name, twips);
        useWhiteBackground(box);
        return box;
    };
    Check14 = addCheck("Check14", "Show source filename next to extracted text", QRect(240, 375, 4335, 255));
    Check1 = addCheck("Check1", "Remove duplicate results", QRect(240, 775, 2535, 285));
    Check2 = addCheck("Check2", "Turn off case sensitivity", QRect(3120, 775, 2415, 285));
    Check3 = addCheck("Check3", "Insert blank line if nothing found in file", QRect(240, 1175, 3495, 255));
    addButton("PushButton24", QStringLiteral("?"), QRect(3840, 1125, 600, 345), Frame2);

    ProgressBar1 = placeControl(new QProgressBar(this), "ProgressBar1", QRect(8040, 1785, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));

    const auto on = [this](const char* name, void (Form1::*handler)()) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, handler);
    };
    on("PushButton13", &Form1::PushButton13_Click);
    on("PushButton2", &Form1::PushButton2_Click);
    on("PushButton8", &Form1::PushButton8_Click);
    on("PushButton7", &Form1::PushButton7_Click);
    on("PushButton4", &Form1::PushButton4_Click);
    on("PushButton15", &Form1::PushButton15_Click);
    on("PushButton1", &Form1::PushButton1_Click);
    on("PushButton5", &Form1::PushButton5_Click);
    on("PushButton21", &Form1::PushButton21_Click);
    on("PushButton14", &Form1::PushButton14_Click);
    on("PushButton3", &Form1::PushButton3_Click);
    on("PushButton11", &Form1::PushButton11_Click);
    on("PushButton6", &Form1::PushButton6_Click);
    on("PushButton12", &Form1::PushButton12_Click);
    on("PushButton18", &Form1::PushButton18_Click);
    on("PushButton9", &Form1::PushButton9_Click);
    on("PushButton19", &Form1::PushButton19_Click);
    on("PushButton20", &Form1::PushButton20_Click);
    on("PushButton10", &Form1::PushButton10_Click);
    on("PushButton16", &Form1::PushButton16_Click);
    on("PushButton17", &Form1::PushButton17_Click);
    on("PushButton22", &Form1::PushButton22_Click);
    on("PushButton24", &Form1::PushButton24_Click);
    on("PushButton23", &Form1::PushButton23_Click);
    connect(ListView2, &ReportView::doubleClicked, this, &Form1::ListView2_DblClick);
}

QString Form1::buttonCaption(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name))->text();
}

void Form1::connectStoredFields()
{
    const auto storeCheck = [this](QCheckBox* box, const QString& key) {
        connect(box, &QCheckBox::stateChanged, this, [this, box, key] {
            ++inputsVersion_;
            services_.settings.save(key, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        });
    };
    storeCheck(Check14, QStringLiteral("Check14"));
    storeCheck(Check1, QStringLiteral("Check1"));
    storeCheck(Check2, QStringLiteral("Check2"));
    storeCheck(Check3, QStringLiteral("Check3"));
    const auto storeField = [this](QLineEdit* field, const QString& key) {
        connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) {
            ++inputsVersion_;
            services_.settings.save(key, text);
        });
    };
    storeField(Text1, QStringLiteral("Text1"));
    storeField(Text2, QStringLiteral("Text2"));
    storeField(Text5, QStringLiteral("Text5"));
}

void Form1::restoreCheck(Guarded& guard, int line, QCheckBox* box, const QString& key, const QString& defaultValue)
{
    guard.step(line, [&] { box->setChecked(storedCheckValue(services_.settings, key, defaultValue)); });
}

void Form1::Form_Load()
{
    Guarded guard(errorReport_, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
    guard.step(100, [&] { ApplySkin(); });
    guard.step(102, [&] { AppIsClosing = false; });
    const QString cursorFile = programFolder() + QStringLiteral("/HAND-M.CUR");
    if (guard.test(104, [&] { return FileExists(cursorFile); })) {
        guard.step(106, [&] {
            if (auto cursor = loadCursorFile(cursorFile))
                pointer_.setCustomCursor(*cursor);
        });
    }
    if (guard.test(108, [&] { return services_.settings.get(kSnapshotKey, QString()).isEmpty(); }))
        guard.step(110, [&] { sampleFiles().RecordSampleList(); });
    guard.step(112, [&] { setWindowTitle(kProductName); });
    guard.step(114, [&] { setWindowIcon(QIcon(programFolder() + QStringLiteral("/strandel.png"))); });
    guard.step(116, [&] { SetAppTitle(); });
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

void Form1::SetAppTitle()
{
    applicationTitle_ = appTitleFrom(kProductName);
    QtMessageBoxes::setApplicationTitle(applicationTitle_);
    QCoreApplication::setApplicationName(applicationTitle_);
}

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
    lineCommands_->startContainingRun();
}

void Form1::PushButton8_Click()
{
    lineCommands_->startNotContainingRun();
}

void Form1::PushButton7_Click()
{
    lineCommands_->startByNumberRun();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    return fileListEvent(watched, event) || QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    Guarded guard(errorReport_, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
    guard.step(100, [&] { AppIsClosing = true; });
    guard.step(102, [&] { QCoreApplication::processEvents(); });
    guard.step(104, [&] { QCoreApplication::processEvents(); });
    event->accept();
    // The program ends at once, also when a command was still running in a yield.
    QCoreApplication::exit(0);
    if (QtEventLoop::insideYield())
        std::exit(0);
}

} // namespace strandel
