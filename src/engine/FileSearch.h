#pragma once

#include "platform/MemoryPolicy.h"
#include "reading/TextFile.h"
#include "rows/KeptTexts.h"
#include "rows/LiteralSearch.h"
#include "rows/PatternSearch.h"
#include "rows/TextSetSearch.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace strandel {

// How a sink that writes its rows as they come, and reads none back, writes each row: the row's
// text in UTF-8, as the results list would hold it, then rowEnd; with the source column, the
// bytes sourcePrefix gives for the row's file before it.
struct WrittenRowForm {
    char rowEnd = '\n';
    // Called on the reading workers' threads, once for each range of a file.
    std::function<std::string(const QString& path)> sourcePrefix;
};

// Gives elements that are left uninitialized where a container grows without values (resize), so
// that bytes copied into their room right after are not written twice.
template <typename T>
struct UninitializedGrowth : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedGrowth<U>;
    };
    UninitializedGrowth() = default;
    template <typename U>
    UninitializedGrowth(const UninitializedGrowth<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        std::allocator_traits<std::allocator<T>>::construct(
            static_cast<std::allocator<T>&>(*this), at, std::forward<Args>(args)...);
    }
};

// Rows kept as the bytes a sink writes.
using WrittenBytes = std::vector<char, UninitializedGrowth<char>>;

// Appends bytes to written with one copy (the allocator's construct, byte by byte, would not be one).
inline void appendBytes(WrittenBytes& written, std::string_view bytes)
{
    const size_t at = written.size();
    written.resize(at + bytes.size());
    if (!bytes.empty())
        std::memcpy(written.data() + at, bytes.data(), bytes.size());
}

// What a search found in one range of a file's lines, in the order the file holds it. A unit is
// what one emit step takes: a selected line, a piece between X and Y, or a line holding texts of
// a set (with the items it holds).
struct FoundRows {
    // The unit's text as the results list keeps it; none for rows kept as written bytes.
    KeptTexts texts;
    // The rows of a search told to keep them as the bytes a sink writes (FileSearch::writtenRows),
    // each in that form; unit k ends at writtenEnds[k]. writtenPrefix is what goes before each of
    // this file's rows.
    WrittenBytes written;
    std::vector<size_t> writtenEnds;
    std::string writtenPrefix;
    // The index, among the lines of the range, of each unit's line (for a piece, the line it
    // starts in).
    std::vector<qint64> lines;
    // Text sets: the items of unit k are items[itemStarts[k]] up to items[itemStarts[k + 1]];
    // none when the search was told not to collect them (FileSearch::collectsItems).
    std::vector<qsizetype> itemStarts;
    std::vector<int> items;
    // The lines the range holds.
    qint64 lineCount = 0;
    // Whole-text searches: the first line of the text ends in CR LF.
    bool crLfText = false;
    // Why the search gave up on the rest of the file (a pattern at one of its limits): the units
    // before stand, and the file gets one report. lineCount then counts the lines up to there.
    std::optional<QString> searchStopped;

    qsizetype count() const { return qsizetype(lines.size()); }
    // True when the units are kept as written bytes, not as texts.
    bool keptWritten() const { return !writtenEnds.empty(); }
    // The written bytes of units [from, to).
    std::string_view writtenBytes(qsizetype from, qsizetype to) const
    {
        const size_t begin = from == 0 ? 0 : writtenEnds[size_t(from) - 1];
        return std::string_view(written.data() + begin, writtenEnds[size_t(to) - 1] - begin);
    }
};

// One piece of whole lines of a file, as the search of a range sees it.
struct LinePiece {
    std::string_view text;
    LineRule rule = LineRule::Stream;
    // The index, among the range's lines, of the piece's first line.
    qint64 firstLine = 0;
    // The piece ends the file: its last line may have no break, and under a UTF-8 mark's rule
    // the text after the last break is one more line even when it is empty.
    bool endsFile = false;
    // The file's text is empty: it still gives one empty line.
    bool emptyText = false;
    // The bytes as read, not checked as UTF-8 (only for a search that takesUncheckedPieces).
    bool unchecked = false;
};

// A whole-text search given one file's text a piece of whole lines at a time, in order; the
// first piece holds the file's whole first line. It holds only what a later piece may still need.
class TextScan {
public:
    virtual ~TextScan() = default;
    virtual void feed(std::string_view piece, FoundRows& found) = 0;
};

// A command's search with the run's inputs as they stood when it was made: immutable, shared by
// the run and the workers, and compared by value. The run uses what a worker found only while
// the worker's search equals the one the inputs give now.
class FileSearch {
public:
    virtual ~FileSearch() = default;
    // True when other finds exactly what this search finds, in every file.
    virtual bool sameAs(const FileSearch& other) const = 0;
    // True for a search of a file's whole text (between X and Y); otherwise line by line.
    virtual bool searchesWholeText() const { return false; }
    // True for a search that keeps every line it is given.
    virtual bool keepsEveryLine() const { return false; }
    // How many of a file's first lines can hold a result; nothing for all of them.
    virtual std::optional<qint64> linesNeeded() const { return std::nullopt; }
    // Whether what the search keeps needs the duplicate test's hash.
    bool hashesTexts = false;
    // Line searches of a run whose sink writes its rows as they come and reads none back (no
    // duplicate rule): the found lines are kept as the bytes the sink writes
    // (FoundRows::written), not as texts. Searches with another form (by address) are not the same.
    std::shared_ptr<const WrittenRowForm> writtenRows;
    // Text sets: whether the items each line holds are collected, or only the lines that hold
    // one. A run that needs them only for a line's first pair leaves them to be found when asked.
    bool collectsItems = true;

    // True when searchPiece takes a file's UTF-8 or ANSI bytes as read (LinePiece::unchecked),
    // without their check as UTF-8: it finds there exactly the lines it finds in their text and
    // keeps each line as that text (keepUncheckedLine). Only the lines kept are then checked.
    virtual bool takesUncheckedPieces() const { return false; }
    // Searches one piece of whole lines, adding what it finds (line searches).
    virtual void searchPiece(const LinePiece& piece, FoundRows& found) const;
    // Searches a file's whole text (whole-text searches).
    virtual void searchText(std::string_view text, LineRule rule, FoundRows& found) const;
    // A whole-text search that can take the text in pieces: a scan of one file's text under
    // rule, which finds what searchText finds. Null for a search that needs the text whole.
    virtual std::unique_ptr<TextScan> scanText(LineRule /*rule*/) const { return nullptr; }

    // The line breaks up to the end of the piece's last line, and the piece's lines.
    static qint64 linesIn(const LinePiece& piece);

protected:
    // Keeps a found line (index among the range's lines) as writtenRows asks. mayHoldSurrogate:
    // false where the caller knows the line holds no encoded lone surrogate (its whole piece holds
    // none), so that it is not looked for line by line.
    void keepLine(FoundRows& found, std::string_view line, qint64 index, bool mayHoldSurrogate = true) const;
    // keepLine for a line of bytes as read: its text is the bytes themselves when they are valid
    // UTF-8, else their decoding as a piece that is not (appendAnsiAsUtf8), which is the same
    // line by line as piece by piece, a line break being a character of its own.
    void keepUncheckedLine(FoundRows& found, std::string_view line, qint64 index) const;
};

// Sets what goes before each written row of the file at path, where search keeps its rows written.
void keepWrittenPrefix(const FileSearch& search, const QString& path, FoundRows& found);

// Every line.
std::shared_ptr<FileSearch> searchEveryLine();
// Lines containing text (containing) or not containing it, as QString::indexOf finds it from a
// line's first character; an empty line contains nothing, and an empty text every other line.
std::shared_ptr<FileSearch> searchLinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing);
// Lines whose 1-based number is one of the values.
std::shared_ptr<FileSearch> searchLinesNumbered(const std::vector<double>& numbers);
// Lines holding texts of the set, with the items each holds. The matcher is built once, by the
// first worker that searches with it.
std::shared_ptr<FileSearch> searchTextsOfSet(const QStringList& items, Qt::CaseSensitivity mode);

// The same text-set search (searchTextsOfSet), sharing its matcher, collecting the items of each
// line or not (FileSearch::collectsItems).
std::shared_ptr<FileSearch> searchTextsOfSetCollecting(const FileSearch& textSetSearch, bool collectsItems);
// The items of a text-set search (searchTextsOfSet) that occur in one line, in list order.
void findItemsOfSet(const FileSearch& textSetSearch, std::string_view line, std::vector<int>& found);

// The matches of a regular expression (see PatternSearch), in each line on its own or across a
// file's whole text; a unit is a match, its text the match or its groups as columns (TextForm
// Columns where there are several), its line the one where the match begins. Matches over a
// whole text are also searched on the workers, the text whole as between X and Y reads it. A
// match at one of PCRE2's limits ends the search of the file (FoundRows::searchStopped).
// The pattern must compile (PatternSearch::error is checked before a run).
std::shared_ptr<FileSearch> searchPatternMatches(const QString& pattern, Qt::CaseSensitivity mode, PatternScope scope);

// The raw pieces between X and Y of a file's whole text (see piecesBetween), X compared in caseOfX.
std::shared_ptr<FileSearch> searchPiecesBetween(const QString& x, const QString& y, Qt::CaseSensitivity caseOfX);

// True when the first line of the text ends in CR LF.
bool firstLineEndsInCrLf(std::string_view text);

// The raw pieces of text between X and Y (the text cut at every Y, exactly; in every segment but
// the last, the first X, compared in caseOfX, starts a piece that runs to the segment's end), as
// byte ranges of text. X and Y hold line breaks as LF; in a text whose first line ends in CR LF
// each of them stands for CR LF.
struct RawPiece {
    size_t at = 0;
    size_t length = 0;
};
std::vector<RawPiece> piecesBetween(std::string_view text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX);

} // namespace strandel
