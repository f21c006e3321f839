#pragma once

#include "rows/LiteralSearch.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace strandel {

// Where a pattern is matched: each line on its own (the subject is one line, without its break),
// or a file's whole text (the subject holds many lines).
enum class PatternScope { EachLine, WholeText };

// Why a pattern cannot be used: PCRE2's own message, and where in the pattern (UTF-16 units from
// its start) it found the fault.
struct PatternError {
    QString message;
    qsizetype position = 0;
};

// A regular expression matched over UTF-8 with PCRE2. Compiled once with PCRE2_UTF and PCRE2_UCP
// (\w, \d, \b and the classes know Unicode), PCRE2_CASELESS when case is ignored, and JIT
// compiled. Over a whole text it is compiled with PCRE2_MULTILINE, so that ^ and $ match at every
// line's start and end, but without PCRE2_DOTALL: . stops at a line break as it does in a line,
// and (?s) in the pattern lets it cross. CR, LF and CR LF are line breaks to ^ and $ (a CR LF
// file's $ lies before its CR).
//
// Each match is one row. A pattern without groups has one column, the whole match; with groups,
// each group is a column, named by its name where it has one, else "Group 1", "Group 2" and so on,
// and a group that took no part in a match is an empty text. A match may be empty: the next
// search then starts at the same place with an empty match refused there, and failing that one
// character on, so no subject is matched at one place twice.
//
// The subject is the engine's UTF-8, valid except for the lone surrogates of generalized UTF-8
// (ED A0..BF xx), so it is not checked again (PCRE2_NO_UTF_CHECK); a subject holding such a
// surrogate is matched with U+FFFD (three bytes too) in its place, and the texts still come from
// the subject. Backtracking is bounded by the match limit, the heap limit and the JIT stack: a
// search that reaches one ends with that outcome, and the caller says which.
//
// Immutable once built and safe on many threads; each thread matches with a Scratch of its own.
class PatternSearch {
public:
    PatternSearch(const QString& pattern, Qt::CaseSensitivity sensitivity, PatternScope scope);
    ~PatternSearch();
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    // Set when the pattern does not compile; such a search finds nothing.
    const std::optional<PatternError>& error() const { return error_; }
    // The names of the columns, in order: one empty name for a pattern without groups.
    const QStringList& columnNames() const { return columnNames_; }
    bool hasGroups() const { return groups_ > 0; }
    int columnCount() const { return int(columnNames_.size()); }

    // The state of one thread's searches: PCRE2's match data, match context and JIT stack.
    class Scratch;
    struct ScratchDeleter {
        void operator()(Scratch* scratch) const;
    };
    using ScratchPointer = std::unique_ptr<Scratch, ScratchDeleter>;
    // Null for a pattern that did not compile.
    ScratchPointer makeScratch() const;

    enum class Outcome { Done, MatchLimit, HeapLimit, JitStackLimit, Failed };
    // The limit an outcome names, for the user ("the match limit (10,000,000 steps)" and so on).
    static QString limitText(Outcome outcome);

    // For each match in subject, in order: where it starts (a byte of subject) and its columns'
    // texts (views into subject). found returns false to end the search.
    using Found = std::function<bool(std::size_t start, std::span<const std::string_view> columns)>;
    Outcome forEachMatch(std::string_view subject, Scratch& scratch, const Found& found) const;

    // Where, from byte from on, the next line that can hold a match may lie: the next place of
    // the literal text that every match begins with, or of a byte that every match holds, or from
    // itself when the pattern has neither. npos when no line left can match.
    std::size_t nextCandidate(std::string_view text, std::size_t from) const;
    // True when nextCandidate passes over lines: the pattern has a literal text or a byte that
    // every match holds (so no empty line can match).
    bool screensLines() const { return leadingText_ || requiredByte_ >= 0; }
    // True when nextCandidateUnchecked screens bytes that may not be valid UTF-8: the pattern's
    // screen is an ASCII byte or a literal text that LiteralSearch finds in such bytes
    // (LiteralSearch::searchesUncheckedBytes). Read with their invalid bytes as Windows-1252
    // characters, which lie outside ASCII, the same lines hold the screen.
    bool screensUncheckedBytes() const;
    // As nextCandidate, over bytes that may not be valid UTF-8 (where screensUncheckedBytes()).
    // Where the screen would go on in folded text, which needs valid UTF-8, it gives npos and
    // sets unsure: the bytes from `from` on are then to be checked and screened with nextCandidate.
    std::size_t nextCandidateUnchecked(std::string_view text, std::size_t from, bool& unsure) const;

    // The limits every search is held to.
    static constexpr std::uint32_t kMatchLimit = 10'000'000;
    static constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
    static constexpr std::size_t kJitStackBytes = 4u << 20;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    std::optional<PatternError> error_;
    QStringList columnNames_;
    int groups_ = 0;
    // The text every match begins with, when it is long enough to screen lines with.
    std::unique_ptr<LiteralSearch> leadingText_;
    // A byte every match holds (an ASCII letter in either case), or -1.
    int requiredByte_ = -1;
    bool requiredLetter_ = false;
};

} // namespace strandel
