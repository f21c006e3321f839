// One command of the engine over one file's bytes gives exactly the rows and reports of the plain
// way (tests/engine/PlainExtraction.h). The input is "searched\x01Y\x01file bytes" behind two bytes:
// the first picks the command (its low three bits, modulo 6) and by its high bits the options,
// the second the line numbers. The searched text is the line filters' text, X of between X and Y
// and the first text of the set, whose second is Y.
#include "FuzzInput.h"
#include "engine/PlainExtraction.h"

#include <QCoreApplication>

using namespace strandel::fuzz;
using namespace strandel::testing::plain;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_bytes_engine";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const QList<QByteArray> parts = partsOf(bytesOf(data + 2, size - 2), 3);
    Case c;
    c.command = Command((options & 0x07) % 6);
    c.files = {fileOf(QStringLiteral("fuzzed.txt"), parts[2])};
    c.before.text = QString::fromUtf8(parts[0]);
    c.before.x = c.before.text;
    c.before.y = QString::fromUtf8(parts[1]);
    c.before.ignoreCase = options & 0x08;
    c.before.removeDuplicates = options & 0x10;
    c.before.showSource = options & 0x20;
    c.before.blankRow = options & 0x40;
    c.before.includeX = options & 0x80;
    c.before.includeY = !(options & 0x40);
    c.textSet = {c.before.text, c.before.y};
    c.lineNumbers = QStringLiteral("%1,%2,1").arg(data[1] & 0x0F).arg(data[1] >> 4);
    c.after = c.before;
    // The commands take no empty text: they tell the user and read no file.
    if (c.before.text.isEmpty() || c.before.y.isEmpty())
        return 0;
    const QString difference = differenceOf(c);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        broken("the engine's rows are those of the plain way");
    }
    return 0;
}
