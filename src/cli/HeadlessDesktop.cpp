#include "cli/HeadlessDesktop.h"

#include "cli/TemporaryPaths.h"
#include "engine/ResultRows.h"
#include "platform/Paths.h"

#include <QByteArray>

#include <csignal>

#include <unistd.h>

namespace strandel {

namespace {

volatile std::sig_atomic_t stopSignalSeen = 0;

void onStopSignal(int signal)
{
    if (stopSignalSeen == 0) {
        stopSignalSeen = signal;
        return;
    }
    temporaryPaths::removeAllNow();
    ::_exit(128 + signal);
}

// Writes bytes to standard error whole, whatever the C library buffers.
void writeError(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(STDERR_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

// A box's text on one line: its line breaks become spaces.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

int ArgumentInputs::checkValue(Option option) const
{
    switch (option) {
    case Option::RemoveDuplicates:
        return request_.removeDuplicates ? 1 : 0;
    case Option::IgnoreCase:
        return request_.ignoreCase ? 1 : 0;
    case Option::BlankRowIfNothingFound:
        return request_.blankRow ? 1 : 0;
    case Option::ShowSource:
        return request_.showSource ? 1 : 0;
    }
    return 0;
}

QString ArgumentInputs::fieldText(Field field) const
{
    switch (field) {
    case Field::ContainingText:
        return request_.command == CliCommand::Containing ? request_.text : QString();
    case Field::NotContainingText:
        return request_.command == CliCommand::NotContaining ? request_.text : QString();
    case Field::LineNumbers:
        return request_.command == CliCommand::ByNumber ? request_.text : QString();
    }
    return QString();
}

void StandardErrorLines::writeLine(const QString& text)
{
    if (beforeLine_)
        beforeLine_();
    // A path keeps the bytes it has on the system.
    writeError(nativePath(kCliName + QStringLiteral(": ") + text + QLatin1Char('\n')));
}

void StandardErrorLines::tell(const QString& path, const QString& reason)
{
    ++told_;
    writeLine(path + QStringLiteral(": ") + reason.simplified());
}

MessageAnswer StandardErrorLines::show(const QString& text, const QString&, MessageIcon, MessageButtons buttons)
{
    ++messages_;
    writeLine((subject_.isEmpty() ? QString() : subject_ + QStringLiteral(": ")) + oneLine(text));
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

QString StandardErrorLines::input(const QString&, const QString&)
{
    return QString();
}

void StandardErrorLines::fileFailed(const QString& path, const QString& reason)
{
    tell(path, reason);
    unreadFile_ = true;
}

void StandardErrorLines::report(const ReportedFailure& failure)
{
    ++reports_;
    // The statements after a failed read fail for want of its text; the file's line said it all.
    if (unreadFile_)
        return;
    QString text = failure.description + QStringLiteral(" in ") + failure.procedureLiteral
        + QStringLiteral(" at line ") + QString::number(failure.line);
    if (!caption_.isEmpty())
        text += QStringLiteral(" (") + caption_ + QLatin1Char(')');
    writeLine(oneLine(text));
}

void ProgressLine::setValue(double value)
{
    value_ = value;
    draw();
}

void ProgressLine::setText(const QString& text)
{
    // The idle caption says that no file is at hand.
    caption_ = text == kProgressIdle ? QString() : text;
    errorLines_.setCurrentCaption(caption_);
    draw();
}

void ProgressLine::draw()
{
    if (!shown_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    if (caption_.isEmpty()) {
        clear();
        return;
    }
    // Kept within one line of a narrow terminal, so that the carriage return goes back over all of it.
    QString line = QStringLiteral("%1% ").arg(qBound(0, int(value_), 100), 3) + caption_;
    if (line.size() > 79)
        line = line.left(78) + QChar(0x2026);
    writeError("\r\033[K" + line.toUtf8());
    drawn_ = true;
}

void ProgressLine::clear()
{
    if (!drawn_)
        return;
    writeError("\r\033[K");
    drawn_ = false;
}

void SignalStoppedEventLoop::catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Held off while the handler runs, so that two signals close together count as two.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    // A read or write that a signal cuts short is taken up again; the stop waits for the next yield.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int SignalStoppedEventLoop::stopSignal()
{
    return stopSignalSeen;
}

void SignalStoppedEventLoop::runEvents()
{
    if (stopSignalSeen != 0)
        requestStop();
    if (pulse_)
        pulse_();
}

QString TextSetInMemory::item(int index) const
{
    if (index < 0 || index >= items_.size())
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    return items_.at(index);
}

} // namespace strandel
