#pragma once

#include "platform/Guard.h"
#include "reading/FileBytes.h"
#include "reading/LineScreen.h"
#include "reading/LineSplitting.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace strandel {

// A reader's result with the failures it met, in order, to be shown when the run reaches the file.
struct ReadResult {
    TextSpans data;
    std::vector<ReportedFailure> failures;
    // Set when a screen left lines out: the index among all of the file's lines of each line
    // kept, empty when none was (data is then one empty line).
    std::optional<std::vector<qsizetype>> keptLineNumbers;
};

// A line limit that reads a file to its end.
constexpr qsizetype kNoLineLimit = -1;

// The reading module: decides a file's decoding from its byte-order mark and reads it as lines
// or as pieces. Holds the two flags that every byte-order-mark check overwrites, and the bytes
// of the file being read: a stream that a check opened is read on from the bytes the check took.
class TextReaders {
public:
    bool UnicodeBomFound = false;
    bool Utf8BomFound = false;
    FileBytes bytes;

    // True for a UTF-16 or UTF-32 mark; sets Utf8BomFound. Throws Failure when the file cannot be read.
    bool CheckByteOrderMark(const QString& path);

    // The first chunk of a file read when a line limit is given; each further chunk is twice as big.
    qsizetype headChunkBytes = 1 << 12;

    // With a line limit, a reader reads the file only as far as needed for its first lineLimit
    // lines; those lines, and the failures reported, are the same as without one.
    // With a screen, a whole file decoded from ANSI or UTF-8 gives only the lines that hold the
    // screen's text, numbered in keptLineNumbers.
    ReadResult ReadFileToStringLine(
        const QString& path, qsizetype lineLimit = kNoLineLimit, const LineScreen* screen = nullptr);
    ReadResult ReadFileToStringNoLine(const QString& path);

    TextSpans ReadFileToStringFSOLine(const QString& path, bool unicode, FailureSink& sink,
        qsizetype lineLimit = kNoLineLimit, const LineScreen* screen = nullptr,
        std::optional<std::vector<qsizetype>>* keptLineNumbers = nullptr);
    TextSpans ReadFileToStringFSO(const QString& path, bool unicode, FailureSink& sink);
    TextSpans ReadFileToStringUTFLine(const QString& path, FailureSink& sink, qsizetype lineLimit = kNoLineLimit,
        const LineScreen* screen = nullptr, std::optional<std::vector<qsizetype>>* keptLineNumbers = nullptr);
    QString ReadFileToStringUTF(const QString& path, FailureSink& sink);
};

// True when the path names something that exists; never reports.
bool FileExists(const QString& path);

} // namespace strandel
