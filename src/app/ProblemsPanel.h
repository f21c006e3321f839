#pragma once

#include "platform/Desktop.h"

#include <QWidget>

class QTreeWidget;

namespace strandel {

// The error reports of the last extraction run in one list, beside the main window and never
// modal: the file the run was reading, the procedure, the statement and the system's own words.
// It fills while "Gather read errors in a list" is ticked (the reports then show no box), and it
// can be copied as tab-separated lines.
class ProblemsPanel : public QWidget {
    Q_OBJECT
public:
    ProblemsPanel(Clipboard& clipboard, QWidget* mainWindow);

    void add(const QString& path, const ReportedFailure& failure);
    void clear();
    int count() const;
    // Every report as one line: path, procedure, statement and text, separated by tabs.
    QString reportsText() const;
    // Shows the panel over its window's edge, or raises it when it shows already.
    void showBeside();

private:
    void copyAll();

    Clipboard& clipboard_;
    QTreeWidget* list_;
};

} // namespace strandel
