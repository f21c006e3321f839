/*
 * Finds candidate match starts in a byte buffer in wide steps: AVX2 kernels run when the processor
 * reports AVX2 support, and SSE2 or scalar loops run otherwise. Each public routine first runs its
 * widest kernel, which moves a shared index past blocks where nothing passes. The next kernel or
 * scalar loop then carries on from that index, so no start is skipped or screened twice.
 * screenStarts and screenByNibbles return a block of starts with a bit mask of the ones that
 * passed. findBytePair returns the first position of either of up to two byte pairs.
 */
#include "rows/ByteScreen.h"

#include <immintrin.h>

#include <algorithm>

namespace strandel {

namespace {

bool hasAvx2()
{
    // A function-local static, so the processor query runs once and later calls only read the
    // cached answer.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// OR-ing mask bits into the byte lets one comparison accept every byte that differs from the value
// only in those bits. For example, orMask 0x20 with value 0x61 accepts both 0x41 and 0x61.
bool passes(const unsigned char* bytes, size_t at, const PairScreen& s)
{
    return (bytes[at + s.offset[0]] | s.orMask[0]) == s.value[0]
        && (bytes[at + s.offset[1]] | s.orMask[1]) == s.value[1];
}

struct ScreenVectors {
    __m256i orMask[2];
    __m256i value[2];
};

// Broadcasts each mask and value to all 32 lanes once per call, not once per block.
__attribute__((target("avx2"))) ScreenVectors screenVectors(const PairScreen& s)
{
    return {{_mm256_set1_epi8(char(s.orMask[0])), _mm256_set1_epi8(char(s.orMask[1]))},
        {_mm256_set1_epi8(char(s.value[0])), _mm256_set1_epi8(char(s.value[1]))}};
}

// Bytes of 32 starts from p that pass the screen: 0xFF.
__attribute__((target("avx2"), always_inline)) inline __m256i screenBlockAvx2(
    const unsigned char* p, const PairScreen& s, const ScreenVectors& v)
{
    // Lane k of a and b holds the two screened bytes of start p + k. cmpeq gives 0xFF per equal
    // lane, and the AND keeps only lanes where both bytes matched.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + s.offset[0]));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + s.offset[1]));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, v.orMask[0]), v.value[0]),
        _mm256_cmpeq_epi8(_mm256_or_si256(b, v.orMask[1]), v.value[1]));
}

// Each kernel advances i over the blocks where no start passes and returns true with the block
// at i when one does.
__attribute__((target("avx2"))) bool screenStartsAvx2(
    const unsigned char* bytes, size_t& i, size_t endStart, const PairScreen& s, ScreenedBlock& found)
{
    const ScreenVectors v = screenVectors(s);
        // Screens two 32-start blocks per step. i + 64 <= endStart keeps all 64 starts below
        // endStart, and testz skips the step cheaply when no lane passed.
        for (; i + 64 <= endStart; i += 64) {
        const __m256i low = screenBlockAvx2(bytes + i, s, v);
        const __m256i high = screenBlockAvx2(bytes + i + 32, s, v);
        const __m256i either = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(either, either))
            continue;
        // The low block gives mask bits 0..31 and the high block bits 32..63, so bit k is start i
        // + k. Casting through uint32_t first stops a negative movemask result from sign-extending
        // into the high half.
        found = {i, 64,
            std::uint64_t(std::uint32_t(_mm256_movemask_epi8(low)))
                | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(high))) << 32};
        return true;
    }
    // Once the 64-wide loop has run out, fewer than 64 starts remain, so this loop runs at most
    // once.
    for (; i + 32 <= endStart; i += 32) {
        const std::uint32_t bits = std::uint32_t(_mm256_movemask_epi8(screenBlockAvx2(bytes + i, s, v)));
        if (bits != 0) {
            found = {i, 32, bits};
            return true;
        }
    }
    return false;
}

// The same screen as the AVX2 kernel, 16 starts per step, returning a 16-bit mask.
bool screenStartsSse2(const unsigned char* bytes, size_t& i, size_t endStart, const PairScreen& s, ScreenedBlock& found)
{
    const __m128i or0 = _mm_set1_epi8(char(s.orMask[0]));
    const __m128i or1 = _mm_set1_epi8(char(s.orMask[1]));
    const __m128i value0 = _mm_set1_epi8(char(s.value[0]));
    const __m128i value1 = _mm_set1_epi8(char(s.value[1]));
    for (; i + 16 <= endStart; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + s.offset[0]));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + s.offset[1]));
        const unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(_mm_or_si128(a, or0), value0), _mm_cmpeq_epi8(_mm_or_si128(b, or1), value1))));
        if (bits != 0) {
            found = {i, 16, bits};
            return true;
        }
    }
    return false;
}

// Looks for the pairs (first[0], second[0]) and (first[count - 1], second[count - 1]); with count
// 1 both are the same pair. The second load starts one byte later, so lane k compares bytes i + k
// and i + k + 1. i + 33 <= end keeps both bytes of every lane below end.
__attribute__((target("avx2"))) bool findBytePairAvx2(const unsigned char* bytes, size_t& i, size_t end,
    const std::uint8_t* first, const std::uint8_t* second, int count)
{
    const __m256i first0 = _mm256_set1_epi8(char(first[0]));
    const __m256i second0 = _mm256_set1_epi8(char(second[0]));
    const __m256i first1 = _mm256_set1_epi8(char(first[count - 1]));
    const __m256i second1 = _mm256_set1_epi8(char(second[count - 1]));
    for (; i + 33 <= end; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i pairs
            = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, first0), _mm256_cmpeq_epi8(b, second0)),
                _mm256_and_si256(_mm256_cmpeq_epi8(a, first1), _mm256_cmpeq_epi8(b, second1)));
        const std::uint32_t bits = std::uint32_t(_mm256_movemask_epi8(pairs));
        if (bits != 0) {
            // The lowest set bit is the earliest pair. For example, bits 0b1000 moves i forward by
            // 3.
            i += size_t(__builtin_ctz(bits));
            return true;
        }
    }
    return false;
}

bool findBytePairSse2(const unsigned char* bytes, size_t& i, size_t end, const std::uint8_t* first,
    const std::uint8_t* second, int count)
{
    const __m128i first0 = _mm_set1_epi8(char(first[0]));
    const __m128i second0 = _mm_set1_epi8(char(second[0]));
    const __m128i first1 = _mm_set1_epi8(char(first[count - 1]));
    const __m128i second1 = _mm_set1_epi8(char(second[count - 1]));
    // The same test, 16 positions per step. i + 17 <= end keeps the second load inside the range.
    for (; i + 17 <= end; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, first0), _mm_cmpeq_epi8(b, second0)),
            _mm_and_si128(_mm_cmpeq_epi8(a, first1), _mm_cmpeq_epi8(b, second1)));
        const unsigned bits = unsigned(_mm_movemask_epi8(pairs));
        if (bits != 0) {
            i += size_t(__builtin_ctz(bits));
            return true;
        }
    }
    return false;
}

// Each of the three bytes looks up its low nibble in low[k] and its high nibble in high[k]. A
// group bit survives only if every lookup allows it. For byte 0x41 that is low[k][1] & high[k][4].
std::uint8_t nibbleGroups(const unsigned char* p, const NibbleMasks& m)
{
    std::uint8_t groups = 0xFF;
    for (int k = 0; k < 3; ++k)
        groups &= m.low[k][p[k] & 0x0F] & m.high[k][p[k] >> 4];
    return groups;
}

__attribute__((target("avx2"))) bool screenByNibblesAvx2(
    const unsigned char* bytes, size_t& i, size_t endStart, const NibbleMasks& m, ScreenedBlock& found)
{
    __m256i low[3];
    __m256i high[3];
    for (int k = 0; k < 3; ++k) {
        // The 16-byte tables are copied into both 128-bit halves because _mm256_shuffle_epi8 looks
        // up within each half separately.
        low[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.low[k])));
        high[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.high[k])));
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= endStart; i += 32) {
        __m256i groups = _mm256_set1_epi8(char(0xFF));
        for (int k = 0; k < 3; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + k));
            const __m256i lowGroups = _mm256_shuffle_epi8(low[k], _mm256_and_si256(v, nibble));
            // srli_epi16 shifts 16-bit words, so bits from the neighbouring byte move in. The AND
            // with 0x0F keeps just the high nibble and holds the shuffle index below 16.
            const __m256i highGroups = _mm256_shuffle_epi8(high[k], _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            groups = _mm256_and_si256(groups, _mm256_and_si256(lowGroups, highGroups));
        }
        // Lanes equal to zero have no surviving group; inverting the movemask leaves one bit per
        // passing start.
        const std::uint32_t bits = ~std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, zero)));
        if (bits != 0) {
            found = {i, 32, bits};
            return true;
        }
    }
    return false;
}

} // namespace

ScreenedBlock screenByNibbles(const unsigned char* bytes, size_t from, size_t endStart, const NibbleMasks& masks)
{
    ScreenedBlock found;
    size_t i = from;
    // When AVX2 finds nothing, i already stands past the blocks it cleared, and the scalar loop
    // starts there.
    if (hasAvx2() && screenByNibblesAvx2(bytes, i, endStart, masks, found))
        return found;
    while (i < endStart) {
        // Blocks are capped at 64 starts so the mask fits in 64 bits. The last block may be
        // shorter.
        found = {i, std::min<size_t>(64, endStart - i), 0};
        for (size_t k = 0; k < found.width; ++k) {
            if (nibbleGroups(bytes + i + k, masks) != 0)
                found.mask |= std::uint64_t(1) << k;
        }
        if (found.mask != 0)
            return found;
        i += found.width;
    }
    // No start passed: an empty block placed at endStart tells the caller the range is done.
    return {endStart, 0, 0};
}

ScreenedBlock screenStarts(const unsigned char* bytes, size_t from, size_t endStart, const PairScreen& screen)
{
    ScreenedBlock found;
    size_t i = from;
    if (hasAvx2() && screenStartsAvx2(bytes, i, endStart, screen, found))
        return found;
    if (screenStartsSse2(bytes, i, endStart, screen, found))
        return found;
    // Fewer than 16 starts are left.
    found = {i, endStart - i, 0};
    // The tail block is returned even when its mask is zero. Its width reaches endStart, which is
    // what callers take as the end.
    for (size_t k = 0; i + k < endStart; ++k) {
        if (passes(bytes, i + k, screen))
            found.mask |= std::uint64_t(1) << k;
    }
    return found;
}

size_t findBytePair(const unsigned char* bytes, size_t from, size_t end, const std::uint8_t* first,
    const std::uint8_t* second, int count)
{
    size_t i = from;
    // An empty or inverted range returns end at once, before any kernel reads bytes.
    if (i >= end)
        return end;
    if (hasAvx2() && findBytePairAvx2(bytes, i, end, first, second, count))
        return i;
    if (findBytePairSse2(bytes, i, end, first, second, count))
        return i;
    // Checks every k < count. With count at most 2 this covers the same pairs as the vector
    // kernels' first and last entries.
    for (; i + 1 < end; ++i) {
        for (int k = 0; k < count; ++k) {
            if (bytes[i] == first[k] && bytes[i + 1] == second[k])
                return i;
        }
    }
    return end;
}

} // namespace strandel
