#include "platform/Background.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace strandel {

void runAlongsideEvents(EventLoop& events, const std::function<void()>& step)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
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
