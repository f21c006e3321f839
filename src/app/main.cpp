#include "app/CommandLine.h"
#include "app/Form1.h"
#include "platform/MemoryPolicy.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtSettingsStore.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Help and version need no display, so they are answered before anything starts.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const strandel::CommandLine early = strandel::readCommandLine(arguments);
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
    const strandel::CommandLine line = strandel::readCommandLine(application.arguments().mid(1));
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
    window.addPathsFromCommandLine(line.paths);
    return application.exec();
}
