#pragma once

#include <QString>

namespace strandel {

// The text after the last "/" of a path; the whole path when it has none.
QString FileNameFromPath(const QString& path);

// The folder of the running program, where the files that go with it are found.
QString programFolder();

}  // namespace strandel
