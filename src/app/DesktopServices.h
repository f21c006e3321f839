#pragma once

#include "platform/Desktop.h"

namespace strandel {

// The desktop operations the windows use, given to them at construction: the Qt ones in the
// program, recording fakes in tests.
struct DesktopServices {
    MessageBoxes& boxes;
    FileDialogs& dialogs;
    SettingsStore& settings;
    Clipboard& clipboard;
    Shell& shell;
    EventLoop& events;
    // The window's place and the folders the file dialogs used last, kept in a group of their
    // own beside the program's settings.
    SettingsStore& windowState;
};

}  // namespace strandel
