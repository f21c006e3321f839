#include "platform/Paths.h"

#include <QCoreApplication>

namespace strandel {

QString FileNameFromPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

}  // namespace strandel
