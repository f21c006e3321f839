#pragma once

#include "platform/Guard.h"

#include <QString>
#include <QStringList>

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
    // The typed text, or the empty text when cancelled.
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

// The shell's open action and the desktop's spreadsheet application.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openFolder(const QString& path) = 0;
    virtual bool spreadsheetInstalled() = 0;
    virtual bool openInSpreadsheet(const QString& workbookPath) = 0;
};

// Lets pending clicks, repaints and key presses run. Cheap to call often: it runs the events
// only when enough time has passed since it last did.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual void yield() = 0;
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
