#include "platform/MemoryPolicy.h"

#include <climits>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace strandel::memoryPolicy {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kLargePages = "glibc.malloc.hugetlb=1";
// Carries the first start's GLIBC_TUNABLES to the second start: "set:" and the value, or "unset".
constexpr const char* kStartedBefore = "STRANDEL_TUNABLES_BEFORE";

// Large blocks up to this size come from the heap, which keeps and reuses them; the C library
// allows no more.
constexpr int kHeapBlockLimit = 32 << 20;
// Freed memory at the heap's end is handed back only beyond this much.
constexpr int kKeptFreeMemory = 1 << 30;

// True when the kernel gives large pages to memory that asks for them (and only then).
bool largePagesOnRequest()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[madvise]") != std::string::npos;
}

void restoreTunables(const char* before)
{
    if (std::strncmp(before, "set:", 4) == 0)
        ::setenv(kTunables, before + 4, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kStartedBefore);
}

} // namespace

void apply(char** argv)
{
    if (const char* before = std::getenv(kStartedBefore)) {
        restoreTunables(std::string(before).c_str());
    } else if (largePagesOnRequest()) {
        const char* tunables = std::getenv(kTunables);
        if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.hugetlb") == nullptr) {
            const std::string before = tunables ? std::string("set:") + tunables : std::string("unset");
            const std::string withLargePages
                = tunables && *tunables ? std::string(tunables) + ':' + kLargePages : std::string(kLargePages);
            // Started by its own file's path, not through /proc/self/exe, so that the system
            // still names the process after the program.
            char program[PATH_MAX];
            const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
            if (length > 0) {
                program[length] = '\0';
                ::setenv(kStartedBefore, before.c_str(), 1);
                ::setenv(kTunables, withLargePages.c_str(), 1);
                ::execv(program, argv);
                // Not started again (the file replaced meanwhile, say): go on as started.
                restoreTunables(before.c_str());
            }
        }
    }
    ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

void returnFreeMemory()
{
    ::malloc_trim(0);
}

} // namespace strandel::memoryPolicy
