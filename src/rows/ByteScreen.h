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

} // namespace strandel
