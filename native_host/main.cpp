#include <QApplication>

#include <cstdio>

#include "main/app_main.h"
#include "main_host_window.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "core/data_folder.h"
#include "core/method_channel.h"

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
        std::fprintf(stderr, "tavelo: another instance uses this data folder but does not answer\n");
        return 1;
    }
    tavelo::quitOnTerminationSignals();

    tavelo::ChannelRegistry channels;
    tavelo::MainHostWindow window(channels); // opens the channels
    QObject::connect(
        &instance, &tavelo::SingleInstance::activationRequested, &window, &tavelo::MainHostWindow::bringToFront);

    auto runtime = tavelo::appMain(window.rootView(), channels);
    window.show();
    const int code = QApplication::exec();
    runtime.reset(); // writes what is pending before the process ends
    return code;
}
