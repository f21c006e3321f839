#pragma once

#include "rows/ByteScreen.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strandel {

// The texts of a set searched for in UTF-8 bytes (same haystack form as LiteralSearch), built once
// per run and shared read-only by every worker thread. Semantics are exactly those of
// QString::contains on the decoded line for each item: item indices ascending, one entry per
// listed item (a text listed twice yields both indices), an empty item occurs in every non-empty
// line, case ignored as Qt::CaseInsensitive compares.
//
// The distinct texts (case folded when case is ignored) form a trie, walked from each place where
// a text may start, folding each character on the way when case is ignored. The places
// are screened by the texts' first three bytes, 32 at a time with AVX2, while the set is small
// enough for the screen to pass few of them; for a larger set a table of the texts' first two
// bytes rules out most places at the first step. Building costs a sort of the texts, so that a
// million texts build in seconds, and no set is ever searched text by text.
class TextSetSearch {
public:
    TextSetSearch(const QStringList& items, Qt::CaseSensitivity sensitivity);
    ~TextSetSearch();
    TextSetSearch(const TextSetSearch&) = delete;
    TextSetSearch& operator=(const TextSetSearch&) = delete;

    // Scratch state one thread uses with it (make one per thread, reuse across calls).
    class Scratch {
    public:
        explicit Scratch(size_t texts)
            : seen_(texts, 0)
        {
        }

    private:
        friend class TextSetSearch;
        std::vector<std::uint32_t> seen_; // per distinct text, the line it was last found in
        std::uint32_t generation_ = 0;
        std::vector<int> matched_;
    };
    std::unique_ptr<Scratch> makeScratch() const;
    // The byte offset of the first place at or after `from` where some non-empty item occurs in
    // text (text may hold many lines; a match never spans a line break as long as no item holds
    // one), or npos. Used to skip the lines that hold no item a whole buffer at a time.
    size_t findFirst(std::string_view text, size_t from, Scratch& scratch) const;
    // The items occurring in one line (no line break inside), as described above. The search of
    // the line's texts starts at byte from: where findFirst found the first, no text starts before.
    void findItems(std::string_view line, std::vector<int>& found, Scratch& scratch, size_t from = 0) const;
    bool hasEmptyItem() const;
    bool anyItemHoldsLineBreak() const;

private:
    void collectTexts(std::string_view text, size_t from, Scratch& scratch) const;
    template <typename OnStart>
    void forEachPossibleStart(std::string_view text, size_t from, OnStart onStart) const;
    std::uint32_t child(std::uint32_t node, std::uint8_t byte) const;

    bool fold_;
    std::vector<int> emptyItems_;
    std::vector<std::vector<int>> itemsOf_; // per distinct text, the items that hold it
    bool anyLineBreak_ = false;

    // The trie: node 0 is the root; a node's edges are a run sorted by byte. A step reads one
    // node and one run of edges.
    struct Node {
        std::int32_t text = -1; // the text that ends here, or -1
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
    };
    struct Edge {
        std::uint32_t target;
        std::uint8_t byte;
    };
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::uint32_t rootChild_[256] = {}; // 0: none
    std::vector<std::uint32_t> pairNode_; // per first two bytes, the node they lead to, or 0
    bool screenByNibbles_ = false;
    NibbleMasks nibbles_;
};

} // namespace strandel
