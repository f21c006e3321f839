#include "platform/Background.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace strandel {

namespace {
// The nice value of a working thread: the scheduler weighs it at about a third of a thread of
// the default priority (nice 0) such as the window's.
constexpr int kWorkerNice = 5;
}  // namespace

void workBehindEventLoop()
{
    // On Linux the nice value is a thread's own: who 0 is the calling thread. A failure (a
    // system that forbids it) leaves the thread as it was.
    [[maybe_unused]] const int result = setpriority(PRIO_PROCESS, 0, kWorkerNice);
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
