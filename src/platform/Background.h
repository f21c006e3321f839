#pragma once

#include "platform/Desktop.h"

#include <functional>

namespace strandel {

// Runs one long step that cannot be cut into pieces (a file's final write, a workbook's
// compression) on a worker thread, while the event loop keeps running on this one. Whatever the
// step throws is thrown here. A stop asked for while it runs applies at the caller's next yield.
void runAlongsideEvents(EventLoop& events, const std::function<void()>& step);

// For a thread that works behind the event loop: gives it a lower priority than the window's
// thread, so that when the cores are busy (the workers alone fill them) the window's thread and
// the display server get a core first and the window stays live. The thread still has every
// core the window does not use. Called by the thread itself, at its start.
void workBehindEventLoop();

} // namespace strandel
