#pragma once

#include "cli/CommandLineOptions.h"
#include "engine/BetweenCommand.h"
#include "engine/PatternCommand.h"
#include "engine/ExtractionContext.h"
#include "engine/TextSetList.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace strandel {

// What the extraction commands reach of the window and the desktop, without a display: the
// options and texts come from the command line, boxes and error reports go to standard error.

// The options and fields of the windows, as the arguments give them; they never change.
class ArgumentInputs : public MainWindowInputs, public BetweenInputs, public PatternInputs {
public:
    explicit ArgumentInputs(const CliRequest& request)
        : request_(request)
    {
    }

    int checkValue(Option option) const override;
    QString fieldText(Field field) const override;
    QString startText() const override { return request_.text; }
    QString endText() const override { return request_.endText; }
    int includeStartValue() const override { return request_.keepStart ? 1 : 0; }
    int includeEndValue() const override { return request_.keepEnd ? 1 : 0; }
    quint64 inputsVersion() const override { return 0; }
    QString patternText() const override { return request_.text; }
    bool acrossLines() const override { return request_.multiline; }

private:
    const CliRequest& request_;
};

// One line on standard error for each message and error report. While a file is read its name
// follows the report, as the window's progress bar shows it beside the box.
class StandardErrorLines : public MessageBoxes, public FailureSink {
public:
    explicit StandardErrorLines(std::function<void()> beforeLine)
        : beforeLine_(std::move(beforeLine))
    {
    }

    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) override;
    // Nobody answers: as a cancel.
    QString input(const QString& prompt, const QString& defaultAnswer) override;
    void report(const ReportedFailure& failure) override;

    // The file a message is about (a list or text-set file), named before the message; empty for none.
    void setSubject(const QString& path) { subject_ = path; }
    void setCurrentCaption(const QString& caption) { caption_ = caption; }
    void writeLine(const QString& text);
    // One line about a file: its path as given, then why (the system's own text, or a box's text
    // on one line).
    void tell(const QString& path, const QString& reason);

    // A file the run takes up; the reports of a file that could not be read are one line.
    void fileBegins() { unreadFile_ = false; }
    void fileFailed(const QString& path, const QString& reason);

    int messages() const { return messages_; }
    // Lines told about a file or folder.
    int told() const { return told_; }
    int reports() const { return reports_; }

private:
    std::function<void()> beforeLine_;
    QString subject_;
    QString caption_;
    int messages_ = 0;
    int reports_ = 0;
    bool unreadFile_ = false;
    int told_ = 0;
};

// The progress bar as a line on standard error, redrawn at most ten times a second; nothing when
// standard error is not a terminal. The file captions also go to the error lines.
class ProgressLine : public ProgressDisplay {
public:
    ProgressLine(bool shown, StandardErrorLines& errorLines)
        : shown_(shown)
        , errorLines_(errorLines)
    {
    }

    void setValue(double value) override;
    void setText(const QString& text) override;
    // Takes the line away, so that another line can be written.
    void clear();
    bool shown() const { return shown_; }

private:
    void draw();

    bool shown_;
    StandardErrorLines& errorLines_;
    QString caption_;
    double value_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// A pointer nobody sees.
class UnseenPointer : public PointerControl {
public:
    void setPointer(Pointer pointer) override { pointer_ = pointer; }
    Pointer pointer() const override { return pointer_; }

private:
    Pointer pointer_ = Pointer::Default;
};

// The event loop of a program without events: each yield runs the pulse (which passes results
// on). SIGINT, SIGTERM and SIGHUP ask the work under way to stop, as Escape does in the window:
// the next yield throws StopRequested and the run unwinds. A second signal ends the program at
// once, after removing the temporary paths.
class SignalStoppedEventLoop : public EventLoop {
public:
    // Catches the three signals from now on.
    static void catchStopSignals();
    // The first stop signal received; 0 for none.
    static int stopSignal();

    void setPulse(std::function<void()> pulse) { pulse_ = std::move(pulse); }
    // Only a stop signal needs a yield at once; the pulse may wait for the next one.
    bool eventsDue() const override { return stopSignal() != 0; }

protected:
    void runEvents() override;

private:
    std::function<void()> pulse_;
};

// The text set, read from a file.
class TextSetInMemory : public TextSetItems {
public:
    int count() const override { return int(items_.size()); }
    QString item(int index) const override;
    void addItem(const QString& text) override { items_.append(text); }
    void removeItem(int index) override { items_.removeAt(index); }
    void clear() override { items_.clear(); }
    int selectedIndex() const override { return -1; }

private:
    QStringList items_;
};

} // namespace strandel
