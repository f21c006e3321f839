#pragma once

#include "engine/FileSearch.h"
#include "platform/Guard.h"
#include "rows/KeptTexts.h"
#include "rows/ReportList.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace strandel {

// An extracted text, and when a reading worker has kept it already, where: texts->text(k).
struct ResultText {
    ResultText(QStringView text) // NOLINT: a plain text is the usual case
        : text(text)
    {
    }
    ResultText(QStringView text, KeptTexts& texts, qsizetype k)
        : text(text)
        , texts(&texts)
        , k(k)
    {
    }

    QStringView text;
    KeptTexts* texts = nullptr;
    qsizetype k = 0;
};

// Where the rows of an extraction run go, and what the run tells of its files. The run's emit
// steps decide which rows there are (their duplicate tests ask the sink what it holds); the sink
// keeps or writes them, in the order they come. Called on the run's thread only. The window's
// sink is the results list (ResultsListSink); strandel-cli's writes standard output.
//
// A sink that can take no more rows (standard output closed) asks for the run's stop through the
// one stop mechanism, EventLoop::requestStop, and the run ends at its next yield.
class RowSink {
public:
    // The line of a row that comes from no line: the blank row of a file that gave nothing.
    static constexpr qint64 kNoLine = ReportList::kNoLine;

    virtual ~RowSink() = default;

    // The run takes up the file at position (1-based) of the file list, before it is read.
    virtual void fileBegins(qsizetype /*position*/, const QString& /*path*/) {}
    // The file's read failed; its failures are reported right after this.
    virtual void fileFailed(const QString& /*path*/, const std::vector<ReportedFailure>& /*failures*/) {}

    // One row: the text, with the source path in the two-column layout (path null: one column),
    // and line, the index (from 0) of the line among the file's lines where the text starts.
    virtual void addRow(const QString* path, const ResultText& text, qint64 line) = 0;
    // Rows for texts [from, to) of found, as addRow one after the other; the line of text k is
    // firstLine + found.lines[k].
    virtual void addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) = 0;

    // A sink that writes its rows as they come and reads none back may take them as the bytes it
    // writes, in the layout of one column or of two (sourceColumn): the form it writes them in,
    // the same object at every call; null when it takes texts. Line searches of a run without the
    // duplicate rule then keep their lines in that form (FileSearch::writtenRows), and the run
    // passes them on with addWrittenRows.
    virtual std::shared_ptr<const WrittenRowForm> writtenRows(bool /*sourceColumn*/) const { return nullptr; }
    // Rows for units [from, to) of found, kept as written bytes (FoundRows::writtenBytes), their
    // lines as addRows has them; called only on a sink that gave a form. When they are all of
    // found's units, the sink may take found.written itself: no unit of it is emitted again.
    virtual void addWrittenRows(FoundRows& /*found*/, qsizetype /*from*/, qsizetype /*to*/, qint64 /*firstLine*/) {}

    // The duplicate tests: true when some one-column row is exactly text (or some row's first
    // column is, see ReportList::containsFirstText), or some two-column row holds exactly this
    // path and text. Only a sink that keeps its rows can answer; the run asks only when a
    // duplicate rule holds.
    virtual bool containsFirstText(const ResultText& text) const = 0;
    virtual bool containsPair(const QString& path, const ResultText& text) const = 0;
    // Rows taken so far; a duplicate test's answer stays true while this is unchanged.
    virtual qsizetype rowCount() const = 0;
    // A hint: the duplicate test of text k of found comes soon (a sink may fetch what it needs).
    virtual void expectDuplicateTest(const FoundRows& /*found*/, qsizetype /*k*/) const {}
};

// The window's sink: the rows go into the results list, each with its line and, in the
// one-column layout too, the file it came from (the one begun last), so that a row can be opened
// at its source. The rows a file gives once its read has failed (what the readers made of it)
// have no line.
class ResultsListSink : public RowSink {
public:
    explicit ResultsListSink(ReportList& results)
        : results_(results)
    {
    }

    void fileBegins(qsizetype position, const QString& path) override;
    void fileFailed(const QString& path, const std::vector<ReportedFailure>& failures) override;
    void addRow(const QString* path, const ResultText& text, qint64 line) override;
    void addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override;
    bool containsFirstText(const ResultText& text) const override;
    bool containsPair(const QString& path, const ResultText& text) const override;
    qsizetype rowCount() const override { return results_.rowCount(); }
    void expectDuplicateTest(const FoundRows& found, qsizetype k) const override
    {
        results_.prefetchFirstText(found.texts, k);
    }

private:
    ReportList::RowSource sourceOf(const QString* path, qint64 line) const
    {
        const qint64 shownLine = fileFailed_ ? kNoLine : line;
        return path ? ReportList::RowSource{path, shownLine} : ReportList::RowSource{&filePath_, shownLine, true};
    }

    ReportList& results_;
    QString filePath_;
    bool fileFailed_ = false;
};

} // namespace strandel
