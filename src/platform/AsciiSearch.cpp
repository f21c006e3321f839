/*
 * Finds a needle in bytes using SSE2. Sixteen candidate starts are screened at once by comparing
 * the needle's first and last bytes, in both letter cases when caseless. Each start that passes is
 * confirmed by a full compare. Starts too close to the end for a whole block are tried one by one.
 */
#include "platform/AsciiSearch.h"

#include <emmintrin.h>

#include <cstring>
#include <utility>

namespace strandel {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

}  // namespace

size_t findAscii(std::string_view bytes, size_t from, std::string_view needle, bool caseless)
{
    const size_t n = needle.size();
    if (bytes.size() < n)
        return std::string_view::npos;
    const size_t lastStart = bytes.size() - n;
    const auto both = [caseless](char c) {
        const char lower = asciiLower(c);
        // For a caseless letter the pair holds its lower and upper forms; otherwise both halves
        // hold the byte itself.
        const char upper = caseless && lower >= 'a' && lower <= 'z' ? char(lower - 32) : c;
        return std::pair{_mm_set1_epi8(caseless ? lower : c), _mm_set1_epi8(upper)};
    };
    const auto [firstA, firstB] = both(needle.front());
    const auto [lastA, lastB] = both(needle.back());
    const auto matchesAt = [&](size_t at) {
        if (!caseless)
            return std::memcmp(bytes.data() + at, needle.data(), n) == 0;
        for (size_t k = 0; k < n; ++k) {
            if (asciiLower(bytes[at + k]) != asciiLower(needle[k]))
                return false;
        }
        return true;
    };
    size_t i = from;
    // Blocks run only while all sixteen starts are at most lastStart, so the ends load stays
    // inside bytes: size 40 with n 5 gives blocks at 0 and 16, then tail starts 32 to 35.
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i + n - 1));
        const __m128i first = _mm_or_si128(_mm_cmpeq_epi8(starts, firstA), _mm_cmpeq_epi8(starts, firstB));
        const __m128i last = _mm_or_si128(_mm_cmpeq_epi8(ends, lastA), _mm_cmpeq_epi8(ends, lastB));
        // Bits are taken lowest first, so the earliest match in the block is returned; mask &=
        // mask - 1 clears each bit once tried.
        for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(first, last))); mask != 0; mask &= mask - 1) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            if (matchesAt(at))
                return at;
        }
    }
    for (; i <= lastStart; ++i) {
        if (matchesAt(i))
            return i;
    }
    return std::string_view::npos;
}

}  // namespace strandel
