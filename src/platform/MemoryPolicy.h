#pragma once

#include <QtGlobal>

#include <optional>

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

// Hands the memory no longer in use back to the system. A run calls it at its end, on a thread
// of its own: it may take tens of milliseconds.
void returnFreeMemory();

// The memory the process may still take before the system refuses it or ends the process: the
// least of the memory the system has available, what the process's control group allows beyond
// what it uses, and its address-space limit beyond its size. Nothing when none can be read.
std::optional<qint64> availableBytes();

// Whether work that will hold about bytes more at once may go ahead. Checked before a large read,
// so that a file too large for the memory left is reported as such instead of the system ending
// the whole program when it runs out.
bool mayTake(qint64 bytes);

} // namespace strandel::memoryPolicy
