// Runs one command of the real main window (offscreen by default) over a corpus and prints
// what it cost: wall time from the click to the end of the run, peak memory of the process, the
// result rows, and the longest time between two runs of the event loop during the command (and
// the longest such time less what the window's thread waited in it for a core that other
// threads or programs held: the program's own share of the gap on a busy machine).
//
//   strandel_bench CORPUS COMMAND [--case-insensitive] [--two-columns] [--dedupe]
//                  [--text T] [--numbers LIST] [--set FILE] [--x X --y Y] [--target PATH]
//                  [--extension EXT] [--pattern REGEX [--multiline]]
//
// With STRANDEL_BENCH_GAP_TRACE=MS in the environment, the stack of the window's thread is written
// to standard error whenever the event loop has not run for MS milliseconds, once per gap: where
// the time between two runs of the event loop goes; and after each such gap, how much of it the
// thread ran, waited for a core and was blocked.
//
// COMMAND: all-lines, containing, not-containing, by-number, between, text-set, pattern, scan, save,
// copy, workbook. Export commands first run "all-lines" to fill the results.
#include "app/Form1.h"
#include "platform/MemoryPolicy.h"
#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <thread>

using namespace strandel;

namespace {

void writeStack(int)
{
    void* frames[48];
    const int count = backtrace(frames, 48);
    const char line[] = "--- event loop held up here:\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

// Watches the event loop's pulse from another thread and has the window's thread write its stack
// once in every gap longer than the limit.
class GapTracer {
public:
    explicit GapTracer(int limitMs)
        : window_(pthread_self())
        , limitMs_(limitMs)
    {
        // The first backtrace() loads libgcc_s, which allocates: done here, not in the handler,
        // which may interrupt malloc and would then wait on its lock for ever.
        void* frame[1];
        backtrace(frame, 1);
        signal(SIGUSR2, writeStack);
        beat();
        watcher_ = std::thread([this, limitMs] {
            std::int64_t reported = -1;
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const std::int64_t last = lastBeat_;
                if (last != reported && now() - last > limitMs) {
                    reported = last;
                    pthread_kill(window_, SIGUSR2);
                }
            }
        });
    }
    ~GapTracer()
    {
        stop_ = true;
        watcher_.join();
    }
    void beat() { lastBeat_ = now(); }
    int limitMs() const { return limitMs_; }

private:
    static std::int64_t now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    pthread_t window_;
    int limitMs_;
    std::atomic<std::int64_t> lastBeat_{0};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

// The window thread's time as the scheduler counts it (nanoseconds on a core, and waiting for one):
// a gap the thread spent waiting for a core, with the cores busy, is the machine's load, not the
// program's work; a gap in which it neither ran nor waited was spent blocked (on the display
// server's answer, a lock).
struct ThreadTimes {
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    static ThreadTimes now()
    {
        ThreadTimes times;
        if (std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(file, "%llu %llu", &times.ran, &times.waited) != 2)
                times = {};
            std::fclose(file);
        }
        return times;
    }
};

// Answers every box and dialog from a script; nothing blocks.
class ScriptedDesktop : public MessageBoxes, public FileDialogs, public SettingsStore, public Clipboard, public Shell {
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon, MessageButtons buttons) override
    {
        if (title == QLatin1String(kErrorReportTitle))
            ++errorReports;
        lastMessage = text;
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override { return take(inputs); }
    QStringList openFiles(const QString&, const QString&) override { return setFiles; }
    QString saveFile(const QString&, const QString&) override { return saveTarget; }
    QString browseForFolder(const QString&, const QString&) override { return folder; }
    QString get(const QString& key, const QString& defaultValue) override { return values.value(key, defaultValue); }
    void save(const QString& key, const QString& value) override { values.insert(key, value); }
    bool clear() override { return true; }
    bool setText(const QString& text) override
    {
        clipboardChars = text.size();
        return true;
    }
    bool openFolder(const QString&) override { return true; }
    bool spreadsheetInstalled() override { return true; }
    bool openInSpreadsheet(const QString&) override { return true; }
    DesktopApplication defaultApplication(const QString&) override { return {}; }
    QStringList terminalCommand() override { return {}; }
    bool startProgram(const QString&, const QStringList&) override { return false; }

    static QString take(std::deque<QString>& queue)
    {
        if (queue.empty())
            return QString();
        QString value = queue.front();
        queue.pop_front();
        return value;
    }

    std::deque<QString> inputs;
    QStringList setFiles;
    QString saveTarget;
    QString folder;
    QMap<QString, QString> values;
    QString lastMessage;
    qsizetype clipboardChars = 0;
    int errorReports = 0;
};

QString argument(const QStringList& args, const QString& name, const QString& fallback = QString())
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

QStringList corpusFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char* argv[])
{
    memoryPolicy::apply();
    // Offscreen unless another platform is asked for: on X11, with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    // in a session with an accessibility bus, the gap includes what the bus costs the window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: strandel_bench CORPUS COMMAND [options]\n");
        return 2;
    }
    const QString corpus = args[1];
    const QString command = args[2];

    ScriptedDesktop desktop;
    desktop.values.insert("Check2", args.contains("--case-insensitive") ? "1" : "0");
    desktop.values.insert("Check14", args.contains("--two-columns") ? "1" : "0");
    desktop.values.insert("Check1", args.contains("--dedupe") ? "1" : "0");
    desktop.values.insert("Text1", argument(args, "--text", "ERROR"));
    desktop.values.insert("Text2", argument(args, "--text", "ERROR"));
    desktop.values.insert("Text5", argument(args, "--numbers", "1,3,4"));
    desktop.values.insert("Snapshot", "none");
    desktop.values.insert("StartWith", argument(args, "--x", "ref="));
    desktop.values.insert("EndWith", argument(args, "--y", " target"));
    if (args.contains("--set")) {
        QFile set(argument(args, "--set"));
        if (set.open(QIODevice::ReadOnly))
            desktop.values.insert("Combo1", QString::fromUtf8(set.readAll()).trimmed().split('\n').join("!!!REVAV!!!"));
    }
    QtEventLoop events;
    Form1 window({desktop, desktop, desktop, desktop, desktop, events, desktop});
    // On a real display the window shows, so that an accessibility bus sees its lists.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window.show();

    const auto click = [&](const char* name) { window.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };
    // A dialog's button: the dialog is opened by its main-window button first.
    const auto clickIn = [&](const char* opener, const char* dialog, const char* name) {
        click(opener);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(dialog))
                return top->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        }
        std::fprintf(stderr, "no dialog %s\n", dialog);
    };
    if (command != "scan") {
        for (const QString& file : corpusFiles(corpus))
            window.fileList().addRow(file);
    }
    if (command == "save" || command == "copy" || command == "workbook")
        click("PushButton13");
    // On a real display the click comes to a window that the desktop has mapped and painted, with
    // its file list shown, as a user's click does: its first paint is not part of the command.
    if (window.isVisible()) {
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 5000 && !(window.windowHandle() && window.windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        settling.restart();
        while (settling.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // The event loop's pulse: a timer that fires whenever events run.
    QElapsedTimer sincePulse;
    qint64 longestGap = 0;
    QTimer pulse;
    pulse.setInterval(0);
    std::optional<GapTracer> tracer;
    if (const char* limit = std::getenv("STRANDEL_BENCH_GAP_TRACE"))
        tracer.emplace(std::atoi(limit));
    // The longest gap less the time the window's thread waited for a core in it: what the
    // program itself held the event loop, whatever else keeps the machine's cores busy.
    qint64 longestOwnGap = 0;
    ThreadTimes atPulse = ThreadTimes::now();
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 gap = sincePulse.elapsed();
        longestGap = std::max(longestGap, gap);
        sincePulse.restart();
        const ThreadTimes times = ThreadTimes::now();
        const long long ran = static_cast<long long>((times.ran - atPulse.ran) / 1000000);
        const long long waited = static_cast<long long>((times.waited - atPulse.waited) / 1000000);
        atPulse = times;
        longestOwnGap = std::max<qint64>(longestOwnGap, gap - waited);
        if (tracer) {
            tracer->beat();
            if (gap > tracer->limitMs())
                std::fprintf(stderr, "--- gap of %lld ms: the window thread ran %lld ms, waited %lld ms for a core, was blocked %lld ms\n",
                    static_cast<long long>(gap), ran, waited, std::max(0LL, static_cast<long long>(gap) - ran - waited));
        }
    });

    QElapsedTimer clock;
    pulse.start();
    sincePulse.start();
    clock.start();
    if (command == "all-lines") {
        click("PushButton13");
    } else if (command == "containing") {
        click("PushButton2");
    } else if (command == "not-containing") {
        click("PushButton8");
    } else if (command == "by-number") {
        click("PushButton7");
    } else if (command == "between") {
        clickIn("PushButton4", "Form2", "PushButton4");
    } else if (command == "text-set") {
        clickIn("PushButton15", "Form3", "PushButton4");
    } else if (command == "pattern") {
        click("ExtractByPatternButton");
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QLatin1String("PatternDialog"))
                continue;
            top->findChild<QLineEdit*>(QStringLiteral("PatternText"))->setText(argument(args, "--pattern", "user=(\\w+)"));
            top->findChild<QCheckBox*>(QStringLiteral("AcrossLines"))->setChecked(args.contains("--multiline"));
            top->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        }
    } else if (command == "scan") {
        desktop.inputs.push_back(argument(args, "--extension", "*"));
        desktop.folder = corpus;
        click("PushButton5");
    } else if (command == "save") {
        desktop.saveTarget = argument(args, "--target", "/tmp/strandel-bench-results.txt");
        click("PushButton6");
    } else if (command == "copy") {
        click("PushButton18");
    } else if (command == "workbook") {
        click("PushButton12");
    } else {
        std::fprintf(stderr, "unknown command %s\n", qPrintable(command));
        return 2;
    }
    const qint64 elapsed = clock.elapsed();
    longestGap = std::max(longestGap, sincePulse.elapsed());
    const qsizetype rows = command == "scan" ? window.fileList().rowCount() : window.resultsList().rowCount();
    std::printf("command=%s seconds=%.3f peak_mb=%ld rows=%lld longest_gap_ms=%lld error_reports=%d "
                "longest_gap_less_core_wait_ms=%lld\n",
                qPrintable(command), double(elapsed) / 1000.0, peakMegabytes(), static_cast<long long>(rows),
                static_cast<long long>(longestGap), desktop.errorReports, static_cast<long long>(longestOwnGap));
    return 0;
}
