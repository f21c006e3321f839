/*
 * Answers which items of a text set occur in a line. For each comparison mode, on first use,
 * TextSetMatcher builds an Automaton. It groups the items by distinct non-empty text, folded in
 * the case-insensitive mode. It then compiles those texts into a table-driven Aho-Corasick
 * automaton over code-unit classes, or keeps one QStringMatcher per text when the table would be
 * too large. Each findItems call starts a new generation of marks, fills matched_ by scan or
 * searchEach, and expands each matched text into the indices of the items holding it.
 */
#include "engine/TextSetMatcher.h"

#include <QHash>
#include <QStringMatcher>

#include <algorithm>
#include <cstdint>
#include <deque>

namespace strandel {

namespace {

// Above this many table cells (4 bytes each) the set is searched text by text instead.
constexpr std::size_t kMaxTableCells = std::size_t(1) << 23;
// In a table move, the top bit marks a target state where some text ends. The low 31 bits hold the
// target's row offset.
constexpr std::uint32_t kHasOutput = 0x80000000u;
constexpr std::uint32_t kStateMask = 0x7fffffffu;

// These are the UTF-16 surrogate ranges. A high unit followed by a low unit is one code point.
bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

QString foldedText(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // A pair is folded as one code point, since each half alone has no fold. A lone surrogate
        // falls to the single-unit branch and comes out unchanged.
        if (isHigh(u) && i + 1 < n && isLow(text[i + 1].unicode())) {
            const char32_t code = QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            if (QChar::requiresSurrogates(code)) {
                folded += QChar(QChar::highSurrogate(code));
                folded += QChar(QChar::lowSurrogate(code));
            } else {
                folded += QChar(char16_t(code));
            }
            ++i;
        } else {
            folded += QChar(char16_t(QChar::toCaseFolded(char32_t(u))));
        }
    }
    return folded;
}

// The texts of the set, distinct and non-empty, for one comparison mode; each knows the items
// that hold it.
class TextSetMatcher::Automaton {
public:
    // Example: with fold on, items "ab", "", "AB", "ab" give emptyItems_ {1}, the single pattern
    // "ab", and itemsOf_ {{0, 2, 3}}.
    Automaton(const QStringList& items, bool fold)
        : fold_(fold)
    {
        QHash<QString, int> patternOf;
        QStringList patterns;
        for (int index = 0; index < items.size(); ++index) {
            if (items[index].isEmpty()) {
                emptyItems_.push_back(index);
                continue;
            }
            const QString text = fold ? foldedText(items[index]) : items[index];
            auto it = patternOf.constFind(text);
            if (it == patternOf.constEnd()) {
                it = patternOf.insert(text, int(patterns.size()));
                patterns << text;
                itemsOf_.emplace_back();
            }
            itemsOf_[size_t(*it)].push_back(index);
        }
        seen_.assign(patterns.size(), 0);
        if (!buildTable(patterns)) {
            for (const QString& pattern : patterns)
                matchers_.emplace_back(pattern, Qt::CaseSensitive);
        }
    }

    void findItems(QStringView line, std::vector<int>& found)
    {
        found.clear();
        // An empty line holds no item, not even an empty one. Any non-empty line yields every
        // empty item.
        if (line.isEmpty())
            return;
        found = emptyItems_;
        matched_.clear();
        if (!itemsOf_.empty()) {
            // When the counter wraps to 0, all marks are cleared. Otherwise a mark left from an
            // old line could equal the new generation and hide a text.
            if (++generation_ == 0) {
                std::fill(seen_.begin(), seen_.end(), 0);
                generation_ = 1;
            }
            if (matchers_.empty())
                scan(line);
            else
                searchEach(line);
        }
        for (const int pattern : matched_)
            found.insert(found.end(), itemsOf_[size_t(pattern)].begin(), itemsOf_[size_t(pattern)].end());
        // Each itemsOf_ list and emptyItems_ are already ascending, so sorting is needed only when
        // two or more of them were joined.
        if (matched_.size() > 1 || (!matched_.empty() && !emptyItems_.empty()))
            std::sort(found.begin(), found.end());
    }

private:
    bool buildTable(const QStringList& patterns)
    {
        std::size_t totalLength = 0;
        std::vector<bool> used(0x10000, false);
        // Each distinct code unit used in the texts gets its own class, numbered from 1. For
        // example, "he" and "she" use h, e and s, giving 4 classes.
        int classes = 1; // class 0: a code unit that no text holds
        unitClass_.assign(0x10000, 0);
        for (const QString& pattern : patterns) {
            totalLength += std::size_t(pattern.size());
            for (const QChar c : pattern) {
                if (!used[c.unicode()]) {
                    used[c.unicode()] = true;
                    unitClass_[c.unicode()] = std::uint32_t(classes++);
                }
            }
        }
        classes_ = std::size_t(classes);
        // There are at most totalLength + 1 states: the root plus one per code unit. "he" and
        // "she" would need at most 6 × 4 = 24 cells.
        if ((totalLength + 1) * classes_ > kMaxTableCells)
            return false;

        // The trie, then the failure links breadth first, completing every missing move.
        constexpr std::uint32_t kNone = 0xffffffffu;
        // The table is flat: the move from a state on a class is at index state * classes_ +
        // class.
        std::vector<std::uint32_t> next(classes_, kNone);
        output_.assign(1, -1);
        for (int p = 0; p < patterns.size(); ++p) {
            std::uint32_t state = 0;
            for (const QChar c : patterns[p]) {
                std::uint32_t& target = next[state * classes_ + unitClass_[c.unicode()]];
                if (target == kNone) {
                    target = std::uint32_t(output_.size());
                    output_.push_back(-1);
                    next.resize(next.size() + classes_, kNone);
                }
                state = next[state * classes_ + unitClass_[c.unicode()]];
            }
            output_[state] = p;
        }
        const std::size_t states = output_.size();
        std::vector<std::uint32_t> failure(states, 0);
        outputLink_.assign(states, -1);
        std::deque<std::uint32_t> queue;
        // The root's missing moves loop back to the root. Its children fail to the root and seed
        // the breadth-first walk.
        for (std::size_t c = 0; c < classes_; ++c) {
            std::uint32_t& target = next[c];
            if (target == kNone) {
                target = 0;
            } else {
                failure[target] = 0;
                queue.push_back(target);
            }
        }
        while (!queue.empty()) {
            const std::uint32_t state = queue.front();
            queue.pop_front();
            const std::uint32_t fail = failure[state];
            // The output link is the failure state itself if a text ends there; otherwise it is
            // that state's own link, which was set earlier because failure states are shallower.
            outputLink_[state] = output_[fail] >= 0 ? int(fail) : outputLink_[fail];
            for (std::size_t c = 0; c < classes_; ++c) {
                std::uint32_t& target = next[state * classes_ + c];
                if (target == kNone) {
                    // The failure state's row is already complete, being shallower, so a missing
                    // move simply copies its move.
                    target = next[fail * classes_ + c];
                } else {
                    failure[target] = next[fail * classes_ + c];
                    queue.push_back(target);
                }
            }
        }
        // Each move holds the row of its target state in the table, so that a step needs no multiplication.
        for (std::uint32_t& target : next) {
            const bool hasOutput = output_[target] >= 0 || outputLink_[target] >= 0;
            // With at most 2^23 cells, every row offset fits below the flag bit.
            target = std::uint32_t(target * classes_) | (hasOutput ? kHasOutput : 0);
        }
        moves_ = std::move(next);

        // The case-insensitive mode folds each code unit of the line on the way in.
        inputClass_ = unitClass_;
        if (fold_) {
            // Single units are folded through the table. Surrogates keep their own class here,
            // because scan folds them in pairs.
            for (std::uint32_t u = 0; u < 0x10000; ++u) {
                if (!isHigh(char16_t(u)) && !isLow(char16_t(u)))
                    inputClass_[u] = unitClass_[char16_t(QChar::toCaseFolded(char32_t(u)))];
            }
        }
        return true;
    }

    void scan(QStringView line)
    {
        const char16_t* text = reinterpret_cast<const char16_t*>(line.data());
        const qsizetype n = line.size();
        const std::uint32_t* moves = moves_.data();
        std::uint32_t row = 0;
        const auto step = [&](std::uint32_t cls) {
            const std::uint32_t move = moves[row + cls];
            row = move & kStateMask;
            return (move & kHasOutput) != 0;
        };
        const auto state = [&] { return std::uint32_t(row / classes_); };
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i];
            bool hit;
            // In fold mode, a pair in the line is folded as one code point, matching how the texts
            // were folded. A fold needing two units is stepped unit by unit, with a check after
            // each.
            if (fold_ && isHigh(u) && i + 1 < n && isLow(text[i + 1])) {
                const char32_t code = QChar::toCaseFolded(QChar::surrogateToUcs4(u, text[i + 1]));
                ++i;
                if (QChar::requiresSurrogates(code)) {
                    hit = step(unitClass_[QChar::highSurrogate(code)]);
                    // collect returns true once every text has been found, and nothing later in
                    // the line can add one, so the scan stops.
                    if (hit && collect(state()))
                        return;
                    hit = step(unitClass_[QChar::lowSurrogate(code)]);
                } else {
                    hit = step(unitClass_[char16_t(code)]);
                }
            } else {
                hit = step(inputClass_[u]);
            }
            if (hit && collect(state()))
                return;
        }
    }

    // Marks every text that ends at this state; true once every text has been found. A text
    // already marked in this line had its shorter suffixes marked with it, so the walk stops there.
    bool collect(std::uint32_t state)
    {
        // The walk starts at the state itself if a text ends there, otherwise at its nearest
        // output link.
        for (int s = output_[state] >= 0 ? int(state) : outputLink_[state]; s >= 0; s = outputLink_[size_t(s)]) {
            const int pattern = output_[size_t(s)];
            if (seen_[size_t(pattern)] == generation_)
                break;
            seen_[size_t(pattern)] = generation_;
            matched_.push_back(pattern);
        }
        // The count is of distinct texts, not items.
        return matched_.size() == itemsOf_.size();
    }

    void searchEach(QStringView line)
    {
        // The whole line is folded once here, not once per text. Patterns are tested in order, so
        // matched_ comes out ascending and no marks are needed.
        const QString folded = fold_ ? foldedText(line) : QString();
        const QStringView text = fold_ ? QStringView(folded) : line;
        for (int p = 0; p < int(matchers_.size()); ++p) {
            if (matchers_[size_t(p)].indexIn(text) >= 0)
                matched_.push_back(p);
        }
    }

    bool fold_;
    std::vector<int> emptyItems_;
    std::vector<std::vector<int>> itemsOf_; // per distinct text, the items that hold it
    std::vector<std::uint32_t> unitClass_;
    std::vector<std::uint32_t> inputClass_;
    std::size_t classes_ = 0;
    std::vector<std::uint32_t> moves_;
    std::vector<int> output_; // per state, the text ending there, or -1
    std::vector<int> outputLink_; // per state, the nearest shorter state where a text ends, or -1
    std::vector<QStringMatcher> matchers_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t generation_ = 0;
    std::vector<int> matched_;
};

TextSetMatcher::TextSetMatcher(QStringList items)
    : items_(std::move(items))
{
}

TextSetMatcher::~TextSetMatcher() = default;

TextSetMatcher::Automaton& TextSetMatcher::automaton(Qt::CaseSensitivity mode)
{
    // Each mode's automaton is built on first request and reused after that. Any mode other than
    // CaseInsensitive uses the exact one.
    std::unique_ptr<Automaton>& slot = mode == Qt::CaseInsensitive ? folded_ : exact_;
    if (!slot)
        slot = std::make_unique<Automaton>(items_, mode == Qt::CaseInsensitive);
    return *slot;
}

void TextSetMatcher::findItems(QStringView line, Qt::CaseSensitivity mode, std::vector<int>& found)
{
    automaton(mode).findItems(line, found);
}

} // namespace strandel
