#pragma once

#include "platform/Desktop.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace strandel {

// Runs the commands of the three windows as work that Escape and the Stop control can end, and
// keeps what the status line shows of them: the time of the last command and the error reports
// of the last extraction run. Every error report of the windows passes through it on its way to
// the report box.
class WorkRunner : public QObject, public FailureSink {
    Q_OBJECT
public:
    enum class Kind { Command, ExtractionRun };

    WorkRunner(EventLoop& events, FailureSink& errorReport, QObject* parent = nullptr);

    // Runs command as one work. A stop ends it here, without an error report, and afterStop puts
    // the windows back as the command's normal end would (pointers, progress bar).
    void run(Kind kind, const std::function<void()>& command);

    void report(const ReportedFailure& failure) override;

    bool running() const { return events_.workRunning(); }
    void requestStop() { events_.requestStop(); }
    // The time of the command under way, or of the last one once it has ended.
    qint64 commandMilliseconds() const;
    int errorReportsOfLastRun() const { return errorReports_; }

    std::function<void()> afterStop;

signals:
    // The outermost work begins and ends.
    void workStarted();
    void workEnded();

private:
    EventLoop& events_;
    FailureSink& errorReport_;
    QElapsedTimer clock_;
    qint64 lastMilliseconds_ = -1;
    int errorReports_ = 0;
};

} // namespace strandel

class QWidget;

namespace strandel {

// Escape in a window: stops the work under way; in a dialog with nothing running it closes the
// dialog as its own close does (which hides it while the program runs).
void stopOnEscape(QWidget* window, WorkRunner& runner);
void stopOrCloseOnEscape(QWidget* dialog, WorkRunner& runner);

} // namespace strandel
