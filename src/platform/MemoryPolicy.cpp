#include "platform/MemoryPolicy.h"

#include <sys/resource.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

void returnFreeMemory()
{
    ::malloc_trim(0);
}

namespace {

// The number after key in a file of "key value" lines, in kilobytes when the line says so.
std::optional<qint64> fieldOf(const char* path, const std::string& key)
{
    std::ifstream file(path);
    std::string name;
    std::string unit;
    qint64 value = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        const char* at = line.c_str() + key.size();
        char* end = nullptr;
        value = std::strtoll(at, &end, 10);
        if (end == at)
            return std::nullopt;
        return std::strstr(end, "kB") ? value * 1024 : value;
    }
    return std::nullopt;
}

std::optional<qint64> numberIn(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max")
        return std::nullopt;
    char* end = nullptr;
    const qint64 value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() ? std::optional<qint64>(value) : std::nullopt;
}

// Room left under the control group (version 2) of the process, when it sets a limit.
std::optional<qint64> controlGroupRoom()
{
    std::ifstream self("/proc/self/cgroup");
    std::string line;
    while (std::getline(self, line)) {
        if (line.rfind("0::", 0) != 0)
            continue;
        const std::string folder = "/sys/fs/cgroup" + line.substr(3);
        const std::optional<qint64> limit = numberIn(folder + "/memory.max");
        const std::optional<qint64> used = numberIn(folder + "/memory.current");
        if (limit && used)
            return *limit - *used;
    }
    return std::nullopt;
}

std::optional<qint64> addressSpaceRoom()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::optional<qint64> size = fieldOf("/proc/self/status", "VmSize:");
    return size ? std::optional<qint64>(qint64(limit.rlim_cur) - *size) : std::nullopt;
}

} // namespace

std::optional<qint64> availableBytes()
{
    std::optional<qint64> least;
    for (const std::optional<qint64>& room :
        {fieldOf("/proc/meminfo", "MemAvailable:"), controlGroupRoom(), addressSpaceRoom()}) {
        if (room && (!least || *room < *least))
            least = room;
    }
    return least;
}

bool mayTake(qint64 bytes)
{
    const std::optional<qint64> room = availableBytes();
    return !room || bytes <= *room;
}

} // namespace strandel::memoryPolicy
