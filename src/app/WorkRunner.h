#pragma once

#include "platform/Desktop.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace strandel {

// Runs the commands of the three windows as work that Escape and the Stop control can end, and
// keeps what the status line shows of them: the time of the last command (without the time a
// modal box or dialog kept it waiting) and the error reports of the last extraction run. Every
// error report of the windows passes through it on its way to the report box; the reports of an
// extraction run are also handed on as reportedInRun, and while gatherReports is set they go
// there only, with no box.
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
    // The time of the command under way, or of the last one once it has ended, without the time
    // spent waiting for a modal box or dialog.
    qint64 commandMilliseconds() const;
    int errorReportsOfLastRun() const { return errorReports_; }
    // The error reports of the last extraction run that were shown as boxes.
    int boxesOfLastRun() const { return boxes_; }

    // A modal box or dialog opens over the windows, or closes: the time in between is no work.
    void modalWaitStarted();
    void modalWaitEnded();

    // The reports of extraction runs go to reportedInRun only, not to the report box.
    bool gatherReports = false;
    std::function<void()> afterStop;

signals:
    // The outermost work begins and ends.
    void workStarted();
    void workEnded();
    // An extraction run begins (its reports of before are done with), and one of its reports.
    void extractionRunStarted();
    void reportedInRun(const strandel::ReportedFailure& failure);

private:
    EventLoop& events_;
    FailureSink& errorReport_;
    QElapsedTimer clock_;
    QElapsedTimer modalWait_;
    qint64 waitedMilliseconds_ = 0;
    qint64 lastMilliseconds_ = -1;
    int errorReports_ = 0;
    int boxes_ = 0;
    int extractionDepth_ = 0;
};

} // namespace strandel

class QWidget;

namespace strandel {

// Escape in a window: stops the work under way; in a dialog with nothing running it closes the
// dialog as its own close does (which hides it while the program runs).
void stopOnEscape(QWidget* window, WorkRunner& runner);
void stopOrCloseOnEscape(QWidget* dialog, WorkRunner& runner);

} // namespace strandel
