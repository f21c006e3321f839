// The UTF-8 check, decodeAnsi's decoding written as UTF-8, the unfinished tail and the UTF-16 and
// UTF-32 transcoders on arbitrary bytes, whole and cut in two, against the QString decodings.
#include "FuzzInput.h"
#include "reading/Utf8TextReference.h"

using namespace strandel;
using namespace strandel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const testing::Utf8TextReference reference(bytes);
    if (const char* what = reference.brokenWhole())
        broken(what);
    // Every cut of a short input; a long one at sixteen places and near its end.
    const qsizetype length = bytes.size();
    const qsizetype step = length <= 128 ? 1 : length / 16;
    for (qsizetype cut = 0; cut <= length; cut += step) {
        if (const char* what = reference.brokenWhenCut(cut))
            broken(what);
    }
    for (qsizetype cut = qMax<qsizetype>(0, length - 4); cut <= length; ++cut) {
        if (const char* what = reference.brokenWhenCut(cut))
            broken(what);
    }
    return 0;
}
