#pragma once

#include "platform/MemoryPolicy.h"
#include "rows/KeptTexts.h"
#include "rows/RowText.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace strandel {

class TextIndex;

// Told when a ReportList changes. Appends are only flagged (a view picks them up in batches);
// every other change is announced before and after it happens.
class ReportListListener {
public:
    virtual ~ReportListListener() = default;
    virtual void rowsAppended() = 0;
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
    virtual void headerCaptionChanged(int column) = 0;
    virtual void rowsChanged(qsizetype first, qsizetype last) = 0;
};

// The rows and column headers of a list view in report view (the file list and the results
// list). Rows are numbered from 0 here. A row holds a first-column text and, in the two-column
// layout, one sub-item; a row of an extraction run also holds the line of its file where its
// text begins, and its file, in the one-column layout too. Texts are kept as UTF-8 (see
// TextForm) in large shared blocks, and a row record takes 20 bytes, so ten million rows cost
// little more than their UTF-8 bytes; each source path is stored once.
class ReportList {
public:
    struct Header {
        QString caption;
        int widthTwips = 0;
    };

    // The line of a row that comes from no line: a row of the file list, a blank row, a row of a
    // line beyond the 4,294,967,294th.
    static constexpr qint64 kNoLine = -1;

    // Where a row of an extraction run comes from: its source path (null: none), the index (from
    // 0) of the line of its file where the text begins, or kNoLine, and whether the path is only
    // kept for the row (one-column layout) rather than being its first column (two-column layout).
    struct RowSource {
        const QString* path = nullptr;
        qint64 line = kNoLine;
        bool pathKeptOnly = false;
    };

    ReportList();
    ~ReportList();
    ReportList(const ReportList&) = delete;
    ReportList& operator=(const ReportList&) = delete;

    void setListener(ReportListListener* listener) { listener_ = listener; }

    // Column headers, numbered from 1 as the list view counts them.
    int headerCount() const { return int(headers_.size()); }
    const Header& header(int column) const { return headers_.at(column - 1); }
    void clearHeaders();
    void addHeader(const QString& caption);
    void setHeaderWidth(int column, int widthTwips);
    void setHeaderCaption(int column, const QString& caption);

    // The line column. While it is shown, the columns of the list and of its exports (columnCount,
    // columnCaption, columnWidthTwips, cellText) hold "Line", the line from 1, after the first
    // column of the two-column layout, or first in the one-column layout; a row without a line
    // has an empty cell. The headers stay those of the run, and the duplicate tests, the row
    // filter and the removals read the texts alone (firstText, secondText), never the line.
    void setLineColumnShown(bool shown);
    bool lineColumnShown() const { return lineColumnShown_; }
    // The shown column of the line, from 1; 0 while none.
    int lineColumn() const
    {
        if (!lineColumnShown_ || headers_.empty())
            return 0;
        if (sourceColumnShown_)
            return *sourceColumnShown_ ? 2 : 1;
        return headers_.size() >= 2 ? 2 : 1;
    }
    // Whether the headers begin with the source column, where their count does not tell (a
    // layout of a pattern's groups); unknown again once the headers are cleared.
    void setSourceColumnShown(bool shown) { sourceColumnShown_ = shown; }
    // The header column (from 1) whose texts a shown column holds; 0 for the line column.
    int headerColumnOf(int column) const
    {
        const int line = lineColumn();
        if (line == 0 || column < line)
            return column;
        return column == line ? 0 : column - 1;
    }
    int columnCount() const { return headerCount() + (lineColumn() != 0 ? 1 : 0); }
    QString columnCaption(int column) const;
    // The line column's width is taken from the column after it.
    int columnWidthTwips(int column) const;

    qsizetype rowCount() const { return qsizetype(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    void clearRows();
    // Rows from no line of a file.
    void addRow(QStringView text);
    void addRow(QStringView first, QStringView second);
    // A row of an extraction run.
    void addRow(const RowSource& source, QStringView text);
    // Text k of a batch, as it was made; a text with a buffer of its own is shared, not copied.
    void addRow(const RowSource& source, KeptTexts& texts, qsizetype k);
    // Texts [from, to) of a batch as rows, in order; text k begins at line source.line + lines[k].
    void addRows(const RowSource& source, KeptTexts& texts, qsizetype from, qsizetype to, std::span<const qint64> lines);

    // The texts stay valid until the rows are cleared. Inline, since an export reads every cell.
    RowText firstText(qsizetype row) const
    {
        const Row& r = rows_[size_t(row)];
        return view(hasTwoColumns(r) ? paths_[r.path] : r.text);
    }
    // Counts the clearings of the rows: work that lets events run while it holds a text checks
    // it before it reads on, since the text's bytes are gone once this has changed.
    std::uint64_t clearCount() const { return clearCount_; }
    // Counts every change of the rows (added, removed, moved, cleared): work that keeps row
    // numbers across a yield checks it before it uses them.
    std::uint64_t changeCount() const { return changeCount_; }
    // Number of sub-items of a row: 0 or 1.
    int subItemCount(qsizetype row) const { return hasTwoColumns(rows_[size_t(row)]) ? 1 : 0; }
    // The first sub-item, or the empty text for a row without one.
    RowText secondText(qsizetype row) const
    {
        const Row& r = rows_[size_t(row)];
        return hasTwoColumns(r) ? view(r.text) : RowText();
    }
    // Shown column c (1-based) of a row: the source path of a two-column row, the line (see
    // lineColumn), then its text; a text of several columns (TextForm::Columns) is one cell each.
    // Empty when missing.
    RowText cellText(qsizetype row, int column) const
    {
        int header = headerColumnOf(column);
        if (header == 0)
            return lineText(row);
        const Row& r = rows_[size_t(row)];
        if (hasTwoColumns(r)) {
            if (header == 1)
                return view(paths_[r.path]);
            --header;
        }
        // Each text is made where the caller takes it, not copied there: a row's cells are read
        // millions of times in a row by the exports.
        if (TextForm(r.text.blockAndForm >> kFormShift) == TextForm::Columns)
            return view(r.text).column(header - 1);
        if (header != 1)
            return RowText();
        return view(r.text);
    }

    // The index (from 0) of the line of its file where the row's text begins, or kNoLine.
    qint64 line(qsizetype row) const
    {
        const std::uint32_t stored = rows_[size_t(row)].line;
        return stored == kNoStoredLine ? kNoLine : qint64(stored);
    }
    // The line as the line column shows it: from 1, empty for none.
    RowText lineText(qsizetype row) const
    {
        const qint64 index = line(row);
        return index == kNoLine ? RowText() : RowText::ofNumber(index + 1);
    }
    // The file a row of an extraction run came from, in either layout; empty for any other row.
    RowText sourcePath(qsizetype row) const
    {
        const std::uint32_t path = rows_[size_t(row)].path & ~kPathKeptOnly;
        return path == kNoPathId ? RowText() : view(paths_[path]);
    }

    // True when some row's first-column text equals text exactly (case counts, no trimming).
    bool containsFirstText(QStringView text) const;
    // True when some two-column row holds exactly this path and this sub-item.
    bool containsPair(QStringView path, QStringView second) const;
    // The same for text k of a batch.
    bool containsFirstText(const KeptTexts& texts, qsizetype k) const;
    bool containsPair(QStringView path, const KeptTexts& texts, qsizetype k) const;
    // A hint that containsFirstText(texts, k) comes soon: its index slot is fetched into the
    // cache now, so that a run's look-ups a few rows ahead overlap instead of each waiting for memory.
    void prefetchFirstText(const KeptTexts& texts, qsizetype k) const;
    // The hash of a text's UTF-8 bytes, as the duplicate tests use it.
    static std::uint32_t textHash(std::string_view utf8);

    // Removes the given rows (ascending, no repeats) in one pass; the others keep their order.
    void removeRows(const std::vector<qsizetype>& ascendingRows);
    void removeRow(qsizetype row);
    void swapRows(qsizetype a, qsizetype b);

private:
    static constexpr std::uint32_t kNoPath = 0xffffffffu;
    // Set in the path of a one-column row that keeps its source path; the other bits are its id,
    // kNoPathId for none (so kNoPath is a one-column row without one).
    static constexpr std::uint32_t kPathKeptOnly = 0x80000000u;
    static constexpr std::uint32_t kNoPathId = kNoPath & ~kPathKeptOnly;
    static constexpr std::uint32_t kNoStoredLine = 0xffffffffu;
    static std::uint32_t storedLine(qint64 line)
    {
        return line >= 0 && line < qint64(kNoStoredLine) ? std::uint32_t(line) : kNoStoredLine;
    }
    static constexpr int kFormShift = 30;
    static constexpr std::uint32_t kBlockMask = (1u << kFormShift) - 1;
    // A stored text: its block and form in one word (the form in the top two bits), where it
    // starts in the block and its size in bytes.
    struct TextRef {
        std::uint32_t blockAndForm = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Row {
        TextRef text;           // the first-column text, or the sub-item of a two-column row
        // Two-column rows: the source path, as an index into paths_; see kPathKeptOnly.
        std::uint32_t path = kNoPath;
        std::uint32_t line = kNoStoredLine;
    };
    static bool hasTwoColumns(const Row& row) { return (row.path & kPathKeptOnly) == 0; }
    // The path field of a new row from where it comes from.
    std::uint32_t pathFieldOf(const RowSource& source);

    // A text to store or look up, with the hash of its bytes, and the buffer it lies in when the
    // list may share that instead of copying the text.
    struct Incoming {
        RowText text;
        std::uint32_t hash = 0;
        KeptTexts::SharedBytes shared;
    };
    // The hash is made only when asked for: a list without an index has no use for it.
    static Incoming incoming(const KeptText& text, bool hashed = true);
    // True when a row of the path field's layout goes into an index, which needs its hash.
    bool indexedFor(std::uint32_t pathField) const
    {
        return (pathField & kPathKeptOnly) == 0 ? bool(pairIndex_) : bool(firstTextIndex_);
    }

    TextRef store(Incoming& text);
    std::string_view bytesOf(const TextRef& ref) const
    {
        if (ref.size == 0)
            return std::string_view("", 0);
        return std::string_view(blocks_[ref.blockAndForm & kBlockMask].get() + ref.offset, ref.size);
    }
    RowText view(const TextRef& ref) const { return RowText(bytesOf(ref), TextForm(ref.blockAndForm >> kFormShift)); }
    std::uint32_t internPath(QStringView path);
    std::uint32_t findPath(const RowText& path, std::uint32_t hash) const;
    // The id of a stored path, or kNone.
    std::uint32_t pathIdOf(QStringView path) const;
    void appendRow(Incoming& text, std::uint32_t keptPath, std::uint32_t line);
    void appendRow(std::uint32_t path, Incoming& second, std::uint32_t line);
    bool containsFirst(const Incoming& text) const;
    bool containsPairOf(std::uint32_t path, const Incoming& second) const;
    void dropIndexes() const;
    void announceReset(bool before);

    std::vector<Header> headers_;
    // Grows a piece at a time: a vector that doubles stalls the window while it copies millions of rows.
    PagedArray<Row> rows_;
    std::vector<std::shared_ptr<char[]>> blocks_;
    // The block being filled; a long text gets a block of its own and this one goes on.
    std::uint32_t fillBlock_ = 0;
    std::uint32_t fillBlockBytes_ = 0; // the size of fillBlock_; 0 before the first
    std::uint32_t fillRoom_ = 0;
    // The buffer shared last, and its block.
    const char* sharedBlock_ = nullptr;
    std::uint32_t sharedBlockId_ = 0;
    std::vector<TextRef> paths_;
    mutable std::vector<std::uint32_t> pathRowCounts_;
    std::unique_ptr<TextIndex> pathLookup_;
    // The path a row was last added with: the rows of a run come file by file.
    QString lastPath_;
    std::uint32_t lastPathId_ = kNoPath;
    mutable std::unique_ptr<TextIndex> firstTextIndex_;
    mutable std::unique_ptr<TextIndex> pairIndex_;
    ReportListListener* listener_ = nullptr;
    bool lineColumnShown_ = false;
    std::optional<bool> sourceColumnShown_;
    std::uint64_t clearCount_ = 0;
    std::uint64_t changeCount_ = 0;
};

}  // namespace strandel
