#include "app_main.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include "functions/saved_data_loaders.h"
#include "providers/app_state.h"
#include "providers/clipboard_items_notifier.h"
#include "support/data_folder.h"
#include "support/preference_store.h"
#include "support/qt_system_clipboard.h"

namespace tavelo {

AppRuntime::AppRuntime(QWidget *root, ChannelRegistry &channels)
    : m_prefs(std::make_unique<PreferenceStore>(preferenceStorePath())),
      m_clipboard(std::make_unique<QtSystemClipboard>()),
      m_state(std::make_unique<AppState>(*m_prefs, channels, *m_clipboard))
{
    Q_UNUSED(root);
    loadSavedData(*m_state);
    m_state->clipboardNotifierProvider().getData();

    // Every ordinary way out writes what is pending first.
    AppState *state = m_state.get();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [state] { state->flushStores(); });
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [state] { state->flushStores(); });
}

AppRuntime::~AppRuntime()
{
    m_state.reset(); // stores write what is pending
    m_clipboard.reset();
    m_prefs.reset(); // waits for the writes to reach the disk
}

std::unique_ptr<AppRuntime> appMain(QWidget *root, ChannelRegistry &channels)
{
    return std::make_unique<AppRuntime>(root, channels);
}

} // namespace tavelo
