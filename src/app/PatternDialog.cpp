/*
 * Shows the Extract By Pattern window: a pattern box and a match-across-lines option, both saved
 * to the window state at each change, with a preview table below. Each change to either bumps a
 * shared generation counter and checks the pattern at once on the GUI thread. If the pattern
 * compiles, a search of the first file goes to a thread-pool worker. The worker posts its rows
 * back through a queued call, and showPreview drops any result whose generation is no longer
 * current. Start and Help run through the WorkRunner; Close only hides the window until the
 * application closes.
 */
#include "app/PatternDialog.h"

#include "app/Accessibility.h"
#include "app/Form1.h"
#include "app/WindowLook.h"
#include "engine/SearchWorkers.h"
#include "reading/TextFile.h"
#include "reading/TextPieces.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>

#include <sys/stat.h>

namespace strandel {

namespace {

// Window-state keys; the across-lines option is stored as "1" or "0".
const QString kPatternKey = QStringLiteral("PatternText");
const QString kAcrossLinesKey = QStringLiteral("PatternAcrossLines");

const QString kPatternHelp = QStringLiteral(
    "Extract By Pattern finds every match of a regular expression (PCRE2 syntax, Unicode-aware: \\w, \\d and \\b "
    "know letters and digits of every script) in every file of the file list. Each match is one row of the results "
    "list.\r\n\r\n"
    "A pattern without groups gives the whole match. With groups, each group is a column of its own, named by its "
    "name, as (?<user>\\w+), or Group 1, Group 2 and so on; a group that took no part in a match is an empty cell.\r\n\r\n"
    "Without \"Match across lines\" each line is matched on its own. With it the whole text of a file is matched: ^ "
    "and $ match at every line, \\n matches a line break, and (?s) lets . cross lines.\r\n\r\n"
    "The options of the main window apply: the source column, duplicates (a row repeats when all its columns are "
    "equal), case and the blank row. The preview shows the first rows of the first file in the list.");

} // namespace

// What a worker found for the preview: rows of cells, or a message instead.
struct PatternDialog::Preview {
    // Column titles: the group names, or "Match" for a pattern without groups.
    QStringList headers;
    // One list of cell texts per found row, at most kPreviewRows of them.
    QList<QStringList> rows;
    // Shown in the fault label when not empty: no files, no match, a stop or a read failure.
    QString message;
};

// pointer_ is declared before command_, so it is already built when command_ receives it together
// with this dialog as its inputs.
PatternDialog::PatternDialog(ExtractionContext& context, SettingsStore& windowState, WorkRunner& runner, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , context_(context)
    , windowState_(windowState)
    , runner_(runner)
    , pointer_(this)
    , command_(context, *this, pointer_)
    , previewGeneration_(std::make_shared<std::atomic<quint64>>(0))
{
    setObjectName(QStringLiteral("PatternDialog"));
    buildControls();
    patternBox_->setText(windowState_.get(kPatternKey, QString()));
    acrossLines_->setChecked(windowState_.get(kAcrossLinesKey, QStringLiteral("0")) == QLatin1String("1"));
    // Connected after the stored values are set, so loading them neither saves them back nor
    // starts a preview; the call at the end starts the first one.
    connect(patternBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        windowState_.save(kPatternKey, text);
        patternChanged();
    });
    connect(acrossLines_, &QCheckBox::toggled, this, [this](bool on) {
        windowState_.save(kAcrossLinesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        patternChanged();
    });
    patternChanged();
}

PatternDialog::~PatternDialog()
{
    // A preview still under way is dropped.
    ++*previewGeneration_;
}

void PatternDialog::buildControls()
{
    setWindowTitle(kPatternDialogTitle);
    setFont(windowFont());
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Pattern:"), this);
    patternBox_ = new QLineEdit(this);
    patternBox_->setObjectName(QStringLiteral("PatternText"));
    patternBox_->setAccessibleName(QStringLiteral("Pattern"));
    label->setBuddy(patternBox_);
    acrossLines_ = new QCheckBox(QStringLiteral("Match across lines"), this);
    acrossLines_->setObjectName(QStringLiteral("AcrossLines"));
    fault_ = new QLabel(this);
    fault_->setObjectName(QStringLiteral("PatternFault"));
    fault_->setTextFormat(Qt::RichText);
    fault_->setWordWrap(true);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setAccessibleName(QStringLiteral("Preview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    preview_->horizontalHeader()->setStretchLastSection(true);
    start_ = new QPushButton(QStringLiteral("Start"), this);
    start_->setObjectName(QStringLiteral("StartButton"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("CloseButton"));
    help_ = new QPushButton(QStringLiteral("Help"), this);
    help_->setObjectName(QStringLiteral("HelpButton"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(patternBox_, 0, 1, 1, 3);
    grid->addWidget(acrossLines_, 1, 1, 1, 3);
    grid->addWidget(fault_, 2, 0, 1, 4);
    grid->addWidget(preview_, 3, 0, 1, 4);
    grid->addWidget(help_, 4, 0);
    grid->addWidget(start_, 4, 2);
    grid->addWidget(close_, 4, 3);
    grid->setColumnStretch(1, 1);
    // 9000 by 6000 twips: (9000 + 7) / 15 = 600 by 400 pixels.
    resize(twipsToPixels(9000), twipsToPixels(6000));

    // Start runs as an extraction run, so error reports during it count as the run's; Help runs as
    // a plain command.
    connect(start_, &QPushButton::clicked, this,
        [this] { runner_.run(WorkRunner::Kind::ExtractionRun, [this] { startPatternRun(); }); });
    connect(help_, &QPushButton::clicked, this, [this] { runner_.run(WorkRunner::Kind::Command, [this] { showHelp(); }); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the pattern box acts as a click on Start.
    connect(patternBox_, &QLineEdit::returnPressed, start_, &QPushButton::click);
    stopOrCloseOnEscape(this, runner_);
    describeControls(this);
}

QString PatternDialog::patternText() const
{
    return patternBox_->text();
}

bool PatternDialog::acrossLines() const
{
    return acrossLines_->isChecked();
}

void PatternDialog::startPatternRun()
{
    command_.startPatternRun();
}

void PatternDialog::showHelp()
{
    context_.boxes.message(kPatternHelp);
}

void PatternDialog::patternChanged()
{
    // Bumped before any early return, so a worker still searching for the previous pattern is
    // dropped even when the new pattern is empty or faulty.
    const quint64 generation = ++*previewGeneration_;
    const QString pattern = patternText();
    const Qt::CaseSensitivity mode = compareMode(context_.inputs);
    const PatternScope scope = acrossLines() ? PatternScope::WholeText : PatternScope::EachLine;
    // An empty pattern shows an empty table with no columns and no message, without starting a
    // worker.
    if (pattern.isEmpty()) {
        fault_->clear();
        showPreview(generation, std::make_shared<Preview>());
        return;
    }
    // Compiled here on the GUI thread so that a fault shows at once, before any file is read.
    const PatternSearch check(pattern, mode, scope);
    if (check.error()) {
        // The message, and the pattern with the place of the fault marked.
        const qsizetype at = std::min(check.error()->position, pattern.size());
        // Each piece is escaped because the label shows rich text. With the fault at position 2 of
        // "a(b" the label shows "a(", a red triangle, then "b"; a position past the end puts the
        // triangle last.
        fault_->setText(invalidPatternMessage(*check.error()).toHtmlEscaped() + QStringLiteral("<br><tt>")
            + pattern.left(at).toHtmlEscaped() + QStringLiteral("<b><font color=\"#c00000\">\u25B2</font></b>")
            + pattern.mid(at).toHtmlEscaped() + QStringLiteral("</tt>"));
        // A faulty pattern empties the table and signals previewShown here, outside the generation
        // check in showPreview.
        preview_->clear();
        preview_->setRowCount(0);
        preview_->setColumnCount(0);
        emit previewShown();
        return;
    }
    fault_->clear();
    // A pattern with groups gets one column per group; without groups the single column is the
    // whole match.
    QStringList headers = check.columnNames();
    if (!check.hasGroups())
        headers = QStringList{QStringLiteral("Match")};
    // The first text of row 0 of the file list names the file; with no files the worker only sets
    // a message.
    const QString path = context_.files.rowCount() > 0 ? context_.files.firstText(0).toString() : QString();
    // The worker holds its own share of the counter, so it can read it even after the dialog is
    // gone, and reaches the dialog only through a QPointer.
    auto generations = previewGeneration_;
    QPointer<PatternDialog> dialog(this);
    // Captures by value: the pattern, options, path, headers and generation are fixed for this
    // worker.
    QThreadPool::globalInstance()->start([=] {
        auto preview = std::make_shared<Preview>();
        preview->headers = headers;
        // Skips the file read when a newer change has come in since this worker was queued.
        if (generations->load() != generation)
            return;
        if (path.isEmpty()) {
            preview->message = QStringLiteral("Add files to see the first rows of the first one here.");
        } else {
            try {
                // Only a regular file is previewed: a stream is read once, by the run.
                struct stat status {};
                // A path that stat cannot reach ends in the same failure message.
                if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
                    throw Failure(QStringLiteral("not a regular file"));
                const TextFile file(path);
                // A file with no mark or a UTF-8 mark is searched from just after its mark for at
                // most kPreviewBytes; other marks need the whole file, which is allowed only up to
                // that size. Example: a 5 MB file with a 3-byte UTF-8 mark is searched from 3 to 3
                // + 1048576.
                const bool inRanges = file.mark() == TextMark::None || file.mark() == TextMark::Utf8;
                const qint64 from = file.markLength();
                const qint64 to = inRanges ? std::min(file.size(), from + kPreviewBytes) : file.size();
                if (!inRanges && file.size() > kPreviewBytes)
                    throw Failure(QStringLiteral("a UTF-16 or UTF-32 file larger than 1 MB is not previewed"));
                const std::shared_ptr<FileSearch> search = searchPatternMatches(pattern, mode, scope);
                FoundRows found = searchRange(file, file.lineRule(), from, to, *search);
                // Copies at most kPreviewRows rows, each column turned into a plain string for the
                // GUI thread.
                for (qsizetype k = 0; k < found.count() && k < kPreviewRows; ++k) {
                    const RowText text = found.texts.text(k);
                    QStringList cells;
                    for (int column = 0; column < text.columnCount(); ++column)
                        cells << text.column(column).toString();
                    preview->rows << cells;
                }
                // A stop message from the search wins over the no-match message.
                if (found.searchStopped)
                    preview->message = *found.searchStopped;
                else if (preview->rows.isEmpty())
                    preview->message = QStringLiteral("No match in the first megabyte of %1.").arg(path);
            } catch (const Failure& failure) {
                // A Failure gives its own description; any other standard exception only names the
                // file.
                preview->message = QStringLiteral("No preview of %1: %2").arg(path, failure.description());
            } catch (const std::exception&) {
                preview->message = QStringLiteral("No preview of %1.").arg(path);
            }
        }
        // Posted to the application object's thread with a queued call; the QPointer check skips a
        // dialog deleted meanwhile, and showPreview drops a stale generation.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [dialog, generation, preview] {
                if (dialog)
                    dialog->showPreview(generation, preview);
            },
            Qt::QueuedConnection);
    });
}

void PatternDialog::showPreview(quint64 generation, const std::shared_ptr<Preview>& preview)
{
    // Example: typing "ab" then "abc" starts generations 5 and 6; if worker 5 finishes last, its
    // rows are dropped here and the table keeps those of 6.
    if (generation != previewGeneration_->load())
        return;
    // clear also removes the old header labels.
    preview_->clear();
    preview_->setColumnCount(int(preview->headers.size()));
    preview_->setHorizontalHeaderLabels(preview->headers);
    preview_->setRowCount(int(preview->rows.size()));
    for (int row = 0; row < preview->rows.size(); ++row) {
        // A row shorter than the headers leaves its last cells empty.
        for (int column = 0; column < preview->rows[row].size(); ++column)
            preview_->setItem(row, column, new QTableWidgetItem(preview->rows[row][column]));
    }
    // With no message, the fault label stays as patternChanged left it, cleared.
    if (!preview->message.isEmpty())
        fault_->setText(preview->message.toHtmlEscaped());
    emit previewShown();
}

void PatternDialog::showEvent(QShowEvent* event)
{
    // The file list or the case option may have changed while the dialog was hidden.
    patternChanged();
    QWidget::showEvent(event);
}

void PatternDialog::closeEvent(QCloseEvent* event)
{
    // Until the main window closes, closing only hides the dialog, which keeps its fields.
    if (!Form1::AppIsClosing) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

} // namespace strandel
