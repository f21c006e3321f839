#pragma once

#include "app/DesktopServices.h"
#include "support/Fakes.h"

namespace strandel::testing {

// The recording fakes of every desktop operation a window uses, bundled as the windows take them.
struct FakeDesktop {
    DesktopServices services() { return services(settings); }
    DesktopServices services(SettingsStore& store) { return {boxes, dialogs, store, clipboard, shell, events, windowState}; }

    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    FakeSettingsStore settings;
    FakeClipboard clipboard;
    FakeShell shell;
    FakeEventLoop events;
    FakeSettingsStore windowState;
};

}  // namespace strandel::testing
