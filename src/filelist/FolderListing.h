#pragma once

#include "platform/Desktop.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

namespace strandel {

// True when name matches a wildcard pattern: "*" any run, "?" one character, letter case
// ignored; "*.*" matches every name, also one without a dot.
bool matchesWildcard(const QString& name, const QString& pattern);

// The names of the files (not folders) of a folder that match pattern, in name order, from one
// listing. Dot-files are included; the caller decides. A folder that cannot be listed gives no
// names. Yields once per name.
QStringList ListFilesInFolder(FileSystem& fileSystem, EventLoop& events, const QString& folder, const QString& pattern);

} // namespace strandel
