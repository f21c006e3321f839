/*
 * Keeps a list's rows as small records whose texts live in shared byte blocks, and tells a
 * listener of each change. store places each text in the block being filled, in a block of its own
 * when long, or in a batch's buffer that the list shares. Source paths are interned once through
 * pathLookup_, with the last path remembered, since a run's rows come file by file. The duplicate
 * tests build their hash indexes on first use and keep them current on append. Removing and
 * swapping drop the indexes so that the next test rebuilds them, and clearing hands the old rows
 * and blocks to a detached thread to free.
 */
#include "rows/ReportList.h"

#include "platform/MemoryPolicy.h"
#include "rows/TextIndex.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace strandel {

namespace {
// The size of every fill block after the first; these come from large pages in store.
constexpr std::uint32_t kBlockBytes = 4u << 20;
// A list's first block is small and from the heap, which faults in only what it fills: a list of
// a few thousand rows (a file list, the rows of a short run) then clears no large page.
constexpr std::uint32_t kFirstBlockBytes = 256u << 10;
const QString kLineCaption = QStringLiteral("Line");
// Room for six digits at the design size, taken from the column after it, so that the columns
// fill the list as wide as they did without it.
constexpr int kLineColumnTwips = 600;
// A text this long or longer gets a block of its own, so that no shared block ends in more unused
// bytes than this.
constexpr std::uint32_t kOwnBlockBytes = 64u << 10;

// Mixes the path id into the sub-item's hash, so that one sub-item under different paths lands in
// different index slots; for path 0 the hash is unchanged.
std::uint32_t pairHash(std::uint32_t secondHash, std::uint32_t path)
{
    return secondHash ^ (path * 0x9e3779b9u);
}
}  // namespace

// pathLookup_ exists from the start, so findPath and internPath use it without a null check;
// clearRows replaces it the same way.
ReportList::ReportList() : pathLookup_(std::make_unique<TextIndex>()) {}
ReportList::~ReportList() = default;

std::uint32_t ReportList::textHash(std::string_view utf8)
{
    const size_t h = qHash(QByteArrayView(utf8.data(), qsizetype(utf8.size())), 0x5eed);
    // Xors the high half into the low so that both halves of the qHash result count in the 32-bit
    // hash the indexes use.
    return std::uint32_t(h ^ (h >> 32));
}

// Every change other than an append is bracketed by this, first with true and then with false;
// with no listener it does nothing.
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
    // Back to unknown: lineColumn then infers the layout from the number of headers.
    sourceColumnShown_.reset();
    announceReset(false);
}

void ReportList::addHeader(const QString& caption)
{
    announceReset(true);
    headers_.push_back({caption, 0});
    announceReset(false);
}

// Columns count from 1; at() throws on a column out of range. The listener hears
// headerCaptionChanged for a width change too.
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

void ReportList::setLineColumnShown(bool shown)
{
    if (shown == lineColumnShown_)
        return;
    announceReset(true);
    lineColumnShown_ = shown;
    announceReset(false);
}

QString ReportList::columnCaption(int column) const
{
    const int header = headerColumnOf(column);
    return header == 0 ? kLineCaption : this->header(header).caption;
}

// Example: with the line column at 2 and header 2 3000 twips wide, shown column 3 gets 3000 - 600
// = 2400; at 1000 twips it gets max(400, 600) = 600.
int ReportList::columnWidthTwips(int column) const
{
    const int header = headerColumnOf(column);
    if (header == 0)
        return kLineColumnTwips;
    const int width = this->header(header).widthTwips;
    if (lineColumn() == 0 || column != lineColumn() + 1)
        return width;
    return std::max(width - kLineColumnTwips, kLineColumnTwips);
}

void ReportList::clearRows()
{
    announceReset(true);
    // Freeing gigabytes of rows, and handing the memory back to the system, takes longer than
    // the window may wait: a thread of its own does it.
    struct Released {
        PagedArray<Row> rows;
        std::vector<std::shared_ptr<char[]>> blocks;
        std::unique_ptr<TextIndex> firstTextIndex;
        std::unique_ptr<TextIndex> pairIndex;
    };
    auto released = std::make_unique<Released>(
        Released{std::move(rows_), std::move(blocks_), std::move(firstTextIndex_), std::move(pairIndex_)});
    // Moved-from members are set empty again before new rows are added.
    rows_ = {};
    blocks_ = {};
    try {
        std::thread([released = std::move(released)]() mutable {
            released.reset();
            memoryPolicy::returnFreeMemory();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the rows are freed here when released goes.
    }
    fillBlock_ = 0;
    fillBlockBytes_ = 0;
    fillRoom_ = 0;
    // Forgotten so that a new buffer at a reused address still gets a block entry of its own.
    sharedBlock_ = nullptr;
    paths_.clear();
    pathRowCounts_.clear();
    // Path ids restart from 0 after a clear, so the old lookup cannot be kept.
    pathLookup_ = std::make_unique<TextIndex>();
    lastPath_.clear();
    lastPathId_ = kNoPath;
    dropIndexes();
    // Texts handed out before this point are gone; clearCount lets holders notice.
    ++clearCount_;
    ++changeCount_;
    announceReset(false);
}

// Without a hash the value is 0. The shared part is empty, so store copies the bytes.
ReportList::Incoming ReportList::incoming(const KeptText& text, bool hashed)
{
    return {RowText(text.bytes(), text.form()), hashed ? textHash(text.bytes()) : 0u, {}};
}

ReportList::TextRef ReportList::store(Incoming& text)
{
    const std::string_view bytes = text.text.bytes();
    if (bytes.size() > 0xffffffffu)
        throw std::length_error("text too long for a list row");
    const auto size = std::uint32_t(bytes.size());
    // The form takes the top two bits, so a block id must stay below 2^30 (kBlockMask). An empty
    // text points at no block, and bytesOf never reads blocks_ for it.
    const std::uint32_t form = std::uint32_t(text.text.form()) << kFormShift;
    if (size == 0)
        return {form, 0, 0};
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    // Consecutive texts in one buffer share one entry in blocks_; a buffer met again after another
    // gets a further entry.
    if (text.shared.buffer) {
        // Rows of a batch come in the order of its texts, so a shared chunk is met row after row.
        if (text.shared.buffer.get() != sharedBlock_) {
            sharedBlock_ = text.shared.buffer.get();
            sharedBlockId_ = std::uint32_t(blocks_.size());
            blocks_.push_back(text.shared.buffer);
        }
        return {sharedBlockId_ | form, text.shared.offset, size};
    }
    // fillBlock_ and fillRoom_ are left alone, so shorter texts keep filling the current block.
    if (size >= kOwnBlockBytes) {
        block = std::uint32_t(blocks_.size());
        blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size));
    } else {
        // The room left in the old block is given up. Example: 100 bytes left and a 200-byte text
        // start a new 4 MiB block, and those 100 bytes stay unused.
        if (fillRoom_ < size) {
            fillBlock_ = std::uint32_t(blocks_.size());
            if (fillBlockBytes_ == 0) {
                blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(kFirstBlockBytes));
                fillBlockBytes_ = kFirstBlockBytes;
            } else {
                // Millions of rows fill fresh blocks one after another: two megabytes a fault
                // instead of four kilobytes.
                blocks_.emplace_back(static_cast<char*>(memoryPolicy::allocateLargePages(kBlockBytes)),
                    [](char* bytes) { memoryPolicy::freeLargePages(bytes, kBlockBytes); });
                fillBlockBytes_ = kBlockBytes;
            }
            fillRoom_ = fillBlockBytes_;
        }
        block = fillBlock_;
        // The bytes already used. Example: a 4 MiB block with 4 MiB - 300 bytes of room gives
        // offset 300.
        offset = fillBlockBytes_ - fillRoom_;
        fillRoom_ -= size;
    }
    std::memcpy(blocks_[block].get() + offset, bytes.data(), size);
    return {block | form, offset, size};
}

// TextIndex::kNone when no stored path has these bytes.
std::uint32_t ReportList::findPath(const RowText& path, std::uint32_t hash) const
{
    return pathLookup_->find(hash, [&](std::uint32_t id) { return view(paths_[id]) == path; });
}

std::uint32_t ReportList::internPath(QStringView path)
{
    if (lastPathId_ != kNoPath && path == lastPath_)
        return lastPathId_;
    const KeptText kept(path);
    Incoming text = incoming(kept);
    const auto next = std::uint32_t(paths_.size());
    // Keeps every id below kNoPathId, so the kPathKeptOnly bit and the no-path value never clash
    // with a real id.
    if (next >= kNoPathId)
        throw std::length_error("too many source paths for a list");
    // insert gives the id of an equal stored path, or next when it added next; only then is the
    // path stored and counted.
    const std::uint32_t id
        = pathLookup_->insert(text.hash, next, [&](std::uint32_t candidate) { return view(paths_[candidate]) == text.text; });
    if (id == next) {
        paths_.push_back(store(text));
        pathRowCounts_.push_back(0);
    }
    lastPath_ = path.toString();
    lastPathId_ = id;
    return id;
}

// keptPath is kNoPath or an id with kPathKeptOnly set. The row enters the index only while the
// index exists, and indexedFor then made the hash.
void ReportList::appendRow(Incoming& text, std::uint32_t keptPath, std::uint32_t line)
{
    const auto id = std::uint32_t(rows_.size());
    const std::uint32_t hash = text.hash;
    rows_.push_back(Row{store(text), keptPath, line});
    ++changeCount_;
    if (firstTextIndex_) {
        const RowText stored = view(rows_.back().text);
        firstTextIndex_->insert(hash, id, [&](std::uint32_t other) { return view(rows_[other].text) == stored; });
    }
    if (listener_)
        listener_->rowsAppended();
}

void ReportList::appendRow(std::uint32_t path, Incoming& second, std::uint32_t line)
{
    // A path's row count lets containsFirst match two-column first columns and lets containsPairOf
    // skip paths without rows.
    ++pathRowCounts_[path];
    const auto id = std::uint32_t(rows_.size());
    const std::uint32_t hash = second.hash;
    rows_.push_back(Row{store(second), path, line});
    ++changeCount_;
    if (pairIndex_) {
        const RowText stored = view(rows_.back().text);
        pairIndex_->insert(pairHash(hash, path), id, [&](std::uint32_t other) {
            return rows_[other].path == path && view(rows_[other].text) == stored;
        });
    }
    if (listener_)
        listener_->rowsAppended();
}

void ReportList::addRow(QStringView text)
{
    const KeptText kept(text);
    Incoming in = incoming(kept, indexedFor(kNoPath));
    appendRow(in, kNoPath, kNoStoredLine);
}

void ReportList::addRow(QStringView first, QStringView second)
{
    const std::uint32_t path = internPath(first);
    const KeptText kept(second);
    Incoming in = incoming(kept, indexedFor(path));
    appendRow(path, in, kNoStoredLine);
}

// In the one-column layout an empty path is stored as no path; in the two-column layout even an
// empty path is interned as the first column.
std::uint32_t ReportList::pathFieldOf(const RowSource& source)
{
    if (!source.path)
        return kNoPath;
    if (source.pathKeptOnly)
        return source.path->isEmpty() ? kNoPath : internPath(*source.path) | kPathKeptOnly;
    return internPath(*source.path);
}

void ReportList::addRow(const RowSource& source, QStringView text)
{
    const std::uint32_t path = pathFieldOf(source);
    const KeptText kept(text);
    Incoming in = incoming(kept, indexedFor(path));
    if ((path & kPathKeptOnly) == 0)
        appendRow(path, in, storedLine(source.line));
    else
        appendRow(in, path, storedLine(source.line));
}

void ReportList::addRow(const RowSource& source, KeptTexts& texts, qsizetype k)
{
    const std::uint32_t path = pathFieldOf(source);
    Incoming in{texts.text(k), indexedFor(path) ? texts.hash(k) : 0u, texts.sharedBytes(k)};
    if ((path & kPathKeptOnly) == 0)
        appendRow(path, in, storedLine(source.line));
    else
        appendRow(in, path, storedLine(source.line));
}

// lines is read at k itself, not k - from. A line beyond the stored range becomes kNoStoredLine.
void ReportList::addRows(
    const RowSource& source, KeptTexts& texts, qsizetype from, qsizetype to, std::span<const qint64> lines)
{
    if (from >= to)
        return;
    const std::uint32_t path = pathFieldOf(source);
    const bool twoColumns = (path & kPathKeptOnly) == 0;
    const bool indexed = indexedFor(path);
    for (qsizetype k = from; k < to; ++k) {
        const std::uint32_t line = storedLine(source.line == kNoLine ? kNoLine : source.line + lines[size_t(k)]);
        // Only an index needs the hash; without one a row is its bytes and a record.
        Incoming in{texts.text(k), indexed ? texts.hash(k) : 0u, texts.sharedBytes(k)};
        if (indexed) {
            if (twoColumns)
                appendRow(path, in, line);
            else
                appendRow(in, path, line);
            continue;
        }
        rows_.push_back(Row{store(in), path, line});
        if (twoColumns)
            ++pathRowCounts_[path];
    }
    changeCount_ += std::uint64_t(to - from);
    if (listener_)
        listener_->rowsAppended();
}

// A two-column row's first column is its path, so a stored path that still has rows is a match
// before any one-column text is checked.
bool ReportList::containsFirst(const Incoming& text) const
{
    const std::uint32_t path = findPath(text.text, text.hash);
    if (path != TextIndex::kNone && pathRowCounts_[path] > 0)
        return true;
    if (!firstTextIndex_) {
        // Built on the first test from the one-column rows alone; appendRow then keeps it current
        // until dropIndexes.
        firstTextIndex_ = std::make_unique<TextIndex>();
        for (std::uint32_t id = 0; id < rows_.size(); ++id) {
            if (hasTwoColumns(rows_[id]))
                continue;
            const RowText rowText = view(rows_[id].text);
            firstTextIndex_->insert(textHash(bytesOf(rows_[id].text)), id,
                                    [&](std::uint32_t other) { return view(rows_[other].text) == rowText; });
        }
    }
    return firstTextIndex_->contains(text.hash, [&](std::uint32_t id) { return view(rows_[id].text) == text.text; });
}

bool ReportList::containsPairOf(std::uint32_t pathId, const Incoming& second) const
{
    // A path unknown or without rows cannot match, and no index is built for it.
    if (pathId == TextIndex::kNone || pathRowCounts_[pathId] == 0)
        return false;
    if (!pairIndex_) {
        pairIndex_ = std::make_unique<TextIndex>();
        for (std::uint32_t id = 0; id < rows_.size(); ++id) {
            const Row& row = rows_[id];
            if (!hasTwoColumns(row))
                continue;
            const RowText rowText = view(row.text);
            pairIndex_->insert(pairHash(textHash(bytesOf(row.text)), row.path), id, [&](std::uint32_t other) {
                return rows_[other].path == row.path && view(rows_[other].text) == rowText;
            });
        }
    }
    return pairIndex_->contains(pairHash(second.hash, pathId), [&](std::uint32_t id) {
        return rows_[id].path == pathId && view(rows_[id].text) == second.text;
    });
}

// Unlike internPath this stores nothing: an unknown path gives kNone.
std::uint32_t ReportList::pathIdOf(QStringView path) const
{
    if (lastPathId_ != kNoPath && path == lastPath_)
        return lastPathId_;
    const KeptText kept(path);
    return findPath(RowText(kept.bytes(), kept.form()), textHash(kept.bytes()));
}

bool ReportList::containsFirstText(QStringView text) const
{
    const KeptText kept(text);
    return containsFirst(incoming(kept));
}

bool ReportList::containsPair(QStringView path, QStringView second) const
{
    const KeptText kept(second);
    return containsPairOf(pathIdOf(path), incoming(kept));
}

bool ReportList::containsFirstText(const KeptTexts& texts, qsizetype k) const
{
    return containsFirst({texts.text(k), texts.hash(k), nullptr});
}

// Does nothing while there is no index or the text has no hash.
void ReportList::prefetchFirstText(const KeptTexts& texts, qsizetype k) const
{
    if (firstTextIndex_ && texts.hashed(k))
        firstTextIndex_->prefetch(texts.hash(k));
}

bool ReportList::containsPair(QStringView path, const KeptTexts& texts, qsizetype k) const
{
    return containsPairOf(pathIdOf(path), {texts.text(k), texts.hash(k), nullptr});
}

// const because the indexes are mutable caches; any change that moves row ids must call it.
void ReportList::dropIndexes() const
{
    firstTextIndex_.reset();
    pairIndex_.reset();
}

// Compacts in one pass. Example: rows 0 to 4 with {1, 3} removed keep 0, 2 and 4, and the list is
// cut to 3. The text bytes stay in their blocks until clearRows.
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
            if (hasTwoColumns(rows_[in]))
                --pathRowCounts_[rows_[in].path];
            continue;
        }
        rows_[out++] = rows_[in];
    }
    rows_.truncate(out);
    ++changeCount_;
    dropIndexes();
    announceReset(false);
}

void ReportList::removeRow(qsizetype row)
{
    removeRows({row});
}

// No reset: the listener hears only the range between the two rows. The indexes go because their
// ids now point at the swapped rows.
void ReportList::swapRows(qsizetype a, qsizetype b)
{
    std::swap(rows_[size_t(a)], rows_[size_t(b)]);
    ++changeCount_;
    dropIndexes();
    if (listener_)
        listener_->rowsChanged(std::min(a, b), std::max(a, b));
}

}  // namespace strandel
