#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Helpers shared by the fuzz entry points. Each entry point is a libFuzzer target
// (LLVMFuzzerTestOneInput); the same source also builds as a plain program that replays the seed
// corpus (ReplayCorpus.cpp), so the normal test run covers it without clang.
namespace strandel::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at its first count - 1 bytes 0x01 into count parts (missing parts are empty), so
// that a seed file stays readable: "X\x01Y\x01text".
inline QList<QByteArray> partsOf(const QByteArray& bytes, int count)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (parts.size() < count - 1) {
        const qsizetype cut = bytes.indexOf('\x01', start);
        if (cut < 0)
            break;
        parts.append(bytes.mid(start, cut - start));
        start = cut + 1;
    }
    parts.append(bytes.mid(start));
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

// A broken property: tells which and stops, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        broken(what);
}

} // namespace strandel::fuzz
