/*
 * Splits decoded text into TextSpans, which keep one text and each line as a start and length in
 * it, and give that text back to the buffer pool when destroyed or assigned over. The UTF-8 split
 * picks one break string for the whole text and cuts at each occurrence of it; the stream split
 * cuts at each LF found eight units at a time, dropping a CR just before it.
 */
#include "reading/LineSplitting.h"

#include "reading/BufferPool.h"

#include <QStringList>

#include <emmintrin.h>

#include <algorithm>

namespace strandel {

TextSpans::~TextSpans()
{
    bufferPool::giveBack(std::move(text_));
}

TextSpans& TextSpans::operator=(TextSpans&& other) noexcept
{
    bufferPool::giveBack(std::move(text_));
    text_ = std::move(other.text_);
    spans_ = std::move(other.spans_);
    return *this;
}

qsizetype TextSpans::firstStartingAfter(qsizetype position, qsizetype from, qsizetype to) const
{
    const auto begin = spans_.begin() + from;
    // upper_bound needs the spans in [from, to) sorted by start; it yields to when none starts
    // after position. Example: starts 0, 5, 9 and position 5 give index 2.
    const auto found = std::upper_bound(
        begin, spans_.begin() + to, position, [](qsizetype value, const Span& span) { return value < span.start; });
    return from + (found - begin);
}

QStringList TextSpans::toStringList() const
{
    QStringList list;
    list.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        list.append(at(i).toString());
    return list;
}

QStringView utf8LineBreak(QStringView text)
{
    // Example: "a\r\nb\nc" holds CR LF, so CR LF is chosen and the lone LF stays inside the line
    // "b\nc".
    if (!text.contains(u"\r\n") && text.contains(u'\n'))
        return u"\n";
    return u"\r\n";
}

TextSpans splitAtEvery(QString text, QStringView lineBreak)
{
    std::vector<TextSpans::Span> spans;
    const QStringView view(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = view.indexOf(lineBreak, start);
        if (found < 0)
            break;
        spans.push_back({start, found - start});
        start = found + lineBreak.size();
    }
    // The piece after the last break is always added, so "a\n" split at LF gives "a" and "".
    spans.push_back({start, text.size() - start});
    return TextSpans(std::move(text), std::move(spans));
}

TextSpans SplitTextToLines(QString text)
{
    const QStringView lineBreak = utf8LineBreak(text);
    return splitAtEvery(std::move(text), lineBreak);
}

namespace {

// The position of the first LF at or after from, or size when there is none.
qsizetype findLineFeed(const char16_t* data, qsizetype from, qsizetype size)
{
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // movemask sets two bits per matching 16-bit unit, so the lowest set bit halved is the
        // unit's index: mask 0x30 gives ctz 4, unit 2.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, lineFeed));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
    for (; i < size; ++i) {
        if (data[i] == u'\n')
            return i;
    }
    return size;
}

} // namespace

TextSpans splitStreamLines(QString text)
{
    std::vector<TextSpans::Span> spans;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        const qsizetype end = findLineFeed(data, start, size);
        qsizetype lineEnd = end;
        // end < size leaves a CR in place at the end of a text with no final LF.
        if (end < size && lineEnd > start && data[lineEnd - 1] == u'\r')
            --lineEnd;
        spans.push_back({start, lineEnd - start});
        // A final LF moves start to size, so it adds no empty line.
        start = end + 1;
    }
    // An empty text still yields one empty line, so the result is never empty.
    if (spans.empty())
        spans.push_back({});
    return TextSpans(std::move(text), std::move(spans));
}

} // namespace strandel
