/*
 * Turns UTF-16 into the bytes a list keeps and reads those bytes back: encodeForKeeping picks the
 * narrowest form (Ascii, Utf8, or raw Utf16 once an unpaired surrogate appears), and the RowText
 * methods convert, measure and cut those bytes without decoding them where they can. A Columns
 * text is a run of records (form byte, four-byte size, bytes) that forEachColumn walks;
 * columnCount, column, appendTo, size and foundIn each handle a Columns text through it. A number
 * keeps its digits in own_, and withBytes copies its parts there as well, so they never view the
 * number object they came from. RowTextMatcher reuses one converted_ buffer for every non-ASCII
 * row it tests.
 */
#include "rows/RowText.h"

#include "platform/AsciiSearch.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace strandel {

namespace {

qsizetype byteCount(std::string_view bytes)
{
    return qsizetype(bytes.size());
}

// UTF-8 into UTF-16 at out, which has room for a unit a byte; an invalid sequence becomes U+FFFD.
// Unlike QString::fromUtf8, a byte-order mark at the start stays: in a row it is a character.
QChar* decodeUtf8(std::string_view bytes, QChar* out)
{
    // Stateless, so a sequence cut off at the end of bytes is not held back for a later call.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.appendToBuffer(out, QByteArrayView(bytes.data(), byteCount(bytes)));
}

QString decodeUtf8(std::string_view bytes)
{
    // A UTF-8 byte never yields more than one UTF-16 unit, so the byte count is enough room; e.g.
    // "é" is two bytes, decodes to one unit, and the string is truncated to 1.
    QString text(byteCount(bytes), Qt::Uninitialized);
    text.truncate(decodeUtf8(bytes, text.data()) - text.constData());
    return text;
}

} // namespace

KeptText::KeptText(QStringView text)
{
    encode(text);
}

void KeptText::encode(QStringView text)
{
    // Three bytes a unit is the worst case: a BMP unit takes at most three UTF-8 bytes, a
    // surrogate pair four for two units, and the UTF-16 fallback two a unit.
    encoded_.resize(text.size() * 3);
    const KeptShape shape = encodeForKeeping(text, encoded_.data());
    // bytes_ views encoded_, which is why copying is deleted: a copy's view would point into the
    // source object's buffer.
    bytes_ = std::string_view(encoded_.data(), shape.size);
    form_ = shape.form;
}

KeptShape encodeForKeeping(QStringView text, char* out)
{
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    char* const begin = out;
    bool ascii = true;
    // A unit is ASCII exactly when none of these bits are set in it.
    const __m128i nonAsciiBits = _mm_set1_epi16(short(0xFF80));
    for (qsizetype i = 0; i < count; ++i) {
        // Sixteen, then eight ASCII units at a time; the bytes always fit, as each of them has room for three.
        while (count - i >= 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            // ORing the two halves tests all sixteen units with one compare; 0xFFFF means every
            // byte lane compared equal to zero.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), nonAsciiBits), _mm_setzero_si128()))
                != 0xFFFF)
                break;
            // Every unit is below 0x80 here, so the saturating pack gives each unit's exact byte.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
            out += 16;
            i += 16;
        }
        while (count - i >= 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAsciiBits), _mm_setzero_si128())) != 0xFFFF)
                break;
            // Only the low eight bytes are stored, one per unit.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
            out += 8;
            i += 8;
        }
        if (i == count)
            break;
        const char16_t unit = units[i];
        if (unit < 0x80) {
            *out++ = char(unit);
            continue;
        }
        // Any non-ASCII unit makes the form at least Utf8.
        ascii = false;
        // E.g. U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
        if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (!QChar::isSurrogate(unit)) {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            // ++i consumes the low surrogate, so the loop's own increment moves past the pair.
            const char32_t point = QChar::surrogateToUcs4(unit, units[++i]);
            *out++ = char(0xF0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3F));
            *out++ = char(0x80 | ((point >> 6) & 0x3F));
            *out++ = char(0x80 | (point & 0x3F));
        } else {
            // An unpaired surrogate cannot be written as UTF-8: everything written so far is
            // overwritten from begin with the raw units, two bytes each, which fits the room of
            // three a unit.
            std::memcpy(begin, units, size_t(count) * 2);
            return {size_t(count) * 2, TextForm::Utf16};
        }
    }
    return {size_t(out - begin), ascii ? TextForm::Ascii : TextForm::Utf8};
}

namespace {

constexpr std::size_t kColumnHead = 5; // a column's form and its size

// Calls visit(column) for each column of a Columns text, in order, until it returns false.
template <typename Visit>
void forEachColumn(std::string_view bytes, Visit&& visit)
{
    std::size_t at = 0;
    // A tail shorter than a record head is never visited.
    while (at + kColumnHead <= bytes.size()) {
        std::uint32_t size = 0;
        // memcpy reads the size at any alignment, in the machine's order, as appendColumn wrote
        // it.
        std::memcpy(&size, bytes.data() + at + 1, 4);
        // substr clamps a size that runs past the end; at then passes bytes.size() and the loop
        // ends.
        const RowText column(bytes.substr(at + kColumnHead, size), TextForm(bytes[at]));
        if (!visit(column))
            return;
        at += kColumnHead + size;
    }
}

} // namespace

// E.g. "ab" as Ascii adds seven bytes: the form byte 0, the size 2 in four bytes, then 'a' and
// 'b'.
void RowText::appendColumn(std::string& columns, std::string_view bytes, TextForm form)
{
    const auto size = std::uint32_t(bytes.size());
    columns.push_back(char(form));
    columns.append(reinterpret_cast<const char*>(&size), 4);
    columns.append(bytes);
}

int RowText::columnCount() const
{
    if (form_ != TextForm::Columns)
        return 1;
    int count = 0;
    forEachColumn(bytes(), [&](const RowText&) { return ++count, true; });
    return count;
}

RowText RowText::column(int index) const
{
    // A text of any other form has exactly one column, itself.
    if (form_ != TextForm::Columns)
        return index == 0 ? *this : RowText();
    RowText found;
    int at = 0;
    forEachColumn(bytes(), [&](const RowText& column) {
        // Visiting stops at the index-th column; an index past the last leaves found as the empty
        // default text.
        if (at++ != index)
            return true;
        found = column;
        return false;
    });
    return found;
}

QString RowText::toString() const
{
    switch (form_) {
    case TextForm::Columns: {
        QString text;
        appendTo(text);
        return text;
    }
    case TextForm::Ascii:
        return QString::fromLatin1(bytes().data(), byteCount(bytes()));
    case TextForm::Utf8:
        return decodeUtf8(bytes());
    case TextForm::Utf16:
        break;
    }
    // Utf16 bytes are the units in machine order, two bytes each.
    QString text(byteCount(bytes()) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes().data(), bytes().size());
    return text;
}

void RowText::appendTo(QString& text) const
{
    switch (form_) {
    case TextForm::Ascii:
        text.append(QLatin1StringView(bytes().data(), byteCount(bytes())));
        return;
    case TextForm::Utf8: {
        // Appended in one piece, so that the text grows as append grows it: resizing it row by
        // row would reallocate it every time.
        QVarLengthArray<QChar, 1024> units(byteCount(bytes()));
        text.append(units.constData(), decodeUtf8(bytes(), units.data()) - units.constData());
        return;
    }
    case TextForm::Utf16:
        // Utf16 is appended through a temporary string made by toString.
        text.append(toString());
        return;
    case TextForm::Columns: {
        // A tab goes before every column but the first.
        bool first = true;
        forEachColumn(bytes(), [&](const RowText& column) {
            if (!first)
                text.append(QLatin1Char('\t'));
            first = false;
            column.appendTo(text);
            return true;
        });
        return;
    }
    }
}

qsizetype RowText::size() const
{
    switch (form_) {
    case TextForm::Ascii:
        return byteCount(bytes());
    case TextForm::Utf16:
        return byteCount(bytes()) / 2;
    case TextForm::Columns: {
        // Starting at -1 counts one tab fewer than columns: columns of 3 and 2 units give -1 + 4 +
        // 3 = 6. max turns a text with no columns into 0.
        qsizetype units = -1;
        forEachColumn(bytes(), [&](const RowText& column) { return units += column.size() + 1, true; });
        return std::max<qsizetype>(units, 0);
    }
    case TextForm::Utf8:
        break;
    }
    return qsizetype(utf16Length(bytes()));
}

size_t utf16Length(std::string_view utf8)
{
    // One unit per byte that is not a continuation byte, a second one per four-byte lead. As
    // signed bytes, continuation bytes are -128..-65 and four-byte leads -16..-12.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // Byte-wide counters gain at most two a block, so they are summed every 127 blocks.
    size_t units = 0;
    while (end - p >= 16) {
        // Each byte counter gains at most two a block, and 127 blocks give at most 254, so no lane
        // overflows before the sum.
        const size_t blocks = std::min<size_t>(size_t(end - p) / 16, 127);
        __m128i counts = _mm_setzero_si128();
        for (size_t i = 0; i < blocks; ++i, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // The compare gives -1 for true, so subtracting it adds one; bytes above -65 are ASCII
            // and lead bytes.
            const __m128i starts = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-65));
            // Counts every byte from 0xF0 up (signed -16..-1) as a four-byte lead, matching the
            // byte-wise tail loop.
            const __m128i fourByteLeads
                = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-17)), _mm_cmplt_epi8(bytes, _mm_setzero_si128()));
            counts = _mm_sub_epi8(_mm_sub_epi8(counts, starts), fourByteLeads);
        }
        // The sum of absolute differences against zero adds each eight-byte half of counts into a
        // 64-bit lane.
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        units += size_t(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    // E.g. C3 A9 F0 9F 98 80 ("é" then a four-byte character) counts two non-continuation bytes
    // plus one four-byte lead: 3 units.
    for (; p < end; ++p)
        units += size_t((*p & 0xC0) != 0x80) + size_t(*p >= 0xF0);
    return units;
}

RowText RowText::piece(std::size_t from, std::size_t maxBytes) const
{
    if (from >= bytes().size())
        return RowText(std::string_view(), form_);
    // Columns are not cut: a row of them is one piece.
    if (form_ == TextForm::Columns)
        return *this;
    // At least four bytes, so a piece always holds one whole sequence or pair and successive calls
    // move forward; maxBytes 0 still gives four.
    std::size_t end = std::min(bytes().size(), from + std::max<std::size_t>(maxBytes, 4));
    if (end < bytes().size()) {
        switch (form_) {
        case TextForm::Ascii:
            break;
        case TextForm::Utf8:
            // bytes()[end] exists because end < size; backing off leaves end on a lead byte.
            while (end > from && (static_cast<unsigned char>(bytes()[end]) & 0xC0) == 0x80)
                --end;
            break;
        case TextForm::Utf16: {
            // from starts a unit, so an even length keeps end on a unit boundary.
            end -= (end - from) % 2;
            char16_t last;
            // end - from is at least four here, so end - 2 stays inside the piece.
            std::memcpy(&last, bytes().data() + end - 2, 2);
            char16_t next;
            std::memcpy(&next, bytes().data() + end, 2);
            if (QChar::isHighSurrogate(last) && QChar::isLowSurrogate(next))
                end -= 2;
            break;
        }
        case TextForm::Columns:
            break;
        }
    }
    return withBytes(bytes().substr(from, end - from));
}

RowText RowText::head(qsizetype maxUnits) const
{
    // A negative maxUnits is taken as 0.
    const std::size_t limit = std::size_t(std::max<qsizetype>(maxUnits, 0));
    switch (form_) {
    case TextForm::Ascii:
        return withBytes(bytes().substr(0, limit));
    case TextForm::Utf16: {
        std::size_t units = std::min(bytes().size() / 2, limit);
        // Only a cut inside the text can split a pair.
        if (units > 0 && units < bytes().size() / 2) {
            char16_t last;
            std::memcpy(&last, bytes().data() + 2 * (units - 1), 2);
            char16_t next;
            std::memcpy(&next, bytes().data() + 2 * units, 2);
            if (QChar::isHighSurrogate(last) && QChar::isLowSurrogate(next))
                --units;
        }
        return withBytes(bytes().substr(0, 2 * units));
    }
    case TextForm::Columns:
        // A list shows each column in a cell of its own (ReportList::cellText), never a row whole.
        return *this;
    case TextForm::Utf8:
        break;
    }
    // A four-byte sequence is two units; every other sequence one.
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < bytes().size()) {
        const auto lead = static_cast<unsigned char>(bytes()[end]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::size_t width = length == 4 ? 2 : 1;
        // A pair that would pass the limit is left out whole: a limit of 3 on "ab" plus a
        // four-byte character gives "ab", two units.
        if (units + width > limit)
            break;
        units += width;
        // min keeps a sequence cut off at the end of the bytes from reaching past them.
        end = std::min(bytes().size(), end + length);
    }
    return withBytes(bytes().substr(0, end));
}

RowText RowText::ofNumber(qint64 value)
{
    RowText text;
    // Twenty bytes hold the longest qint64, "-9223372036854775808"; form_ stays Ascii, as digits
    // and '-' are ASCII.
    const std::to_chars_result written = std::to_chars(text.own_, text.own_ + sizeof text.own_, value);
    text.ownSize_ = std::uint8_t(written.ptr - text.own_);
    return text;
}

RowText RowText::withBytes(std::string_view part) const
{
    // A viewed text gives a view into the same bytes; an owned one copies part (at most twenty
    // bytes) into the new object.
    if (ownSize_ == 0)
        return RowText(part, form_);
    RowText text;
    std::memcpy(text.own_, part.data(), part.size());
    text.ownSize_ = std::uint8_t(part.size());
    return text;
}

std::optional<std::string_view> RowText::utf8() const
{
    if (form_ == TextForm::Utf16 || form_ == TextForm::Columns)
        return std::nullopt;
    // Ascii bytes are UTF-8 as they stand.
    return bytes();
}

bool operator==(const RowText& a, QStringView b)
{
    switch (a.form_) {
    case TextForm::Ascii:
        // Ascii bytes compare as Latin-1, which equals ASCII for them.
        return b == QLatin1StringView(a.bytes().data(), byteCount(a.bytes()));
    case TextForm::Utf8:
        return QAnyStringView::equal(QUtf8StringView(a.bytes().data(), byteCount(a.bytes())), b);
    case TextForm::Columns:
        // A Columns text is compared as its columns joined by tabs.
        return a.toString() == b;
    case TextForm::Utf16:
        break;
    }
    return a.bytes().size() == size_t(b.size()) * 2 && std::memcmp(a.bytes().data(), b.utf16(), a.bytes().size()) == 0;
}

RowTextMatcher::RowTextMatcher(QStringView needle, Qt::CaseSensitivity sensitivity)
    : matcher_(needle.toString(), sensitivity)
    , caseless_(sensitivity == Qt::CaseInsensitive)
{
    // Only an all-ASCII needle gets the byte search, where toLatin1 converts it exactly.
    if (std::all_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() < 0x80; }))
        asciiNeedle_ = needle.toLatin1().toStdString();
}

bool RowTextMatcher::foundIn(const RowText& text)
{
    // An ASCII row holds ASCII characters alone, and these fold only to one another: for an ASCII
    // text the bytes decide.
    if (asciiNeedle_ && text.form_ == TextForm::Ascii)
        return asciiNeedle_->empty() || findAscii(text.bytes(), 0, *asciiNeedle_, caseless_) != std::string_view::npos;
    // A row of columns holds the text when one of its columns does.
    if (text.form_ == TextForm::Columns) {
        bool found = false;
        // Each column is tested on its own; the walk stops at the first column holding the needle.
        forEachColumn(text.bytes(), [&](const RowText& column) { return !(found = foundIn(column)); });
        return found;
    }
    // converted_ is one buffer reused for every row that is converted.
    converted_.resize(0);
    text.appendTo(converted_);
    return matcher_.indexIn(converted_) >= 0;
}

} // namespace strandel
