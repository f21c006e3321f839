#include "platform/MemoryPolicy.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace strandel::memoryPolicy {

namespace {

// Large blocks up to this size come from the heap, which keeps and reuses them; the C library
// allows no more.
constexpr int kHeapBlockLimit = 32 << 20;
// Freed memory at the heap's end is handed back only beyond this much.
constexpr int kKeptFreeMemory = 1 << 30;

} // namespace

void apply()
{
    ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

void askForLargePages(void* data, qsizetype bytes)
{
    constexpr quintptr kLargePage = quintptr(2) << 20;
    const quintptr start = (quintptr(data) + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(kLargePage - 1);
    if (bytes > 0 && end > start)
        ::madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
}

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t wholeLargePages(size_t bytes)
{
    return std::max<size_t>(1, (bytes + kLargePage - 1) / kLargePage) * kLargePage;
}

// Freed blocks of whole large pages, kept for the next block of the same size: the workers' entry
// arrays and the tables of the duplicate index come and go by the hundred during a run.
class KeptLargePages {
public:
    // Never destroyed: pools that outlive main() still give their blocks back at exit.
    static KeptLargePages& instance()
    {
        static auto* kept = new KeptLargePages;
        return *kept;
    }

    // A kept block of whole bytes. Without one, kept blocks of other sizes, as many bytes as the
    // caller will map afresh, are handed back to the system first: keeping them then never adds to
    // the memory the process holds at its peak.
    void* take(size_t whole)
    {
        std::vector<Block> dropped;
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < blocks_.size(); ++i) {
                if (blocks_[i].bytes == whole) {
                    void* memory = blocks_[i].memory;
                    blocks_[i] = blocks_.back();
                    blocks_.pop_back();
                    keptBytes_ -= whole;
                    return memory;
                }
            }
            for (size_t freed = 0; freed < whole && !blocks_.empty();) {
                freed += blocks_.front().bytes;
                keptBytes_ -= blocks_.front().bytes;
                dropped.push_back(blocks_.front());
                blocks_.erase(blocks_.begin());
            }
        }
        for (const Block& block : dropped)
            ::munmap(block.memory, block.bytes);
        return nullptr;
    }

    // False when the block would keep more than the bound: the caller unmaps it.
    bool keep(void* memory, size_t whole)
    {
        std::lock_guard lock(mutex_);
        if (keptBytes_ + whole > kKeptLargePageBytes)
            return false;
        blocks_.push_back({memory, whole});
        keptBytes_ += whole;
        return true;
    }

    void release()
    {
        std::vector<Block> blocks;
        {
            std::lock_guard lock(mutex_);
            blocks.swap(blocks_);
            keptBytes_ = 0;
        }
        for (const Block& block : blocks)
            ::munmap(block.memory, block.bytes);
    }

private:
    struct Block {
        void* memory;
        size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    size_t keptBytes_ = 0;
};

std::atomic<size_t> largePagesInUse{0};

} // namespace

size_t largePageBytesInUse()
{
    return largePagesInUse.load(std::memory_order_relaxed);
}

void* allocateLargePages(size_t bytes)
{
    const size_t whole = wholeLargePages(bytes);
    if (void* kept = KeptLargePages::instance().take(whole)) {
        largePagesInUse.fetch_add(whole, std::memory_order_relaxed);
        return kept;
    }
    // Mapped on their own, not from the heap: an aligned block there leaves pieces the heap cannot
    // give out again as aligned blocks, and the next one would fault in fresh pages.
    const size_t mapped = whole + kLargePage;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t(kLargePage) - 1);
    if (aligned > start)
        ::munmap(area, aligned - start);
    if (const size_t after = start + mapped - (aligned + whole); after > 0)
        ::munmap(reinterpret_cast<void*>(aligned + whole), after);
    void* memory = reinterpret_cast<void*>(aligned);
    askForLargePages(memory, qsizetype(whole));
    largePagesInUse.fetch_add(whole, std::memory_order_relaxed);
    return memory;
}

void freeLargePages(void* memory, size_t bytes)
{
    if (!memory)
        return;
    const size_t whole = wholeLargePages(bytes);
    largePagesInUse.fetch_sub(whole, std::memory_order_relaxed);
    if (!KeptLargePages::instance().keep(memory, whole))
        ::munmap(memory, whole);
}

void returnFreeMemory()
{
    KeptLargePages::instance().release();
    ::malloc_trim(0);
}

namespace {

std::optional<qint64> parseNumber(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start)
        return std::nullopt;
    return qint64(value);
}

// The number after key in a file of "key value" lines (meminfo, status, memory.stat), in
// kilobytes when the line says so.
std::optional<qint64> fieldOf(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.size() == key.size()
            || (line[key.size()] != ' ' && line[key.size()] != '\t'))
            continue;
        const std::string rest = line.substr(key.size());
        const std::optional<qint64> value = parseNumber(rest);
        if (!value)
            return std::nullopt;
        return rest.find("kB") != std::string::npos ? *value * 1024 : *value;
    }
    return std::nullopt;
}

// The number a one-value file holds; nothing for "max" (no limit) or when it cannot be read.
std::optional<qint64> numberIn(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max")
        return std::nullopt;
    return parseNumber(text);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

bool listHolds(const std::string& commaList, const std::string& item)
{
    const std::vector<std::string> items = split(commaList, ',');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// One control group hierarchy that may limit the process's memory: where its tree is mounted,
// and the process's group folder in it.
struct Hierarchy {
    bool version2 = false;
    std::string mountPoint;
    std::string group;
};

// The memory hierarchies of the process: the version 2 tree, and the version 1 tree with the
// memory controller (both, on a hybrid system). Mount points under /sys are taken under
// files.sys.
std::vector<Hierarchy> memoryHierarchies(const SystemFiles& files)
{
    // The process's group path in each hierarchy: "0::/path" for version 2, "N:memory,...:/path"
    // for the version 1 memory controller.
    std::optional<std::string> pathV2;
    std::optional<std::string> pathV1;
    {
        std::ifstream self(files.proc + "/self/cgroup");
        std::string line;
        while (std::getline(self, line)) {
            const std::size_t first = line.find(':');
            const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::string path = line.substr(second + 1);
            if (line.compare(0, first, "0") == 0 && controllers.empty())
                pathV2 = path;
            else if (listHolds(controllers, "memory"))
                pathV1 = path;
        }
    }
    std::vector<Hierarchy> hierarchies;
    std::ifstream mounts(files.proc + "/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // "id parent major:minor root mountpoint options [optional fields] - type source superoptions"
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> before = split(line.substr(0, dash), ' ');
        const std::vector<std::string> after = split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        const bool version2 = after[0] == "cgroup2";
        const bool version1Memory = after[0] == "cgroup" && listHolds(after[2], "memory");
        const std::optional<std::string>& path = version2 ? pathV2 : pathV1;
        if ((!version2 && !version1Memory) || !path)
            continue;
        // The group's path is seen from the hierarchy's root; the mount shows the tree from its own root.
        const std::string& root = before[3];
        std::string inside = *path;
        if (root != "/") {
            if (inside.compare(0, root.size(), root) != 0
                || (inside.size() > root.size() && inside[root.size()] != '/'))
                continue;
            inside.erase(0, root.size());
        }
        std::string mountPoint = before[4];
        if (mountPoint == "/sys" || mountPoint.compare(0, 5, "/sys/") == 0)
            mountPoint = files.sys + mountPoint.substr(4);
        while (!inside.empty() && inside.back() == '/')
            inside.pop_back();
        hierarchies.push_back({version2, mountPoint, mountPoint + inside});
    }
    return hierarchies;
}

// What a group really uses: its usage less the inactive file cache the kernel reclaims first.
std::optional<qint64> usedBy(const Hierarchy& hierarchy, const std::string& folder)
{
    const std::optional<qint64> usage
        = numberIn(folder + (hierarchy.version2 ? "/memory.current" : "/memory.usage_in_bytes"));
    if (!usage)
        return std::nullopt;
    const std::optional<qint64> inactive
        = fieldOf(folder + "/memory.stat", hierarchy.version2 ? "inactive_file" : "total_inactive_file");
    return *usage - std::clamp<qint64>(inactive.value_or(0), 0, *usage);
}

void keepLeast(std::optional<qint64>& least, std::optional<qint64> room)
{
    if (room && (!least || *room < *least))
        least = room;
}

// The least room under the limits of the process's group and of each group above it.
std::optional<qint64> controlGroupRoom(const SystemFiles& files)
{
    std::optional<qint64> least;
    for (const Hierarchy& hierarchy : memoryHierarchies(files)) {
        std::string folder = hierarchy.group;
        if (!hierarchy.version2) {
            // The least limit above the group as version 1 applies it, even where the folders
            // above are not visible.
            const std::optional<qint64> inherited = fieldOf(folder + "/memory.stat", "hierarchical_memory_limit");
            const std::optional<qint64> used = usedBy(hierarchy, folder);
            if (inherited && used)
                keepLeast(least, *inherited - *used);
        }
        for (;;) {
            const std::optional<qint64> limit
                = numberIn(folder + (hierarchy.version2 ? "/memory.max" : "/memory.limit_in_bytes"));
            const std::optional<qint64> used = limit ? usedBy(hierarchy, folder) : std::nullopt;
            if (limit && used)
                keepLeast(least, *limit - *used);
            if (folder.size() <= hierarchy.mountPoint.size())
                break;
            folder.erase(folder.rfind('/'));
        }
    }
    return least;
}

// The soft address-space limit beyond the process's size.
std::optional<qint64> addressSpaceRoom(const SystemFiles& files)
{
    std::ifstream limits(files.proc + "/self/limits");
    const std::string name = "Max address space";
    std::string line;
    while (std::getline(limits, line)) {
        if (line.compare(0, name.size(), name) != 0)
            continue;
        std::istringstream values(line.substr(name.size()));
        std::string soft;
        values >> soft;
        const std::optional<qint64> limit = soft == "unlimited" ? std::nullopt : parseNumber(soft);
        const std::optional<qint64> size = fieldOf(files.proc + "/self/status", "VmSize:");
        if (limit && size)
            return *limit - *size;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> availableBytes(const SystemFiles& files)
{
    std::optional<qint64> least = fieldOf(files.proc + "/meminfo", "MemAvailable:");
    keepLeast(least, controlGroupRoom(files));
    keepLeast(least, addressSpaceRoom(files));
    return least;
}

bool mayTake(qint64 bytes)
{
    const std::optional<qint64> room = availableBytes();
    return !room || bytes <= *room;
}

} // namespace strandel::memoryPolicy
