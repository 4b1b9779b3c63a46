#include <QApplication>
#include <QMainWindow>

#include "main/app_main.h"
#include "support/method_channel.h"
#include "quit_signals.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelo"));
    // Closing or hiding the window never ends the application.
    QApplication::setQuitOnLastWindowClosed(false);
    tavelo::quitOnTerminationSignals();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavelo"));
    window.resize(800, 650);

    tavelo::ChannelRegistry channels;
    auto runtime = tavelo::appMain(&window, channels);
    window.show();
    const int code = QApplication::exec();
    runtime.reset(); // writes what is pending before the process ends
    return code;
}
