/*
 * Stores the rows of a list of one or two columns compactly. Each row holds a reference into large
 * shared character blocks, and a two-column row's first text is an id into a table of distinct
 * paths, with a count of the rows that use each. Lookups by text go through TextIndex: the path
 * index is always kept, while the indexes over one-column texts and over path-and-text pairs are
 * built on first query. Those two are dropped when rows move, since their ids are row positions.
 * Each change that moves rows is bracketed by the listener's reset calls.
 */
#include "platform/ReportList.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace strandel {

namespace {
// Characters per shared block: a million char16_t, two megabytes; a longer text gets a block of
// its own length.
constexpr std::uint32_t kBlockChars = 1u << 20;

std::uint32_t hashText(QStringView text)
{
    // Folds the hash's high half into the low 32 bits, so the top six bits, which pick one of
    // TextIndex's tables, depend on both halves.
    const size_t h = qHash(text, 0x5eed);
    return std::uint32_t(h ^ (h >> 32));
}
}  // namespace

// An open-addressing set of 32-bit ids, each kept with the hash of its key. The key of an id is
// known only to the owner, which passes an equality test to find(). The ids are spread over 64
// tables by the hash's top bits and each table doubles on its own, so that growing the index of
// millions of rows moves a sixty-fourth of them at a time instead of stalling the window.
class ReportList::TextIndex {
public:
    template <typename Equal>
    bool contains(std::uint32_t hash, Equal&& equal) const
    {
        return find(hash, equal) != kNone;
    }

    template <typename Equal>
    std::uint32_t find(std::uint32_t hash, Equal&& equal) const
    {
        return tableOf(hash).find(hash, equal);
    }

    // Adds id unless an equal key is present; returns the id that holds the key.
    template <typename Equal>
    std::uint32_t insert(std::uint32_t hash, std::uint32_t id, Equal&& equal)
    {
        return tables_[hash >> kTableShift].insert(hash, id, equal);
    }

    // Marks an empty slot and a failed lookup, so no id may take this value.
    static constexpr std::uint32_t kNone = 0xffffffffu;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t id = kNone;
    };

    class Table {
    public:
        template <typename Equal>
        std::uint32_t find(std::uint32_t hash, Equal&& equal) const
        {
            if (slots_.empty())
                return kNone;
            const size_t mask = slots_.size() - 1;
            // The probe always ends: grow keeps each table at most half full, so an empty slot
            // lies ahead, and since nothing is erased an empty slot proves the key absent.
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = slots_[i];
                if (slot.id == kNone)
                    return kNone;
                if (slot.hash == hash && equal(slot.id))
                    return slot.id;
            }
        }

        template <typename Equal>
        std::uint32_t insert(std::uint32_t hash, std::uint32_t id, Equal&& equal)
        {
            // Grows before passing half full: the first insert makes 16 slots, and the ninth makes
            // 32.
            if ((used_ + 1) * 2 > slots_.size())
                grow();
            const size_t mask = slots_.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                Slot& slot = slots_[i];
                if (slot.id == kNone) {
                    slot = {hash, id};
                    ++used_;
                    return id;
                }
                if (slot.hash == hash && equal(slot.id))
                    return slot.id;
            }
        }

    private:
        void grow()
        {
            std::vector<Slot> old = std::move(slots_);
            // Doubling keeps the size a power of two, so the mask stays valid; slots are placed
            // again by their stored hash without calling equal, as no two held ids are equal.
            slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
            const size_t mask = slots_.size() - 1;
            for (const Slot& slot : old) {
                if (slot.id == kNone)
                    continue;
                size_t i = slot.hash & mask;
                while (slots_[i].id != kNone)
                    i = (i + 1) & mask;
                slots_[i] = slot;
            }
        }

        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    // The top six bits of a hash choose one of 64 tables; within a table the low bits choose the
    // slot.
    static constexpr int kTableShift = 26;

    const Table& tableOf(std::uint32_t hash) const { return tables_[hash >> kTableShift]; }

    std::array<Table, size_t(1) << (32 - kTableShift)> tables_;
};

ReportList::ReportList() : pathLookup_(std::make_unique<TextIndex>()) {}
ReportList::~ReportList() = default;

void ReportList::announceReset(bool before)
{
    if (!listener_)
        return;
    if (before)
        listener_->aboutToReset();
    else
        listener_->resetDone();
}

void ReportList::clearHeaders()
{
    announceReset(true);
    headers_.clear();
    announceReset(false);
}

void ReportList::addHeader(const QString& caption)
{
    announceReset(true);
    headers_.push_back({caption, 0});
    announceReset(false);
}

// Columns are numbered from 1; at throws std::out_of_range for a column with no header.
void ReportList::setHeaderWidth(int column, int widthTwips)
{
    headers_.at(column - 1).widthTwips = widthTwips;
    if (listener_)
        listener_->headerCaptionChanged(column);
}

void ReportList::setHeaderCaption(int column, const QString& caption)
{
    headers_.at(column - 1).caption = caption;
    if (listener_)
        listener_->headerCaptionChanged(column);
}

void ReportList::clearRows()
{
    announceReset(true);
    rows_.clear();
    // shrink_to_fit hands back the rows' memory; pathLookup_ is replaced whole, since TextIndex
    // cannot erase.
    rows_.shrink_to_fit();
    blocks_.clear();
    blockSizes_.clear();
    blockUsed_ = 0;
    paths_.clear();
    pathRowCounts_.clear();
    pathLookup_ = std::make_unique<TextIndex>();
    dropIndexes();
    announceReset(false);
}

ReportList::TextRef ReportList::store(QStringView text)
{
    const auto length = std::uint32_t(text.size());
    if (text.size() > qsizetype(0xffffffffu))
        throw std::length_error("text too long for a list row");
    // A text that does not fit in the rest of the current block opens a new one, and the old
    // block's tail stays unused. Example: with 1,048,000 of 1,048,576 characters used, a
    // 1,000-character text opens a fresh block of 1,048,576.
    if (blocks_.empty() || blockSizes_.back() - blockUsed_ < length) {
        const std::uint32_t size = std::max(kBlockChars, length);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        blockSizes_.push_back(size);
        blockUsed_ = 0;
    }
    // Stored text never moves, so a TextRef stays valid until clearRows; removed rows leave their
    // characters in place.
    TextRef ref{std::uint32_t(blocks_.size() - 1), blockUsed_, length};
    if (length)
        std::memcpy(blocks_.back().get() + blockUsed_, text.utf16(), size_t(length) * sizeof(char16_t));
    blockUsed_ += length;
    return ref;
}

QStringView ReportList::view(const TextRef& ref) const
{
    // Returns an empty view without indexing the blocks.
    if (ref.length == 0)
        return QStringView(u"", 0);
    return QStringView(blocks_[ref.block].get() + ref.offset, qsizetype(ref.length));
}

std::uint32_t ReportList::internPath(QStringView path)
{
    const std::uint32_t hash = hashText(path);
    const auto next = std::uint32_t(paths_.size());
    const std::uint32_t id =
        pathLookup_->insert(hash, next, [&](std::uint32_t candidate) { return paths_[candidate] == path; });
    // The index returns the new id only when the path was absent, so only then is the path stored,
    // with a row count of zero.
    if (id == next) {
        paths_.push_back(path.toString());
        pathRowCounts_.push_back(0);
    }
    return id;
}

void ReportList::addRow(QStringView text)
{
    Row row{store(text), kNoPath};
    const auto id = std::uint32_t(rows_.size());
    rows_.push_back(row);
    // An index already built by a query is kept current here; if none exists, the next query
    // builds it from all rows.
    if (firstTextIndex_)
        firstTextIndex_->insert(hashText(text), id, [&](std::uint32_t other) { return firstText(other) == text; });
    if (listener_)
        listener_->rowsAppended();
}

void ReportList::addRow(QStringView first, QStringView second)
{
    const std::uint32_t path = internPath(first);
    // Paths stay until clearRows; the count lets the contains queries tell a path still in use
    // from one whose rows were all removed.
    ++pathRowCounts_[path];
    Row row{store(second), path};
    const auto id = std::uint32_t(rows_.size());
    rows_.push_back(row);
    if (pairIndex_) {
        // Mixes the path id into the text's hash, so the same second text under two paths usually
        // lands in different slots; containsPair hashes the same way.
        const std::uint32_t hash = hashText(second) ^ (path * 0x9e3779b9u);
        pairIndex_->insert(hash, id, [&](std::uint32_t other) {
            return rows_[other].path == path && view(rows_[other].text) == second;
        });
    }
    if (listener_)
        listener_->rowsAppended();
}

QStringView ReportList::firstText(qsizetype row) const
{
    const Row& r = rows_[size_t(row)];
    // In a two-column row the block holds the second text and the first comes from the path table;
    // a one-column row has no second text.
    return r.path == kNoPath ? view(r.text) : QStringView(paths_[r.path]);
}

QStringView ReportList::secondText(qsizetype row) const
{
    const Row& r = rows_[size_t(row)];
    return r.path == kNoPath ? QStringView(u"", 0) : view(r.text);
}

QStringView ReportList::cellText(qsizetype row, int column) const
{
    if (column == 1)
        return firstText(row);
    if (column == 2)
        return secondText(row);
    return QStringView(u"", 0);
}

bool ReportList::containsFirstText(QStringView text) const
{
    const std::uint32_t hash = hashText(text);
    // A path counts as a first text only while some row still uses it; for two-column rows that is
    // the whole test.
    const std::uint32_t path = pathLookup_->find(hash, [&](std::uint32_t id) { return paths_[id] == text; });
    if (path != TextIndex::kNone && pathRowCounts_[path] > 0)
        return true;
    // Built lazily from const code, as a cache outside the list's visible state; two-column rows
    // are skipped because the path test covers them.
    if (!firstTextIndex_) {
        firstTextIndex_ = std::make_unique<TextIndex>();
        for (std::uint32_t id = 0; id < rows_.size(); ++id) {
            if (rows_[id].path != kNoPath)
                continue;
            const QStringView rowText = view(rows_[id].text);
            firstTextIndex_->insert(hashText(rowText), id,
                                    [&](std::uint32_t other) { return view(rows_[other].text) == rowText; });
        }
    }
    return firstTextIndex_->contains(hash, [&](std::uint32_t id) { return view(rows_[id].text) == text; });
}

bool ReportList::containsPair(QStringView path, QStringView second) const
{
    const std::uint32_t pathId =
        pathLookup_->find(hashText(path), [&](std::uint32_t id) { return paths_[id] == path; });
    // A path never interned, or with no rows left, answers false without building the pair index.
    if (pathId == TextIndex::kNone || pathRowCounts_[pathId] == 0)
        return false;
    if (!pairIndex_) {
        pairIndex_ = std::make_unique<TextIndex>();
        for (std::uint32_t id = 0; id < rows_.size(); ++id) {
            const Row& row = rows_[id];
            if (row.path == kNoPath)
                continue;
            const QStringView rowText = view(row.text);
            pairIndex_->insert(hashText(rowText) ^ (row.path * 0x9e3779b9u), id, [&](std::uint32_t other) {
                return rows_[other].path == row.path && view(rows_[other].text) == rowText;
            });
        }
    }
    const std::uint32_t hash = hashText(second) ^ (pathId * 0x9e3779b9u);
    return pairIndex_->contains(
        hash, [&](std::uint32_t id) { return rows_[id].path == pathId && view(rows_[id].text) == second; });
}

// Called after every change that moves rows, as both indexes hold row positions.
void ReportList::dropIndexes() const
{
    firstTextIndex_.reset();
    pairIndex_.reset();
}

// Expects the rows in ascending order and compacts in one pass. Example: rows 0 to 4 with {1, 3}
// removed leave rows 0, 2 and 4 at positions 0 to 2, and each removed row's path loses one from
// its count.
void ReportList::removeRows(const std::vector<qsizetype>& ascendingRows)
{
    if (ascendingRows.empty())
        return;
    announceReset(true);
    size_t out = 0;
    size_t next = 0;
    for (size_t in = 0; in < rows_.size(); ++in) {
        if (next < ascendingRows.size() && qsizetype(in) == ascendingRows[next]) {
            ++next;
            if (rows_[in].path != kNoPath)
                --pathRowCounts_[rows_[in].path];
            continue;
        }
        rows_[out++] = rows_[in];
    }
    rows_.resize(out);
    dropIndexes();
    announceReset(false);
}

void ReportList::removeRow(qsizetype row)
{
    removeRows({row});
}

// Only the two rows change, so the listener gets rowsChanged over the span between them instead of
// a reset.
void ReportList::swapRows(qsizetype a, qsizetype b)
{
    std::swap(rows_[size_t(a)], rows_[size_t(b)]);
    dropIndexes();
    if (listener_)
        listener_->rowsChanged(std::min(a, b), std::max(a, b));
}

}  // namespace strandel
