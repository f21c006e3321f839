#pragma once

#include "platform/Desktop.h"

#include <functional>

namespace strandel {

// Runs one long step that cannot be cut into pieces (a file's final write, a workbook's
// compression) on a worker thread, while the event loop keeps running on this one. Whatever the
// step throws is thrown here. A stop asked for while it runs applies at the caller's next yield.
void runAlongsideEvents(EventLoop& events, const std::function<void()>& step);

} // namespace strandel
