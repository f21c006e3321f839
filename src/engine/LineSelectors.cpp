#include "engine/LineSelectors.h"

#include <QStringMatcher>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace strandel {

namespace {

// Up to three code units that a needle's first (or last) unit may stand for in the text.
struct UnitChoice {
    char16_t units[3];
};

UnitChoice exactly(char16_t unit)
{
    return {{unit, unit, unit}};
}

// The units that the case-insensitive search folds to the ASCII character folded (itself a case
// fold): the two cases of a letter, and the Kelvin sign and the long s, which fold to k and s.
UnitChoice foldingTo(char16_t folded)
{
    const char16_t upper = folded >= u'a' && folded <= u'z' ? char16_t(folded - 32) : folded;
    const char16_t special = folded == u'k' ? u'\u212A' : folded == u's' ? u'\u017F' : folded;
    return {{folded, upper, special}};
}

__m128i matchesOneOf(__m128i units, const UnitChoice& choice)
{
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(short(choice.units[0]))),
                            _mm_cmpeq_epi16(units, _mm_set1_epi16(short(choice.units[1])))),
        _mm_cmpeq_epi16(units, _mm_set1_epi16(short(choice.units[2]))));
}

bool isOneOf(char16_t unit, const UnitChoice& choice)
{
    return unit == choice.units[0] || unit == choice.units[1] || unit == choice.units[2];
}

// The first place at or after from where the needle (n units, n > 0) matches in text, as
// matchesAt decides; -1 when there is none. Eight places at a time are screened by the units the
// needle's first and last units may stand for, which rules out nearly all of them at once; every
// place where the needle can match must pass the screen.
template <typename MatchesAt>
qsizetype findScreened(
    QStringView text, qsizetype n, qsizetype from, const UnitChoice& first, const UnitChoice& last, MatchesAt matchesAt)
{
    const char16_t* t = text.utf16();
    const qsizetype lastStart = text.size() - n;
    qsizetype i = std::max<qsizetype>(from, 0);
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
        unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_and_si128(matchesOneOf(starts, first), matchesOneOf(ends, last))));
        while (mask != 0) {
            const qsizetype at = i + __builtin_ctz(mask) / 2;
            if (matchesAt(at))
                return at;
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
    for (; i <= lastStart; ++i) {
        if (isOneOf(t[i], first) && isOneOf(t[i + n - 1], last) && matchesAt(i))
            return i;
    }
    return -1;
}

// The ASCII character a needle's unit folds to, or nothing when it folds to something else.
std::optional<char16_t> asciiFold(QChar unit)
{
    if (unit.isSurrogate())
        return std::nullopt;
    const char16_t folded = unit.toCaseFolded().unicode();
    return folded < 0x80 ? std::optional<char16_t>(folded) : std::nullopt;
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

    std::optional<LineScreen> screen() const override
    {
        const bool ascii = std::all_of(text_.begin(), text_.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!searchWholeText_ || !ascii)
            return std::nullopt;
        return LineScreen{text_.toLatin1(), !exact_};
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
        const qsizetype n = text_.size();
        if (exact_) {
            const char16_t* needle = QStringView(text_).utf16();
            return findScreened(text, n, from, exactly(needle[0]), exactly(needle[n - 1]),
                [&](qsizetype at) { return std::equal(needle, needle + n, text.utf16() + at); });
        }
        if (!caselessFirst_ || !caselessLast_)
            return matcher_.indexIn(text, from);
        // The matcher itself decides each place that passes the screen, over the text up to the
        // place's end, so that it sees the units before it as in a search of the whole text.
        return findScreened(text, n, from, foldingTo(*caselessFirst_), foldingTo(*caselessLast_),
            [&](qsizetype at) { return matcher_.indexIn(text.first(at + n), at) == at; });
    }

    QStringMatcher matcher_;
    QString text_;
    bool exact_;
    // The ASCII folds of the text's first and last units, when they have one.
    std::optional<char16_t> caselessFirst_ = text_.isEmpty() ? std::nullopt : asciiFold(text_.front());
    std::optional<char16_t> caselessLast_ = text_.isEmpty() ? std::nullopt : asciiFold(text_.back());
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
