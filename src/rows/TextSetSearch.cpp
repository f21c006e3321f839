#include "rows/TextSetSearch.h"

#include "rows/CaseFolding.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

namespace strandel {

namespace {

constexpr size_t npos = std::string_view::npos;
// The screen by the first three bytes pays while it passes at most this share of places.
constexpr double kMostPassingForNibbleScreen = 0.25;
constexpr int kNibbleGroups = 8;
constexpr std::array<std::uint8_t, 128> asciiFolds = [] {
    std::array<std::uint8_t, 128> folds{};
    for (unsigned b = 0; b < 128; ++b)
        folds[b] = (b >= 'A' && b <= 'Z') ? std::uint8_t(b + 32) : std::uint8_t(b);
    return folds;
}();

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The screen's groups that let byte b pass at place k.
void letPass(NibbleMasks& masks, int k, std::uint8_t b, std::uint8_t group)
{
    masks.low[k][b & 0x0F] |= group;
    masks.high[k][b >> 4] |= group;
}

void letAnyPass(NibbleMasks& masks, int k, std::uint8_t group)
{
    for (int n = 0; n < 16; ++n) {
        masks.low[k][n] |= group;
        masks.high[k][n] |= group;
    }
}

// Lets pass the first three bytes that text (as the trie holds it) may have in the searched
// bytes. With case ignored, each character may be any that folds to it, and where those differ
// in length, the characters after it are let pass at each place where they may then lie.
void addToScreen(NibbleMasks& masks, std::string_view text, bool caseless, std::uint8_t group)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    std::vector<size_t> places{0}; // where the next character may start
    for (const unsigned char* p = bytes; p < end && !places.empty();) {
        const DecodedCharacter character = decodeCharacter(p, end);
        std::vector<std::string> forms;
        if (caseless) {
            for (const char32_t variant : foldingTo(character.code)) {
                char encoded[4];
                forms.emplace_back(encoded, encodeCharacter(variant, encoded));
            }
        }
        if (forms.empty())
            forms.emplace_back(reinterpret_cast<const char*>(p), character.length);
        std::vector<size_t> next;
        for (const size_t place : places) {
            for (const std::string& form : forms) {
                for (size_t j = 0; j < form.size() && place + j < 3; ++j)
                    letPass(masks, int(place + j), std::uint8_t(form[j]), group);
                if (place + form.size() < 3 && std::find(next.begin(), next.end(), place + form.size()) == next.end())
                    next.push_back(place + form.size());
            }
        }
        places = std::move(next);
        p += character.length;
    }
    // Where the text ends before the third byte, anything may follow.
    for (const size_t place : places) {
        for (size_t k = place; k < 3; ++k)
            letAnyPass(masks, int(k), group);
    }
}

} // namespace


TextSetSearch::TextSetSearch(const QStringList& items, Qt::CaseSensitivity sensitivity)
    : fold_(sensitivity == Qt::CaseInsensitive)
{
    std::vector<std::string> texts;
    {
        std::unordered_map<std::string, int> textOf;
        textOf.reserve(size_t(items.size()));
        for (int index = 0; index < items.size(); ++index) {
            if (items[index].isEmpty()) {
                emptyItems_.push_back(index);
                continue;
            }
            std::string bytes = fold_ ? toFoldedSearchBytes(items[index]) : toSearchBytes(items[index]);
            const auto [it, added] = textOf.try_emplace(std::move(bytes), int(texts.size()));
            if (added) {
                texts.push_back(it->first);
                itemsOf_.emplace_back();
            }
            itemsOf_[size_t(it->second)].push_back(index);
        }
    }
    for (const std::string& text : texts) {
        anyLineBreak_ = anyLineBreak_ || text.find_first_of("\n\r") != std::string::npos;
    }

    // The trie, depth first over the sorted texts: the texts below a node are a run of them.
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
    struct Run {
        std::uint32_t begin, end, depth, node;
    };
    std::vector<Run> pending;
    if (!texts.empty())
        pending.push_back({0, std::uint32_t(order.size()), 0, 0});
    nodes_.emplace_back();
    while (!pending.empty()) {
        const Run run = pending.back();
        pending.pop_back();
        std::uint32_t i = run.begin;
        if (i < run.end && texts[order[i]].size() == run.depth)
            nodes_[run.node].text = std::int32_t(order[i++]);
        nodes_[run.node].firstEdge = std::uint32_t(edges_.size());
        while (i < run.end) {
            const char byte = texts[order[i]][run.depth];
            std::uint32_t j = i + 1;
            while (j < run.end && texts[order[j]][run.depth] == byte)
                ++j;
            const std::uint32_t node = std::uint32_t(nodes_.size());
            nodes_.emplace_back();
            edges_.push_back({node, std::uint8_t(byte)});
            ++nodes_[run.node].edgeCount;
            pending.push_back({i, j, run.depth + 1, node});
            i = j;
        }
    }
    for (unsigned b = 0; b < 256; ++b)
        rootChild_[b] = child(0, std::uint8_t(b));
    pairNode_.assign(1 << 16, 0);
    for (unsigned first = 0; first < 256; ++first) {
        if (rootChild_[first] == 0)
            continue;
        const std::uint32_t node = rootChild_[first];
        for (std::uint32_t e = nodes_[node].firstEdge; e < nodes_[node].firstEdge + nodes_[node].edgeCount; ++e)
            pairNode_[first << 8 | edges_[e].byte] = edges_[e].target;
    }

    // The screen: the sorted texts' distinct first three bytes in eight groups of neighbours, so
    // that texts sharing their first bytes share a group however many there are (a thousand
    // texts that all begin alike pass one group's places, not every group's). It is used when it
    // would pass few places of text made of bytes in equal shares.
    if (!texts.empty()) {
        std::vector<size_t> prefixRank(order.size(), 0);
        const auto head = [&](size_t rank) { return std::string_view(texts[order[rank]]).substr(0, 3); };
        for (size_t rank = 1; rank < order.size(); ++rank)
            prefixRank[rank] = prefixRank[rank - 1] + (head(rank) != head(rank - 1) ? 1 : 0);
        const size_t prefixes = prefixRank.back() + 1;
        for (size_t rank = 0; rank < order.size(); ++rank)
            addToScreen(nibbles_, texts[order[rank]], fold_,
                std::uint8_t(1u << (prefixRank[rank] * kNibbleGroups / prefixes)));
        double passing = 0;
        for (int g = 0; g < kNibbleGroups; ++g) {
            double share = 1;
            for (int k = 0; k < 3; ++k) {
                int bytesPassing = 0;
                for (unsigned b = 0; b < 256; ++b)
                    bytesPassing += (nibbles_.low[k][b & 0x0F] & nibbles_.high[k][b >> 4] & (1u << g)) != 0;
                share *= bytesPassing / 256.0;
            }
            passing += share;
        }
        screenByNibbles_ = passing < kMostPassingForNibbleScreen;
    }
}

TextSetSearch::~TextSetSearch() = default;

std::unique_ptr<TextSetSearch::Scratch> TextSetSearch::makeScratch() const
{
    return std::make_unique<Scratch>(itemsOf_.size());
}

bool TextSetSearch::hasEmptyItem() const
{
    return !emptyItems_.empty();
}

bool TextSetSearch::anyItemHoldsLineBreak() const
{
    return anyLineBreak_;
}

std::uint32_t TextSetSearch::child(std::uint32_t node, std::uint8_t byte) const
{
    const Node& n = nodes_[node];
    const Edge* begin = edges_.data() + n.firstEdge;
    const Edge* end = begin + n.edgeCount;
    if (n.edgeCount <= 8) {
        for (const Edge* edge = begin; edge != end; ++edge) {
            if (edge->byte == byte)
                return edge->target;
        }
        return 0;
    }
    const Edge* edge = std::lower_bound(begin, end, byte, [](const Edge& e, std::uint8_t b) { return e.byte < b; });
    return edge != end && edge->byte == byte ? edge->target : 0;
}

// Calls onStart(at, walk) for each place from `from` on where a text may start, in order, until
// it returns false; walk(report) calls report(text) for each text starting there, shortest
// first, until report returns false. With case ignored, the walk folds each character on the
// way: the trie holds the folded texts.
template <typename OnStart>
void TextSetSearch::forEachPossibleStart(std::string_view text, size_t from, OnStart onStart) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    const auto walkExact = [&](size_t at, auto report) {
        std::uint32_t node = rootChild_[bytes[at]];
        if (node == 0)
            return;
        if (nodes_[node].text >= 0 && !report(nodes_[node].text))
            return;
        if (at + 1 >= size)
            return;
        node = pairNode_[size_t(bytes[at]) << 8 | bytes[at + 1]];
        for (size_t k = at + 2; node != 0; ++k) {
            if (nodes_[node].text >= 0 && !report(nodes_[node].text))
                return;
            if (k >= size)
                return;
            node = child(node, bytes[k]);
        }
    };
    const auto walkFolded = [&](size_t at, auto report) {
        std::uint32_t node = 0;
        const auto step = [&](std::uint8_t b) { node = node == 0 ? rootChild_[b] : child(node, b); };
        for (size_t k = at; k < size;) {
            if (bytes[k] < 0x80) {
                step(asciiFolds[bytes[k]]);
                ++k;
            } else {
                const DecodedCharacter character = decodeCharacter(bytes + k, bytes + size);
                if (character.length == 1) {
                    step(bytes[k]); // a stray byte stays as it is
                } else {
                    char folded[4];
                    const unsigned length = encodeCharacter(foldCase(character.code), folded);
                    for (unsigned j = 0; j < length && (j == 0 || node != 0); ++j)
                        step(std::uint8_t(folded[j]));
                }
                k += character.length;
            }
            if (node == 0 || (nodes_[node].text >= 0 && !report(nodes_[node].text)))
                return;
        }
    };
    const auto visit = [&](size_t at) {
        if (fold_)
            return onStart(at, [&](auto report) { walkFolded(at, report); });
        return onStart(at, [&](auto report) { walkExact(at, report); });
    };
    const auto mayStart = [&](size_t at) {
        const std::uint8_t b = bytes[at];
        if (!fold_)
            return rootChild_[b] != 0;
        return b < 0x80 ? rootChild_[asciiFolds[b]] != 0 : !isContinuation(b);
    };
    size_t at = from;
    if (screenByNibbles_ && size >= 2) {
        while (at < size - 2) {
            const ScreenedBlock block = screenByNibbles(bytes, at, size - 2, nibbles_);
            for (std::uint64_t mask = block.mask; mask != 0; mask &= mask - 1) {
                if (!visit(block.at + size_t(__builtin_ctzll(mask))))
                    return;
            }
            if (block.width == 0)
                break;
            at = block.at + block.width;
        }
    }
    for (; at < size; ++at) {
        if (mayStart(at) && !visit(at))
            return;
    }
}

size_t TextSetSearch::findFirst(std::string_view text, size_t from, Scratch&) const
{
    if (itemsOf_.empty() || from >= text.size())
        return npos;
    size_t first = npos;
    forEachPossibleStart(text, from, [&](size_t at, auto walk) {
        walk([&](std::int32_t) {
            first = at;
            return false;
        });
        return first == npos;
    });
    return first;
}

void TextSetSearch::collectTexts(std::string_view text, size_t from, Scratch& scratch) const
{
    const size_t texts = itemsOf_.size();
    forEachPossibleStart(text, from, [&](size_t, auto walk) {
        walk([&](std::int32_t found) {
            if (scratch.seen_[size_t(found)] != scratch.generation_) {
                scratch.seen_[size_t(found)] = scratch.generation_;
                scratch.matched_.push_back(found);
            }
            return true;
        });
        return scratch.matched_.size() < texts;
    });
}

void TextSetSearch::findItems(std::string_view line, std::vector<int>& found, Scratch& scratch, size_t from) const
{
    found.clear();
    if (line.empty())
        return;
    found = emptyItems_;
    if (itemsOf_.empty())
        return;
    if (++scratch.generation_ == 0) {
        std::fill(scratch.seen_.begin(), scratch.seen_.end(), 0);
        scratch.generation_ = 1;
    }
    scratch.matched_.clear();
    collectTexts(line, std::min(from, line.size()), scratch);
    for (const int text : scratch.matched_)
        found.insert(found.end(), itemsOf_[size_t(text)].begin(), itemsOf_[size_t(text)].end());
    if (scratch.matched_.size() > 1 || (!scratch.matched_.empty() && !emptyItems_.empty()))
        std::sort(found.begin(), found.end());
}

} // namespace strandel
