#include "app/CommandLine.h"
#include "app/Form1.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtSettingsStore.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// SIGTERM, SIGHUP and SIGINT reach the event loop through a pipe, as a handler may do nothing more.
int signalPipe[2] = {-1, -1};

void onEndSignal(int signal)
{
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

// The program ends as the window's close ends it: work under way stops at its next yield and
// unwinds (a save removes its new file), then the window closes. A second signal ends it at once.
void closeOnEndSignals(strandel::Form1& window, strandel::EventLoop& events)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, &events, notifier] {
        char number = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &number, 1);
        notifier->setEnabled(false);
        if (!events.workRunning()) {
            window.close();
            return;
        }
        QObject::connect(&window.workRunner(), &strandel::WorkRunner::workEnded, &window, &QWidget::close,
                         Qt::QueuedConnection);
        events.requestStop();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Each argument keeps its bytes, also those of a name that is not valid UTF-8.
    const auto argumentsFrom = [](int count, char** values) {
        QStringList arguments;
        for (int i = 1; i < count; ++i)
            arguments << strandel::pathFromNative(QByteArray(values[i]));
        return arguments;
    };
    // Help and version need no display, so they are answered before anything starts.
    const strandel::CommandLine early = strandel::readCommandLine(argumentsFrom(argc, argv));
    if (early.help) {
        std::fputs(strandel::kUsage, stdout);
        return 0;
    }
    if (early.version) {
        std::printf("strandel %s\n", STRANDEL_VERSION);
        return 0;
    }
    strandel::memoryPolicy::apply();
    const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                          && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (headless) {
        std::fprintf(stderr,
                     "strandel: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it under a virtual X server instead:  xvfb-run -a %s\n",
                     argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    // Qt has taken its own options (-platform, -style ...) out of the arguments by now.
    const strandel::CommandLine line = strandel::readCommandLine(argumentsFrom(argc, argv));
    if (!line.unknownOption.isEmpty()) {
        std::fprintf(stderr, "strandel: unknown option %s\nTry 'strandel --help'.\n", qPrintable(line.unknownOption));
        return 2;
    }

    strandel::QtMessageBoxes boxes(nullptr);
    strandel::QtSettingsStore settings(&boxes);
    strandel::QtSettingsStore windowState(nullptr, QStringLiteral("Window"));
    strandel::QtFileDialogs dialogs(nullptr, &windowState);
    strandel::QtClipboard clipboard;
    strandel::QtShell shell;
    strandel::QtEventLoop events;
    strandel::Form1 window({boxes, dialogs, settings, clipboard, shell, events, windowState});
    window.restoreWindowPlace();
    window.show();
    closeOnEndSignals(window, events);
    window.addPathsFromCommandLine(line.paths);
    return application.exec();
}
