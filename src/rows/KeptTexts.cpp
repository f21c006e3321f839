#include "rows/KeptTexts.h"

#include "platform/MemoryPolicy.h"
#include "rows/ReportList.h"

#include <QChar>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <utility>

namespace strandel {

namespace {

// A chunk is one large page, so that filling fresh chunks faults once per chunk.
constexpr size_t kChunkBytes = 2u << 20;
// A batch's first chunk is small: the few lines of a small file or of a file's first lines then
// hold 64 KiB, not a large page, in memory and in the bound on the text found ahead of a run.
constexpr size_t kFirstChunkBytes = 64u << 10;
// The hash of a short text may read the 16 bytes that end at the text's end (within its page), so
// a chunk's texts start this far into it.
constexpr size_t kChunkLead = 16;

// Chunks of one size of ended batches that no list took, used again so that the workers do not
// ask the system for fresh memory file after file. Bounded: a run keeps only a few batches at a
// time.
class ChunkPool {
public:
    // Giving back never allocates: it runs where nothing may throw.
    ChunkPool(size_t chunkBytes, size_t mostKept)
        : chunkBytes_(chunkBytes)
        , mostKept_(mostKept)
    {
        free_.reserve(mostKept);
    }

    std::shared_ptr<char[]> take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::shared_ptr<char[]> chunk = std::move(free_.back());
                free_.pop_back();
                return chunk;
            }
        }
        std::shared_ptr<char[]> chunk;
        if (chunkBytes_ >= kChunkBytes) {
            chunk.reset(static_cast<char*>(memoryPolicy::allocateLargePages(chunkBytes_)),
                [bytes = chunkBytes_](char* memory) { memoryPolicy::freeLargePages(memory, bytes); });
        } else {
            char* bytes = static_cast<char*>(std::malloc(chunkBytes_));
            if (!bytes)
                throw std::bad_alloc();
            chunk.reset(bytes, [](char* memory) { std::free(memory); });
        }
        std::memset(chunk.get(), 0, kChunkLead);
        return chunk;
    }

    // Takes back chunks [from, to) of chunks.
    void giveBack(std::vector<std::shared_ptr<char[]>>& chunks, size_t from, size_t to)
    {
        std::lock_guard lock(mutex_);
        for (size_t k = from; k < to && free_.size() < mostKept_; ++k) {
            // A chunk a list holds rows in is the list's now.
            if (chunks[k].use_count() == 1)
                free_.push_back(std::move(chunks[k]));
        }
    }

private:
    const size_t chunkBytes_;
    const size_t mostKept_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<char[]>> free_;
};

ChunkPool& chunkPool()
{
    static ChunkPool pool(kChunkBytes, 16);
    return pool;
}

ChunkPool& firstChunkPool()
{
    static ChunkPool pool(kFirstChunkBytes, 64);
    return pool;
}

} // namespace

// The entry arrays of ended batches, emptied, with their room: a batch of a hundred thousand
// lines then writes its entries into memory already in use instead of faulting in fresh pages
// (on a virtual machine a fault costs more than the work done on the four kilobytes). Bounded
// like the chunks.
class KeptTexts::EntryPool {
public:
    // Giving back never allocates: it runs where nothing may throw.
    EntryPool() { free_.reserve(kMostKept); }

    Entries take()
    {
        std::lock_guard lock(mutex_);
        if (free_.empty())
            return {};
        Entries entries = std::move(free_.back());
        free_.pop_back();
        keptBytes_ -= entries.capacity() * sizeof(Entry);
        return entries;
    }

    void giveBack(Entries& entries)
    {
        const size_t bytes = entries.capacity() * sizeof(Entry);
        Entries ended = std::move(entries);
        entries = {};
        if (bytes == 0)
            return;
        ended.clear();
        std::lock_guard lock(mutex_);
        if (free_.size() < kMostKept && keptBytes_ + bytes <= kMostKeptBytes) {
            keptBytes_ += bytes;
            free_.push_back(std::move(ended));
        }
    }

    static EntryPool& instance()
    {
        static EntryPool pool;
        return pool;
    }

private:
    static constexpr size_t kMostKept = 16;
    static constexpr size_t kMostKeptBytes = size_t(4) << 20;
    std::mutex mutex_;
    std::vector<Entries> free_;
    size_t keptBytes_ = 0;
};

namespace {

// The size and form encodeForKeeping gives text, found without writing it.
KeptShape keptShape(QStringView text)
{
    size_t bytes = 0;
    bool ascii = true;
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            ++bytes;
            continue;
        }
        ascii = false;
        if (unit < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(unit)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            return {size_t(count) * 2, TextForm::Utf16};
        }
    }
    return {bytes, ascii ? TextForm::Ascii : TextForm::Utf8};
}

// True when every byte of text is below 0x80: eight at a time, for the millions of short lines a
// run keeps.
bool isAscii(std::string_view text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const char* p = text.data();
    size_t left = text.size();
    std::uint64_t seen = 0;
    for (; left >= 32; p += 32, left -= 32) {
        std::uint64_t words[4];
        std::memcpy(words, p, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0)
            return false;
    }
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        seen |= word;
    }
    for (; left > 0; ++p, --left)
        seen |= static_cast<unsigned char>(*p);
    return (seen & kHighBits) == 0;
}

// True when UTF-8 text holds a lone surrogate in its three-byte generalized form (ED A0..BF).
bool holdsEncodedSurrogate(std::string_view text)
{
    for (size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
        if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0)
            return true;
    }
    return false;
}

// The UTF-16 code units of generalized UTF-8.
QString unitsOf(std::string_view text)
{
    QString units;
    units.reserve(qsizetype(text.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t code = *p;
        int length = 1;
        if (code >= 0xF0 && end - p >= 4) {
            code = ((code & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            length = 4;
        } else if (code >= 0xE0 && end - p >= 3) {
            code = ((code & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            length = 3;
        } else if (code >= 0xC0 && end - p >= 2) {
            code = ((code & 0x1F) << 6) | (p[1] & 0x3F);
            length = 2;
        }
        if (code >= 0x10000) {
            units += QChar(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units += QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units += QChar(char16_t(code));
        }
        p += length;
    }
    return units;
}

} // namespace

KeptTexts::~KeptTexts()
{
    release();
}

KeptTexts::KeptTexts(KeptTexts&& other) noexcept
    : entries_(std::move(other.entries_))
    , chunks_(std::move(other.chunks_))
    , chunkRoom_(std::exchange(other.chunkRoom_, 0))
    , chunkBytes_(other.chunkBytes_)
    , firstChunkSmall_(std::exchange(other.firstChunkSmall_, false))
    , ownBuffers_(std::move(other.ownBuffers_))
{
}

KeptTexts& KeptTexts::operator=(KeptTexts&& other) noexcept
{
    if (this != &other) {
        release();
        entries_ = std::move(other.entries_);
        chunks_ = std::move(other.chunks_);
        chunkRoom_ = other.chunkRoom_;
        chunkBytes_ = other.chunkBytes_;
        firstChunkSmall_ = std::exchange(other.firstChunkSmall_, false);
        ownBuffers_ = std::move(other.ownBuffers_);
        other.chunkRoom_ = 0;
    }
    return *this;
}

void KeptTexts::release()
{
    const size_t large = firstChunkSmall_ ? 1 : 0;
    if (firstChunkSmall_)
        firstChunkPool().giveBack(chunks_, 0, 1);
    chunkPool().giveBack(chunks_, large, chunks_.size());
    chunks_.clear();
    firstChunkSmall_ = false;
    chunkRoom_ = 0;
    EntryPool::instance().giveBack(entries_);
}

void KeptTexts::takeRoomIfNone()
{
    if (entries_.capacity() == 0)
        entries_ = EntryPool::instance().take();
}

char* KeptTexts::chunkRoom(size_t size)
{
    if (chunkRoom_ < size) {
        const bool small = chunks_.empty() && size + kChunkLead <= kFirstChunkBytes;
        chunks_.push_back(small ? firstChunkPool().take() : chunkPool().take());
        if (chunks_.size() == 1)
            firstChunkSmall_ = small;
        chunkBytes_ = small ? kFirstChunkBytes : kChunkBytes;
        chunkRoom_ = chunkBytes_ - kChunkLead;
    }
    return chunks_.back().get() + (chunkBytes_ - chunkRoom_);
}

std::uint32_t KeptTexts::hashOf(const Entry& entry)
{
    return ReportList::textHash(std::string_view(entry.data, entry.size));
}

void KeptTexts::keep(Entry entry, bool withHash)
{
    if (withHash) {
        entry.hash = hashOf(entry);
        entry.hashed = true;
    }
    takeRoomIfNone();
    entries_.push_back(entry);
}

void KeptTexts::add(QStringView text)
{
    Entry entry;
    const size_t room = size_t(text.size()) * 3;
    if (room == 0) {
        entry.data = "";
    } else if (room < kOwnBufferBytes) {
        char* out = chunkRoom(room);
        const KeptShape shape = encodeForKeeping(text, out);
        chunkRoom_ -= shape.size;
        entry.data = out;
        entry.chunk = std::uint32_t(chunks_.size() - 1);
        entry.size = shape.size;
        entry.form = shape.form;
    } else {
        const KeptShape shape = keptShape(text);
        auto buffer = std::make_unique_for_overwrite<char[]>(shape.size);
        if (shape.form == TextForm::Utf16)
            std::memcpy(buffer.get(), text.utf16(), shape.size);
        else
            encodeForKeeping(text, buffer.get());
        entry.size = shape.size;
        entry.form = shape.form;
        entry.data = buffer.get();
        entry.ownBuffer = std::uint32_t(ownBuffers_.size());
        ownBuffers_.emplace_back(std::move(buffer));
    }
    keep(entry, true);
}

void KeptTexts::addUtf8(std::string_view text, bool withHash)
{
    const bool ascii = isAscii(text);
    if (!ascii && holdsEncodedSurrogate(text)) {
        add(unitsOf(text));
        return;
    }
    keepBytes(text, ascii ? TextForm::Ascii : TextForm::Utf8, withHash);
}

void KeptTexts::addColumns(std::span<const std::string_view> columns, bool withHash)
{
    columns_.clear();
    for (const std::string_view column : columns) {
        const bool ascii = isAscii(column);
        if (!ascii && holdsEncodedSurrogate(column)) {
            const QString units = unitsOf(column);
            RowText::appendColumn(columns_,
                std::string_view(reinterpret_cast<const char*>(units.utf16()), size_t(units.size()) * 2), TextForm::Utf16);
        } else {
            RowText::appendColumn(columns_, column, ascii ? TextForm::Ascii : TextForm::Utf8);
        }
    }
    keepBytes(columns_, TextForm::Columns, withHash);
}

void KeptTexts::keepBytes(std::string_view text, TextForm form, bool withHash)
{
    Entry entry;
    entry.size = text.size();
    entry.form = form;
    if (text.empty()) {
        entry.data = "";
    } else if (text.size() < kOwnBufferBytes) {
        char* out = chunkRoom(text.size());
        std::memcpy(out, text.data(), text.size());
        chunkRoom_ -= text.size();
        entry.data = out;
        entry.chunk = std::uint32_t(chunks_.size() - 1);
    } else {
        auto buffer = std::make_unique_for_overwrite<char[]>(text.size());
        std::memcpy(buffer.get(), text.data(), text.size());
        entry.data = buffer.get();
        entry.ownBuffer = std::uint32_t(ownBuffers_.size());
        ownBuffers_.emplace_back(std::move(buffer));
    }
    keep(entry, withHash);
}

size_t KeptTexts::heldBytes() const
{
    size_t bytes = chunks_.size() * kChunkBytes + entries_.capacity() * sizeof(Entry);
    if (firstChunkSmall_)
        bytes -= kChunkBytes - kFirstChunkBytes;
    for (const Entry& entry : entries_) {
        if (entry.ownBuffer != kNone)
            bytes += entry.size;
    }
    return bytes;
}

bool KeptTexts::dropLeadingUnits(qsizetype k, qsizetype units)
{
    Entry& entry = entries_[size_t(k)];
    if (units < 0 || (entry.form != TextForm::Ascii && entry.form != TextForm::Utf8))
        return false;
    // The head holds that many units only where they end on a whole character.
    const RowText dropped = text(k).head(units);
    if (dropped.size() != units)
        return false;
    const size_t at = dropped.bytes().size();
    // An own buffer is shared from an offset that must stay within 32 bits.
    if (entry.ownBuffer != kNone && size_t(entry.data + at - ownBuffers_[entry.ownBuffer].get()) > 0xffffffffu)
        return false;
    entry.data += at;
    entry.size -= at;
    entry.hashed = false;
    if (entry.form == TextForm::Utf8 && isAscii(std::string_view(entry.data, entry.size)))
        entry.form = TextForm::Ascii;
    return true;
}

RowText KeptTexts::text(qsizetype k) const
{
    const Entry& entry = entries_[size_t(k)];
    return RowText(std::string_view(entry.data, entry.size), entry.form);
}

KeptTexts::SharedBytes KeptTexts::sharedBytes(qsizetype k) const
{
    const Entry& entry = entries_[size_t(k)];
    if (entry.ownBuffer != kNone) {
        const std::shared_ptr<char[]>& buffer = ownBuffers_[entry.ownBuffer];
        return {buffer, std::uint32_t(entry.data - buffer.get())};
    }
    // A chunk counts as filled, and is shared, once less than an eighth of it is left.
    if (entry.chunk == kNone || (size_t(entry.chunk) + 1 == chunks_.size() && chunkRoom_ >= chunkBytes_ / 8))
        return {};
    const std::shared_ptr<char[]>& chunk = chunks_[entry.chunk];
    return {chunk, std::uint32_t(entry.data - chunk.get())};
}

} // namespace strandel
