/*
 * Stores the sample folder's file paths in the settings in a scrambled, text-safe form and reads
 * them back into the file list. Scrambling adds key bytes cyclically and unscrambling subtracts
 * them, both wrapping within 1 to 255. LoadSampleFiles reads what RecordSampleList saved under the
 * same settings key and scrambling key, and adds only the paths that still exist.
 */
#include "filelist/SampleFiles.h"

#include "filelist/FolderListing.h"
#include "platform/FileSystem.h"
#include "reading/TextReaders.h"

#include <QStringList>

namespace strandel {

namespace {

// One pass of the scrambler: shift is +1 to scramble and -1 to unscramble.
QByteArray shiftBytes(QByteArrayView text, QByteArrayView key, int shift, EventLoop& events)
{
    // With no key bytes the cyclic index would have no modulus.
    Q_ASSERT(!key.isEmpty());
    QByteArray shifted;
    shifted.reserve(text.size());
    qsizetype keyAt = 0;
    for (const char byte : text) {
        events.yield();
        const int x = static_cast<unsigned char>(byte);
        const int y = static_cast<unsigned char>(key[keyAt]);
        // The key index wraps to 0 after the key's last byte.
        keyAt = (keyAt + 1) % key.size();
        int v = x + shift * y;
        // Wrapping by 255, not 256, keeps results between 1 and 255: 200 with key byte 100
        // scrambles to 300 - 255 = 45, and 45 - 100 = -55 + 255 = 200 unscrambles it.
        if (v > 255)
            v -= 255;
        else if (v < 1)
            v += 255;
        shifted.append(static_cast<char>(v));
    }
    return shifted;
}

} // namespace

QByteArray ScrambleText(QByteArrayView text, QByteArrayView key, EventLoop& events)
{
    return shiftBytes(text, key, +1, events);
}

QByteArray UnscrambleText(QByteArrayView scrambled, QByteArrayView key, EventLoop& events)
{
    return shiftBytes(scrambled, key, -1, events);
}

QString storedSampleList(const QString& plainList, EventLoop& events)
{
    // Latin-1 maps each byte to the character with the same code, one for one, so toLatin1 in
    // plainSampleList recovers the same bytes.
    return QString::fromLatin1(ScrambleText(plainList.toUtf8(), kSampleListKey, events));
}

QString plainSampleList(const QString& storedList, EventLoop& events)
{
    return QString::fromUtf8(UnscrambleText(storedList.toLatin1(), kSampleListKey, events));
}

SampleFiles::SampleFiles(
    SettingsStore& settings, MessageBoxes& boxes, Shell& shell, EventLoop& events, QString samplesFolder)
    : settings_(settings)
    , boxes_(boxes)
    , shell_(shell)
    , events_(events)
    , samplesFolder_(std::move(samplesFolder))
{
}

void SampleFiles::RecordSampleList()
{
    QStringList paths;
    // Only files are listed, each saved under its full path.
    for (const QString& name : ListFilesInFolder(PosixFileSystem::instance(), events_, samplesFolder_, QStringLiteral("*.*")))
        paths << samplesFolder_ + QLatin1Char('/') + name;
    settings_.save(kSnapshotKey, storedSampleList(paths.join(QLatin1Char('|')), events_));
}

void SampleFiles::LoadSampleFiles(ReportList& fileList)
{
    // When nothing was recorded, the default text is unscrambled like a stored list; any piece
    // naming no existing file is skipped below.
    const QString plain = plainSampleList(settings_.get(kSnapshotKey, QStringLiteral("False")), events_);
    // An empty plain list gives no pieces at all, rather than one empty piece.
    const QStringList pieces = plain.isEmpty() ? QStringList() : plain.split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        // The exact first-column test of the duplicate rule.
        if (FileExists(piece) && !fileList.containsFirstText(piece))
            fileList.addRow(piece);
    }
    if (boxes_.askYesNo(kOpenSamplesFolderQuestion))
        shell_.openFolder(samplesFolder_ + QLatin1Char('/'));
}

} // namespace strandel
