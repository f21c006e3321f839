#pragma once

#include "engine/ExtractionContext.h"
#include "engine/FileRun.h"
#include "engine/TextFinder.h"

#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace strandel {

// The search of "Extract Between X and Y (Repeatedly)". The text is cut at every Y (always
// exact); in every segment but the last the first X starts a raw piece that runs to the
// segment's end. The matchers are built once and reused for every file of a run.
//
// X and Y may hold line breaks (typed as LF). In a text whose first line ends in CR LF each of
// them stands for CR LF, so that a typed line break matches the file's own line break.
class BetweenSearch {
public:
    BetweenSearch(const QString& x, const QString& y);

    // X and Y as they are matched in one text, with their matchers.
    struct Pair {
        Pair(QString x, QString y);
        QString x;
        QString y;
        TextFinder yFinder;
        TextFinder xExact;
        TextFinder xAnyCase;
    };

    const QString& typedX() const { return lf_.x; }
    const QString& typedY() const { return lf_.y; }
    // The pair for a text whose first line ends in CR LF (crLfText) or not.
    const Pair& pairFor(bool crLfText) const { return crLf_ && crLfText ? *crLf_ : lf_; }

    // The raw pieces of the text, in text order. caseOfX is asked once for every segment searched.
    std::vector<QStringView> pieces(QStringView text, const std::function<Qt::CaseSensitivity()>& caseOfX) const;

private:
    Pair lf_;
    std::optional<Pair> crLf_; // only when X or Y holds a line break
};

// True when the first line of the text ends in CR LF.
bool firstLineEndsInCrLf(QStringView text);

// The raw pieces of text between X and Y, X compared with the given case mode.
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
    class PiecesBetween;
    // Searches a file's whole text, or takes the pieces a worker found there when its search
    // still holds.
    void searchText(Guarded& guard, RunFile& file);

    ExtractionContext& context_;
    BetweenInputs& inputs_;
    PointerControl& pointer_;
    bool RunInProgress = false;
    DialogValues values_;
    quint64 valuesVersion_ = 0;
    bool valuesRead_ = false;
    std::optional<BetweenSearch> search_;
    // The workers' search with X, Y and the case mode as they last stood.
    std::shared_ptr<const PiecesBetween> workerSearch_;
};

inline const QString kFillOutBetweenTexts
    = QStringLiteral("Fill out starting text (or character) and fill out ending text (or character).");

} // namespace strandel
