#pragma once

#include <QString>
#include <QStringMatcher>
#include <QStringView>
#include <QVarLengthArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strandel {

// How a list keeps a text. UTF-8, with texts of ASCII alone marked apart (there a byte is a
// character); a text holding an unpaired surrogate, which UTF-8 cannot carry, as its UTF-16 code
// units. Each text has exactly one form, so equal texts have equal bytes.
//
// A row of several columns (the groups of a pattern) is one text of form Columns: for each
// column, in order, its form (one byte), its size (four bytes, in the machine's order) and its
// bytes. Its columns are texts of the other forms; two such rows have equal bytes exactly when
// every column is equal. As one text (toString, size, the row filter's test) it reads as its
// columns joined by tabs.
enum class TextForm : std::uint8_t { Ascii, Utf8, Utf16, Columns };

// The size and form of a text encoded by encodeForKeeping.
struct KeptShape {
    size_t size = 0;
    TextForm form = TextForm::Ascii;
};

// Writes text in the form a list keeps it to out, which has room for three bytes a unit.
KeptShape encodeForKeeping(QStringView text, char* out);

// A text in the form a list keeps it, encoded from UTF-16.
class KeptText {
public:
    explicit KeptText(QStringView text);
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

    std::string_view bytes() const { return bytes_; }
    TextForm form() const { return form_; }

private:
    void encode(QStringView text);

    QVarLengthArray<char, 512> encoded_;
    std::string_view bytes_;
    TextForm form_ = TextForm::Ascii;
};

// How many UTF-16 code units the text of generalized UTF-8 (valid UTF-8 plus encoded lone
// surrogates) has, without decoding it: the widths and piece lengths that count UTF-16 units.
// 16 bytes at a time: the aligned save counts every row it pads.
size_t utf16Length(std::string_view utf8);

// A row's text as a ReportList keeps it: a view of its bytes, valid until the rows are cleared.
// It is turned into UTF-16 only where a caller asks for it. A number (a row's line) is held in the
// object itself instead: its bytes and utf8() are valid while the object is, and its pieces and
// heads hold their own copies.
class RowText {
public:
    RowText() = default;
    RowText(std::string_view bytes, TextForm form)
        : bytes_(bytes)
        , form_(form)
    {
    }
    // The decimal digits of value, as an ASCII text held in the object.
    static RowText ofNumber(qint64 value);

    std::string_view bytes() const { return ownSize_ != 0 ? std::string_view(own_, ownSize_) : bytes_; }
    TextForm form() const { return form_; }
    QString toString() const;
    void appendTo(QString& text) const;
    // The length in UTF-16 code units, as QString counts it.
    qsizetype size() const;
    bool isEmpty() const { return bytes().empty(); }
    // The size of the kept bytes (for a UTF-16 text, two a unit).
    std::size_t byteSize() const { return bytes().size(); }
    // The kept bytes from byte `from` on, at most maxBytes of them, ending on a character
    // boundary (never inside a UTF-8 sequence or a surrogate pair), so that long work on a huge
    // text can go a piece at a time; empty from the end on. from must be where a piece ended.
    RowText piece(std::size_t from, std::size_t maxBytes) const;
    // The first maxUnits UTF-16 code units, one fewer where a surrogate pair would be cut.
    // Costs what the head costs, however long the text.
    RowText head(qsizetype maxUnits) const;
    // The text as UTF-8; nothing for a text kept as UTF-16 or as columns.
    std::optional<std::string_view> utf8() const;

    // The columns of a Columns text; any other text is one column, itself.
    int columnCount() const;
    // Column index (from 0); the empty text past the last one.
    RowText column(int index) const;
    // The bytes of a Columns text made of these columns.
    static void appendColumn(std::string& columns, std::string_view bytes, TextForm form);

    friend bool operator==(const RowText& a, const RowText& b) { return a.form_ == b.form_ && a.bytes() == b.bytes(); }
    friend bool operator==(const RowText& a, QStringView b);

private:
    friend class RowTextMatcher;

    // Part of this text's bytes as a text of the same form, held as this one is.
    RowText withBytes(std::string_view part) const;

    std::string_view bytes_{""};
    TextForm form_ = TextForm::Ascii;
    std::uint8_t ownSize_ = 0;
    char own_[20] = {};
};

// Tells whether row texts contain a text, exactly or with letter case ignored, as QStringMatcher
// finds it in their UTF-16. Made once for testing many rows: an ASCII text is looked for in the
// bytes of an ASCII row; any other row is converted first.
class RowTextMatcher {
public:
    RowTextMatcher(QStringView needle, Qt::CaseSensitivity sensitivity);

    bool foundIn(const RowText& text);

private:
    QStringMatcher matcher_;
    std::optional<std::string> asciiNeedle_;
    bool caseless_;
    QString converted_;
};

} // namespace strandel
