#include "engine/FileSearch.h"

#include "reading/TextPieces.h"
#include "reading/Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace strandel {

namespace {

bool isMarkedRule(LineRule rule)
{
    return rule != LineRule::Stream;
}

// Calls visit(text of the line, index of the line, start, end after its break) for every line
// of the piece, in order, until visit returns false.
template <typename Visit>
void forEachLine(const LinePiece& piece, Visit&& visit)
{
    const std::string_view t = piece.text;
    qint64 line = piece.firstLine;
    size_t at = 0;
    while (at < t.size()) {
        const size_t end = lineEnd(t, at, piece.rule);
        if (!visit(lineText(t.substr(at, end - at), piece.rule), line++, at, end))
            return;
        at = end;
    }
    // The text after the last break of a marked file is a line, empty or not; an empty text is
    // one empty line under every rule.
    if (piece.endsFile && (t.empty() || endsInBreak(t, piece.rule)) && (isMarkedRule(piece.rule) || piece.emptyText))
        visit(std::string_view(), line, t.size(), t.size());
}

// A matcher's scratch state for the search numbered searchId: a thread's own, made once per
// search and thread (a search's ids come from its class's own counter; each pointer type keeps
// its own slot).
template <typename Pointer, typename Make>
auto& threadScratch(quint64 searchId, Make&& make)
{
    thread_local quint64 scratchOf = 0;
    thread_local Pointer scratch;
    if (scratchOf != searchId || !scratch) {
        scratch = make();
        scratchOf = searchId;
    }
    return *scratch;
}

class EveryLine : public FileSearch {
public:
    bool sameAs(const FileSearch& other) const override
    {
        return dynamic_cast<const EveryLine*>(&other) && other.writtenRows == writtenRows;
    }
    bool keepsEveryLine() const override { return true; }
    // Rows written in one column, LF after each, check the pieces they copy whole themselves.
    bool takesUncheckedPieces() const override
    {
        return writtenRows && writtenRows->rowEnd == '\n' && !writtenRows->sourcePrefix;
    }

    void searchPiece(const LinePiece& piece, FoundRows& found) const override
    {
        if (writtenRows && writeWholePiece(piece, found))
            return;
        if (!piece.unchecked) {
            keepEachLine(piece, found);
            return;
        }
        // Bytes that are not valid UTF-8: their text, as the reader gives it.
        std::string decoded;
        LinePiece checked = piece;
        checked.text = checkedUtf8(piece.text, decoded);
        checked.unchecked = false;
        if (!writeWholePiece(checked, found))
            keepEachLine(checked, found);
    }

private:
    void keepEachLine(const LinePiece& piece, FoundRows& found) const
    {
        // Every line is a unit: room for all at once, not a doubling copy after copy.
        const qsizetype lines = qsizetype(linesIn(piece)) + 1;
        if (!writtenRows)
            found.texts.reserveMore(lines);
        makeRoomFor(found.lines, size_t(lines));
        const bool mayHoldSurrogate = writtenRows && holdsEncodedSurrogate(piece.text);
        forEachLine(piece, [&](std::string_view line, qint64 index, size_t, size_t) {
            keepLine(found, line, index, mayHoldSurrogate);
            return true;
        });
    }

    // Where the piece's rows are written as its text holds them (valid UTF-8 holding no encoded
    // surrogate to write otherwise, LF after each row, nothing before it), keeps them with one
    // copy, which drops the CR of each CR LF break and finds the rows' ends as it goes.
    bool writeWholePiece(const LinePiece& piece, FoundRows& found) const
    {
        const std::string_view t = piece.text;
        if (writtenRows->rowEnd != '\n' || !found.writtenPrefix.empty())
            return false;
        const size_t base = found.written.size();
        const size_t firstEnd = found.writtenEnds.size();
        found.written.resize(base + t.size());
        const CopiedRows copied = copyRows(t, piece.rule != LineRule::CrLf, found.written.data() + base, base, found.writtenEnds);
        found.written.resize(base + copied.size);
        if (copied.metNonAscii && (piece.unchecked ? !isValidUtf8(t) : holdsEncodedSurrogate(t))) {
            found.written.resize(base);
            found.writtenEnds.resize(firstEnd);
            return false;
        }
        const bool endsInBreak = strandel::endsInBreak(t, piece.rule);
        if (!t.empty() && !endsInBreak) {
            // The file's last line, without a break.
            found.written.push_back('\n');
            found.writtenEnds.push_back(found.written.size());
        }
        qint64 index = piece.firstLine;
        const size_t rows = found.writtenEnds.size() - firstEnd;
        makeRoomFor(found.lines, rows + 1);
        for (size_t k = 0; k < rows; ++k)
            found.lines.push_back(index++);
        if (piece.endsFile && (t.empty() || endsInBreak) && (isMarkedRule(piece.rule) || piece.emptyText)) {
            found.written.push_back('\n');
            found.writtenEnds.push_back(found.written.size());
            found.lines.push_back(index);
        }
        return true;
    }
};

class LinesWithText : public FileSearch {
public:
    LinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
        : text_(text)
        , mode_(mode)
        , containing_(containing)
        , search_(text, mode)
        , lineByLine_(text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        , unchecked_(containing && !lineByLine_ && search_.searchesUncheckedBytes())
    {
    }

    bool takesUncheckedPieces() const override { return unchecked_; }

    bool sameAs(const FileSearch& other) const override
    {
        const auto* same = dynamic_cast<const LinesWithText*>(&other);
        return same && same->text_ == text_ && same->mode_ == mode_ && same->containing_ == containing_
            && same->writtenRows == writtenRows;
    }

    void searchPiece(const LinePiece& piece, FoundRows& found) const override
    {
        if (lineByLine_) {
            forEachLine(piece, [&](std::string_view line, qint64 index, size_t, size_t) {
                const bool holds = !line.empty() && (text_.isEmpty() || search_.find(line));
                if (holds == containing_)
                    keepLine(found, line, index);
                return true;
            });
            return;
        }
        const std::string_view t = piece.text;
        if (containing_) {
            keepLinesHolding(t, piece.rule, piece.firstLine, piece.unchecked, found);
            return;
        }
        std::optional<LiteralSearch::Match> next = search_.find(t, 0);
        forEachLine(piece, [&](std::string_view line, qint64 index, size_t start, size_t end) {
            if (next && next->at < end && end > start) {
                next = search_.find(t, end);
                return true;
            }
            keepLine(found, line, index);
            return true;
        });
    }

private:
    // Keeps the lines of t (whole lines, the first of index line) that hold the text: one search
    // over all of them, since a match lies inside one line (the text holds no line break).
    void keepLinesHolding(std::string_view t, LineRule rule, qint64 line, bool unchecked, FoundRows& found) const
    {
        size_t at = 0;
        while (at < t.size()) {
            bool unsure = false;
            const std::optional<LiteralSearch::Match> match
                = unchecked ? search_.findUnchecked(t, at, unsure) : search_.find(t, at);
            if (unsure) {
                // The lines from at on are checked, as the reader checks a piece, and searched
                // as text.
                std::string decoded;
                keepLinesHolding(checkedUtf8(t.substr(at), decoded), rule, line, false, found);
                return;
            }
            if (!match)
                break;
            const size_t start = lineStart(t, at, match->at, rule);
            const size_t end = lineEnd(t, match->at, rule);
            line += countLineBreaks(t, at, start, rule);
            const std::string_view text = lineText(t.substr(start, end - start), rule);
            if (unchecked)
                keepUncheckedLine(found, text, line);
            else
                keepLine(found, text, line);
            ++line;
            at = end;
        }
    }

    const QString text_;
    const Qt::CaseSensitivity mode_;
    const bool containing_;
    const LiteralSearch search_;
    const bool lineByLine_;
    // Pieces go unchecked to a search that finds the same lines in their bytes as in their text.
    const bool unchecked_;
};

class LinesNumbered : public FileSearch {
public:
    explicit LinesNumbered(const std::vector<double>& numbers)
    {
        for (const double value : numbers) {
            if (value >= 1 && value == std::floor(value) && value < 1e15)
                numbers_.push_back(qint64(value));
        }
        std::sort(numbers_.begin(), numbers_.end());
        numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
    }

    bool sameAs(const FileSearch& other) const override
    {
        const auto* same = dynamic_cast<const LinesNumbered*>(&other);
        return same && same->numbers_ == numbers_ && same->writtenRows == writtenRows;
    }

    std::optional<qint64> linesNeeded() const override { return numbers_.empty() ? 0 : numbers_.back(); }

    void searchPiece(const LinePiece& piece, FoundRows& found) const override
    {
        if (numbers_.empty())
            return;
        forEachLine(piece, [&](std::string_view line, qint64 index, size_t, size_t) {
            if (std::binary_search(numbers_.begin(), numbers_.end(), index + 1))
                keepLine(found, line, index);
            return index + 1 < numbers_.back();
        });
    }

private:
    std::vector<qint64> numbers_;
};

// The matcher of a set in one comparison mode, built once, by the first thread that searches
// with it (a set of a million texts takes a while), and shared by the searches of the set that
// differ only in what they keep.
struct SetMatcher {
    SetMatcher(const QStringList& setItems, Qt::CaseSensitivity setMode)
        : items(setItems)
        , mode(setMode)
        , id(++lastId)
    {
    }

    const TextSetSearch& search() const
    {
        std::call_once(built, [this] { made = std::make_unique<TextSetSearch>(items, mode); });
        return *made;
    }

    static inline std::atomic<quint64> lastId{0};
    const QStringList items;
    const Qt::CaseSensitivity mode;
    const quint64 id;
    mutable std::once_flag built;
    mutable std::unique_ptr<TextSetSearch> made;
};

class TextsOfSet : public FileSearch {
public:
    TextsOfSet(const QStringList& items, Qt::CaseSensitivity mode)
        : matcher_(std::make_shared<SetMatcher>(items, mode))
    {
    }

    bool sameAs(const FileSearch& other) const override
    {
        const auto* same = dynamic_cast<const TextsOfSet*>(&other);
        return same && same->collectsItems == collectsItems
            && (same->matcher_ == matcher_
                || (same->matcher_->mode == matcher_->mode && same->matcher_->items == matcher_->items));
    }

    void searchPiece(const LinePiece& piece, FoundRows& found) const override
    {
        const TextSetSearch& search = matcher();
        TextSetSearch::Scratch& scratch = scratchFor(search);
        const bool lineByLine = search.hasEmptyItem() || search.anyItemHoldsLineBreak();
        // The end of the last unit's items is kept last; units of this piece go before it.
        if (!found.itemStarts.empty())
            found.itemStarts.pop_back();
        std::vector<int> items;
        const auto keepLine = [&](std::string_view line, qint64 index) {
            found.texts.addUtf8(line, hashesTexts);
            found.lines.push_back(index);
            found.itemStarts.push_back(qsizetype(found.items.size()));
            found.items.insert(found.items.end(), items.begin(), items.end());
        };
        const auto keep = [&](std::string_view line, qint64 index, size_t firstText) {
            search.findItems(line, items, scratch, firstText);
            if (!items.empty())
                keepLine(line, index);
        };
        if (lineByLine) {
            forEachLine(piece, [&](std::string_view line, qint64 index, size_t, size_t) {
                keep(line, index, 0);
                return true;
            });
        } else {
            const std::string_view t = piece.text;
            size_t at = 0;
            qint64 line = piece.firstLine;
            while (at < t.size()) {
                const size_t match = search.findFirst(t, at, scratch);
                if (match == std::string_view::npos)
                    break;
                const size_t start = lineStart(t, at, match, piece.rule);
                const size_t end = lineEnd(t, match, piece.rule);
                line += countLineBreaks(t, at, start, piece.rule);
                const std::string_view text = lineText(t.substr(start, end - start), piece.rule);
                if (collectsItems)
                    keep(text, line, match - start);
                else
                    keepLine(text, line);
                ++line;
                at = end;
            }
        }
        found.itemStarts.push_back(qsizetype(found.items.size()));
    }

    void findItemsInLine(std::string_view line, std::vector<int>& found) const
    {
        const TextSetSearch& search = matcher();
        search.findItems(line, found, scratchFor(search));
    }

private:
    const TextSetSearch& matcher() const { return matcher_->search(); }

    TextSetSearch::Scratch& scratchFor(const TextSetSearch& search) const
    {
        return threadScratch<std::unique_ptr<TextSetSearch::Scratch>>(
            matcher_->id, [&search] { return search.makeScratch(); });
    }

    std::shared_ptr<const SetMatcher> matcher_;
};

// The pieces between X and Y (see piecesBetween), found in a text given a piece of whole lines at
// a time. It holds the lines that an X or a Y crossing into the next piece could start in (a match
// of a text with k line feeds that does not end in what was seen starts after its (k + 1)-th last
// line feed) and, once X is found in the current segment, the text from X on: the piece to be.
class BetweenScan {
public:
    BetweenScan(const QString& x, const QString& y, Qt::CaseSensitivity caseOfX, LineRule rule)
        : typedX_(x)
        , typedY_(y)
        , caseOfX_(caseOfX)
        , rule_(rule)
    {
    }

    // Takes the next piece; calls found(at, text, line) for every piece between X and Y that
    // ends in it: its byte offset in the whole text, its bytes (valid until the next feed) and
    // the index of the line it starts in.
    template <class Found>
    void feed(std::string_view piece, Found&& found)
    {
        if (!started_)
            begin(piece);
        if (!yFinder_)
            return;
        buffer_.append(piece);
        const std::string_view text(buffer_);
        const size_t end = bufferStart_ + text.size();
        for (;;) {
            const std::optional<LiteralSearch::Match> y = yFinder_->find(text, relative(yResume_));
            if (!y)
                break;
            const size_t yAt = bufferStart_ + y->at;
            std::optional<size_t> pieceAt;
            if (xAt_ && xEnd_ <= yAt) {
                pieceAt = xAt_;
            } else {
                // No X lies wholly in what was seen before xResume_ (or before the X found, whose
                // match runs past this Y).
                const size_t from = xAt_ ? *xAt_ : xResume_;
                if (from <= yAt) {
                    if (const auto x = xFinder_->find(text.substr(0, y->at), relative(from)))
                        pieceAt = bufferStart_ + x->at;
                }
            }
            if (pieceAt)
                found(*pieceAt, text.substr(relative(*pieceAt), yAt - *pieceAt), lineOf(*pieceAt));
            segmentStart_ = xResume_ = yResume_ = yAt + y->length;
            xAt_.reset();
        }
        if (!xAt_) {
            if (const auto x = xFinder_->find(text, relative(xResume_))) {
                xAt_ = bufferStart_ + x->at;
                xEnd_ = *xAt_ + x->length;
            } else {
                xResume_ = resumeAfterLineFeeds(xResume_, end, xLineFeeds_);
            }
        }
        yResume_ = resumeAfterLineFeeds(yResume_, end, yLineFeeds_);
        // A Y may start before the X found: it ends the segment there, and X is looked for again.
        keepFrom(std::min(xAt_ ? *xAt_ : xResume_, yResume_));
    }

    // The first line of the text ends in CR LF; known after the first piece.
    bool crLfText() const { return crLfText_; }

private:
    void begin(std::string_view firstPiece)
    {
        started_ = true;
        crLfText_ = firstLineEndsInCrLf(firstPiece);
        QString x = typedX_;
        QString y = typedY_;
        if ((x.contains(QLatin1Char('\n')) || y.contains(QLatin1Char('\n'))) && crLfText_) {
            x.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            y.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        }
        // An empty Y cuts nothing: the whole text is the last segment, which is never searched.
        if (y.isEmpty())
            return;
        yFinder_.emplace(y, Qt::CaseSensitive);
        xFinder_.emplace(x, caseOfX_);
        xLineFeeds_ = x.count(QLatin1Char('\n'));
        yLineFeeds_ = y.count(QLatin1Char('\n'));
    }

    size_t relative(size_t at) const { return at - bufferStart_; }

    // Where a match of a text with lineFeeds line feeds that runs past end may start, at from or
    // later: after the (lineFeeds + 1)-th last line feed of [from, end), or from.
    size_t resumeAfterLineFeeds(size_t from, size_t end, qsizetype lineFeeds) const
    {
        const char* data = buffer_.data();
        size_t before = relative(end);
        for (qsizetype n = 0; n <= lineFeeds; ++n) {
            const void* lineFeed = ::memrchr(data + relative(from), '\n', before - relative(from));
            if (!lineFeed)
                return from;
            before = size_t(static_cast<const char*>(lineFeed) - data);
        }
        return bufferStart_ + before + 1;
    }

    qint64 lineOf(size_t at)
    {
        countedLines_ += countLineBreaks(buffer_, relative(counted_), relative(at), rule_);
        // A piece that starts on the LF of a CR LF lies in the line that break ends: the break is
        // counted with the next piece.
        const bool inCrLf = rule_ == LineRule::CrLf && at > bufferStart_ && buffer_[relative(at) - 1] == '\r'
            && buffer_[relative(at)] == '\n';
        counted_ = inCrLf ? at - 1 : at;
        return countedLines_;
    }

    // Drops the text before the line that holds `from`, counting its line breaks first.
    void keepFrom(size_t from)
    {
        const size_t start = bufferStart_ + lineStart(buffer_, 0, relative(from), rule_);
        if (start <= bufferStart_)
            return;
        if (counted_ < start) {
            countedLines_ += countLineBreaks(buffer_, relative(counted_), relative(start), rule_);
            counted_ = start;
        }
        buffer_.erase(0, relative(start));
        bufferStart_ = start;
    }

    const QString typedX_;
    const QString typedY_;
    const Qt::CaseSensitivity caseOfX_;
    const LineRule rule_;
    bool started_ = false;
    bool crLfText_ = false;
    std::optional<LiteralSearch> xFinder_;
    std::optional<LiteralSearch> yFinder_;
    qsizetype xLineFeeds_ = 0;
    qsizetype yLineFeeds_ = 0;
    // The text held, from bufferStart_ (a line start) on; offsets below are in the whole text.
    std::string buffer_;
    size_t bufferStart_ = 0;
    size_t segmentStart_ = 0;
    // Where the searches for X and for Y go on in the next piece.
    size_t xResume_ = 0;
    size_t yResume_ = 0;
    // The first X of the current segment, when found, and where its match ends.
    std::optional<size_t> xAt_;
    size_t xEnd_ = 0;
    // The line breaks before counted_.
    size_t counted_ = 0;
    qint64 countedLines_ = 0;
};

class PiecesBetween : public FileSearch {
public:
    PiecesBetween(const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
        : x_(x)
        , y_(y)
        , caseOfX_(caseOfX)
    {
    }

    bool sameAs(const FileSearch& other) const override
    {
        const auto* same = dynamic_cast<const PiecesBetween*>(&other);
        return same && same->x_ == x_ && same->y_ == y_ && same->caseOfX_ == caseOfX_;
    }

    bool searchesWholeText() const override { return true; }

    void searchText(std::string_view text, LineRule rule, FoundRows& found) const override
    {
        scanText(rule)->feed(text, found);
    }

    std::unique_ptr<TextScan> scanText(LineRule rule) const override
    {
        return std::make_unique<Scan>(BetweenScan(x_, y_, caseOfX_, rule), hashesTexts);
    }

private:
    class Scan : public TextScan {
    public:
        Scan(BetweenScan scan, bool hashesTexts)
            : scan_(std::move(scan))
            , hashesTexts_(hashesTexts)
        {
        }

        void feed(std::string_view piece, FoundRows& found) override
        {
            scan_.feed(piece, [&](size_t, std::string_view text, qint64 line) {
                found.texts.addUtf8(text, hashesTexts_);
                found.lines.push_back(line);
            });
            found.crLfText = scan_.crLfText();
        }

    private:
        BetweenScan scan_;
        const bool hashesTexts_;
    };

    const QString x_;
    const QString y_;
    const Qt::CaseSensitivity caseOfX_;
};

class PatternMatches : public FileSearch {
public:
    PatternMatches(const QString& pattern, Qt::CaseSensitivity mode, PatternScope scope)
        : pattern_(pattern)
        , mode_(mode)
        , scope_(scope)
        , search_(pattern, mode, scope)
        , id_(++lastId)
    {
    }

    bool sameAs(const FileSearch& other) const override
    {
        const auto* same = dynamic_cast<const PatternMatches*>(&other);
        return same && same->pattern_ == pattern_ && same->mode_ == mode_ && same->scope_ == scope_;
    }

    bool searchesWholeText() const override { return scope_ == PatternScope::WholeText; }
    bool takesUncheckedPieces() const override
    {
        return scope_ == PatternScope::EachLine && search_.error() == std::nullopt && search_.screensUncheckedBytes();
    }

    void searchPiece(const LinePiece& piece, FoundRows& found) const override
    {
        if (found.searchStopped)
            return;
        PatternSearch::Scratch& scratch = scratchFor();
        // Lines without a byte that every match holds are passed over; a pattern without one
        // (it may match an empty line) sees every line, the file's last empty one too.
        const std::string_view t = piece.text;
        if (!search_.screensLines()) {
            forEachLine(piece, [&](std::string_view line, qint64 index, size_t, size_t) {
                return matchLine(line, index, scratch, found);
            });
            return;
        }
        matchScreenedLines(t, piece.rule, piece.firstLine, piece.unchecked, scratch, found);
    }

    void searchText(std::string_view text, LineRule rule, FoundRows& found) const override
    {
        found.crLfText = firstLineEndsInCrLf(text);
        size_t counted = 0;
        qint64 line = 0;
        const PatternSearch::Outcome outcome
            = search_.forEachMatch(text, scratchFor(), [&](size_t start, std::span<const std::string_view> columns) {
                  line += countLineBreaks(text, counted, start, rule);
                  // A match that starts on the LF of a CR LF lies in the line that break ends.
                  const bool inCrLf = rule == LineRule::CrLf && start > 0 && start < text.size() && text[start - 1] == '\r'
                      && text[start] == '\n';
                  counted = inCrLf ? start - 1 : start;
                  keep(found, columns, line);
                  return true;
              });
        if (outcome != PatternSearch::Outcome::Done)
            found.searchStopped = stoppedText(outcome, line);
    }

private:
    // Matches the lines of t (whole lines, the first of index line) that hold the pattern's
    // screen. Unchecked bytes are screened as they are and each line screened in is checked
    // before its match, as keepUncheckedLine checks a line it keeps.
    void matchScreenedLines(std::string_view t, LineRule rule, qint64 line, bool unchecked,
        PatternSearch::Scratch& scratch, FoundRows& found) const
    {
        size_t at = 0;
        while (at < t.size()) {
            bool unsure = false;
            const size_t candidate
                = unchecked ? search_.nextCandidateUnchecked(t, at, unsure) : search_.nextCandidate(t, at);
            if (unsure) {
                // The lines from at on are checked, as the reader checks a piece, and screened as
                // text.
                std::string decoded;
                matchScreenedLines(checkedUtf8(t.substr(at), decoded), rule, line, false, scratch, found);
                return;
            }
            if (candidate == std::string_view::npos)
                break;
            const size_t start = lineStart(t, at, candidate, rule);
            const size_t end = lineEnd(t, candidate, rule);
            line += countLineBreaks(t, at, start, rule);
            const std::string_view text = lineText(t.substr(start, end - start), rule);
            std::string decoded;
            if (!matchLine(unchecked ? checkedUtf8(text, decoded) : text, line, scratch, found))
                return;
            ++line;
            at = end;
        }
    }

    // Keeps the matches of one line; false when the search of the file ends there.
    bool matchLine(std::string_view line, qint64 index, PatternSearch::Scratch& scratch, FoundRows& found) const
    {
        const PatternSearch::Outcome outcome
            = search_.forEachMatch(line, scratch, [&](size_t, std::span<const std::string_view> columns) {
                  keep(found, columns, index);
                  return true;
              });
        if (outcome == PatternSearch::Outcome::Done)
            return true;
        found.searchStopped = stoppedText(outcome, index);
        return false;
    }

    void keep(FoundRows& found, std::span<const std::string_view> columns, qint64 line) const
    {
        if (columns.size() == 1)
            found.texts.addUtf8(columns[0], hashesTexts);
        else
            found.texts.addColumns(columns, hashesTexts);
        found.lines.push_back(line);
    }

    static QString stoppedText(PatternSearch::Outcome outcome, qint64 line)
    {
        const QString limit = PatternSearch::limitText(outcome);
        if (limit.isEmpty())
            return QStringLiteral("The pattern could not be matched from line %1 on; the rest of the file was not searched.")
                .arg(line + 1);
        return QStringLiteral("The pattern reached %1 in line %2; the rest of the file was not searched.")
            .arg(limit)
            .arg(line + 1);
    }

    PatternSearch::Scratch& scratchFor() const
    {
        return threadScratch<PatternSearch::ScratchPointer>(id_, [this] { return search_.makeScratch(); });
    }

    static inline std::atomic<quint64> lastId{0};
    const QString pattern_;
    const Qt::CaseSensitivity mode_;
    const PatternScope scope_;
    const PatternSearch search_;
    const quint64 id_;
};

} // namespace

void FileSearch::searchPiece(const LinePiece&, FoundRows&) const { }

void keepWrittenPrefix(const FileSearch& search, const QString& path, FoundRows& found)
{
    if (search.writtenRows && search.writtenRows->sourcePrefix)
        found.writtenPrefix = search.writtenRows->sourcePrefix(path);
}

void FileSearch::keepLine(FoundRows& found, std::string_view line, qint64 index, bool mayHoldSurrogate) const
{
    // Room for a few rows at once: a small file's rows would otherwise grow their arrays row by
    // row, several allocations for each file.
    constexpr size_t kFirstRows = 16;
    constexpr size_t kFirstWrittenBytes = 1024;
    if (found.lines.capacity() == 0)
        found.lines.reserve(kFirstRows);
    found.lines.push_back(index);
    if (!writtenRows) {
        found.texts.addUtf8(line, hashesTexts);
        return;
    }
    if (found.writtenEnds.capacity() == 0)
        found.writtenEnds.reserve(kFirstRows);
    // Room for the whole row at once: appending a very long line and then its end would double
    // the room for it.
    const size_t needed = found.written.size() + found.writtenPrefix.size() + line.size() + 1;
    if (needed > found.written.capacity())
        found.written.reserve(std::max({needed, 2 * found.written.capacity(), kFirstWrittenBytes}));
    appendBytes(found.written, found.writtenPrefix);
    // As the text the list would keep is written: an encoded lone surrogate as its UTF-16 is.
    if (mayHoldSurrogate && holdsEncodedSurrogate(line)) {
        const QByteArray utf8 = utf16FromGeneralizedUtf8(line).toUtf8();
        appendBytes(found.written, std::string_view(utf8.constData(), size_t(utf8.size())));
    } else {
        appendBytes(found.written, line);
    }
    found.written.push_back(writtenRows->rowEnd);
    found.writtenEnds.push_back(found.written.size());
}

void FileSearch::keepUncheckedLine(FoundRows& found, std::string_view line, qint64 index) const
{
    thread_local std::string decoded;
    keepLine(found, checkedUtf8(line, decoded), index);
    // The room of a very long line is not kept for the rest of the worker's life.
    constexpr size_t kMostKeptRoom = size_t(1) << 20;
    if (decoded.capacity() > kMostKeptRoom)
        decoded = std::string();
}

void FileSearch::searchText(std::string_view, LineRule, FoundRows&) const { }

qint64 FileSearch::linesIn(const LinePiece& piece)
{
    const std::string_view t = piece.text;
    qint64 lines = countLineBreaks(t, 0, t.size(), piece.rule);
    if (!t.empty() && !endsInBreak(t, piece.rule))
        ++lines; // the file's last line, without a break
    else if (piece.endsFile && (isMarkedRule(piece.rule) || piece.emptyText))
        ++lines; // the line after the last break, or the empty text's one line
    return lines;
}

std::shared_ptr<FileSearch> searchEveryLine()
{
    return std::make_shared<EveryLine>();
}

std::shared_ptr<FileSearch> searchLinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
{
    return std::make_shared<LinesWithText>(text, mode, containing);
}

std::shared_ptr<FileSearch> searchLinesNumbered(const std::vector<double>& numbers)
{
    return std::make_shared<LinesNumbered>(numbers);
}

std::shared_ptr<FileSearch> searchTextsOfSet(const QStringList& items, Qt::CaseSensitivity mode)
{
    return std::make_shared<TextsOfSet>(items, mode);
}

std::shared_ptr<FileSearch> searchTextsOfSetCollecting(const FileSearch& textSetSearch, bool collectsItems)
{
    auto search = std::make_shared<TextsOfSet>(static_cast<const TextsOfSet&>(textSetSearch));
    search->collectsItems = collectsItems;
    return search;
}

void findItemsOfSet(const FileSearch& textSetSearch, std::string_view line, std::vector<int>& found)
{
    static_cast<const TextsOfSet&>(textSetSearch).findItemsInLine(line, found);
}

std::shared_ptr<FileSearch> searchPatternMatches(const QString& pattern, Qt::CaseSensitivity mode, PatternScope scope)
{
    return std::make_shared<PatternMatches>(pattern, mode, scope);
}

std::shared_ptr<FileSearch> searchPiecesBetween(const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
{
    return std::make_shared<PiecesBetween>(x, y, caseOfX);
}

bool firstLineEndsInCrLf(std::string_view text)
{
    const size_t lineFeed = text.find('\n');
    return lineFeed != std::string_view::npos && lineFeed > 0 && text[lineFeed - 1] == '\r';
}

std::vector<RawPiece> piecesBetween(std::string_view text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
{
    std::vector<RawPiece> found;
    BetweenScan(x, y, caseOfX, LineRule::Stream).feed(text, [&](size_t at, std::string_view piece, qint64) {
        found.push_back({at, piece.size()});
    });
    return found;
}

} // namespace strandel
