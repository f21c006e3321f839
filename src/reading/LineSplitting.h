#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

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

} // namespace strandel
