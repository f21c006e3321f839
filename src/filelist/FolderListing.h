#pragma once

#include "platform/Desktop.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

namespace strandel {

// True when name matches a wildcard pattern: "*" any run, "?" one character, letter case
// ignored; "*.*" matches every name, also one without a dot.
bool matchesWildcard(const QString& name, const QString& pattern);

// True when the path names something that exists and is not a folder. Read permission is not
// needed: an unreadable file is listed, and the readers report it when it is read.
bool IsExistingFile(const QString& path);

// The names of the files (not folders) of a folder that match pattern, in name order, each
// kept only when the file system says it is an existing file. Dot-files are included; the
// caller decides. A folder that cannot be listed gives no names. Yields once per name tested.
QStringList ListFilesInFolder(FileSystem& fileSystem, EventLoop& events, const QString& folder, const QString& pattern);

} // namespace strandel
