#include "rows/LiteralSearch.h"

#include "rows/ByteScreen.h"
#include "rows/CaseFolding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace strandel {

namespace {

constexpr size_t npos = std::string_view::npos;

// How often a byte occurs in the text people search (logs, prose, code), roughly: the screen
// takes the needle's two rarest bytes.
constexpr std::array<std::uint8_t, 256> commonness = [] {
    std::array<std::uint8_t, 256> score{};
    for (unsigned b = 0; b < 256; ++b)
        score[b] = b >= 0x80 ? 40 : b < 0x20 ? 1 : 20;
    score['\t'] = 60;
    score[' '] = 255;
    const char* lower = "etaoinsrhldcumfpgwybvkxjqz";
    const char* upper = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
    for (unsigned rank = 0; rank < 26; ++rank) {
        score[std::uint8_t(lower[rank])] = std::uint8_t(250 - 7 * rank);
        score[std::uint8_t(upper[rank])] = std::uint8_t(70 - 2 * rank);
    }
    for (unsigned digit = '0'; digit <= '9'; ++digit)
        score[digit] = 120;
    for (const char* p = ".,:;-_/=()[]\"'"; *p; ++p)
        score[std::uint8_t(*p)] = 90;
    return score;
}();

constexpr std::array<std::uint8_t, 256> asciiFolds = [] {
    std::array<std::uint8_t, 256> folds{};
    for (unsigned b = 0; b < 256; ++b)
        folds[b] = (b >= 'A' && b <= 'Z') ? std::uint8_t(b + 32) : std::uint8_t(b);
    return folds;
}();

bool isAsciiLetter(std::uint8_t b)
{
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}

bool isContinuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// The screen by the needle's two rarest bytes (the same one twice for a needle of one byte);
// caseless, an ASCII letter passes in either case.
PairScreen chooseScreen(std::string_view needle, bool caseless)
{
    const auto rarity = [&](size_t k) {
        const std::uint8_t b = std::uint8_t(needle[k]);
        return caseless && isAsciiLetter(b) ? unsigned(commonness[b | 0x20]) + commonness[b & ~0x20u]
                                            : unsigned(commonness[b]);
    };
    size_t first = 0;
    for (size_t k = 1; k < needle.size(); ++k) {
        if (rarity(k) < rarity(first))
            first = k;
    }
    size_t second = first;
    for (size_t k = 0; k < needle.size(); ++k) {
        if (k == first)
            continue;
        const bool distinct = needle[k] != needle[first];
        const bool secondDistinct = second != first && needle[second] != needle[first];
        if (second == first || (distinct && !secondDistinct)
            || (distinct == secondDistinct && rarity(k) < rarity(second)))
            second = k;
    }
    PairScreen screen;
    const size_t offsets[2] = {std::min(first, second), std::max(first, second)};
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t b = std::uint8_t(needle[offsets[k]]);
        screen.offset[k] = offsets[k];
        screen.orMask[k] = caseless && isAsciiLetter(b) ? 0x20 : 0;
        screen.value[k] = std::uint8_t(b | screen.orMask[k]);
    }
    return screen;
}

struct ScanOutcome {
    enum Status { Found, None, GaveUp } status;
    size_t at;
};

// The first start in [from, endStart) that passes the screen and verify. Gives up (at the next
// start) once the failed checks outnumber 64 plus one in 16 of the starts passed, so that the
// caller can go on with a linear search.
template <typename Verify>
ScanOutcome screenedSearch(const unsigned char* bytes, size_t from, size_t endStart, const PairScreen& screen,
    Verify verify)
{
    size_t failed = 0;
    for (size_t i = from; i < endStart;) {
        const ScreenedBlock block = screenStarts(bytes, i, endStart, screen);
        for (std::uint64_t mask = block.mask; mask != 0; mask &= mask - 1) {
            const size_t at = block.at + size_t(__builtin_ctzll(mask));
            if (verify(at))
                return {ScanOutcome::Found, at};
            if (++failed > 64 + (at - from) / 16)
                return {ScanOutcome::GaveUp, at + 1};
        }
        i = block.at + block.width;
    }
    return {ScanOutcome::None, 0};
}

// The first place at or after from where needle (not empty) is in haystack byte for byte.
size_t findExact(std::string_view haystack, size_t from, std::string_view needle, const PairScreen& screen)
{
    const size_t n = needle.size();
    if (from > haystack.size() || haystack.size() - from < n)
        return npos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(haystack.data());
    const ScanOutcome outcome = screenedSearch(bytes, from, haystack.size() - n + 1, screen,
        [&](size_t at) { return std::memcmp(bytes + at, needle.data(), n) == 0; });
    if (outcome.status == ScanOutcome::Found)
        return outcome.at;
    if (outcome.status == ScanOutcome::None)
        return npos;
    const void* found = memmem(bytes + outcome.at, haystack.size() - outcome.at, needle.data(), n);
    return found ? size_t(static_cast<const unsigned char*>(found) - bytes) : npos;
}

// The first place in [from, end) where the Kelvin sign (E2 84 AA) or the long s (C5 BF) starts
// and ends before end, or npos.
size_t findFoldingIntoAscii(const unsigned char* bytes, size_t from, size_t end)
{
    static constexpr std::uint8_t first[2] = {0xC5, 0x84};
    static constexpr std::uint8_t second[2] = {0xBF, 0xAA};
    for (size_t i = from;; ++i) {
        i = findBytePair(bytes, i, end, first, second, 2);
        if (i >= end)
            return npos;
        if (bytes[i] == 0xC5)
            return i;
        if (i > from && bytes[i - 1] == 0xE2)
            return i - 1;
    }
}

// Starts screened at a time by the caseless ASCII search, between its looks for the characters
// outside ASCII that fold into it; the stretch stays in the cache for the second look.
constexpr size_t kAsciiStretch = 64 * 1024;
// Bytes folded at a time by the search in folded text.
constexpr size_t kFirstFoldStretch = 256;
constexpr size_t kLongestFoldStretch = 64 * 1024;

} // namespace

LiteralSearch::LiteralSearch(QStringView needle, Qt::CaseSensitivity sensitivity)
{
    if (needle.isEmpty())
        return;
    if (sensitivity == Qt::CaseSensitive) {
        kind_ = Kind::Bytes;
        needle_ = toSearchBytes(needle);
        screen_ = chooseScreen(needle_, false);
        return;
    }
    needle_ = toFoldedSearchBytes(needle);
    foldedScreen_ = chooseScreen(needle_, false);
    if (std::all_of(needle_.begin(), needle_.end(), [](char b) { return std::uint8_t(b) < 0x80; })) {
        kind_ = Kind::AsciiCaseless;
        screen_ = chooseScreen(needle_, true);
        foldsFromOutsideAscii_ = needle_.find_first_of("ks") != std::string::npos;
    } else {
        kind_ = Kind::Folded;
    }
}

bool LiteralSearch::isEmpty() const
{
    return kind_ == Kind::Empty;
}

std::optional<LiteralSearch::Match> LiteralSearch::find(std::string_view haystack, size_t from) const
{
    switch (kind_) {
    case Kind::Empty:
        return from <= haystack.size() ? std::optional<Match>(Match{from, 0}) : std::nullopt;
    case Kind::Bytes: {
        const size_t at = findExact(haystack, from, needle_, screen_);
        return at == npos ? std::nullopt : std::optional<Match>(Match{at, needle_.size()});
    }
    case Kind::AsciiCaseless:
        return findAsciiCaseless(haystack, from);
    case Kind::Folded:
        return findFolded(haystack, from, npos);
    }
    return std::nullopt;
}

bool LiteralSearch::searchesUncheckedBytes() const
{
    const bool ascii = std::all_of(needle_.begin(), needle_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii && (kind_ == Kind::Bytes || (kind_ == Kind::AsciiCaseless && !foldsFromOutsideAscii_));
}

std::optional<LiteralSearch::Match> LiteralSearch::findUnchecked(std::string_view haystack, size_t from, bool& unsure) const
{
    unsure = false;
    if (kind_ != Kind::AsciiCaseless)
        return find(haystack, from);
    const size_t n = needle_.size();
    if (from > haystack.size() || haystack.size() - from < n)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(haystack.data());
    const ScanOutcome outcome = screenedSearch(
        bytes, from, haystack.size() - n + 1, screen_, [&](size_t at) { return matchesAsciiCaselessAt(bytes, at); });
    if (outcome.status == ScanOutcome::Found)
        return Match{outcome.at, n};
    unsure = outcome.status == ScanOutcome::GaveUp;
    return std::nullopt;
}

bool LiteralSearch::matchesAsciiCaselessAt(const unsigned char* bytes, size_t at) const
{
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
    for (size_t k = 0; k < needle_.size(); ++k) {
        if (asciiFolds[bytes[at + k]] != needle[k])
            return false;
    }
    return true;
}

std::optional<LiteralSearch::Match> LiteralSearch::findAsciiCaseless(std::string_view haystack, size_t from) const
{
    const size_t n = needle_.size();
    const size_t size = haystack.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto matchesAt = [&](size_t at) { return matchesAsciiCaselessAt(bytes, at); };
    // The first place where the needle is in ASCII bytes alone among the starts [from, endStart);
    // a search that gives up goes on in folded text, which is exact everywhere.
    std::optional<Match> result;
    const auto asciiSearch = [&](size_t start, size_t endStart) {
        const ScanOutcome outcome = screenedSearch(bytes, start, endStart, screen_, matchesAt);
        if (outcome.status == ScanOutcome::Found)
            result = Match{outcome.at, n};
        else if (outcome.status == ScanOutcome::GaveUp)
            result = findFolded(haystack, outcome.at, npos);
        return outcome.status != ScanOutcome::None;
    };
    // Every character of a match is ASCII or folds into it, so a match is at least n bytes.
    if (from > size || size - from < n)
        return std::nullopt;
    if (!foldsFromOutsideAscii_) {
        asciiSearch(from, size - n + 1);
        return result;
    }
    // Where no Kelvin sign or long s is near, a match is n ASCII bytes; the starts from which a
    // match could take in one of them are searched in folded text.
    for (size_t at = from; at < size && size - at >= n;) {
        const size_t stretchEnd = std::min(size - n + 1, at + kAsciiStretch);
        const size_t special = findFoldingIntoAscii(bytes, at, std::min(size, stretchEnd + n + 2));
        if (special == npos) {
            if (asciiSearch(at, stretchEnd))
                return result;
            at = stretchEnd;
            continue;
        }
        const size_t asciiEnd = special + 1 >= at + n ? special + 1 - n : at;
        if (asciiEnd > at && asciiSearch(at, asciiEnd))
            return result;
        const size_t specialEnd = special + (bytes[special] == 0xC5 ? 2 : 3);
        size_t start = asciiEnd;
        while (start > at && isContinuation(bytes[start]))
            --start;
        size_t end = std::min(size, specialEnd + 3 * n);
        while (end < size && isContinuation(bytes[end]))
            ++end;
        result = findFolded(haystack.substr(0, end), start, specialEnd);
        if (result)
            return result;
        at = specialEnd;
    }
    return std::nullopt;
}

std::optional<LiteralSearch::Match> LiteralSearch::findFolded(
    std::string_view haystack, size_t from, size_t startsBefore) const
{
    thread_local std::string folded;
    thread_local std::vector<std::uint32_t> starts;
    const size_t n = needle_.size();
    // The first stretch is short, so that a match near from costs little; each next one is twice
    // as long, so that a long way without a match costs about twice its length.
    size_t stretch = std::max(kFirstFoldStretch, 4 * n);
    const size_t longestStretch = std::max(kLongestFoldStretch, 4 * n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(haystack.data());
    for (size_t at = from; at < haystack.size() && at < startsBefore; stretch = std::min(2 * stretch, longestStretch)) {
        size_t end = std::min(haystack.size(), at + stretch);
        while (end < haystack.size() && isContinuation(bytes[end]))
            ++end;
        folded.clear();
        starts.clear();
        appendFolded(haystack.substr(at, end - at), folded, &starts);
        const size_t found = findExact(folded, 0, needle_, foldedScreen_);
        if (found != npos) {
            const size_t matchStart = at + starts[found];
            if (matchStart >= startsBefore)
                return std::nullopt;
            return Match{matchStart, at + starts[found + n] - matchStart};
        }
        if (end == haystack.size())
            break;
        // The next stretch starts with the character of the first folded byte from which the
        // needle did not fit.
        const size_t next = folded.size() >= n ? at + starts[folded.size() - n + 1] : end;
        at = std::max(next, at + 1);
    }
    return std::nullopt;
}

} // namespace strandel
