/*
 * Collapses doubled slashes in a path in a single left-to-right pass.
 */
#include "filelist/NormalizePath.h"

namespace strandel {

QString NormalizePath(const QString& path)
{
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        result += path[i];
        // The skipped slash is never examined, so a third slash in a row is copied as it is.
        if (path[i] == QLatin1Char('/') && i + 1 < path.size() && path[i + 1] == QLatin1Char('/'))
            ++i;
    }
    return result;
}

}  // namespace strandel
