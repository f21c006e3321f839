// The stored text-set list: cutting at "!!!REVAV!!!" and joining give the stored text back.
#include "FuzzInput.h"
#include "engine/TextSetList.h"

#include <algorithm>

using namespace strandel;
using namespace strandel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromUtf8(bytesOf(data, size));
    const QStringList items = parseTextSetList(stored);
    require(stored.isEmpty() == items.isEmpty(), "no item only for the empty text");
    require(joinTextSetList(items) == stored, "join after parse gives the stored text");
    for (const QString& item : items)
        require(!item.contains(kTextSetSeparator), "no item holds the separator");

    // Items cut from the input at 0x01 survive storing when none holds a "!" (so none can run
    // into a separator) and they are not the single empty item, which is stored as no item.
    QStringList typed;
    for (const QByteArray& part : bytesOf(data, size).split('\x01'))
        typed << QString::fromUtf8(part);
    const bool storable
        = std::none_of(typed.begin(), typed.end(), [](const QString& item) { return item.contains(u'!'); });
    if (storable && !(typed.size() == 1 && typed.front().isEmpty()))
        require(parseTextSetList(joinTextSetList(typed)) == typed, "stored items come back");
    return 0;
}
