#include "cli/CommandLineRun.h"

#include "cli/HeadlessDesktop.h"
#include "cli/CommandLineRows.h"
#include "cli/TemporaryPaths.h"
#include "engine/BetweenCommand.h"
#include "engine/PatternCommand.h"
#include "engine/LineCommands.h"
#include "engine/TextSetCommand.h"
#include "engine/TextSetList.h"
#include "filelist/AddFolder.h"
#include "filelist/FileListCommands.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "results/ResultsCommands.h"
#include "results/ResultsWorkbook.h"
#include "results/TextExport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include "engine/SearchWorkers.h"
#include "filelist/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace strandel {

namespace {

const QString kModule = QStringLiteral("CommandLine");
// Found text the workers may hold ahead of a run whose rows go straight to standard output.
constexpr qint64 kMostAheadWhenStreaming = qint64(8) << 20;
// Ranges of a large file for such a run: the found text of each is held whole until it is written.
// With the source column a row may be several times its line (a long path before a short line),
// so the ranges are smaller.
constexpr qint64 kRangeBytesWhenStreaming = qint64(2) << 20;
constexpr qint64 kRangeBytesWhenStreamingWithSource = qint64(512) << 10;

QString inputPath(const QString& path)
{
    return path == QLatin1String("-") ? kStandardInputPath : path;
}

// The --glob and --iglob rules: a file found in a folder is taken when the last glob that matches
// its path below the folder (its name, for a glob without "/") does not exclude it; with no glob
// that takes files, a file no glob matches is taken.
class GlobRules {
public:
    explicit GlobRules(const CliRequest& request)
    {
        add(request.globs, QRegularExpression::NoPatternOption);
        add(request.caselessGlobs, QRegularExpression::CaseInsensitiveOption);
    }

    bool any() const { return !rules_.empty(); }

    bool takes(const QString& below) const
    {
        bool taken = !takingRules_;
        const QString name = FileNameFromPath(below);
        for (const Rule& rule : rules_) {
            if (rule.pattern.match(rule.wholePath ? below : name).hasMatch())
                taken = !rule.excludes;
        }
        return taken;
    }

private:
    struct Rule {
        QRegularExpression pattern;
        bool excludes;
        bool wholePath;
    };

    void add(const QStringList& globs, QRegularExpression::PatternOptions options)
    {
        for (QString glob : globs) {
            const bool excludes = glob.startsWith(QLatin1Char('!'));
            if (excludes)
                glob.remove(0, 1);
            takingRules_ = takingRules_ || !excludes;
            rules_.push_back({QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob), options), excludes,
                glob.contains(QLatin1Char('/'))});
        }
    }

    std::vector<Rule> rules_;
    bool takingRules_ = false;
};

// Every PATH in order (a folder scanned for the files of the extensions), then the paths of each
// list file, as the file list of the window would hold them, empty lines left out.
void gatherFiles(const CliRequest& request, const QStringList& paths, ReportList& files, EventLoop& events,
    StandardErrorLines& errors)
{
    Guarded guard(errors, kModule, QStringLiteral("AddPaths"));
    AddFolder scan(PosixFileSystem::instance(), events, errors);
    // An unreadable folder is told as grep tells it, and the scan goes on.
    scan.onFolderNotListed = [&errors](const QString& folder, const QString& reason) { errors.tell(folder, reason); };
    const GlobRules globs(request);
    QStringList patterns;
    for (const QString& extension : request.extensions)
        patterns << QStringLiteral("*.") + extension;
    const FileNameFilter anyExtension = [&patterns](const QString& name) {
        return std::any_of(patterns.begin(), patterns.end(), [&name](const QString& pattern) { return matchesWildcard(name, pattern); });
    };
    for (const QString& path : paths) {
        if (path != QLatin1String("-") && guard.value(100, false, [&] { return scan.IsDirectory(path); })) {
            if (!globs.any()) {
                guard.step(102, [&] { scan.addFolderFiles(files, path, anyExtension, request.dotFiles); });
                continue;
            }
            ReportList found;
            const auto keepTaken = [&] {
                const QString folder = QDir(path).absolutePath() + QLatin1Char('/');
                for (qsizetype row = 0; row < found.rowCount(); ++row) {
                    const QString file = found.firstText(row).toString();
                    const QString absolute = QDir(file).absolutePath();
                    if (globs.takes(absolute.startsWith(folder) ? absolute.mid(folder.size()) : file))
                        files.addRow(file);
                }
            };
            // A stop adds the files found so far, as the scan does.
            const WhenStopped addFound(keepTaken);
            guard.step(102, [&] { scan.addFolderFiles(found, path, anyExtension, request.dotFiles); });
            keepTaken();
        } else
            guard.step(104, [&] { files.addRow(inputPath(path)); });
    }
    for (const QString& listFile : request.listFiles) {
        ReportList listed;
        errors.setSubject(listFile);
        guard.step(106, [&] { LoadListFromTextFile(listed, inputPath(listFile), errors); });
        errors.setSubject(QString());
        // An empty line names no file. The window lists it, where it can be seen and removed;
        // here every list that ends in a line break, as find and ls write them, would end in an error.
        for (qsizetype row = 0; row < listed.rowCount(); ++row) {
            if (!listed.firstText(row).isEmpty())
                guard.step(108, [&] { files.addRow(listed.firstText(row).toString()); });
        }
    }
}

// The PATHs; without PATH and list, standard input when it holds data (a pipe, FIFO, socket or
// file), else the current folder.
QStringList inputsGiven(const CliRequest& request)
{
    if (!request.paths.isEmpty() || !request.listFiles.isEmpty())
        return request.paths;
    struct stat info {};
    const bool data = ::fstat(STDIN_FILENO, &info) == 0
        && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISREG(info.st_mode));
    return {data ? QStringLiteral("-") : QStringLiteral(".")};
}

// The first input that is the same file as target (by device and inode), or an empty text.
QString inputSameAs(const QString& target, const ReportList& files, const CliRequest& request)
{
    struct stat targetInfo {};
    if (::stat(nativePath(target).constData(), &targetInfo) != 0)
        return QString();
    const auto same = [&targetInfo](const QString& path) {
        struct stat info {};
        return ::stat(nativePath(path).constData(), &info) == 0 && info.st_dev == targetInfo.st_dev
            && info.st_ino == targetInfo.st_ino;
    };
    for (qsizetype row = 0; row < files.rowCount(); ++row) {
        const QString path = files.firstText(row).toString();
        if (same(path))
            return path;
    }
    for (const QString& path : request.listFiles + QStringList{request.command == CliCommand::TextSet ? request.text : QString()}) {
        if (!path.isEmpty() && same(inputPath(path)))
            return path;
    }
    return QString();
}

// The workbook of "Save Results As Excel File", written to target instead of being opened, through
// the routine of the window's "Save Results As Workbook File...": built in a private folder, then
// put into the target as the text save puts its file. A second stop signal removes the new file
// beside the target.
class WorkbookSave {
public:
    WorkbookSave(const ReportList& results, const QString& target, EventLoop& events, FailureSink& failures,
        StandardErrorLines& messages)
        : results_(results)
        , target_(target)
        , messages_(messages)
        , file_(events, failures, files_)
    {
    }

    SaveOutcome save()
    {
        const SaveOutcome outcome = file_.save(results_, target_);
        if (file_.rowsLeftOut() > 0)
            messages_.message(rowsLeftOutMessage(file_.rowsLeftOut()));
        return outcome;
    }

private:
    const ReportList& results_;
    QString target_;
    StandardErrorLines& messages_;
    TrackedSaveFileSystem files_;
    WorkbookFile file_;
};

// The failures of one save, told afterwards as one line with the target's path.
class SaveFailures : public FailureSink {
public:
    void report(const ReportedFailure& failure) override
    {
        if (reason_.isEmpty())
            reason_ = failure.description;
    }
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

void runCommand(const CliRequest& request, ExtractionContext& context, ArgumentInputs& inputs, TextSetItems& set)
{
    UnseenPointer dialogPointer;
    switch (request.command) {
    case CliCommand::AllLines:
        LineCommands(context).startAllLinesRun();
        break;
    case CliCommand::Containing:
        LineCommands(context).startContainingRun();
        break;
    case CliCommand::NotContaining:
        LineCommands(context).startNotContainingRun();
        break;
    case CliCommand::ByNumber:
        LineCommands(context).startByNumberRun();
        break;
    case CliCommand::Between:
        BetweenCommand(context, inputs, dialogPointer).startBetweenRun();
        break;
    case CliCommand::TextSet:
        TextSetCommand(context, set, dialogPointer, [] {}).startTextSetRun();
        break;
    case CliCommand::Pattern:
        PatternCommand(context, inputs, dialogPointer).startPatternRun();
        break;
    }
}

// True when a rule of the run looks at the rows already added: the duplicate test, which the
// text-set command makes when "Remove duplicate results" is clear and the others when it is ticked.
bool runReadsRows(const CliRequest& request)
{
    return request.command == CliCommand::TextSet ? !request.removeDuplicates : request.removeDuplicates;
}

} // namespace

int runCommandLine(const CliRequest& request)
{
    const bool rowsToStandardOutput = request.textFile.isEmpty() && request.workbookFile.isEmpty();
    const bool progressShown
        = ::isatty(STDERR_FILENO) && !(rowsToStandardOutput && ::isatty(STDOUT_FILENO));
    ProgressLine* progressLine = nullptr;
    StandardErrorLines errors([&progressLine] {
        if (progressLine)
            progressLine->clear();
    });
    ProgressLine progress(progressShown, errors);
    progressLine = &progress;

    ReportList files;
    ReportList results;
    // -n gives --save and --xlsx the line column of the window's "Show line number".
    results.setLineColumnShown(request.lineNumbers);
    ArgumentInputs inputs(request);
    UnseenPointer pointer;
    SignalStoppedEventLoop events;
    TextReaders readers;
    ExtractionContext context{files, results, inputs, progress, pointer, events, errors, errors, readers};

    std::optional<OutputLayout> layout;
    if (rowsToStandardOutput)
        layout = OutputLayout{.sourceColumn = request.showSource,
            .lineNumbers = request.lineNumbers,
            .listing = request.listing,
            .rowEnd = request.nulAfterEach ? '\0' : '\n'};
    CommandLineRows rows(results, !rowsToStandardOutput || runReadsRows(request), layout, errors, events);
    context.sink = &rows;
    SearchWorkers::setWorkerCount(request.readingWorkers);
    // Rows written as they come need little room ahead; the room kept for the results list's
    // pauses would hold a quarter of the memory a streaming run may take.
    if (rowsToStandardOutput && !runReadsRows(request)) {
        SearchWorkers::setMostAhead(kMostAheadWhenStreaming);
        SearchWorkers::setRangeBytes(
            request.showSource ? kRangeBytesWhenStreamingWithSource : kRangeBytesWhenStreaming);
    }
    SignalStoppedEventLoop::catchStopSignals();
    // The whole run is one work, which a stop signal ends at its next yield.
    const EventLoop::Work work(events);
    bool saveFailed = false;
    try {
        gatherFiles(request, inputsGiven(request), files, events, errors);
        rows.setCountsNamed(request.showSource || files.rowCount() > 1);
        // Nothing is written over a file the run reads.
        for (const QString& target : {request.textFile, request.workbookFile}) {
            if (target.isEmpty())
                continue;
            const QString input = inputSameAs(target, files, request);
            if (!input.isEmpty()) {
                errors.tell(target, QStringLiteral("is the same file as the input ") + shownInput(inputPath(input))
                    + QStringLiteral("; nothing was run."));
                return kExitTrouble;
            }
        }
        TextSetInMemory set;
        if (request.command == CliCommand::TextSet) {
            errors.setSubject(request.text);
            Guarded guard(errors, kModule, QStringLiteral("LoadTextSet"));
            guard.step(100, [&] { AddItemsFromTextFile(set, request.text, readers, errors, errors); });
            errors.setSubject(QString());
            // A set that could not be found is told once; a run would only add that the set is empty.
            if (errors.messages() > 0)
                return kExitTrouble;
        }

        events.setPulse([&rows] { rows.pulse(); });
        runCommand(request, context, inputs, set);
        events.setPulse({});

        if (!request.textFile.isEmpty()) {
            SaveFailures failures;
            TrackedSaveFileSystem files;
            const SaveOutcome outcome = SaveListviewProperlySpaced(
                results, request.textFile, progressShown ? &progress : nullptr, events, failures, files);
            if (!outcome.written || !outcome.notice.isEmpty()) {
                saveFailed = true;
                errors.tell(request.textFile, failures.reason() + QLatin1Char(' ') + outcome.notice);
            }
        }
        if (!request.workbookFile.isEmpty()) {
            SaveFailures failures;
            WorkbookSave workbook(results, request.workbookFile, events, failures, errors);
            const SaveOutcome outcome = workbook.save();
            if (!outcome.written || !outcome.notice.isEmpty()) {
                saveFailed = true;
                errors.tell(request.workbookFile, failures.reason() + QLatin1Char(' ') + outcome.notice);
            }
        }
    } catch (const StopRequested&) {
        events.setPulse({});
        // The rows found until the stop go out whole; no file of --output or --xlsx was put in place.
        rows.finish();
        progress.clear();
        if (rows.failed())
            return kExitTrouble;
        return 128 + SignalStoppedEventLoop::stopSignal();
    }

    rows.finish();
    progress.clear();
    // A save written in place and stopped part way has ended without a throw.
    if (SignalStoppedEventLoop::stopSignal() != 0)
        return 128 + SignalStoppedEventLoop::stopSignal();
    if (saveFailed || rows.failed() || errors.messages() > 0 || errors.reports() > 0 || errors.told() > 0)
        return kExitTrouble;
    return rows.rowsPassed() > 0 ? kExitRows : kExitNoRows;
}

} // namespace strandel
