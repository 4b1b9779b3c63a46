#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace tavelo {

class AppState;
class ChannelRegistry;
class AppRoot;
class InstanceCommands;
class InstanceWindow;
class PreferenceStore;
class SystemClipboard;
class WindowManager;

// One run of the application: the preference store, the state cells and the
// screens. The host makes it once its window exists and keeps it until the
// event loop has ended; destroying it writes whatever is still pending.
class AppRuntime {
public:
    AppRuntime(QWidget *root, ChannelRegistry &channels);
    ~AppRuntime();

    AppState &state() { return *m_state; }
    // The main window as the screens control it; none without a root view.
    WindowManager *windowManager() const { return m_window.get(); }
    // App's views inside the root view; none when start-up stopped early.
    AppRoot *ui() const;
    // Why start-up could not go on (empty when it went on). Nothing is
    // captured then; the host reports it and exits.
    const QString &startFailure() const { return m_startFailure; }
    // The commands that come from the command line over the instance socket.
    InstanceCommands &commands() { return *m_commands; }

private:
    bool startUp(QWidget *root);
    void restoreOrphanedImages();

    QObject m_lifetime; // ends the run's own connections when it goes
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<SystemClipboard> m_clipboard;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<WindowManager> m_window;
    QPointer<AppRoot> m_ui; // owned by the root view; deleted here first
    QString m_startFailure;
    std::unique_ptr<InstanceWindow> m_commandWindow;
    std::unique_ptr<InstanceCommands> m_commands;
};

// App's entry point, run by the host after it has set up its window.
// `root` is the host's container for App's views; `channels` carries the calls
// to the host.
std::unique_ptr<AppRuntime> appMain(QWidget *root, ChannelRegistry &channels);

} // namespace tavelo
