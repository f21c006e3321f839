#include "app/Form1.h"
#include "platform/qt/QtDesktop.h"
#include "platform/MemoryPolicy.h"
#include "platform/qt/QtSettingsStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    strandel::memoryPolicy::apply(argv);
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

    strandel::QtMessageBoxes boxes(nullptr);
    strandel::QtFileDialogs dialogs(nullptr);
    strandel::QtSettingsStore settings(&boxes);
    strandel::QtClipboard clipboard;
    strandel::QtShell shell;
    strandel::QtEventLoop events;
    strandel::Form1 window({boxes, dialogs, settings, clipboard, shell, events});
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return application.exec();
}
