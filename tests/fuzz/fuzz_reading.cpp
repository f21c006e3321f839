// The byte-order-mark check, the decoders and every reader on arbitrary file contents.
#include "FuzzInput.h"
#include "reading/Decoding.h"
#include "reading/TextReaders.h"
#include "support/ScreenedLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace strandel;
using namespace strandel::fuzz;

namespace {

// Each reader must give at least one span, and every span must lie in its text: a non-negative
// start and length, ending at or before the text's size. The reader name is the message when a
// check fails.
void requireWellFormed(const TextSpans& spans, const char* reader)
{
    require(spans.count() >= 1, reader);
    for (qsizetype i = 0; i < spans.count(); ++i) {
        const TextSpans::Span& s = spans.span(i);
        require(s.start >= 0 && s.length >= 0 && s.start + s.length <= spans.text().size(), reader);
    }
}

// A text for a line screen taken from the file itself, so that it is found: up to three ASCII
// bytes other than line breaks, from a place the first byte chooses.
QByteArray screenTextOf(const QByteArray& bytes)
{
    QByteArray text;
    // The scan starts at the first byte's value modulo the size. For 10 bytes with a first byte of
    // 23 it starts at index 3, then takes up to three bytes that are not NUL, CR, LF or 0x80 and
    // above. Empty input gives an empty text.
    for (qsizetype i = bytes.isEmpty() ? 0 : uchar(bytes[0]) % bytes.size(); i < bytes.size() && text.size() < 3; ++i) {
        const char c = bytes[i];
        if (c > 0 && c != '\n' && c != '\r' && uchar(c) < 0x80)
            text += c;
    }
    return text;
}

// The static folder is made once per process and shared by every input, and each run truncates
// input.txt inside it.
const QString& scratchFile()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/strandel-fuzz-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("input.txt"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));

    const QString ansi = decodeAnsi(view);
    require(ansi.size() <= bytes.size(), "decodeAnsi gives at most one unit per byte");
    // Only input that comes back unchanged through QString and holds no encoded U+FFFD must be
    // kept byte for byte.
    if (QString::fromUtf8(bytes).toUtf8() == bytes && !bytes.contains("\xEF\xBF\xBD"))
        require(ansi.toUtf8() == bytes, "decodeAnsi keeps valid UTF-8");
    for (const bool bigEndian : {false, true}) {
        // Two bytes make one UTF-16 unit, and an odd last byte still makes one, so 5 bytes give 3
        // units. For UTF-32, 5 bytes give at most (5 + 3) / 4 × 2 = 4 units.
        require(decodeUtf16(view, bigEndian).size() == (bytes.size() + 1) / 2, "decodeUtf16 length");
        require(decodeUtf32(view, bigEndian).size() <= (bytes.size() + 3) / 4 * 2, "decodeUtf32 length");
    }

    const QString& path = scratchFile();
    QFile file(path);
    // A failed or short write stops the run through broken, since the readers would otherwise see
    // other contents.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        broken("scratch file not written");
    file.close();

    TextReaders readers;
    try {
        // The byte-order-mark check must not throw for any contents at all.
        readers.CheckByteOrderMark(path);
    } catch (const Failure&) {
        broken("CheckByteOrderMark failed on a readable file");
    }
    const ReadResult lines = readers.ReadFileToStringLine(path);
    require(lines.failures.empty(), "ReadFileToStringLine reported a failure");
    requireWellFormed(lines.data, "ReadFileToStringLine spans");
    const ReadResult pieces = readers.ReadFileToStringNoLine(path);
    require(pieces.failures.empty(), "ReadFileToStringNoLine reported a failure");
    requireWellFormed(pieces.data, "ReadFileToStringNoLine spans");
    // An unscreened read used below as the reference for the screened ones.
    const ReadResult wholeLines = readers.ReadFileToStringLine(path);
    const QByteArray screenText = screenTextOf(bytes);
    if (!screenText.isEmpty()) {
        for (const bool caseless : {false, true}) {
            const LineScreen screen{screenText, caseless};
            const ReadResult screened = readers.ReadFileToStringLine(path, kNoLineLimit, &screen);
            require(screened.failures.empty(), "screened ReadFileToStringLine reported a failure");
            requireWellFormed(screened.data, "screened ReadFileToStringLine spans");
            // When keptLineNumbers is set, the kept lines must be exactly the unscreened lines
            // that hold the screen text. The text is ASCII, so fromLatin1 reads it unchanged.
            // Otherwise the screened read must equal the whole read.
            if (screened.keptLineNumbers)
                require(testing::linesKept(screened)
                        == testing::linesHolding(wholeLines, QString::fromLatin1(screenText),
                            caseless ? Qt::CaseInsensitive : Qt::CaseSensitive),
                    "a screened read keeps exactly the lines holding the text");
            else
                require(screened.data.toStringList() == wholeLines.data.toStringList(), "an unscreened read is whole");
        }
    }
    for (const bool unicode : {false, true}) {
        // Each mode gets a fresh collector, which both stream readers fill; any failure in either
        // one fails the input.
        CollectedFailures failures;
        requireWellFormed(readers.ReadFileToStringFSOLine(path, unicode, failures), "ReadFileToStringFSOLine spans");
        requireWellFormed(readers.ReadFileToStringFSO(path, unicode, failures), "ReadFileToStringFSO spans");
        require(failures.failures.empty(), "stream reader reported a failure");
    }
    return 0;
}
