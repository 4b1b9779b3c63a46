#pragma once

#include <memory>

class QWidget;

namespace tavelo {

class AppState;
class ChannelRegistry;
class PreferenceStore;
class SystemClipboard;

// One run of the application: the preference store, the state cells and the
// screens. The host makes it once its window exists and keeps it until the
// event loop has ended; destroying it writes whatever is still pending.
class AppRuntime {
public:
    AppRuntime(QWidget *root, ChannelRegistry &channels);
    ~AppRuntime();

    AppState &state() { return *m_state; }

private:
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<SystemClipboard> m_clipboard;
    std::unique_ptr<AppState> m_state;
};

// App's entry point, run by the host after it has set up its window.
// `root` is the host's container for App's views; `channels` carries the calls
// to the host.
std::unique_ptr<AppRuntime> appMain(QWidget *root, ChannelRegistry &channels);

} // namespace tavelo
