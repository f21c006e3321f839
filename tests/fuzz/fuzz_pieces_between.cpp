// GetPiecesBetween on arbitrary text, X and Y ("X\x01Y\x01text"; the first byte's low bit picks
// the case mode of X).
#include "FuzzInput.h"
#include "engine/BetweenCommand.h"

using namespace strandel;
using namespace strandel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Qt::CaseSensitivity caseOfX = (data[0] & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QList<QByteArray> parts = partsOf(bytesOf(data + 1, size - 1), 3);
    const QString x = QString::fromUtf8(parts[0]);
    const QString y = QString::fromUtf8(parts[1]);
    const QString text = QString::fromUtf8(parts[2]);

    const std::vector<QStringView> pieces = GetPiecesBetween(text, x, y, caseOfX);
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* previous = begin;
    for (const QStringView piece : pieces) {
        require(
            piece.isEmpty() || (piece.data() >= begin && piece.data() + piece.size() <= end), "piece inside the text");
        if (!piece.isEmpty()) {
            require(piece.data() >= previous, "pieces in text order");
            previous = piece.data();
        }
    }
    // Without a line break in X or Y, each piece starts with X and is followed by Y.
    if (caseOfX == Qt::CaseSensitive && !x.contains(u'\n') && !y.contains(u'\n')) {
        for (const QStringView piece : pieces) {
            require(piece.startsWith(x), "piece starts with X");
            const qsizetype after = piece.isEmpty() ? -1 : (piece.data() - begin) + piece.size();
            require(after < 0 || QStringView(text).sliced(after).startsWith(y), "piece followed by Y");
        }
    }
    return 0;
}
