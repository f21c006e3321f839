#pragma once

#include "platform/Desktop.h"
#include "platform/SaveFileSystem.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace strandel::testing {

// Every box shown, with its text, title, icon and buttons; answers come from a script.
class FakeMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
    };
    struct Prompt {
        QString prompt;
        QString defaultAnswer;
    };

    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) override;
    QString input(const QString& prompt, const QString& defaultAnswer) override;

    QStringList texts() const;
    // Texts of the error reports only.
    QStringList errorReports() const;

    std::vector<Shown> shown;
    std::vector<Prompt> prompts;
    std::deque<QString> inputAnswers;      // an empty queue answers as a cancel
    std::deque<bool> yesNoAnswers;         // an empty queue answers No
    std::function<void(const Shown&)> onShow;  // runs while the box "is open"
};

class FakeFileDialogs : public FileDialogs {
public:
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& title, const QString& startFolder) override;

    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
    struct Call {
        QString kind;
        QString title;
        QString filterOrStart;
    };
    std::vector<Call> calls;
};

class FakeSettingsStore : public SettingsStore {
public:
    QString get(const QString& key, const QString& defaultValue) override;
    void save(const QString& key, const QString& value) override;

    QMap<QString, QString> values;
    std::vector<std::pair<QString, QString>> writes;
};

class FakeClipboard : public Clipboard {
public:
    bool clear() override;
    bool setText(const QString& text) override;

    QString text;
    bool hasText = false;
    int failuresLeft = 0;  // attempts that fail before one succeeds
    int attempts = 0;
};

class FakeShell : public Shell {
public:
    bool openFolder(const QString& path) override;
    bool spreadsheetInstalled() override { return installed; }
    bool openInSpreadsheet(const QString& workbookPath) override;

    DesktopApplication defaultApplication(const QString& path) override;
    QStringList terminalCommand() override { return terminal; }
    bool startProgram(const QString& program, const QStringList& arguments) override;

    bool installed = true;
    QStringList openedFolders;
    QStringList openedWorkbooks;
    // The desktop's default application, the same for every file; the paths asked about.
    DesktopApplication application;
    QStringList applicationAskedFor;
    QStringList terminal;
    // Every program started, its argument vector after it; startFails makes each start fail.
    QList<QStringList> started;
    bool startFails = false;
};

// Counts yields; a hook may act as a user would while events run.
class FakeEventLoop : public EventLoop {
public:

    long long yields = 0;
    std::function<void(long long)> onYield;
    // Set to let work take many steps between two yields, as between a real loop's events.
    bool eventsAlwaysDue = true;
    bool eventsDue() const override { return eventsAlwaysDue; }

protected:
    void runEvents() override;
};

class FakePointer : public PointerControl {
public:
    void setPointer(Pointer pointer) override
    {
        current = pointer;
        history.push_back(pointer);
    }
    Pointer pointer() const override { return current; }

    Pointer current = Pointer::Default;
    std::vector<Pointer> history;
};

class FakeProgress : public ProgressDisplay {
public:
    void setValue(double value) override { values.push_back(value); }
    void setText(const QString& text) override { texts.push_back(text); }

    std::vector<double> values;
    QStringList texts;
};

// The real system calls of a save, with the faults a test needs: a device with little room, a
// folder that refuses new files, a device that fills up after some bytes.
class FakeSaveFileSystem : public SaveFileSystem {
public:
    int open(const QByteArray& path, int flags, mode_t mode) override;
    ssize_t write(int fd, const char* data, size_t size) override;
    qint64 freeBytes(const QByteArray& path) override;
    int close(int fd) override;

    qint64 freeSpace = -1;        // -1: the device's own
    bool refuseNewFiles = false;  // creating a file fails with "Permission denied"
    qint64 roomLeft = -1;         // bytes written before "No space left on device"; -1: no limit
    // Files closed so far; counted on the thread that closes them.
    std::atomic<int> closes{0};
};

}  // namespace strandel::testing
