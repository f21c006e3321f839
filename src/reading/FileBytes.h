#pragma once

#include <QByteArray>
#include <QString>

namespace strandel {

inline const QString kDeviceNotRead = QStringLiteral("Device file, not a text file: not read");

// Reads a whole file. Throws Failure with the system's description when it cannot be read, and
// with kDeviceNotRead for a device. Never blocks on a FIFO: it reads as what is waiting in it
// (at most 16 MiB).
QByteArray readWholeFile(const QString& path);

// Reads at most the first count bytes of a file, with the same failures as readWholeFile.
QByteArray readFileHead(const QString& path, qsizetype count);

} // namespace strandel
