#pragma once

#include <QString>

namespace strandel {

// Replaces each pair "//" by "/" in one left-to-right pass (three in a row become two). Linux
// has no network-path prefix, so a leading "/" is treated like any other.
QString NormalizePath(const QString& path);

}  // namespace strandel
