#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string>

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

// A block of at least bytes in whole large pages, aligned to one, asked for as above; freed with
// std::free. Throws std::bad_alloc when the memory cannot be had.
void* allocateLargePages(size_t bytes);

// Hands the memory no longer in use back to the system. A run calls it at its end, on a thread
// of its own: it may take tens of milliseconds.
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
