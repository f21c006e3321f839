#pragma once

#include "engine/ExtractionContext.h"
#include "rows/PatternSearch.h"

#include <QString>

namespace strandel {

// The pattern dialog's own fields, read when a run starts.
class PatternInputs {
public:
    virtual ~PatternInputs() = default;
    virtual QString patternText() const = 0;
    // "Match across lines": the whole text of a file is one subject.
    virtual bool acrossLines() const = 0;
};

// "Start" of the pattern dialog: every match of a regular expression (see PatternSearch) in
// every file of the file list, each match a row in the main window's results list, its groups
// as columns. The main window's options apply as they do to the other commands: the source
// column, the duplicate rule (two rows are duplicates when all their columns are equal), case
// and the blank row. The pattern and the scope are those of the run's start; the options may
// change while it runs, as for the line commands. A pattern that does not compile is refused
// before the run, with PCRE2's message and the position; a file where a match reaches one of
// PCRE2's limits gets one report, and the run goes on with the next file.
class PatternCommand {
public:
    PatternCommand(ExtractionContext& context, PatternInputs& inputs, PointerControl& pointer)
        : context_(context)
        , inputs_(inputs)
        , pointer_(pointer)
    {
    }

    void startPatternRun();
    bool runInProgress() const { return RunInProgress; }

private:
    ExtractionContext& context_;
    PatternInputs& inputs_;
    PointerControl& pointer_;
    bool RunInProgress = false;
};

inline const QString kFillOutPattern = QStringLiteral("Fill out a pattern to extract by.");
// The message for a pattern that does not compile: PCRE2's text and the position (from 0, in
// characters) where it found the fault.
QString invalidPatternMessage(const PatternError& error);

} // namespace strandel
