#pragma once

#include "platform/Guard.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

namespace strandel {

// Message and input boxes. A message box with no title of its own shows the application title.
enum class MessageIcon { None, Warning };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // title empty: the application title.
    virtual MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons) = 0;
    // The typed text, or the empty text when cancelled; only a cancel gives a null text.
    virtual QString input(const QString& prompt, const QString& defaultAnswer) = 0;

    void message(const QString& text) { show(text, QString(), MessageIcon::None, MessageButtons::Ok); }
    bool askYesNo(const QString& text)
    {
        return show(text, QString(), MessageIcon::None, MessageButtons::YesNo) == MessageAnswer::Yes;
    }
};

// The standard error report: shown at once, in a warning box titled "Application Error".
class ErrorReporter : public FailureSink {
public:
    explicit ErrorReporter(MessageBoxes& boxes) : boxes_(boxes) {}
    void report(const ReportedFailure& failure) override;
    static QString reportText(const ReportedFailure& failure);

private:
    MessageBoxes& boxes_;
};

inline constexpr auto kSupportAddress = "support@tarvolen.example";
inline constexpr auto kErrorReportTitle = "Application Error";

// The multi-select open dialog, the save dialog and the folder browser.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The full paths chosen, in the dialog's order; empty when cancelled.
    virtual QStringList openFiles(const QString& title, const QString& filter) = 0;
    // The chosen path, or the empty text when cancelled. Asks nothing about overwriting.
    virtual QString saveFile(const QString& title, const QString& filter) = 0;
    // The chosen folder, or the empty text when cancelled.
    virtual QString browseForFolder(const QString& title, const QString& startFolder) = 0;
};

// Per-user text values of application "Tarvolen", section "Strandel".
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString get(const QString& key, const QString& defaultValue) = 0;
    virtual void save(const QString& key, const QString& value) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool clear() = 0;
    virtual bool setText(const QString& text) = 0;
};

// An application as its desktop entry states it.
struct DesktopApplication {
    // The entry's Exec line, its string escapes undone; empty: no application.
    QString exec;
    // Terminal=true: the program runs in a terminal.
    bool terminal = false;
};

// The shell's open action, the desktop's spreadsheet application, and the programs that open a
// file at a line.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openFolder(const QString& path) = 0;
    virtual bool spreadsheetInstalled() = 0;
    virtual bool openInSpreadsheet(const QString& workbookPath) = 0;
    // The desktop's default application for the type of the file at path.
    virtual DesktopApplication defaultApplication(const QString& path) = 0;
    // The terminal emulator a terminal program runs in: its program and the arguments that come
    // before the command; empty when there is none.
    virtual QStringList terminalCommand() = 0;
    // Starts program with these arguments as its argument vector, never through a shell, and
    // leaves it running on its own. False when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

// Thrown by EventLoop::yield once the user has asked to stop the work under way (Escape or the
// Stop control). It is no failure: Guarded lets it pass, cleanup guards (WhenStopped) undo what
// the work had set, and the command's entry ends it without an error report. Not derived from
// std::exception for that reason.
struct StopRequested { };

// Lets pending clicks, repaints and key presses run. Cheap to call often: it runs the events
// only when enough time has passed since it last did.
//
// Stopping: the windows mark each command as work (Work); while work runs, requestStop() makes
// the next yield of any work under way throw StopRequested, and every yield after it too, so
// nested work (a command started from a yield of another) ends as well. The request lapses when
// the outermost work ends.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs pending events when their time has come; then ends the work under way when a stop
    // was asked for.
    void yield()
    {
        runEvents();
        if (stopRequested_)
            throw StopRequested();
    }

    // Asks the work under way to stop at its next yield; ignored when no work runs.
    void requestStop()
    {
        if (workDepth_ > 0)
            stopRequested_ = true;
    }
    bool stopRequested() const { return stopRequested_; }
    // True when a yield now would run events or end the work. While it is false a yield does
    // nothing, so work may take many small steps between two yields without changing anything.
    virtual bool eventsDue() const { return true; }
    bool workRunning() const { return workDepth_ > 0; }
    // Counts the starts and ends of runs of events that may act as a user does (clicks, keys,
    // a test's hook): odd while such events run. Any thread may read it: a file read while it
    // stood still cannot have been changed by the user since.
    std::uint64_t userEventRuns() const { return userEventRuns_.load(std::memory_order_acquire); }

    // One command's work, for as long as it lives.
    class Work {
    public:
        explicit Work(EventLoop& events)
            : events_(events)
        {
            ++events_.workDepth_;
        }
        ~Work()
        {
            if (--events_.workDepth_ == 0)
                events_.stopRequested_ = false;
        }
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        EventLoop& events_;
    };

protected:
    virtual void runEvents() = 0;

    // Marks, for userEventRuns, the events a runEvents runs that may act as a user does.
    class UserEvents {
    public:
        explicit UserEvents(EventLoop& events)
            : runs_(events.userEventRuns_)
        {
            runs_.store(runs_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        ~UserEvents() { runs_.store(runs_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
        UserEvents(const UserEvents&) = delete;
        UserEvents& operator=(const UserEvents&) = delete;

    private:
        std::atomic<std::uint64_t>& runs_;
    };

private:
    int workDepth_ = 0;
    bool stopRequested_ = false;
    // Written only by the thread that runs the events.
    std::atomic<std::uint64_t> userEventRuns_{0};
};

// Runs its action when the scope is left because the work was stopped (an exception is on its
// way through, which in this program is only ever StopRequested or a fault the guards did not
// catch): the command's flags and locks go back as its normal end would put them.
template <typename Action>
class WhenStopped {
public:
    explicit WhenStopped(Action action)
        : action_(std::move(action))
        , exceptionsAtStart_(std::uncaught_exceptions())
    {
    }
    ~WhenStopped()
    {
        if (std::uncaught_exceptions() > exceptionsAtStart_)
            action_();
    }
    WhenStopped(const WhenStopped&) = delete;
    WhenStopped& operator=(const WhenStopped&) = delete;

private:
    Action action_;
    int exceptionsAtStart_;
};

// A window's mouse pointer: the busy pointer (hourglass), the default one, or the custom hand.
enum class Pointer { Default, Busy, Custom };

class PointerControl {
public:
    virtual ~PointerControl() = default;
    virtual void setPointer(Pointer pointer) = 0;
    virtual Pointer pointer() const = 0;
    bool isBusy() const { return pointer() == Pointer::Busy; }
};

// ProgressBar1: range 0 to 100, with a caption.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void setValue(double value) = 0;
    virtual void setText(const QString& text) = 0;
};

}  // namespace strandel
