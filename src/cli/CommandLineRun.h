#pragma once

#include "cli/CommandLineOptions.h"

namespace strandel {

// Runs one request on the engine of the window: fills the file list from the paths and list
// files, runs the command, and writes the results to standard output, the aligned text file or
// the workbook. Returns the exit status; SIGINT, SIGTERM or SIGHUP stop the run at its next
// yield, and it returns 128 + the signal's number.
int runCommandLine(const CliRequest& request);

} // namespace strandel
