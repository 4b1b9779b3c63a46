#include <QApplication>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

#include "core/data_folder.h"
#include "core/environment.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "history/drag_payload.h"
#include "instance/command_line.h"
#include "instance/instance_commands.h"
#include "main/app_main.h"
#include "main_host_window.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "window_module.h"

// The window side of `tavelo`, loaded by the program only when it runs its
// window (window_module.h): Qt Widgets, Tesseract and App come with it.
extern "C" TAVELO_WINDOW_EXPORT int tavelo_window_main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelo"));
    // Task bars group the window under the desktop entry tavelo.desktop: the
    // X11 window class is the application name, "tavelo", and the icon is
    // the installed theme icon (or the built-in logo).
    QApplication::setDesktopFileName(QStringLiteral("tavelo"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tavelo"), QIcon(QStringLiteral(":/tavelo/assets/images/logo.png"))));
    // Closing or hiding the window never ends the application; App ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Qt has taken its own options (-platform, -display, ...) by now.
    const tavelo::CommandLine commandLine
        = tavelo::parseCommandLine(QApplication::arguments(), tavelo::Environment::current().version());
    if (commandLine.action != tavelo::CommandLine::Action::RunWindow) {
        QTextStream(stderr) << "tavelo: "
                            << (commandLine.action == tavelo::CommandLine::Action::Fail
                                       ? commandLine.output
                                       : QStringLiteral("unexpected arguments (see tavelo --help)"))
                            << '\n';
        return 2;
    }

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
    case tavelo::SingleInstance::Role::NoPrivateFolder:
        std::fprintf(stderr, "tavelo cannot start: %s\n", qPrintable(instance.problem()));
        return 1;
    }
    // Files that earlier versions left readable by others are tightened
    // before anything reads or writes them.
    tavelo::keepDataFolderPrivate();
    tavelo::quitOnTerminationSignals();

    // --no-drag-out: for scripted runs that drive a real mouse (the window
    // test, the benchmarks, the screenshots); a synthetic press and move must
    // not start a drag that waits for a release that never comes.
    tavelo::setDragOutEnabled(!commandLine.noDragOut);

    tavelo::ChannelRegistry channels;
    tavelo::MainHostWindow window(channels); // opens the channels

    auto runtime = tavelo::appMain(window.rootView(), channels);
    if (!runtime->startFailure().isEmpty()) {
        std::fprintf(stderr, "tavelo cannot start: %s\n", qPrintable(runtime->startFailure()));
        return 1;
    }
    tavelo::AppRuntime *run = runtime.get();
    instance.setCommandHandler([run](QByteArray request) { return run->commands().answer(std::move(request)); });
    window.show();
    const int code = QApplication::exec();
    instance.setCommandHandler({});
    runtime.reset(); // writes what is pending before the process ends
    return code;
}
