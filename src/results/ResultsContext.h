#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "platform/SaveFileSystem.h"

namespace strandel {

// What the results commands reach of the main window and the desktop.
struct ResultsContext {
    ReportList& results;
    MessageBoxes& boxes;
    FileDialogs& dialogs;
    Clipboard& clipboard;
    Shell& shell;
    EventLoop& events;
    PointerControl& pointer;
    ProgressDisplay& progress;
    FailureSink& errorReport;
    SaveFileSystem& files;
};

} // namespace strandel
