#include "cli/CommandLineRun.h"

#include "cli/HeadlessDesktop.h"
#include "cli/StandardOutputRows.h"
#include "engine/BetweenCommand.h"
#include "engine/LineCommands.h"
#include "engine/TextSetCommand.h"
#include "engine/TextSetList.h"
#include "filelist/AddFolder.h"
#include "filelist/FileListCommands.h"
#include "platform/FileSystem.h"
#include "results/ResultsCommands.h"
#include "results/ResultsWorkbook.h"
#include "results/TextExport.h"

#include <optional>

#include <unistd.h>

namespace strandel {

namespace {

const QString kModule = QStringLiteral("CommandLine");

// Every PATH in order (a folder scanned for the files of the extension), then the paths of each
// list file, as the file list of the window would hold them, empty lines left out.
void gatherFiles(const CliRequest& request, ReportList& files, EventLoop& events, StandardErrorLines& errors)
{
    Guarded guard(errors, kModule, QStringLiteral("AddPaths"));
    AddFolder scan(PosixFileSystem::instance(), events, errors);
    const QString pattern = QStringLiteral("*.") + request.extension;
    for (const QString& path : request.paths) {
        if (guard.value(100, false, [&] { return scan.IsDirectory(path); }))
            guard.step(102, [&] { scan.addFolderFiles(files, path, pattern); });
        else
            guard.step(104, [&] { files.addRow(path); });
    }
    for (const QString& listFile : request.listFiles) {
        ReportList listed;
        errors.setSubject(listFile);
        guard.step(106, [&] { LoadListFromTextFile(listed, listFile, errors); });
        errors.setSubject(QString());
        // An empty line names no file. The window lists it, where it can be seen and removed;
        // here every list that ends in a line break, as find and ls write them, would end in an error.
        for (qsizetype row = 0; row < listed.rowCount(); ++row) {
            if (!listed.firstText(row).isEmpty())
                guard.step(108, [&] { files.addRow(listed.firstText(row).toString()); });
        }
    }
}

// The workbook of "Save Results As Excel File", written to target instead of being opened, as the
// window's "Save Results As Workbook File..." writes it.
class WorkbookSave {
public:
    WorkbookSave(const ReportList& results, const QString& target, EventLoop& events, StandardErrorLines& errors)
        : results_(results)
        , target_(target)
        , errors_(errors)
        , file_(events, errors)
    {
    }

    SaveOutcome save()
    {
        const SaveOutcome outcome = file_.save(results_, target_);
        if (!outcome.notice.isEmpty())
            errors_.message(outcome.notice);
        if (file_.rowsLeftOut() > 0)
            errors_.message(rowsLeftOutMessage(file_.rowsLeftOut()));
        return outcome;
    }

    // After Ctrl-C: nothing of an unfinished workbook stays.
    void discard() { file_.discard(); }

private:
    const ReportList& results_;
    QString target_;
    StandardErrorLines& errors_;
    WorkbookFile file_;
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
    ArgumentInputs inputs(request);
    UnseenPointer pointer;
    InterruptibleEventLoop events;
    TextReaders readers;
    ExtractionContext context{files, results, inputs, progress, pointer, events, errors, errors, readers};

    std::optional<StandardOutputRows> output;
    if (rowsToStandardOutput)
        output.emplace(results, request.showSource, !runReadsRows(request));
    WorkbookSave* workbookUnderWay = nullptr;
    events.setOnInterrupt([&] {
        if (output)
            output->writeAll();
        if (workbookUnderWay)
            workbookUnderWay->discard();
        progress.clear();
        ::_exit(kExitInterrupted);
    });
    InterruptibleEventLoop::catchInterrupt();

    gatherFiles(request, files, events, errors);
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

    if (output)
        events.setPulse([&output] { output->pulse(); });
    runCommand(request, context, inputs, set);
    events.setPulse({});

    qsizetype rows = results.rowCount();
    if (output) {
        output->writeAll();
        rows = output->rowsWritten();
    }
    if (!request.textFile.isEmpty())
        SaveListviewProperlySpaced(results, request.textFile, progressShown ? &progress : nullptr, events, errors);
    if (!request.workbookFile.isEmpty()) {
        WorkbookSave workbook(results, request.workbookFile, events, errors);
        workbookUnderWay = &workbook;
        workbook.save();
        workbookUnderWay = nullptr;
    }
    progress.clear();
    if (errors.messages() > 0 || errors.reports() > 0)
        return kExitTrouble;
    return rows > 0 ? kExitRows : kExitNoRows;
}

} // namespace strandel
