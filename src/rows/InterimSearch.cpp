/*
 * Implements LiteralSearch and TextSetSearch by decoding the UTF-8 bytes into a QString and
 * searching with Qt's indexOf and contains. UTF-16 positions are then mapped back to byte offsets.
 * TextSetSearch runs a separate literal search per item and keeps the earliest start. findFirst
 * and findItems ignore the Scratch that makeScratch hands out.
 */
#include "rows/LiteralSearch.h"
#include "rows/TextSetSearch.h"

namespace strandel {

namespace {

// Byte offset of UTF-16 unit position `units` in the UTF-8 text.
size_t byteOffset(std::string_view text, qsizetype units)
{
    // Walks lead bytes only, counting four-byte characters as two units. For example, "aé😀b" at 4
    // units gives 1 + 2 + 4 = 7 bytes.
    size_t i = 0;
    while (units > 0 && i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        units -= len == 4 ? 2 : 1;
        i += len;
    }
    return i;
}

} // namespace

LiteralSearch::LiteralSearch(QStringView needle, Qt::CaseSensitivity sensitivity)
    : needle_(needle.toString())
    , sensitivity_(sensitivity)
{
}

std::optional<LiteralSearch::Match> LiteralSearch::find(std::string_view haystack, size_t from) const
{
    // Only the text from `from` onward is decoded, so `at` is relative to `from` and is mapped
    // through the same suffix.
    const QString text = QString::fromUtf8(haystack.data() + from, qsizetype(haystack.size() - from));
    const qsizetype at = text.indexOf(needle_, 0, sensitivity_);
    if (at < 0)
        return std::nullopt;
    const std::string_view rest = haystack.substr(from);
    const size_t start = byteOffset(rest, at);
    // The end is found by stepping the needle's length in UTF-16 units past the match start.
    const size_t end = byteOffset(rest, at + needle_.size());
    return Match{from + start, end - start};
}

TextSetSearch::TextSetSearch(const QStringList& items, Qt::CaseSensitivity sensitivity)
    : items_(items)
    , sensitivity_(sensitivity)
{
}

TextSetSearch::~TextSetSearch() = default;

std::unique_ptr<TextSetSearch::Scratch> TextSetSearch::makeScratch() const
{
    return std::make_unique<Scratch>();
}

size_t TextSetSearch::findFirst(std::string_view text, size_t from, Scratch&) const
{
    // Stays npos when no item matches. Empty items are skipped here, so they never count as a
    // match at `from`.
    size_t best = std::string_view::npos;
    for (const QString& item : items_) {
        if (item.isEmpty())
            continue;
        // A new LiteralSearch is made for each item on every call.
        const std::optional<LiteralSearch::Match> m = LiteralSearch(item, sensitivity_).find(text, from);
        if (m && m->at < best)
            best = m->at;
    }
    return best;
}

void TextSetSearch::findItems(std::string_view line, std::vector<int>& found, Scratch&) const
{
    found.clear();
    const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    for (int i = 0; i < items_.size(); ++i) {
        // An empty item counts as found in any non-empty line.
        if (items_[i].isEmpty() ? !text.isEmpty() : text.contains(items_[i], sensitivity_))
            found.push_back(i);
    }
}

bool TextSetSearch::hasEmptyItem() const
{
    for (const QString& item : items_)
        if (item.isEmpty())
            return true;
    return false;
}

bool TextSetSearch::anyItemHoldsLineBreak() const
{
    for (const QString& item : items_)
        if (item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r')))
            return true;
    return false;
}

} // namespace strandel
