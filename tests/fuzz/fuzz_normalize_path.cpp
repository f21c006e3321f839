// NormalizePath: only slashes go, a path without a run of three keeps no pair, and no path grows.
#include "FuzzInput.h"
#include "filelist/NormalizePath.h"

using namespace strandel;
using namespace strandel::fuzz;

namespace {

QString withoutSlashes(QString text)
{
    return text.remove(QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(bytesOf(data, size));
    const QString normalized = NormalizePath(path);
    require(normalized.size() <= path.size(), "never longer");
    require(withoutSlashes(normalized) == withoutSlashes(path), "only slashes removed");
    if (!path.contains(QStringLiteral("///")))
        require(!normalized.contains(QStringLiteral("//")), "every pair joined");
    return 0;
}
