#include "engine/LineSelectors.h"

#include <QStringMatcher>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace strandel {

namespace {

// The first place at or after from where text holds needle (not empty), comparing code units as
// a case-sensitive QStringMatcher does; -1 when there is none. Eight places at a time are
// screened by the needle's first and last units, which rules out nearly all of them at once.
qsizetype findExact(QStringView text, QStringView needle, qsizetype from)
{
    const char16_t* t = text.utf16();
    const char16_t* p = needle.utf16();
    const qsizetype n = needle.size();
    const qsizetype lastStart = text.size() - n;
    const auto matchesAt = [&](qsizetype at) { return std::equal(p, p + n, t + at); };
    const __m128i first = _mm_set1_epi16(short(p[0]));
    const __m128i last = _mm_set1_epi16(short(p[n - 1]));
    qsizetype i = std::max<qsizetype>(from, 0);
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
        unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, first), _mm_cmpeq_epi16(ends, last))));
        while (mask != 0) {
            const qsizetype at = i + __builtin_ctz(mask) / 2;
            if (matchesAt(at))
                return at;
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
    for (; i <= lastStart; ++i) {
        if (matchesAt(i))
            return i;
    }
    return -1;
}

class EveryLine : public LineSelector {
public:
    qsizetype nextSelected(const TextSpans&, qsizetype from, qsizetype) const override { return from; }
};

class LinesWithText : public LineSelector {
public:
    LinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
        : matcher_(text, mode)
        , text_(text)
        , exact_(mode == Qt::CaseSensitive)
        , empty_(text.isEmpty())
        , containing_(containing)
        ,
        // A text with a line break could match across the end of a line in the file's text. The
        // search for a line without the text stops at the first such line, so it goes line by
        // line: a search of the whole text would look ahead to the next match for every line.
        searchWholeText_(
            containing && !text.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    {
    }

    qsizetype nextSelected(const TextSpans& lines, qsizetype from, qsizetype to) const override
    {
        return searchWholeText_ ? nextInText(lines, from, to) : nextLineByLine(lines, from, to);
    }

private:
    bool lineContains(QStringView line) const
    {
        if (line.isEmpty())
            return false;
        return empty_ || find(line, 0) >= 0;
    }

    qsizetype nextLineByLine(const TextSpans& lines, qsizetype from, qsizetype to) const
    {
        for (qsizetype j = from; j < to; ++j) {
            if (lineContains(lines.at(j)) == containing_)
                return j;
        }
        return to;
    }

    // One search over the text of lines [from, to) for the first line containing the text; a
    // match lies inside one line, since the text holds no line break.
    qsizetype nextInText(const TextSpans& lines, qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return to;
        const TextSpans::Span& last = lines.span(to - 1);
        const QStringView text = QStringView(lines.text()).first(last.start + last.length);
        const qsizetype found = find(text, lines.span(from).start);
        return found < 0 ? to : lines.firstStartingAfter(found, from, to) - 1;
    }

    qsizetype find(QStringView text, qsizetype from) const
    {
        return exact_ ? findExact(text, text_, from) : matcher_.indexIn(text, from);
    }

    QStringMatcher matcher_;
    QString text_;
    bool exact_;
    bool empty_;
    bool containing_;
    bool searchWholeText_;
};

class LinesNumbered : public LineSelector {
public:
    explicit LinesNumbered(const std::vector<double>& numbers)
    {
        for (double value : numbers) {
            if (value >= 1 && value == std::floor(value) && value < 1e15)
                numbers_.push_back(qsizetype(value));
        }
        std::sort(numbers_.begin(), numbers_.end());
    }

    qsizetype nextSelected(const TextSpans&, qsizetype from, qsizetype to) const override
    {
        const auto next = std::lower_bound(numbers_.begin(), numbers_.end(), from + 1);
        return next != numbers_.end() && *next - 1 < to ? *next - 1 : to;
    }

    qsizetype linesNeeded() const override { return numbers_.empty() ? 0 : numbers_.back(); }

private:
    std::vector<qsizetype> numbers_;
};

} // namespace

std::unique_ptr<LineSelector> selectEveryLine()
{
    return std::make_unique<EveryLine>();
}

std::unique_ptr<LineSelector> selectLinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
{
    return std::make_unique<LinesWithText>(text, mode, containing);
}

std::unique_ptr<LineSelector> selectLinesNumbered(const std::vector<double>& numbers)
{
    return std::make_unique<LinesNumbered>(numbers);
}

} // namespace strandel
