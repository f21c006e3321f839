#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace strandel {

inline const QString kSnapshotKey = QStringLiteral("Snapshot");
inline constexpr char kSampleListKey[] = "quorvine";
inline const QString kOpenSamplesFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

// Raises each byte of text (1 to 255) by the matching byte of key, the key used cyclically; a sum
// above 255 wraps round to 1, so every byte stays between 1 and 255. Yields once per byte.
QByteArray ScrambleText(QByteArrayView text, QByteArrayView key, EventLoop& events);
// Undoes ScrambleText with the same key.
QByteArray UnscrambleText(QByteArrayView scrambled, QByteArrayView key, EventLoop& events);

// The stored form of the sample list: the UTF-8 bytes of the plain list scrambled with the sample
// key, each scrambled byte kept as the character of the same code (U+0001 to U+00FF), so that any
// path survives the settings store as text.
QString storedSampleList(const QString& plainList, EventLoop& events);
// The plain list back from its stored form. A character above U+00FF (a store edited by hand)
// counts as "?", so such a list names no file.
QString plainSampleList(const QString& storedList, EventLoop& events);

// The sample files beside the program: recorded once at the first start, added to the file list
// on request.
class SampleFiles {
public:
    SampleFiles(SettingsStore& settings, MessageBoxes& boxes, Shell& shell, EventLoop& events, QString samplesFolder);

    // Stores under "Snapshot" the full paths of the files now in the samples folder, in listing
    // order, joined by "|" and scrambled.
    void RecordSampleList();
    // Adds every recorded sample that still exists and is not listed yet (exact text) to the end
    // of fileList, then offers to open the samples folder.
    void LoadSampleFiles(ReportList& fileList);

private:
    SettingsStore& settings_;
    MessageBoxes& boxes_;
    Shell& shell_;
    EventLoop& events_;
    QString samplesFolder_;
};

} // namespace strandel
