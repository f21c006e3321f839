/*
 * Case-folds code points through a two-level table built once from QChar::toCaseFolded. It
 * converts text into the UTF-8 byte form the byte matchers search, either as it is or folded.
 * Decoding accepts any bytes: a byte that begins no complete sequence counts as one character of
 * its own value. appendFolded relies on that to fold raw bytes, recording for each output byte the
 * offset of the character it came from. foldingTo inverts the fold, listing every code point that
 * folds to a given one.
 */
#include "rows/CaseFolding.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <memory>

namespace strandel {

namespace {

constexpr char32_t kUnicodeEnd = 0x110000;
// 256-code-point blocks give 0x110000 / 256 = 4352 entries in blockStart_.
constexpr unsigned kBlockBits = 8;
constexpr unsigned kBlockSize = 1u << kBlockBits;

// The folds as differences, one block of 256 code points at a time; the blocks where nothing
// folds share one block of zeros, so the table stays small (about 30 blocks hold folds).
class FoldTable {
public:
    FoldTable()
    {
        // The shared zero block sits at offset 0, so a blockStart_ of 0 means that no code point
        // in the block folds.
        differences_.assign(kBlockSize, 0);
        for (char32_t block = 0; block < kUnicodeEnd / kBlockSize; ++block) {
            std::array<std::int32_t, kBlockSize> folds{};
            bool any = false;
            for (unsigned k = 0; k < kBlockSize; ++k) {
                const char32_t c = block * kBlockSize + k;
                // Differences can be negative, hence int32.
                folds[k] = std::int32_t(QChar::toCaseFolded(c)) - std::int32_t(c);
                any = any || folds[k] != 0;
            }
            if (!any) {
                blockStart_[block] = 0;
                continue;
            }
            blockStart_[block] = std::uint32_t(differences_.size());
            differences_.insert(differences_.end(), folds.begin(), folds.end());
        }
    }

    char32_t fold(char32_t c) const
    {
        if (c >= kUnicodeEnd)
            return c;
        // High bits pick the block and the low 8 bits the entry. For 'A' (0x41): block 0, entry
        // 0x41, difference 32, giving 0x61.
        return char32_t(std::int32_t(c) + differences_[blockStart_[c >> kBlockBits] + (c & (kBlockSize - 1))]);
    }

private:
    std::array<std::uint32_t, kUnicodeEnd / kBlockSize> blockStart_{};
    std::vector<std::int32_t> differences_;
};

const FoldTable& foldTable()
{
    // Built on first use; C++ makes the initialisation of a function-local static run once even
    // under concurrent calls.
    static const FoldTable table;
    return table;
}

// The ASCII folds, which are the only ones the common case needs.
constexpr std::array<unsigned char, 128> asciiFolds = [] {
    std::array<unsigned char, 128> folds{};
    for (unsigned b = 0; b < 128; ++b)
        folds[b] = (b >= 'A' && b <= 'Z') ? (unsigned char)(b + 32) : (unsigned char)b;
    return folds;
}();

// Surrogate code points are not rejected and come out as three bytes. For example, U+00E9 gives
// 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
unsigned encode(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

template <typename Fold>
std::string searchBytes(QStringView text, Fold fold)
{
    // Sized for three bytes per UTF-16 unit and then trimmed to the bytes written.
    std::string bytes(size_t(text.size()) * 3, '\0');
    size_t size = 0;
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = text[i].unicode();
        // A valid pair becomes one code point. An unpaired surrogate passes through as its own
        // value and encodes as three bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < count && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        size += encode(fold(c), bytes.data() + size);
    }
    bytes.resize(size);
    return bytes;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

char32_t foldCase(char32_t c)
{
    return foldTable().fold(c);
}

std::string toSearchBytes(QStringView text)
{
    return searchBytes(text, [](char32_t c) { return c; });
}

std::string toFoldedSearchBytes(QStringView text)
{
    const FoldTable& table = foldTable();
    return searchBytes(text, [&](char32_t c) { return table.fold(c); });
}

DecodedCharacter decodeCharacter(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return {lead, 1};
    const size_t left = size_t(end - p);
    // Two-byte leads start at 0xC2, so C0 and C1 never decode. Four-byte leads stop below 0xF5.
    if (lead >= 0xC2 && lead < 0xE0 && left >= 2 && isContinuation(p[1]))
        return {char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F), 2};
    if (lead >= 0xE0 && lead < 0xF0 && left >= 3 && isContinuation(p[1]) && isContinuation(p[2]))
        return {char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F), 3};
    if (lead >= 0xF0 && lead < 0xF5 && left >= 4 && isContinuation(p[1]) && isContinuation(p[2])
        && isContinuation(p[3]))
        return {char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F),
            4};
    // Anything else, including a sequence cut short by end, is one byte of its own value.
    return {lead, 1};
}

void appendFolded(std::string_view bytes, std::string& out, std::vector<std::uint32_t>* starts)
{
    const FoldTable& table = foldTable();
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    size_t size = out.size();
    // A character never folds to more than four bytes, nor to more than one byte per input byte
    // plus one (a two-byte character may fold to three bytes).
    out.resize(size + bytes.size() * 2);
    if (starts)
        starts->reserve(starts->size() + bytes.size() * 2 + 1);
    for (const unsigned char* p = begin; p < end;) {
        if (*p < 0x80) {
            out[size++] = char(asciiFolds[*p]);
            if (starts)
                starts->push_back(std::uint32_t(p - begin));
            ++p;
            continue;
        }
        const DecodedCharacter character = decodeCharacter(p, end);
        unsigned length;
        // decodeCharacter returns a lone byte of 0x80 or above as its own value with length 1.
        // That byte is copied as it is; re-encoding it would turn one byte into two.
        if (character.length == 1 && character.code >= 0x80) {
            out[size] = char(character.code); // a stray byte stays as it is
            length = 1;
        } else {
            length = encode(table.fold(character.code), out.data() + size);
        }
        if (starts)
            starts->insert(starts->end(), length, std::uint32_t(p - begin));
        size += length;
        p += character.length;
    }
    out.resize(size);
    if (starts)
        starts->push_back(std::uint32_t(bytes.size()));
}

std::vector<char32_t> foldingTo(char32_t folded)
{
    // The code points that fold to another one, by their fold, found once.
    static const std::vector<std::pair<char32_t, char32_t>> foldedFrom = [] {
        std::vector<std::pair<char32_t, char32_t>> pairs;
        const FoldTable& table = foldTable();
        for (char32_t c = 0; c < kUnicodeEnd; ++c) {
            if (table.fold(c) != c)
                pairs.emplace_back(table.fold(c), c);
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    std::vector<char32_t> variants;
    // folded is included only when it is its own fold.
    if (foldCase(folded) == folded)
        variants.push_back(folded);
    // (folded, 0) sorts before every pair with that fold, so lower_bound lands on the start of its
    // run.
    for (auto it = std::lower_bound(foldedFrom.begin(), foldedFrom.end(), std::make_pair(folded, char32_t(0)));
         it != foldedFrom.end() && it->first == folded; ++it)
        variants.push_back(it->second);
    return variants;
}

unsigned encodeCharacter(char32_t c, char* out)
{
    return encode(c, out);
}

} // namespace strandel
