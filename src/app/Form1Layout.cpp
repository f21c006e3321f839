// The main window as it grows, the status line below the design area, what a stop puts back,
// and the window's place kept between sessions.
#include "app/Form1.h"
#include "app/PatternDialog.h"

#include "app/Form2.h"
#include "app/Form3.h"
#include "app/ProblemsPanel.h"
#include "app/WindowLook.h"
#include "engine/ResultRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace strandel {

namespace {

enum class Column { Left, Right };

// How a control takes the width and height the window has beyond the design size. Each column
// takes half the added width: a control's left edge moves by leftShare of its column's part and
// its right edge by rightShare. The added height goes to the two lists; what lies below a list
// moves down with it.
struct Stretch {
    const char* name;
    Column column;
    double leftShare, rightShare;
    enum { Stays, MovesDown, Grows } vertical;
};

constexpr Stretch kStretches[] = {
    {"ListView1", Column::Left, 0, 1, Stretch::Grows},
    {"PushButton1", Column::Left, 0, 0.5, Stretch::MovesDown},
    {"PushButton5", Column::Left, 0.5, 1, Stretch::MovesDown},
    {"PushButton21", Column::Left, 0, 0.5, Stretch::MovesDown},
    {"PushButton14", Column::Left, 0.5, 1, Stretch::MovesDown},
    {"PushButton3", Column::Left, 0, 0.5, Stretch::MovesDown},
    {"PushButton11", Column::Left, 0.5, 1, Stretch::MovesDown},
    {"PushButton22", Column::Left, 0, 0.5, Stretch::MovesDown},
    {"PushButton23", Column::Left, 0.5, 1, Stretch::MovesDown},
    {"PushButton13", Column::Left, 0, 1, Stretch::MovesDown},
    {"PushButton2", Column::Left, 0, 0, Stretch::MovesDown},
    {"Text1", Column::Left, 0, 1, Stretch::MovesDown},
    {"PushButton8", Column::Left, 0, 0, Stretch::MovesDown},
    {"Text2", Column::Left, 0, 1, Stretch::MovesDown},
    {"PushButton10", Column::Left, 0, 0, Stretch::MovesDown},
    {"PushButton7", Column::Left, 0, 0, Stretch::MovesDown},
    {"Text5", Column::Left, 0, 1, Stretch::MovesDown},
    {"PushButton16", Column::Left, 0, 0, Stretch::MovesDown},
    {"PushButton4", Column::Left, 0, 1, Stretch::MovesDown},
    {"PushButton17", Column::Left, 0, 0, Stretch::MovesDown},
    {"PushButton15", Column::Left, 0, 1, Stretch::MovesDown},
    {"Frame2", Column::Right, 0, 1, Stretch::Stays},
    {"ProgressBar1", Column::Right, 0, 1, Stretch::Stays},
    {"ListView2", Column::Right, 0, 1, Stretch::Grows},
    {"PushButton6", Column::Right, 0, 0.5, Stretch::MovesDown},
    {"PushButton12", Column::Right, 0.5, 1, Stretch::MovesDown},
    {"PushButton18", Column::Right, 0, 0.5, Stretch::MovesDown},
    {"PushButton9", Column::Right, 0.5, 1, Stretch::MovesDown},
    {"PushButton19", Column::Right, 0, 0.5, Stretch::MovesDown},
    {"PushButton20", Column::Right, 0.5, 1, Stretch::MovesDown},
};

// The window's place, in a group of its own beside the program's settings.
const QString kLeftKey = QStringLiteral("Left");
const QString kTopKey = QStringLiteral("Top");
const QString kWidthKey = QStringLiteral("Width");
const QString kHeightKey = QStringLiteral("Height");
const QString kMaximizedKey = QStringLiteral("Maximized");
const QString kGatherReportsKey = QStringLiteral("GatherReadErrors");

constexpr int kStatusInterval = 100;
// From this size on the status line tells how far the run is into the file.
constexpr qint64 kLargeFileBytes = qint64(8) << 20;
// More boxes than these in one run, and the status line tells that they can be gathered.
constexpr int kBoxesBeforeHint = 5;
const QString kStatusGap = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");

std::optional<int> storedNumber(SettingsStore& store, const QString& key)
{
    bool ok = false;
    const int value = store.get(key, QString()).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QSize Form1::designSize() const
{
    return QSize(twipsToPixels(kDesignWidthTwips), twipsToPixels(kDesignHeightTwips) + statusLine_->minimumHeight());
}

void Form1::buildStatusLine()
{
    statusLine_ = new QWidget(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    auto* row = new QHBoxLayout(statusLine_);
    row->setContentsMargins(twipsToPixels(120), 1, twipsToPixels(120), 2);
    statusText_ = new QLabel(statusLine_);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    statusText_->setFont(windowFont());
    statusText_->setTextFormat(Qt::RichText);
    statusText_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The line's text takes the room the window gives it and never widens the window: a longer
    // text (or the Stop control showing) would otherwise resize and repaint the whole window
    // in the middle of a run.
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusText_->installEventFilter(this);
    gatherReports_ = new QCheckBox(QStringLiteral("Gather read errors in a list"), statusLine_);
    gatherReports_->setObjectName(QStringLiteral("GatherReadErrors"));
    gatherReports_->setFont(windowFont());
    stopButton_ = new QPushButton(QStringLiteral("Stop"), statusLine_);
    stopButton_->setObjectName(QStringLiteral("StopButton"));
    stopButton_->setFont(windowFont());
    stopButton_->hide();
    // The one command outside the design area: the sheet of "Save Results As Excel File" as a
    // workbook file, for a desktop without a spreadsheet application.
    auto* saveWorkbook = new QPushButton(kSaveWorkbookCaption, statusLine_);
    saveWorkbook->setObjectName(QStringLiteral("SaveWorkbookButton"));
    saveWorkbook->setFont(windowFont());
    connect(saveWorkbook, &QPushButton::clicked, this,
        [this] { runner_->run(WorkRunner::Kind::Command, [this] { saveResultsAsWorkbookFile(); }); });
    // The seventh extraction command, beside the design area's six.
    auto* extractByPattern = new QPushButton(kPatternDialogTitle, statusLine_);
    extractByPattern->setObjectName(QStringLiteral("ExtractByPatternButton"));
    extractByPattern->setFont(windowFont());
    connect(extractByPattern, &QPushButton::clicked, this,
        [this] { runner_->run(WorkRunner::Kind::Command, [this] { openPatternDialog(); }); });
    // The line keeps its height whether the button shows or not.
    statusLine_->setFixedHeight(std::max({statusText_->sizeHint().height(), stopButton_->sizeHint().height(),
                                    gatherReports_->sizeHint().height()})
        + 3);
    row->addWidget(statusText_, 1);
    row->addWidget(extractByPattern);
    row->addWidget(saveWorkbook);
    row->addWidget(gatherReports_);
    row->addWidget(stopButton_);
    connect(stopButton_, &QPushButton::clicked, runner_, &WorkRunner::requestStop);
    stopOnEscape(this, *runner_);

    // The reports of a run are listed either way; with the box ticked they show no box.
    problems_ = new ProblemsPanel(services_.clipboard, this);
    gatherReports_->setChecked(services_.windowState.get(kGatherReportsKey, QStringLiteral("0")) == QLatin1String("1"));
    runner_->gatherReports = gatherReports_->isChecked();
    connect(gatherReports_, &QCheckBox::toggled, this, [this](bool on) {
        runner_->gatherReports = on;
        services_.windowState.save(kGatherReportsKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        refreshStatus();
    });
    connect(runner_, &WorkRunner::extractionRunStarted, problems_, &ProblemsPanel::clear);
    connect(runner_, &WorkRunner::reportedInRun, this,
        [this](const ReportedFailure& failure) { problems_->add(context_->position.path, failure); });
    connect(statusText_, &QLabel::linkActivated, this, [this] { problems_->showBeside(); });

    for (const Stretch& stretch : kStretches)
        designPlaces_.push_back(findChild<QWidget*>(QLatin1String(stretch.name))->geometry());

    statusTimer_.setInterval(kStatusInterval);
    // The ticks run in the yields of the work: the counts follow a run as it goes, and the Stop
    // control shows once the work has run that long (not behind a box the command asks first).
    // The progress bar, too, shows where the work stands at these ticks.
    connect(&statusTimer_, &QTimer::timeout, this, [this] {
        refreshStatus();
        progress_.showPending();
        if (!QApplication::activeModalWidget())
            stopButton_->show();
    });
    connect(runner_, &WorkRunner::workStarted, this, [this] {
        filesAdded_.reset();
        progress_.setPaced(true);
        statusTimer_.start();
    });
    connect(runner_, &WorkRunner::workEnded, this, [this] {
        statusTimer_.stop();
        progress_.setPaced(false);
        stopButton_->hide();
        refreshStatus();
    });
}

void Form1::refreshStatus()
{
    const QLocale locale;
    QStringList parts{QStringLiteral("Files: %1").arg(locale.toString(qlonglong(files_.rowCount())))};
    if (filesAdded_)
        parts << (*filesAdded_ == 1 ? QStringLiteral("1 file added")
                                    : QStringLiteral("%1 files added").arg(locale.toString(qlonglong(*filesAdded_))));
    const QString position = runPositionText();
    if (!position.isEmpty())
        parts << position;
    QString results = QStringLiteral("Results: %1").arg(locale.toString(qlonglong(results_.rowCount())));
    const RunPosition& run = context_->position;
    if (run.file > 0) {
        const qsizetype ofFile = std::max<qsizetype>(0, results_.rowCount() - run.rowsBeforeFile);
        results += QStringLiteral(" (%1 from this file)").arg(locale.toString(qlonglong(ofFile)));
    }
    parts << results;
    const int reports = runner_->errorReportsOfLastRun();
    const QString reportsText = QStringLiteral("Error reports: %1").arg(locale.toString(reports));
    // The count opens the list of the reports once there are any.
    parts << (reports > 0 || problems_->count() > 0 ? QStringLiteral("<a href=\"problems\">%1</a>").arg(reportsText)
                                                    : reportsText);
    const qint64 milliseconds = runner_->commandMilliseconds();
    if (milliseconds >= 0)
        parts << QStringLiteral("Time: %1 s").arg(locale.toString(double(milliseconds) / 1000.0, 'f', 2));
    if (!gatherReports_->isChecked() && runner_->boxesOfLastRun() > kBoxesBeforeHint)
        parts << QStringLiteral("Tick \"Gather read errors in a list\" to see such reports in one list, without boxes");
    const QString text = parts.join(kStatusGap);
    if (statusText_->text() != text)
        statusText_->setText(text);
    tipWholeStatusWhenCut();
}

// The status line takes the width the window gives it; a line cut at its end is whole in its tip.
void Form1::tipWholeStatusWhenCut()
{
    const QString tip = statusText_->sizeHint().width() > statusText_->width() ? statusText_->text() : QString();
    if (statusText_->toolTip() != tip)
        statusText_->setToolTip(tip);
}

// While a run goes through its files: which file of how many, and for a large file how far
// the run is into it (the share of its bytes whose rows were taken).
QString Form1::runPositionText()
{
    const RunPosition& run = context_->position;
    if (run.file <= 0)
        return QString();
    const QLocale locale;
    QString text = QStringLiteral("File %1 of %2").arg(locale.toString(qlonglong(run.file)), locale.toString(qlonglong(run.files)));
    if (sizedPath_ != run.path) {
        sizedPath_ = run.path;
        const QFileInfo info(run.path);
        sizedBytes_ = info.isFile() ? info.size() : -1;
    }
    if (sizedBytes_ < kLargeFileBytes)
        return text;
    const QString size = locale.formattedDataSize(sizedBytes_, 1, QLocale::DataSizeTraditionalFormat);
    if (run.fileBytes <= 0)
        return text + QStringLiteral(", reading %1").arg(size);
    const int percent = int(100.0 * double(run.bytesDone) / double(run.fileBytes));
    return text + QStringLiteral(", %1 % of %2").arg(percent).arg(size);
}

void Form1::countFilesAdded(const std::function<void()>& command, const std::function<bool()>& scanned)
{
    const qsizetype before = files_.rowCount();
    // Also when the scan is stopped: the files added then are a head of what it would add.
    const auto count = [&] {
        if (scanned())
            filesAdded_ = std::max<qsizetype>(0, files_.rowCount() - before);
    };
    WhenStopped onStop(count);
    command();
    count();
}

bool Form1::event(QEvent* event)
{
    // A modal box or dialog over the window: its waiting is not counted as the command's time.
    if (event->type() == QEvent::WindowBlocked)
        runner_->modalWaitStarted();
    else if (event->type() == QEvent::WindowUnblocked)
        runner_->modalWaitEnded();
    return QWidget::event(event);
}

void Form1::layOutDesignArea()
{
    const int addedWidth = std::max(0, DesignArea->width() - twipsToPixels(kDesignWidthTwips));
    const int addedHeight = std::max(0, DesignArea->height() - twipsToPixels(kDesignHeightTwips));
    const int leftPart = addedWidth / 2;
    const int rightPart = addedWidth - leftPart;
    for (size_t i = 0; i < std::size(kStretches); ++i) {
        const Stretch& stretch = kStretches[i];
        const QRect design = designPlaces_[i];
        const int part = stretch.column == Column::Left ? leftPart : rightPart;
        const int shift = stretch.column == Column::Left ? 0 : leftPart;
        const int left = design.left() + shift + int(stretch.leftShare * part);
        const int right = design.left() + design.width() + shift + int(stretch.rightShare * part);
        const int top = design.top() + (stretch.vertical == Stretch::MovesDown ? addedHeight : 0);
        const int height = design.height() + (stretch.vertical == Stretch::Grows ? addedHeight : 0);
        findChild<QWidget*>(QLatin1String(stretch.name))->setGeometry(left, top, right - left, height);
    }
}

void Form1::putBackAfterStop()
{
    pointer_.setPointer(Pointer::Default);
    if (form2_)
        form2_->pointerControl().setPointer(Pointer::Default);
    if (patternDialog_)
        patternDialog_->pointerControl().setPointer(Pointer::Default);
    if (textSetDialog_)
        textSetDialog_->pointerControl().setPointer(Pointer::Default);
    progress_.setValue(0);
    progress_.setText(kProgressIdle);
}

void Form1::restoreWindowPlace()
{
    SettingsStore& place = services_.windowState;
    const QRect available = screen()->availableGeometry();
    QSize size = designSize();
    const std::optional<int> width = storedNumber(place, kWidthKey);
    const std::optional<int> height = storedNumber(place, kHeightKey);
    if (width && height && *width > 0 && *height > 0)
        size = QSize(*width, *height);
    // Never larger than the screen's available area (a smaller screen scrolls the design area),
    // and never smaller than the design size where the screen has room for it: a size stored at
    // another scale or on another screen is fitted to this one.
    size = size.expandedTo(designSize()).boundedTo(available.size());
    resize(size);
    const std::optional<int> left = storedNumber(place, kLeftKey);
    const std::optional<int> top = storedNumber(place, kTopKey);
    QRect frame(left && top ? QPoint(*left, *top) : QPoint(), size);
    if (!(left && top) || !available.contains(frame))
        frame.moveCenter(available.center());
    // The title bar stays on the screen whatever was stored.
    frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - size.width())));
    frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    move(frame.topLeft());
    if (place.get(kMaximizedKey, QString()) == QLatin1String("1"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Form1::saveWindowPlace()
{
    SettingsStore& place = services_.windowState;
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
    place.save(kLeftKey, QString::number(normal.left()));
    place.save(kTopKey, QString::number(normal.top()));
    place.save(kWidthKey, QString::number(normal.width()));
    place.save(kHeightKey, QString::number(normal.height()));
    place.save(kMaximizedKey, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

void Form1::addPathsFromCommandLine(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // After the window shows, as a drop is handled right after it is answered.
    QMetaObject::invokeMethod(
        this, [this, paths] { runner_->run(WorkRunner::Kind::Command, [&] { fileCommands_->dropPaths(paths); }); },
        Qt::QueuedConnection);
}

} // namespace strandel
