#include "rows/KeptTexts.h"

#include "rows/ReportList.h"

#include <QChar>

#include <cstring>
#include <mutex>
#include <utility>

namespace strandel {

namespace {

constexpr size_t kChunkBytes = 1u << 20;
// The hash of a short text may read the 16 bytes that end at the text's end (within its page), so
// a chunk's texts start this far into it.
constexpr size_t kChunkLead = 16;

// Chunks of ended batches, used again so that the workers do not ask the system for fresh memory
// file after file. Bounded: a run keeps only a few batches at a time.
class ChunkPool {
public:
    std::unique_ptr<char[]> take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<char[]> chunk = std::move(free_.back());
                free_.pop_back();
                return chunk;
            }
        }
        auto chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
        std::memset(chunk.get(), 0, kChunkLead);
        return chunk;
    }

    void giveBack(std::vector<std::unique_ptr<char[]>>& chunks)
    {
        std::lock_guard lock(mutex_);
        for (std::unique_ptr<char[]>& chunk : chunks) {
            if (free_.size() >= kMostKept)
                break;
            free_.push_back(std::move(chunk));
        }
        chunks.clear();
    }

private:
    static constexpr size_t kMostKept = 64;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> free_;
};

ChunkPool& chunkPool()
{
    static ChunkPool pool;
    return pool;
}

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

} // namespace

KeptTexts::~KeptTexts()
{
    release();
}

KeptTexts::KeptTexts(KeptTexts&& other) noexcept
    : entries_(std::move(other.entries_))
    , chunks_(std::move(other.chunks_))
    , chunkRoom_(std::exchange(other.chunkRoom_, 0))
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
        ownBuffers_ = std::move(other.ownBuffers_);
        other.chunkRoom_ = 0;
    }
    return *this;
}

void KeptTexts::release()
{
    chunkPool().giveBack(chunks_);
    chunkRoom_ = 0;
}

void KeptTexts::add(QStringView text)
{
    Entry entry;
    const size_t room = size_t(text.size()) * 3;
    if (room == 0) {
        entry.data = "";
    } else if (room < kOwnBufferBytes) {
        if (chunkRoom_ < room) {
            chunks_.push_back(chunkPool().take());
            chunkRoom_ = kChunkBytes - kChunkLead;
        }
        char* out = chunks_.back().get() + (kChunkBytes - chunkRoom_);
        const KeptShape shape = encodeForKeeping(text, out);
        chunkRoom_ -= shape.size;
        entry.data = out;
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
    entry.hash = ReportList::textHash(std::string_view(entry.data, entry.size));
    entries_.push_back(entry);
}

void KeptTexts::append(KeptTexts&& later)
{
    const auto ownOffset = std::uint32_t(ownBuffers_.size());
    entries_.reserve(entries_.size() + later.entries_.size());
    for (Entry entry : later.entries_) {
        if (entry.ownBuffer != kInChunk)
            entry.ownBuffer += ownOffset;
        entries_.push_back(entry);
    }
    for (std::shared_ptr<char[]>& buffer : later.ownBuffers_)
        ownBuffers_.push_back(std::move(buffer));
    // The later chunks go before the last of these, so that the chunk being filled stays last.
    if (!later.chunks_.empty()) {
        if (chunks_.empty())
            chunkRoom_ = later.chunkRoom_;
        std::unique_ptr<char[]> filling = chunks_.empty() ? nullptr : std::move(chunks_.back());
        if (filling)
            chunks_.pop_back();
        for (std::unique_ptr<char[]>& chunk : later.chunks_)
            chunks_.push_back(std::move(chunk));
        if (filling)
            chunks_.push_back(std::move(filling));
    }
    later.entries_.clear();
    later.chunks_.clear();
    later.chunkRoom_ = 0;
    later.ownBuffers_.clear();
}

RowText KeptTexts::text(qsizetype k) const
{
    const Entry& entry = entries_[size_t(k)];
    return RowText(std::string_view(entry.data, entry.size), entry.form);
}

std::shared_ptr<char[]> KeptTexts::ownBuffer(qsizetype k) const
{
    const Entry& entry = entries_[size_t(k)];
    if (entry.ownBuffer == kInChunk)
        return nullptr;
    return ownBuffers_[entry.ownBuffer];
}

} // namespace strandel
