#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strandel {

// Which two bytes of a needle screen the places where it may start: the byte at each offset,
// with orMask set, must equal value (orMask 0x20 lets an ASCII letter be either case).
struct PairScreen {
    size_t offset[2] = {0, 0};
    std::uint8_t orMask[2] = {0, 0};
    std::uint8_t value[2] = {0, 0};
};

// One text searched for in UTF-8 bytes. The haystack is valid UTF-8, except that it may hold lone
// surrogates encoded as three bytes ED A0..BF xx (generalized UTF-8), which decode to the lone
// UTF-16 unit; a high one is never directly followed by a low one (that would be a pair). A
// match is exactly what QString::indexOf(needle, from, sensitivity) finds in the haystack decoded
// to UTF-16, as a byte range, among the places that start and end on a character boundary: an
// unpaired surrogate of the needle never matches half of a pair. Immutable once built; find() is
// safe on many threads.
//
// An exact needle is searched as its bytes. With case ignored, a needle that folds to ASCII is
// searched as bytes too, letters in either case; only the stretches around the Kelvin sign and
// the long s (the two characters outside ASCII that fold into it) are searched character by
// character. Any other needle is searched in the haystack folded a stretch at a time. Places
// are screened by two rare bytes of the needle, 32 places at a time (16 without AVX2); when
// many pass the screen in vain, the rest goes to a linear search, so that every search stays
// linear.
class LiteralSearch {
public:
    LiteralSearch(QStringView needle, Qt::CaseSensitivity sensitivity);
    struct Match {
        size_t at = 0;
        size_t length = 0;
    }; // bytes of the haystack
    // The first match starting at byte `from` or later (from is on a character boundary).
    // An empty needle matches at `from`. nullopt when there is none.
    std::optional<Match> find(std::string_view haystack, size_t from = 0) const;
    bool isEmpty() const;

    // True when findUnchecked may search bytes that are not valid UTF-8: the needle is ASCII and,
    // with case ignored, holds no k or s (which the Kelvin sign and the long s fold into). Such
    // bytes read as their valid sequences and each other byte as its Windows-1252 character,
    // which lies outside ASCII and folds into no ASCII letter: the needle's matches in that text
    // are the matches of the same bytes.
    bool searchesUncheckedBytes() const;
    // As find, over bytes that may not be valid UTF-8 (where searchesUncheckedBytes()). Where
    // find would go on in folded text, which needs valid UTF-8, it gives nothing and sets unsure:
    // the bytes from `from` on are then to be checked and searched with find.
    std::optional<Match> findUnchecked(std::string_view haystack, size_t from, bool& unsure) const;

private:
    enum class Kind : std::uint8_t { Empty, Bytes, AsciiCaseless, Folded };

    std::optional<Match> findBytes(std::string_view haystack, size_t from) const;
    std::optional<Match> findAsciiCaseless(std::string_view haystack, size_t from) const;
    // True when the needle (folded to ASCII) is at `at` of bytes, letters in either case.
    bool matchesAsciiCaselessAt(const unsigned char* bytes, size_t at) const;
    std::optional<Match> findFolded(std::string_view haystack, size_t from, size_t startsBefore) const;

    Kind kind_ = Kind::Empty;
    // The needle's bytes: as given (Bytes), folded to ASCII (AsciiCaseless) or folded (Folded).
    std::string needle_;
    PairScreen screen_;
    // The exact screen of the folded needle, for the search in folded text.
    PairScreen foldedScreen_;
    // Whether a folded ASCII needle holds k or s, which the Kelvin sign and the long s match.
    bool foldsFromOutsideAscii_ = false;
};

} // namespace strandel
