#include "reading/BufferPool.h"

#include "platform/MemoryPolicy.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace strandel::bufferPool {

namespace {

// Smaller buffers come from the allocator's own free lists without a new mapping.
constexpr qsizetype kSmallestKeptBytes = qsizetype(256) << 10;
// A buffer of a very large file is given back to the system at once: kept, it would stay beside
// the next file's and the rows, where memory may be short.
constexpr qsizetype kLargestKeptBytes = qsizetype(64) << 20;
// From this size on, a new buffer asks for large pages.
constexpr qsizetype kLargePagedBytes = qsizetype(4) << 20;
// A run reads one file ahead and works through another, and holds one raw file while decoding.
constexpr size_t kMostKept = 3;

template <typename Buffer>
class Shelf {
public:
    Buffer take(qsizetype size)
    {
        Buffer buffer;
        const qsizetype bytes = size * qsizetype(sizeof(typename Buffer::value_type));
        if (bytes >= kSmallestKeptBytes) {
            const std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                // The smallest buffer that holds size, or else the largest, grown in place.
                auto best = std::min_element(kept_.begin(), kept_.end(), [size](const Buffer& a, const Buffer& b) {
                    const bool aFits = a.capacity() >= size;
                    const bool bFits = b.capacity() >= size;
                    return aFits != bFits ? aFits : (aFits ? a.capacity() < b.capacity() : a.capacity() > b.capacity());
                });
                buffer = std::move(*best);
                kept_.erase(best);
            }
        }
        const bool fresh = buffer.capacity() < size;
        buffer.resize(size);
        // Before the first touch of a new block, so that its faults map large pages.
        if (fresh && bytes >= kLargePagedBytes)
            memoryPolicy::askForLargePages(buffer.data(), bytes);
        return buffer;
    }

    void giveBack(Buffer&& buffer)
    {
        // Taken here in any case, so that a buffer not kept is freed now, not when the caller's ends.
        Buffer kept = std::move(buffer);
        const qsizetype bytes = kept.capacity() * qsizetype(sizeof(typename Buffer::value_type));
        if (!kept.isDetached() || bytes < kSmallestKeptBytes || bytes > kLargestKeptBytes)
            return;
        const std::lock_guard lock(mutex_);
        if (kept_.size() < kMostKept) {
            kept_.push_back(std::move(kept));
            return;
        }
        auto smallest = std::min_element(
            kept_.begin(), kept_.end(), [](const Buffer& a, const Buffer& b) { return a.capacity() < b.capacity(); });
        if (smallest->capacity() < kept.capacity())
            std::swap(*smallest, kept);
    }

    void clear()
    {
        std::vector<Buffer> released;
        {
            const std::lock_guard lock(mutex_);
            released.swap(kept_);
        }
        // Freeing hundreds of megabytes and handing them back to the system takes tens of
        // milliseconds: a thread of its own does it, so that the run that ends does not hold the
        // window meanwhile.
        try {
            std::thread([buffers = std::move(released)]() mutable {
                buffers.clear();
                memoryPolicy::returnFreeMemory();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: they are freed here, and the memory stays for the next run.
        }
    }

private:
    std::mutex mutex_;
    std::vector<Buffer> kept_;
};

// Never destroyed: the program may end with std::exit while reading threads still take and give
// back buffers, and a shelf destroyed before them would be used after its end.
Shelf<QByteArray>& byteShelf()
{
    static auto& shelf = *new Shelf<QByteArray>;
    return shelf;
}

Shelf<QString>& textShelf()
{
    static auto& shelf = *new Shelf<QString>;
    return shelf;
}

} // namespace

QByteArray takeBytes(qsizetype size)
{
    return byteShelf().take(size);
}

QString takeText(qsizetype size)
{
    return textShelf().take(size);
}

void giveBack(QByteArray&& bytes)
{
    byteShelf().giveBack(std::move(bytes));
}

void giveBack(QString&& text)
{
    textShelf().giveBack(std::move(text));
}

void clear()
{
    byteShelf().clear();
    textShelf().clear();
}

} // namespace strandel::bufferPool
