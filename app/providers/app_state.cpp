#include "app_state.h"

#include "clipboard_items_notifier.h"

namespace tavelo {

AppState::AppState(PreferenceStore &prefs) : m_prefs(prefs) {}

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
