#pragma once

#include "rows/ReportList.h"
#include "platform/qt/ReportView.h"

#include <QAbstractTableModel>
#include <QTimer>

namespace strandel {

// Shows a ReportList in a view. Appended rows reach the view in batches, about every 100 ms,
// so that a run adding millions of rows keeps the window live.
class ReportListModel : public QAbstractTableModel, public CellHeads, private ReportListListener {
    Q_OBJECT
public:
    // What the display role gives of a cell at most, in UTF-16 units, with an ellipsis after a
    // cut: its readers (the view's keyboard search, accessibility clients) read every row they
    // pass whole, and a row of hundreds of megabytes would be converted whole. The exports read
    // the list itself.
    static constexpr qsizetype kDisplayUnits = 4096;

    explicit ReportListModel(ReportList& list, QObject* parent = nullptr);
    ~ReportListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QString cellHead(int row, int column, qsizetype maxUnits, bool& cut) const override;

    // Tells the view about rows appended since it last heard.
    void publishAppendedRows();

signals:
    void headerWidthsChanged();

private:
    void rowsAppended() override;
    void aboutToReset() override;
    void resetDone() override;
    void headerCaptionChanged(int column) override;
    void rowsChanged(qsizetype first, qsizetype last) override;

    ReportList& list_;
    qsizetype shownRows_ = 0;
    int shownColumns_ = 0;
    QTimer publishTimer_;
};

} // namespace strandel
