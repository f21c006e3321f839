#pragma once

#include "engine/ExtractionContext.h"
#include "engine/ResultRows.h"
#include "engine/FileRun.h"
#include "engine/TextSetList.h"

#include <functional>

namespace strandel {

// "Start Extracting" of the text-set dialog: every line of every file that holds a text of the
// set, one candidate per pair of line and matching text. Unlike the main window's commands it
// keeps the rows already listed, has a duplicate test of its own and shows the file being read
// in the first column header. It reports under Form3 and uses the dialog's own pointer.
class TextSetCommand {
public:
    TextSetCommand(ExtractionContext& context, const TextSetItems& set, PointerControl& dialogPointer,
        std::function<void()> closeDialog)
        : context_(context)
        , set_(set)
        , dialogPointer_(dialogPointer)
        , closeDialog_(std::move(closeDialog))
    {
    }

    void startTextSetRun();
    bool runInProgress() const { return RunInProgress; }

private:
    // Lines 110 to 184: the layout and the file loop. Returns the caption the layout gave header 1.
    QString extract(Guarded& guard, const QStringList& items);
    // The last look-up of the current line's key: the line's later pairs reuse it as long as no
    // row and no option changed except by the pair's own row, which in one column is the key
    // itself and in two columns never matches it (its first column is the path alone).
    struct KeyLookup {
        bool known = false;
        bool present = false;
        qsizetype rows = 0;
        quint64 inputsVersion = 0;
    };
    void addPair(Guarded& guard, const QString& path, const ResultText& line, qint64 lineIndex, KeyLookup& lastLookup);
    void setResultsEnabled(bool enabled);
    class TextSetRun;

    ExtractionContext& context_;
    const TextSetItems& set_;
    PointerControl& dialogPointer_;
    std::function<void()> closeDialog_;
    bool RunInProgress = false;
};

inline const QString kEmptyTextSet = QStringLiteral("Please add item to 'Containing Text' dropdown list.");

} // namespace strandel
