/*
 * Wraps each command in a timing and error-reporting scope: run opens an EventLoop::Work for the
 * command, times the outermost one minus modal waits, and counts error reports per extraction run,
 * passing them on or gathering them. The Escape helpers ask the same runner to stop.
 */
#include "app/WorkRunner.h"

#include <QShortcut>
#include <QWidget>

namespace strandel {

WorkRunner::WorkRunner(EventLoop& events, FailureSink& errorReport, QObject* parent)
    : QObject(parent)
    , events_(events)
    , errorReport_(errorReport)
{
}

void WorkRunner::run(Kind kind, const std::function<void()>& command)
{
    // Decided before this call's Work scope opens; only an outermost call starts and ends the
    // clock and emits workStarted and workEnded.
    const bool outermost = !events_.workRunning();
    if (outermost) {
        clock_.start();
        waitedMilliseconds_ = 0;
        // A modal wait already under way is counted from the start of this command.
        if (modalWait_.isValid())
            modalWait_.start();
        emit workStarted();
    }
    const bool extraction = kind == Kind::ExtractionRun;
    if (extraction) {
        errorReports_ = 0;
        boxes_ = 0;
        emit extractionRunStarted();
    }
    extractionDepth_ += extraction ? 1 : 0;
    {
        const EventLoop::Work work(events_);
        try {
            command();
        } catch (const StopRequested&) {
            // A stop ends the command without further error; the optional afterStop hook then
            // runs.
            if (afterStop)
                afterStop();
        }
    }
    extractionDepth_ -= extraction ? 1 : 0;
    if (outermost) {
        lastMilliseconds_ = commandMilliseconds();
        clock_.invalidate();
        emit workEnded();
    }
}

void WorkRunner::report(const ReportedFailure& failure)
{
    ++errorReports_;
    if (extractionDepth_ > 0) {
        emit reportedInRun(failure);
        // While gathering, a report in a run only goes out as reportedInRun and no box is shown.
        if (gatherReports)
            return;
        ++boxes_;
    }
    errorReport_.report(failure);
}

void WorkRunner::modalWaitStarted()
{
    if (!modalWait_.isValid())
        modalWait_.start();
}

void WorkRunner::modalWaitEnded()
{
    if (modalWait_.isValid() && clock_.isValid())
        waitedMilliseconds_ += modalWait_.elapsed();
    modalWait_.invalidate();
}

qint64 WorkRunner::commandMilliseconds() const
{
    if (!clock_.isValid())
        return lastMilliseconds_;
    const qint64 waiting = modalWait_.isValid() ? modalWait_.elapsed() : 0;
    // Example: 5000 ms on the clock, 1200 ms of finished waits and a wait now 300 ms long give
    // 3500; the result never goes below zero.
    return std::max<qint64>(0, clock_.elapsed() - waitedMilliseconds_ - waiting);
}

void stopOnEscape(QWidget* window, WorkRunner& runner)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, [&runner] { runner.requestStop(); });
}

void stopOrCloseOnEscape(QWidget* dialog, WorkRunner& runner)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
    QObject::connect(escape, &QShortcut::activated, dialog, [dialog, &runner] {
        // Escape stops a running command first; only with nothing running does it close the
        // dialog.
        if (runner.running())
            runner.requestStop();
        else
            dialog->close();
    });
}

} // namespace strandel
