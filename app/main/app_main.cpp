#include "main/app_main.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QVBoxLayout>
#include <QWidget>

#include "capture/app_state.h"
#include "capture/clipboard_capture.h"
#include "capture/ocr_queue.h"
#include "capture/orphaned_images.h"
#include "core/data_folder.h"
#include "core/environment.h"
#include "core/preference_store.h"
#include "history/history_store.h"
#include "instance/instance_commands.h"
#include "main/runtime_window.h"
#include "platform/linux/clipboard_backend.h"
#include "platform/linux/hot_key_registrar.h"
#include "services/launch_at_login.h"
#include "ui/common/after_frame.h"
#include "ui/common/window_manager.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/shell/app_root.h"

namespace tavelo {

AppRuntime::AppRuntime(QWidget *root, ChannelRegistry &channels)
    : m_prefs(std::make_unique<PreferenceStore>(preferenceStorePath()))
    , m_clipboard(createSystemClipboard())
    , m_state(std::make_unique<AppState>(*m_prefs, channels, *m_clipboard))
{
    // With a window, the root view runs the settings loaders at each build.
    if (!root || !startUp(root)) {
        if (!m_startFailure.isEmpty())
            return; // no capture behind a window that will not come
        loadSettings(m_state->prefs(), *m_state);
    }
    // The run in order, each step on the one before it: the saved settings
    // are read (settingsLoaded); capture, one for the run, listens from now
    // and loads the stores once the settings are in; once the history is in,
    // image files without an entry get theirs back (and the backfill 2 s
    // after the start queues what is not yet recognised).
    m_state->capture().initState();
    m_state->historyStore().whenLoaded(&m_lifetime, [this] { restoreOrphanedImages(); });
    m_commandWindow = m_window ? std::unique_ptr<InstanceWindow>(std::make_unique<RuntimeWindow>(*m_window))
                               : std::unique_ptr<InstanceWindow>(std::make_unique<NoInstanceWindow>());
    m_commands = std::make_unique<InstanceCommands>(*m_state, *m_commandWindow);

    // Every ordinary way out writes what is pending first.
    AppState *state = m_state.get();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [state] { state->flushStores(); });
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [state] { state->flushStores(); });
}

// Image files without a record get it back, and are queued for recognition
// like a capture.
void AppRuntime::restoreOrphanedImages()
{
    // Listed deletions are finished before orphans are looked for (a file
    // whose removal is stored never comes back).
    AppState *state = m_state.get();
    QCoro::connect(tavelo::restoreOrphanedImages(state->historyStore(), dataFolder()), &state->historyStore(),
        [state](const QStringList &restored) {
            if (state->ocrEnabledFlag.read())
                for (const QString &path : restored)
                    state->ocrQueue().enqueue(path);
        });
}

AppRuntime::~AppRuntime()
{
    m_commands.reset();
    delete m_ui.data(); // the views go before the state they show
    m_window.reset();
    m_state.reset(); // capture stops, stores write what is pending
    m_clipboard.reset();
    m_prefs.reset(); // waits for the writes to reach the disk
}

AppRoot *AppRuntime::ui() const
{
    return m_ui;
}

// The start-up sequence of the window, in order; false when it stopped
// before the views were built.
bool AppRuntime::startUp(QWidget *root)
{
    // 1, 2: a failing part of a screen shows an error view (buildGuarded);
    // the UI binding is the host's application object.
    // 3: Qt's own pixmap cache (icons, style) gets the same 32 MiB limit as
    // the cards' decoded images (DecodedImageCache, limited where it is made).
    QPixmapCache::setCacheLimit(int(DecodedImageCache::kDefaultLimitBytes / 1024));
    // 4: no hot key is held before the menu-bar layer registers its own.
    HotKeyRegistrar::instance().unregisterAll();
    // 5: the environment file; without it nothing starts.
    const Environment &env = Environment::current();
    if (env.version().isEmpty()) {
        m_startFailure = QStringLiteral("the program's environment file has no VERSION; it was built without one");
        return false;
    }
    // 6: the package information.
    QCoreApplication::setApplicationVersion(env.version());
    // 7: launch at login starts this executable.
    LaunchAtLogin::setup(QStringLiteral("Tavelo"), QCoreApplication::applicationFilePath());
    // 8, 9: the window's options; once applied, the window shows and takes focus.
    m_window = std::make_unique<WindowManager>(root->window());
    WindowManager *window = m_window.get();
    window->waitUntilReadyToShow(WindowOptions {}, [window] {
        window->show();
        window->focus();
    });
    // 10: the views.
    if (!root->layout()) {
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    m_ui = new AppRoot(ScreenContext { *m_state, *m_window }, root);
    root->layout()->addWidget(m_ui);

    // Start-up timing (bench/startup_time.sh): quit once the stored history
    // is loaded and shown.
    if (qEnvironmentVariableIntValue("TAVELO_QUIT_AFTER_FIRST_FRAME") == 1) {
        WindowManager *window = m_window.get();
        AppRoot *ui = m_ui;
        m_state->historyStore().whenLoaded(
            ui, [ui, window] { runAfterNextFrame(ui, [window] { window->destroy(); }); });
    }
    return true;
}

std::unique_ptr<AppRuntime> appMain(QWidget *root, ChannelRegistry &channels)
{
    return std::make_unique<AppRuntime>(root, channels);
}

} // namespace tavelo
