#include "app_state.h"

#include "clipboard_items_notifier.h"
#include "support/toast_presenter.h"

namespace tavelo {

AppState::AppState(PreferenceStore &prefs, ChannelRegistry &channels, SystemClipboard &clipboard)
    : m_prefs(prefs), m_channels(channels), m_clipboard(clipboard)
{
}

void AppState::showToast(const QString &text)
{
    if (m_toasts)
        m_toasts->showToast(text);
}

AppState::~AppState() = default; // the stores write what is pending as they go

ClipboardItemsNotifier &AppState::clipboardNotifierProvider()
{
    if (!m_clipboardNotifier)
        m_clipboardNotifier = std::make_unique<ClipboardItemsNotifier>(m_prefs);
    return *m_clipboardNotifier;
}

void AppState::flushStores()
{
    if (m_clipboardNotifier)
        m_clipboardNotifier->dispose();
}

} // namespace tavelo
