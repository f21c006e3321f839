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
    const bool outermost = !events_.workRunning();
    if (outermost) {
        clock_.start();
        emit workStarted();
    }
    if (kind == Kind::ExtractionRun)
        errorReports_ = 0;
    {
        const EventLoop::Work work(events_);
        try {
            command();
        } catch (const StopRequested&) {
            if (afterStop)
                afterStop();
        }
    }
    if (outermost) {
        lastMilliseconds_ = clock_.elapsed();
        clock_.invalidate();
        emit workEnded();
    }
}

void WorkRunner::report(const ReportedFailure& failure)
{
    ++errorReports_;
    errorReport_.report(failure);
}

qint64 WorkRunner::commandMilliseconds() const
{
    return clock_.isValid() ? clock_.elapsed() : lastMilliseconds_;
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
        if (runner.running())
            runner.requestStop();
        else
            dialog->close();
    });
}

} // namespace strandel
