#include <QApplication>

#include <cstdio>

#include "core/data_folder.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "history/drag_payload.h"
#include "main/app_main.h"
#include "main_host_window.h"
#include "quit_signals.h"
#include "single_instance.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelo"));
    // Closing or hiding the window never ends the application; App ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // One process per data folder: a later start brings the running one's
    // window to the front and leaves. Declared first, so the folder stays
    // claimed until the runtime below has written everything.
    tavelo::SingleInstance instance(tavelo::dataFolder());
    switch (instance.claim()) {
    case tavelo::SingleInstance::Role::Primary:
        break;
    case tavelo::SingleInstance::Role::HandedOver:
        return 0;
    case tavelo::SingleInstance::Role::Unreachable:
        qCWarning(lcHost) << "another instance uses this data folder but does not answer";
        return 1;
    }
    tavelo::quitOnTerminationSignals();

    // --no-drag-out: for scripted runs that drive a real mouse (the window
    // test, the benchmarks, the screenshots); a synthetic press and move must
    // not start a drag that waits for a release that never comes.
    tavelo::setDragOutEnabled(!QApplication::arguments().contains(QStringLiteral("--no-drag-out")));

    tavelo::ChannelRegistry channels;
    tavelo::MainHostWindow window(channels); // opens the channels
    QObject::connect(
        &instance, &tavelo::SingleInstance::activationRequested, &window, &tavelo::MainHostWindow::bringToFront);

    auto runtime = tavelo::appMain(window.rootView(), channels);
    if (!runtime->startFailure().isEmpty()) {
        std::fprintf(stderr, "tavelo cannot start: %s\n", qPrintable(runtime->startFailure()));
        return 1;
    }
    window.show();
    const int code = QApplication::exec();
    runtime.reset(); // writes what is pending before the process ends
    return code;
}
