#include "engine/TextFinder.h"

#include <emmintrin.h>

#include <algorithm>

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
// place where the needle can match must pass the screen. When many places pass the screen and
// fail (a needle made of common units), the rest of the search goes to fallback, which is linear.
template <typename MatchesAt, typename Fallback>
qsizetype findScreened(QStringView text, qsizetype n, qsizetype from, const UnitChoice& first, const UnitChoice& last,
    MatchesAt matchesAt, Fallback fallback)
{
    const char16_t* t = text.utf16();
    const qsizetype lastStart = text.size() - n;
    qsizetype i = std::max<qsizetype>(from, 0);
    const qsizetype start = i;
    qsizetype failedChecks = 0;
    const auto tooManyFailed = [&](qsizetype at) { return ++failedChecks > 64 + (at - start) / 16; };
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
        unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_and_si128(matchesOneOf(starts, first), matchesOneOf(ends, last))));
        while (mask != 0) {
            const qsizetype at = i + __builtin_ctz(mask) / 2;
            if (matchesAt(at))
                return at;
            if (tooManyFailed(at))
                return fallback(at + 1);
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

} // namespace

TextFinder::TextFinder(const QString& pattern, Qt::CaseSensitivity sensitivity)
    : pattern_(pattern)
    , exact_(sensitivity == Qt::CaseSensitive)
    , matcher_(pattern, sensitivity)
    , caselessFirst_(pattern.isEmpty() ? std::nullopt : asciiFold(pattern.front()))
    , caselessLast_(pattern.isEmpty() ? std::nullopt : asciiFold(pattern.back()))
{
}

qsizetype TextFinder::indexIn(QStringView text, qsizetype from) const
{
    const qsizetype n = pattern_.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    const auto rest = [&](qsizetype at) { return matcher_.indexIn(text, at); };
    if (exact_) {
        const char16_t* needle = QStringView(pattern_).utf16();
        return findScreened(text, n, from, exactly(needle[0]), exactly(needle[n - 1]),
            [&](qsizetype at) { return std::equal(needle, needle + n, text.utf16() + at); }, rest);
    }
    if (!caselessFirst_ || !caselessLast_)
        return matcher_.indexIn(text, from);
    // The matcher itself decides each place that passes the screen, over the text up to the
    // place's end, so that it sees the units before it as in a search of the whole text.
    return findScreened(text, n, from, foldingTo(*caselessFirst_), foldingTo(*caselessLast_),
        [&](qsizetype at) { return matcher_.indexIn(text.first(at + n), at) == at; }, rest);
}

} // namespace strandel
