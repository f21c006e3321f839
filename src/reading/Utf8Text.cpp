#include "reading/Utf8Text.h"

#include "reading/Decoding.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

// The AVX2 paths are compiled for that instruction set alone and chosen at run time, so the
// program still runs on any x86-64 processor (SSE2).
#define STRANDEL_AVX2 __attribute__((target("avx2")))

namespace strandel {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool hasAvx2()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

// Writes the UTF-8 of a code point below U+110000 (a surrogate in its generalized three-byte
// form) at out; returns the end.
char* writeUtf8(char32_t code, char* out)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 of the Windows-1252 character of each byte from 0x80 up, taken from decodeAnsi
// itself so that both decodings always agree.
struct EncodedCharacter {
    unsigned char length;
    char bytes[3];
};

const std::array<EncodedCharacter, 128>& windows1252AsUtf8()
{
    static const std::array<EncodedCharacter, 128> table = [] {
        std::array<EncodedCharacter, 128> built{};
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char single = char(byte);
            char16_t unit = 0;
            decodeAnsiInto(std::string_view(&single, 1), &unit);
            EncodedCharacter& entry = built[size_t(byte - 0x80)];
            entry.length = static_cast<unsigned char>(writeUtf8(unit, entry.bytes) - entry.bytes);
        }
        return built;
    }();
    return table;
}

// The check by sequence, with runs of ASCII skipped sixteen bytes at a time.
bool validUtf8Sse2(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        if (end - p >= 16) {
            const int nonAscii = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            if (nonAscii == 0) {
                p += 16;
                continue;
            }
            p += __builtin_ctz(unsigned(nonAscii));
        } else if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = validUtf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// The AVX2 check classifies every byte together with the one to three bytes before it by three
// table lookups (the high and low half of the previous byte, the high half of this one); each
// bit of the tables stands for one kind of fault, so a fault is a bit that all three lookups set.
// Where a third or fourth byte of a sequence must follow, the lookups mark the pair as "two
// continuation bytes"; that mark must then agree with the lead two or three bytes back.
namespace lookup {

constexpr uint8_t kTooShort = 1 << 0;  // a lead byte followed by a lead byte or ASCII
constexpr uint8_t kTooLong = 1 << 1;   // ASCII followed by a continuation byte
constexpr uint8_t kOverlong3 = 1 << 2; // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;  // F4 90..BF, F5..FF 90..BF
constexpr uint8_t kSurrogate = 1 << 4; // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5; // C0..C1 followed by a continuation byte
constexpr uint8_t kTooLarge1000 = 1 << 6; // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6; // F0 80..8F
constexpr uint8_t kTwoContinuations = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

constexpr uint8_t kPreviousHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, // 0x00..0x7F
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations, // 0x80..0xBF
    kTooShort | kOverlong2, // 0xC0..0xCF
    kTooShort, // 0xD0..0xDF
    kTooShort | kOverlong3 | kSurrogate, // 0xE0..0xEF
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4, // 0xF0..0xFF
};

constexpr uint8_t kPreviousLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, // x0
    kCarry | kOverlong2, // x1
    kCarry,
    kCarry,
    kCarry | kTooLarge, // x4
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, // xD
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

constexpr uint8_t kCurrentHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, // ASCII
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4, // 0x80..0x8F
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge, // 0x90..0x9F
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge, // 0xA0..0xAF
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge, // 0xB0..0xBF
    kTooShort, kTooShort, kTooShort, kTooShort, // 0xC0..0xFF
};

STRANDEL_AVX2 inline __m256i table(const uint8_t (&entries)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
}

// The input moved right by N bytes, the last N bytes of previous filling in from the left.
template <int N>
STRANDEL_AVX2 inline __m256i shiftedIn(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

STRANDEL_AVX2 inline __m256i highHalves(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

struct State {
    __m256i error;
    __m256i previous;
    __m256i previousIncomplete;
};

STRANDEL_AVX2 inline void checkBlock(__m256i input, State& state)
{
    const __m256i previous1 = shiftedIn<1>(input, state.previous);
    const __m256i faults = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(table(kPreviousHigh), highHalves(previous1)),
            _mm256_shuffle_epi8(table(kPreviousLow), _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(table(kCurrentHigh), highHalves(input)));
    // A byte two back of E0 or more, or three back of F0 or more, must be followed here by a
    // continuation byte: exactly where the lookups marked two continuation bytes.
    const __m256i third = _mm256_subs_epu8(shiftedIn<2>(input, state.previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(shiftedIn<3>(input, state.previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i mustContinue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    state.error = _mm256_or_si256(state.error, _mm256_xor_si256(mustContinue, faults));
}

// Nonzero where the last three bytes begin a sequence that this block does not finish.
STRANDEL_AVX2 inline __m256i incompleteAtEnd(__m256i input)
{
    const __m256i limits = _mm256_setr_epi8(char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
    return _mm256_subs_epu8(input, limits);
}

// Sixty-four bytes: a run of ASCII costs one test.
STRANDEL_AVX2 inline void checkPair(const unsigned char* p, State& state)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
        state.error = _mm256_or_si256(state.error, state.previousIncomplete);
        state.previousIncomplete = _mm256_setzero_si256();
    } else {
        checkBlock(first, state);
        state.previous = first;
        checkBlock(second, state);
        state.previousIncomplete = incompleteAtEnd(second);
    }
    state.previous = second;
}

} // namespace lookup

STRANDEL_AVX2 bool validUtf8Avx2(const unsigned char* p, const unsigned char* end)
{
    using namespace lookup;
    State state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    // Faults are gathered, not tested at once, except now and then so that an early fault in a
    // long text ends the check.
    constexpr size_t kTestEvery = 4096;
    while (size_t(end - p) >= 64) {
        const unsigned char* stop = p + std::min(size_t(end - p) & ~size_t(63), kTestEvery);
        for (; p < stop; p += 64)
            checkPair(p, state);
        if (!_mm256_testz_si256(state.error, state.error))
            return false;
    }
    // The rest, padded with spaces: whatever is left unfinished at the end meets ASCII.
    alignas(32) unsigned char last[64];
    std::memset(last, ' ', sizeof last);
    std::memcpy(last, p, size_t(end - p));
    checkPair(last, state);
    return _mm256_testz_si256(state.error, state.error);
}

// Equal bytes are counted in byte-wide counters (at most 255 blocks before they are summed).
STRANDEL_AVX2 size_t byteCountAvx2(const unsigned char* p, const unsigned char* end, unsigned char byte)
{
    const __m256i needle = _mm256_set1_epi8(char(byte));
    size_t count = 0;
    while (size_t(end - p) >= 64) {
        const size_t blocks = std::min<size_t>(size_t(end - p) / 64, 255);
        __m256i first = _mm256_setzero_si256();
        __m256i second = _mm256_setzero_si256();
        for (size_t i = 0; i < blocks; ++i, p += 64) {
            first = _mm256_sub_epi8(first,
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), needle));
            second = _mm256_sub_epi8(second,
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), needle));
        }
        const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(first, _mm256_setzero_si256()),
            _mm256_sad_epu8(second, _mm256_setzero_si256()));
        count += size_t(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1)
            + _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    return count + size_t(std::count(p, end, byte));
}

// copyRows one byte at a time, for [p, end) of the text that starts at begin; written: the bytes
// out holds so far.
CopiedRows copyRowsOneByOne(const unsigned char* begin, const unsigned char* p, const unsigned char* end,
    bool lineFeedAloneEnds, unsigned char* out, size_t base, std::vector<size_t>& ends, CopiedRows copied)
{
    for (; p < end; ++p) {
        const unsigned char c = *p;
        copied.metNonAscii |= c >= 0x80;
        if (c == '\n' && p > begin && p[-1] == '\r') {
            // The CR before it goes: the LF takes its place.
            out[copied.size - 1] = '\n';
            ends.push_back(base + copied.size);
            continue;
        }
        out[copied.size++] = c;
        if (c == '\n' && lineFeedAloneEnds)
            ends.push_back(base + copied.size);
    }
    return copied;
}

// 32 bytes a block, each stored as loaded where out has got to; a CR dropped before an LF moves
// the rest of its block one place back with one more store. The loads run ahead by up to a block,
// so the loop leaves the last 64 bytes to copyRowsOneByOne.
STRANDEL_AVX2 CopiedRows copyRowBlocksAvx2(const unsigned char* begin, const unsigned char* end, bool lineFeedAloneEnds,
    unsigned char* out, size_t base, std::vector<size_t>& ends)
{
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    __m256i highBits = _mm256_setzero_si256();
    const unsigned char* p = begin;
    CopiedRows copied;
    std::uint32_t crBefore = 0; // the last byte of the block before was a CR
    for (; end - p >= 64; p += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        highBits = _mm256_or_si256(highBits, block);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + copied.size), block);
        const auto lineFeeds = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, lineFeed)));
        const auto returns = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, carriageReturn)));
        const std::uint32_t afterReturn = lineFeeds & ((returns << 1) | crBefore);
        crBefore = returns >> 31;
        std::uint32_t rowEnds = lineFeedAloneEnds ? lineFeeds : afterReturn;
        const size_t blockStart = copied.size;
        size_t dropped = 0;
        for (; rowEnds != 0; rowEnds &= rowEnds - 1) {
            const unsigned k = unsigned(__builtin_ctz(rowEnds));
            if ((afterReturn >> k) & 1) {
                ++dropped;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + blockStart + k - dropped),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)));
            }
            ends.push_back(base + blockStart + k + 1 - dropped);
        }
        copied.size = blockStart + 32 - dropped;
    }
    copied.metNonAscii = _mm256_movemask_epi8(highBits) != 0;
    return copyRowsOneByOne(begin, p, end, lineFeedAloneEnds, out, base, ends, copied);
}

CopiedRows copyRowBlocksSse2(const unsigned char* begin, const unsigned char* end, bool lineFeedAloneEnds,
    unsigned char* out, size_t base, std::vector<size_t>& ends)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    __m128i highBits = _mm_setzero_si128();
    const unsigned char* p = begin;
    CopiedRows copied;
    unsigned crBefore = 0;
    for (; end - p >= 32; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        highBits = _mm_or_si128(highBits, block);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + copied.size), block);
        const auto lineFeeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
        const auto returns = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriageReturn)));
        const unsigned afterReturn = lineFeeds & ((returns << 1) | crBefore);
        crBefore = returns >> 15;
        unsigned rowEnds = lineFeedAloneEnds ? lineFeeds : afterReturn;
        const size_t blockStart = copied.size;
        size_t dropped = 0;
        for (; rowEnds != 0; rowEnds &= rowEnds - 1) {
            const unsigned k = unsigned(__builtin_ctz(rowEnds));
            if ((afterReturn >> k) & 1) {
                ++dropped;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + blockStart + k - dropped),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
            }
            ends.push_back(base + blockStart + k + 1 - dropped);
        }
        copied.size = blockStart + 16 - dropped;
    }
    copied.metNonAscii = _mm_movemask_epi8(highBits) != 0;
    return copyRowsOneByOne(begin, p, end, lineFeedAloneEnds, out, base, ends, copied);
}

size_t byteCountSse2(const unsigned char* p, const unsigned char* end, unsigned char byte)
{
    const __m128i needle = _mm_set1_epi8(char(byte));
    size_t count = 0;
    while (size_t(end - p) >= 32) {
        const size_t blocks = std::min<size_t>(size_t(end - p) / 32, 255);
        __m128i first = _mm_setzero_si128();
        __m128i second = _mm_setzero_si128();
        for (size_t i = 0; i < blocks; ++i, p += 32) {
            first = _mm_sub_epi8(first, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle));
            second = _mm_sub_epi8(second,
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), needle));
        }
        const __m128i sums
            = _mm_add_epi64(_mm_sad_epu8(first, _mm_setzero_si128()), _mm_sad_epu8(second, _mm_setzero_si128()));
        count += size_t(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + size_t(std::count(p, end, byte));
}

// decodeAnsi's decoding of a block as UTF-8, by sequence; out has room for three bytes per byte.
char* ansiAsUtf8Into(const unsigned char* p, const unsigned char* end, char* out)
{
    const auto& windows1252 = windows1252AsUtf8();
    while (p < end) {
        // Runs of ASCII sixteen bytes at a time; the output stays behind the room it has, so
        // all sixteen bytes may be stored before only the ASCII ones count.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            const int nonAscii = _mm_movemask_epi8(bytes);
            const int ascii = nonAscii == 0 ? 16 : __builtin_ctz(unsigned(nonAscii));
            out += ascii;
            p += ascii;
            if (ascii < 16)
                break;
        }
        if (p >= end)
            break;
        if (*p < 0x80) {
            *out++ = char(*p++);
            continue;
        }
        const int length = validUtf8SequenceLength(p, end);
        if (length == 0) {
            const EncodedCharacter& character = windows1252[*p - 0x80];
            std::memcpy(out, character.bytes, 3);
            out += character.length;
            ++p;
            continue;
        }
        std::memcpy(out, p, size_t(length));
        out += length;
        p += length;
    }
    return out;
}

// Output written through a fixed stretch of out: grown once for the most a call may write, cut
// back to what was written.
class OutputStretch {
public:
    OutputStretch(std::string& out, size_t most)
        : out_(out)
        , start_(out.size())
    {
        out_.resize(start_ + most);
        end = begin();
    }
    ~OutputStretch() { out_.resize(size_t(end - out_.data())); }
    OutputStretch(const OutputStretch&) = delete;
    OutputStretch& operator=(const OutputStretch&) = delete;

    char* begin() { return out_.data() + start_; }
    // Where the writing stopped; set by the writer.
    char* end;

private:
    std::string& out_;
    size_t start_;
};

// Pieces of this many input bytes are transcoded at a time, so that the output never has to be
// grown far beyond what is written.
constexpr size_t kPiece = 16 * 1024;

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    return hasAvx2() ? utf8Paths::isValidUtf8Avx2(bytes) : utf8Paths::isValidUtf8Sse2(bytes);
}

size_t unfinishedUtf8Tail(std::string_view bytes)
{
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
    const size_t most = std::min<size_t>(3, bytes.size());
    for (size_t tail = 1; tail <= most; ++tail) {
        const unsigned char lead = *(end - tail);
        if (isContinuation(lead))
            continue;
        const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF                ? 3
            : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                           : 0;
        if (length <= tail)
            return 0;
        if (tail >= 2) {
            const unsigned char second = *(end - tail + 1);
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)
                || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                return 0;
        }
        return tail;
    }
    return 0;
}

void appendAnsiAsUtf8(std::string_view bytes, std::string& out)
{
    // Valid pieces are copied whole; a piece is cut before an unfinished sequence, which then
    // starts the next piece, so each piece decodes as it would inside the whole text.
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, kPiece);
        if (piece.size() < bytes.size())
            piece.remove_suffix(unfinishedUtf8Tail(piece));
        if (isValidUtf8(piece)) {
            out.append(piece);
        } else {
            OutputStretch stretch(out, piece.size() * 3);
            const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
            stretch.end = ansiAsUtf8Into(p, p + piece.size(), stretch.begin());
        }
        bytes.remove_prefix(piece.size());
    }
}

Utf16ToUtf8::Utf16ToUtf8(bool bigEndian)
    : bigEndian_(bigEndian)
{
}

void Utf16ToUtf8::append(std::string_view bytes, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto unitAt = [this](unsigned char first, unsigned char second) {
        return bigEndian_ ? char16_t((first << 8) | second) : char16_t(first | (second << 8));
    };
    // Each unit gives at most three bytes; a surrogate pair (two units) four.
    const auto put = [this](char16_t unit, char* o) {
        if (highSurrogate_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                const char32_t code = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
                highSurrogate_ = 0;
                return writeUtf8(code, o);
            }
            o = writeUtf8(highSurrogate_, o);
            highSurrogate_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return o;
        }
        return writeUtf8(unit, o);
    };
    if (hasOddByte_ && p < end) {
        const char16_t unit = unitAt(oddByte_, *p++);
        hasOddByte_ = false;
        OutputStretch stretch(out, 6);
        stretch.end = put(unit, stretch.begin());
    }
    while (end - p >= 2) {
        const auto* pieceEnd = p + std::min<size_t>(size_t(end - p) & ~size_t(1), kPiece);
        OutputStretch stretch(out, size_t(pieceEnd - p) / 2 * 3 + 3);
        char* o = stretch.begin();
        while (p < pieceEnd) {
            // Eight ASCII units at a time when no high surrogate waits.
            if (pieceEnd - p >= 16 && highSurrogate_ == 0) {
                __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                if (bigEndian_)
                    units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
                const __m128i beyondAscii = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, _mm_setzero_si128())) == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
                    o += 8;
                    p += 16;
                    continue;
                }
            }
            o = put(unitAt(p[0], p[1]), o);
            p += 2;
        }
        stretch.end = o;
    }
    if (p < end) {
        oddByte_ = *p;
        hasOddByte_ = true;
    }
}

void Utf16ToUtf8::finish(std::string& out)
{
    char tail[6];
    char* o = tail;
    if (highSurrogate_ != 0)
        o = writeUtf8(highSurrogate_, o);
    if (hasOddByte_)
        o = writeUtf8(kReplacement, o);
    out.append(tail, size_t(o - tail));
    highSurrogate_ = 0;
    hasOddByte_ = false;
}

Utf32ToUtf8::Utf32ToUtf8(bool bigEndian)
    : bigEndian_(bigEndian)
{
}

void Utf32ToUtf8::append(std::string_view bytes, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto put = [this](const unsigned char* unit, char* o) {
        const char32_t code = bigEndian_
            ? (char32_t(unit[0]) << 24) | (char32_t(unit[1]) << 16) | (char32_t(unit[2]) << 8) | unit[3]
            : (char32_t(unit[3]) << 24) | (char32_t(unit[2]) << 16) | (char32_t(unit[1]) << 8) | unit[0];
        const bool valid = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        return writeUtf8(valid ? code : kReplacement, o);
    };
    if (pendingCount_ > 0) {
        while (pendingCount_ < 4 && p < end)
            pending_[pendingCount_++] = *p++;
        if (pendingCount_ < 4)
            return;
        pendingCount_ = 0;
        OutputStretch stretch(out, 4);
        stretch.end = put(pending_, stretch.begin());
    }
    while (end - p >= 4) {
        const auto* pieceEnd = p + std::min<size_t>(size_t(end - p) & ~size_t(3), kPiece);
        OutputStretch stretch(out, size_t(pieceEnd - p));
        char* o = stretch.begin();
        for (; p < pieceEnd; p += 4)
            o = put(p, o);
        stretch.end = o;
    }
    while (p < end)
        pending_[pendingCount_++] = *p++;
}

void Utf32ToUtf8::finish(std::string& out)
{
    if (pendingCount_ > 0) {
        char replacement[3];
        out.append(replacement, size_t(writeUtf8(kReplacement, replacement) - replacement));
    }
    pendingCount_ = 0;
}

QString utf16FromGeneralizedUtf8(std::string_view bytes)
{
    // decodeAnsi between the encoded surrogates: each starts with ED, which no valid sequence
    // holds but at its start, so the text decodes around it as it would whole.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto* from = p;
    while (end - p >= 3) {
        const auto* lead = static_cast<const unsigned char*>(std::memchr(p, 0xED, size_t(end - p) - 2));
        if (lead == nullptr)
            break;
        if (lead[1] >= 0xA0 && lead[1] <= 0xBF && isContinuation(lead[2])) {
            out = decodeAnsiInto(std::string_view(reinterpret_cast<const char*>(from), size_t(lead - from)), out);
            *out++ = char16_t(0xD000 | ((lead[1] & 0x3F) << 6) | (lead[2] & 0x3F));
            from = lead + 3;
            p = from;
        } else {
            p = lead + 1;
        }
    }
    out = decodeAnsiInto(std::string_view(reinterpret_cast<const char*>(from), size_t(end - from)), out);
    text.truncate(out - reinterpret_cast<const char16_t*>(text.constData()));
    return text;
}

std::string_view checkedUtf8(std::string_view bytes, std::string& room)
{
    if (isValidUtf8(bytes))
        return bytes;
    room.clear();
    appendAnsiAsUtf8(bytes, room);
    return room;
}

bool holdsEncodedSurrogate(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (end - p >= 2) {
        const auto* lead = static_cast<const unsigned char*>(std::memchr(p, 0xED, size_t(end - p) - 1));
        if (lead == nullptr)
            return false;
        if (lead[1] >= 0xA0 && lead[1] <= 0xBF)
            return true;
        p = lead + 1;
    }
    return false;
}

size_t countByte(std::string_view bytes, char byte)
{
    return hasAvx2() ? utf8Paths::countByteAvx2(bytes, byte) : utf8Paths::countByteSse2(bytes, byte);
}

CopiedRows copyRows(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends)
{
    return hasAvx2() ? utf8Paths::copyRowsAvx2(text, lineFeedAloneEnds, out, base, ends)
                     : utf8Paths::copyRowsSse2(text, lineFeedAloneEnds, out, base, ends);
}

namespace utf8Paths {

bool avx2Supported()
{
    return hasAvx2();
}

bool isValidUtf8Sse2(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return validUtf8Sse2(p, p + bytes.size());
}

bool isValidUtf8Avx2(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return validUtf8Avx2(p, p + bytes.size());
}

size_t countByteSse2(std::string_view bytes, char byte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return byteCountSse2(p, p + bytes.size(), static_cast<unsigned char>(byte));
}

CopiedRows copyRowsSse2(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return copyRowBlocksSse2(p, p + text.size(), lineFeedAloneEnds, reinterpret_cast<unsigned char*>(out), base, ends);
}

CopiedRows copyRowsAvx2(std::string_view text, bool lineFeedAloneEnds, char* out, size_t base, std::vector<size_t>& ends)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return copyRowBlocksAvx2(p, p + text.size(), lineFeedAloneEnds, reinterpret_cast<unsigned char*>(out), base, ends);
}

size_t countByteAvx2(std::string_view bytes, char byte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return byteCountAvx2(p, p + bytes.size(), static_cast<unsigned char>(byte));
}

} // namespace utf8Paths

} // namespace strandel
