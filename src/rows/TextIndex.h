#pragma once

#include "platform/MemoryPolicy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace strandel {

// An open-addressing set of 32-bit ids, each kept with the hash of its key. The key of an id is
// known only to the owner, which passes an equality test to find(). The ids are spread over 64
// tables by the hash's top bits and each table doubles on its own, so that growing the index of
// millions of rows moves a sixty-fourth of them at a time instead of stalling the window.
class TextIndex {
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

    // Brings the slot where a look-up of hash starts into the cache: a look-up made a little later
    // then does not wait for memory.
    void prefetch(std::uint32_t hash) const { tableOf(hash).prefetch(hash); }

    // Adds id unless an equal key is present; returns the id that holds the key.
    template <typename Equal>
    std::uint32_t insert(std::uint32_t hash, std::uint32_t id, Equal&& equal)
    {
        return tables_[hash >> kTableShift].insert(hash, id, equal);
    }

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
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = slots_[i];
                if (slot.id == kNone)
                    return kNone;
                if (slot.hash == hash && equal(slot.id))
                    return slot.id;
            }
        }

        void prefetch(std::uint32_t hash) const
        {
            if (slots_.empty())
                return;
            const Slot* slot = slots_.data() + (hash & (slots_.size() - 1));
#if defined(__x86_64__)
            // GCC 12 drops a __builtin_prefetch of an address it loads from the vector.
            asm volatile("prefetcht0 %0" : : "m"(*slot));
#else
            __builtin_prefetch(slot);
#endif
        }

        template <typename Equal>
        std::uint32_t insert(std::uint32_t hash, std::uint32_t id, Equal&& equal)
        {
            // Three quarters full at most: a look-up still reads a cache line or two, and the
            // index of millions of rows takes and clears a third less fresh memory than at half.
            if ((used_ + 1) * 4 > slots_.size() * 3)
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
            std::vector<Slot, LargePageAllocator<Slot>> old = std::move(slots_);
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

        // Slot arrays of a megabyte or more lie in large pages: a look-up lands on a random slot,
        // and over millions of rows in four-kilobyte pages nearly every one would miss the TLB as
        // well as the cache (on a virtual machine, a walk of two page tables).
        std::vector<Slot, LargePageAllocator<Slot>> slots_;
        size_t used_ = 0;
    };

    static constexpr int kTableShift = 26;

    const Table& tableOf(std::uint32_t hash) const { return tables_[hash >> kTableShift]; }

    std::array<Table, size_t(1) << (32 - kTableShift)> tables_;
};

} // namespace strandel
