#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace strandel::memoryPolicy {

// How the process takes memory for runs that hold gigabytes of text and rows. Fresh pages cost
// the kernel a fault and a clearing each; on virtual machines a fault costs microseconds, so
// that taking memory four kilobytes at a time, and giving it back after every file only to take
// it again for the next, costs more than reading and decoding the files.
//
// Call apply first in main(), before anything allocates much: freed memory then stays in the
// process for the next allocation, and large blocks come from the same reused heap, until
// returnFreeMemory hands it back.
void apply();

// Asks the kernel to back the whole two-megabyte pages within [data, data + bytes) with large
// pages, where it gives them on request: a first touch then maps two megabytes at once instead of
// four kilobytes. For a large block before it is filled; harmless on memory already in use.
void askForLargePages(void* data, qsizetype bytes);

// A block of at least bytes in whole large pages, aligned to one, asked for as above; its bytes
// are unspecified. Freed with freeLargePages and the same bytes. Any thread. Throws
// std::bad_alloc when the memory cannot be had.
void* allocateLargePages(size_t bytes);

// Takes back a block of allocateLargePages. Blocks freed during a run are kept, up to
// kKeptLargePageBytes, for the next block of as many pages: filled again, it costs neither a fault
// nor the kernel's clearing of its pages. A block of another size is mapped only after as much
// kept memory is handed back, so the blocks kept never raise the process's peak.
void freeLargePages(void* memory, size_t bytes);
constexpr size_t kKeptLargePageBytes = size_t(32) << 20;

// The bytes of the blocks of allocateLargePages not yet freed (kept blocks not included): with the
// heap's own figures, the memory the process's data takes.
size_t largePageBytesInUse();

// Hands the memory no longer in use back to the system, kept large pages included. A run calls
// it at its end, on a thread of its own: it may take tens of milliseconds.
void returnFreeMemory();

// Where the system states the process's memory limits: the roots of its proc and sys file
// systems ("/proc" and "/sys"; a test gives trees of its own).
struct SystemFiles {
    std::string proc = "/proc";
    std::string sys = "/sys";
};

// The memory the process may still take before the system refuses it or ends the process, the
// least of:
// - the memory the system has available (MemAvailable);
// - under each control group limit of the process's own group and of every group above it
//   (cgroup v2 memory.max; cgroup v1 memory.limit_in_bytes and hierarchical_memory_limit), the
//   limit less what that group really uses: its usage less its inactive file cache, which the
//   kernel drops before it refuses memory;
// - the address-space limit (RLIMIT_AS) beyond the process's size.
// Nothing when none can be read.
std::optional<qint64> availableBytes(const SystemFiles& files = {});

// Whether work that will hold about bytes more at once may go ahead. Checked before a large read,
// so that a file too large for the memory left is reported as such instead of the system ending
// the whole program when it runs out.
bool mayTake(qint64 bytes);

} // namespace strandel::memoryPolicy

namespace strandel {

// An allocator whose blocks of a megabyte or more lie in whole two-megabyte large pages, for the
// arrays that hold a number per row or per line. Filled for the first time, such an array faults
// once per two megabytes instead of once per four kilobytes; on a virtual machine each fault
// costs microseconds, more than the work done on the four kilobytes.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    static constexpr size_t kFromBytes = size_t(1) << 20;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) // NOLINT: converts as std::allocator does
    {
    }

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes >= kFromBytes)
            return static_cast<T*>(memoryPolicy::allocateLargePages(bytes));
        void* memory = std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes >= kFromBytes)
            memoryPolicy::freeLargePages(memory, bytes);
        else
            std::free(memory);
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const
    {
        return true;
    }
};

// Makes room in vector for count more elements, where their number is known ahead: at least
// doubling its capacity, so that many calls still copy each element only a few times.
template <typename Vector>
void makeRoomFor(Vector& vector, size_t count)
{
    const size_t needed = vector.size() + count;
    if (needed > vector.capacity())
        vector.reserve(std::max(needed, 2 * vector.capacity()));
}

// An array that grows one large page at a time, for millions of small records: a record never
// moves once added, growing never copies the records before it nor holds them twice (as a
// doubling vector does), and fresh memory faults once per two megabytes. The first page is of the
// same size but from the heap, in small pages faulted in as they fill: an array of a few thousand
// records clears no large page.
template <typename T>
class PagedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr size_t kPageBytes = size_t(2) << 20;
    static constexpr size_t kPerPage = kPageBytes / sizeof(T);

    PagedArray() = default;
    PagedArray(PagedArray&& other) noexcept
        : pages_(std::move(other.pages_))
        , size_(std::exchange(other.size_, 0))
    {
    }
    PagedArray& operator=(PagedArray&& other) noexcept
    {
        pages_ = std::move(other.pages_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return pages_[i / kPerPage][i % kPerPage]; }
    const T& operator[](size_t i) const { return pages_[i / kPerPage][i % kPerPage]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(const T& value)
    {
        if (size_ == pages_.size() * kPerPage) {
            const bool large = !pages_.empty();
            void* page = large ? memoryPolicy::allocateLargePages(kPageBytes) : std::malloc(kPageBytes);
            if (!page)
                throw std::bad_alloc();
            pages_.emplace_back(static_cast<T*>(page), Free{large});
        }
        (*this)[size_] = value;
        ++size_;
    }
    // Keeps the first count records (count no more than size()).
    void truncate(size_t count)
    {
        size_ = count;
        pages_.resize((count + kPerPage - 1) / kPerPage);
    }

private:
    struct Free {
        bool large = true;
        void operator()(T* memory) const
        {
            if (large)
                memoryPolicy::freeLargePages(memory, kPageBytes);
            else
                std::free(memory);
        }
    };
    std::vector<std::unique_ptr<T[], Free>> pages_;
    size_t size_ = 0;
};

} // namespace strandel
