#pragma once

#include "engine/ExtractionContext.h"
#include "engine/FileRun.h"

#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace strandel {

// The raw pieces of text between X and Y, X compared with the given case mode (piecesBetween of
// FileSearch.h, over the text's UTF-16).
std::vector<QStringView> GetPiecesBetween(
    QStringView text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX);

// The dialog's own fields, read at the moment of use.
class BetweenInputs {
public:
    virtual ~BetweenInputs() = default;
    virtual QString startText() const = 0; // Text1, X
    virtual QString endText() const = 0; // Text2, Y
    virtual int includeStartValue() const = 0; // Check1, "Include (X) text in results"
    virtual int includeEndValue() const = 0; // Check2, "Include (Y) text in results"
    // Counts every change of a field or an option, so that a run knows when to read them again.
    virtual quint64 inputsVersion() const = 0;
};

// "Start Extracting" of the dialog: every piece between X and Y in every file of the file list,
// written into the main window's results list. Its RunInProgress guards this command only.
class BetweenCommand {
public:
    // pointer is the dialog's own mouse pointer.
    BetweenCommand(ExtractionContext& context, BetweenInputs& inputs, PointerControl& pointer)
        : context_(context)
        , inputs_(inputs)
        , pointer_(pointer)
    {
    }

    void startBetweenRun();
    bool runInProgress() const { return RunInProgress; }

private:
    struct DialogValues {
        QString x;
        QString y;
        int includeStart = 1;
        int includeEnd = 1;
    };
    const DialogValues& dialogValues();
    class BetweenRun;

    ExtractionContext& context_;
    BetweenInputs& inputs_;
    PointerControl& pointer_;
    bool RunInProgress = false;
    DialogValues values_;
    quint64 valuesVersion_ = 0;
    bool valuesRead_ = false;
};

inline const QString kFillOutBetweenTexts
    = QStringLiteral("Fill out starting text (or character) and fill out ending text (or character).");

} // namespace strandel
