#pragma once

#include "platform/Guard.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace strandel {

// The lines or the pieces of one file: its decoded text and where each element lies in it.
// Never empty once a reader has returned it.
class TextSpans {
public:
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    TextSpans() = default;
    TextSpans(QString text, std::vector<Span> spans)
        : text_(std::move(text))
        , spans_(std::move(spans))
    {
    }
    // The text goes back to the buffer pool for the next file.
    ~TextSpans();
    TextSpans(TextSpans&&) = default;
    TextSpans& operator=(TextSpans&& other) noexcept;
    TextSpans(const TextSpans&) = default;
    TextSpans& operator=(const TextSpans&) = default;

    qsizetype count() const { return qsizetype(spans_.size()); }
    QStringView at(qsizetype i) const
    {
        const Span& s = spans_[size_t(i)];
        return QStringView(text_).mid(s.start, s.length);
    }
    const Span& span(qsizetype i) const { return spans_[size_t(i)]; }
    // The index of the first element that starts after position, from among [from, to).
    qsizetype firstStartingAfter(qsizetype position, qsizetype from, qsizetype to) const;
    QStringList toStringList() const;
    const QString& text() const { return text_; }

    static TextSpans oneEmpty() { return TextSpans(QString(), {Span{}}); }

private:
    QString text_;
    std::vector<Span> spans_;
};

// A text that every line a run selects contains, given to a line reader so that it decodes only
// the lines whose bytes hold it. ASCII without line breaks: only ASCII bytes decode to ASCII
// characters, so a line holds the text exactly when its bytes hold the text's bytes (ignoring the
// case of letters when caseless; a file with a Kelvin sign or a long s, which fold to k and s, is
// read whole).
struct LineScreen {
    QByteArray ascii;
    bool caseless = false;
    bool operator==(const LineScreen&) const = default;
};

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
// or as pieces. Holds the two flags that every byte-order-mark check overwrites.
class TextReaders {
public:
    bool UnicodeBomFound = false;
    bool Utf8BomFound = false;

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

// The line break of a text read through the UTF-8 reader: CR LF when the text holds one; LF when
// it holds LF but no CR LF at all (a Linux file with a UTF-8 mark); CR LF otherwise.
QStringView utf8LineBreak(QStringView text);

// Splits at every occurrence of lineBreak (not empty); an empty text gives one empty line, and a
// break at the very end a final empty line.
TextSpans splitAtEvery(QString text, QStringView lineBreak);

// The UTF-8 reader's split: at every utf8LineBreak of the text.
TextSpans SplitTextToLines(QString text);

// The text-stream line rule: a line ends at LF, a CR just before that LF is dropped, a lone CR
// stays in its line; a terminator at the very end adds no further line.
TextSpans splitStreamLines(QString text);

// True when the path names something that exists; never reports.
bool FileExists(const QString& path);

} // namespace strandel
