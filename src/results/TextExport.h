#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"
#include "platform/SaveFileSystem.h"
#include "results/SaveTarget.h"

#include <QString>

namespace strandel {

// The two column-aligned text layouts of a list: every cell padded with spaces to the longest
// text of its column and followed by a tab, CR LF after every line.

inline const QString kWritingFilePrefix = QStringLiteral("Writing file: ");
inline const QString kWritingDone = QStringLiteral("Done.");
inline const QString kProgressBarIdle = QStringLiteral("Progress Bar");

// Writes the header line and every row to path as UTF-8 without a byte-order mark. Nothing is
// written when the file would not fit on the device. The file is written beside the target and
// put in its place only when complete, so a failed save leaves an existing file as it was; when
// the folder refuses new files the target is written in place. A failure is reported once, with
// the system's own text, and the routine stops. A stop at a yield ends it with the new file
// discarded; a target written in place is left as far as it was written, and the user is told
// that it may be incomplete. With no progress display every progress step is skipped.
SaveOutcome SaveListviewProperlySpaced(const ReportList& list, const QString& path, ProgressDisplay* progress,
    EventLoop& events, FailureSink& errorReport, SaveFileSystem& files = SaveFileSystem::real());

enum class CopyOutcome { Copied, NothingToCopy, ClipboardUnavailable };

// Puts the rows (no header; widths from the cells only; the final tab and trailing spaces of each
// line removed) on the clipboard. An empty list leaves the clipboard as it was.
CopyOutcome CopyListviewToClipboard(const ReportList& list, Clipboard& clipboard, EventLoop& events);

// Both try again at once after a failed attempt, up to kClipboardAttempts attempts in all.
inline constexpr int kClipboardAttempts = 1000;
bool ClearClipboard(Clipboard& clipboard);
bool SetClipboardText(Clipboard& clipboard, const QString& text);

} // namespace strandel
