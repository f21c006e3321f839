#pragma once

#include "rows/LiteralSearch.h"

#include <cstddef>
#include <cstdint>

namespace strandel {

// The vector steps of the byte matchers, AVX2 where the processor has it, else SSE2.

// A block of starts that were screened: bit k of mask says whether start at + k passed.
struct ScreenedBlock {
    size_t at = 0;
    size_t width = 0;
    std::uint64_t mask = 0;
};

// Screens the starts [from, endStart) by screen, reading bytes up to endStart - 1 + the larger
// offset. Returns the first block (at most 64 starts) with a start that passes, or a block with
// an empty mask that reaches endStart.
ScreenedBlock screenStarts(const unsigned char* bytes, size_t from, size_t endStart, const PairScreen& screen);

// The first place in [from, end) where one of the byte pairs (first[k], second[k]), k < count <= 2,
// starts (both bytes before end), or end.
size_t findBytePair(const unsigned char* bytes, size_t from, size_t end, const std::uint8_t* first,
    const std::uint8_t* second, int count);

// For each of the first three bytes of the texts of a set, the groups (one bit each, eight in all)
// whose texts may hold a byte there, by the byte's low and by its high nibble.
struct NibbleMasks {
    std::uint8_t low[3][16] = {};
    std::uint8_t high[3][16] = {};
};

// Screens the starts [from, endStart) by the first three bytes of the texts of a set, reading
// bytes up to endStart + 1: a start passes when one group passes at all three. Returns blocks as
// screenStarts does.
ScreenedBlock screenByNibbles(const unsigned char* bytes, size_t from, size_t endStart, const NibbleMasks& masks);

} // namespace strandel
