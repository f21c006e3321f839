#include "platform/Background.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace strandel {

namespace {
// How much nicer a working thread is than the thread that starts it: the scheduler weighs it at
// about a third of that thread, such as the window's.
constexpr int kWorkerNice = 5;
constexpr int kNicest = 19;
}  // namespace

void workBehindEventLoop()
{
    // On Linux the nice value is a thread's own: who 0 is the calling thread, which starts with
    // the nice value of the thread that made it (a program started with nice keeps its share).
    // A failure (a system that forbids it) leaves the thread as it was.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    [[maybe_unused]] const int result = setpriority(PRIO_PROCESS, 0, std::min(current + kWorkerNice, kNicest));
}

void runAlongsideEvents(EventLoop& events, const std::function<void()>& step)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        workBehindEventLoop();
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        // A step that cannot be cut runs to its end; a stop asked for meanwhile ends the work at
        // its next yield after the step.
        try {
            events.yield();
        } catch (const StopRequested&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace strandel
