#pragma once

#include "platform/Desktop.h"

#include <QCursor>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <optional>

namespace strandel {

// Message and input boxes on QMessageBox and QInputDialog. A box without a title of its own
// shows the application title.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent)
        : parent_(parent)
    {
    }
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;

    static void setApplicationTitle(const QString& title);
    static QString applicationTitle();

private:
    QPointer<QWidget> parent_;
};

// Filters are given in the "Name (pattern)|pattern|" form of the common dialog. With a store for
// it, each kind of dialog starts in the folder it was last used in ("OpenFolder", "SaveFolder",
// "BrowseFolder" of that store); the folder browser starts in the folder it is given when that
// is a folder.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent, SettingsStore* lastFolders = nullptr)
        : parent_(parent)
        , lastFolders_(lastFolders)
    {
    }
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& title, const QString& startFolder) override;

    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|" as Qt writes it: "Text Files (*.txt);;All Files (*)".
    static QString toQtFilter(const QString& filter);

private:
    QString lastFolder(const QString& key) const;
    void rememberFolder(const QString& key, const QString& folder);

    QPointer<QWidget> parent_;
    SettingsStore* lastFolders_;
};

class QtClipboard : public Clipboard {
public:
    bool clear() override;
    bool setText(const QString& text) override;
};

// The spreadsheet application is the desktop's default one for .xlsx files (xdg-mime), else
// LibreOffice Calc. Opening a workbook fails when the application cannot be started or ends
// at once with a failure.
class QtShell : public Shell {
public:
    bool openFolder(const QString& path) override;
    bool spreadsheetInstalled() override;
    bool openInSpreadsheet(const QString& workbookPath) override;
    DesktopApplication defaultApplication(const QString& path) override;
    QStringList terminalCommand() override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

// Runs pending events at most about every 15 ms; between those it costs a read of the coarse
// clock (a few milliseconds fine, and no hardware read: runs call this once per line).
class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    // True while a command's yield runs events (a close then ends the program at once).
    static bool insideYield();
    bool eventsDue() const override;

protected:
    void runEvents() override;

private:
    qint64 eventsRanAt_ = 0;
};

// The mouse pointer of one window.
class WidgetPointer : public PointerControl {
public:
    explicit WidgetPointer(QWidget* window)
        : window_(window)
    {
    }
    void setPointer(Pointer pointer) override;
    Pointer pointer() const override { return pointer_; }
    void setCustomCursor(const QCursor& cursor) { custom_ = cursor; }
    bool hasCustomCursor() const { return custom_.has_value(); }

private:
    QPointer<QWidget> window_;
    Pointer pointer_ = Pointer::Default;
    std::optional<QCursor> custom_;
};

class QtProgressDisplay : public ProgressDisplay {
public:
    explicit QtProgressDisplay(QProgressBar* bar)
        : bar_(bar)
    {
    }
    void setValue(double value) override;
    void setText(const QString& text) override;

    // While paced, the bar takes the latest value and text only when showPending is called (the
    // window calls it every 100 ms while work runs): a run through thousands of small files
    // changes the bar for each, and each change shown is a repaint and a round trip to the
    // display server. Ending the pacing shows what is pending at once.
    void setPaced(bool paced);
    void showPending();

private:
    QPointer<QProgressBar> bar_;
    bool paced_ = false;
    std::optional<int> pendingValue_;
    std::optional<QString> pendingFormat_;
};

// Loads a pointer image in the Windows cursor or icon format, with its hot spot.
std::optional<QCursor> loadCursorFile(const QString& path);

} // namespace strandel
