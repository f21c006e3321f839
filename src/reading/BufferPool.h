#pragma once

#include <QByteArray>
#include <QString>

namespace strandel {

// Large buffers of a run, handed back after one file and taken again for the next. Memory the
// process already touched is reused instead of fresh pages that the kernel must map and clear
// for every file, which cost more than decoding them. Thread-safe; small buffers are left to
// the allocator.
namespace bufferPool {

// A buffer of size elements, not shared, its content undefined.
QByteArray takeBytes(qsizetype size);
QString takeText(qsizetype size);
// Keeps a buffer for a later take when nobody else holds it and it is large enough to matter.
void giveBack(QByteArray&& bytes);
void giveBack(QString&& text);
// Frees every buffer kept, on a thread of its own: a run calls it at its end, so that no memory
// stays held between runs.
void clear();

} // namespace bufferPool

} // namespace strandel
