/*
 * Makes the stores, derived views and recognition queue of one run, each on first request, and
 * afterwards hands out the same object. A view's accessor goes through the accessor of the store
 * it watches, so asking for a view also makes its store. Nothing here is locked, so the accessors
 * belong on one thread. The preferences, channels and clipboard are held by reference and must
 * outlive this object.
 */
#include "app_state.h"

#include "clipboard_items_notifier.h"
#include "history_views.h"
#include "ocr_queue.h"
#include "snippets_notifier.h"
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

DerivedCell<ClipboardItems> &AppState::clipboardProvider()
{
    if (!m_clipboardView)
        m_clipboardView = makeClipboardProvider(clipboardNotifierProvider(), *this);
    return *m_clipboardView;
}

DerivedCell<SidebarCounts> &AppState::sidebarCountsProvider()
{
    if (!m_sidebarCounts)
        m_sidebarCounts = makeSidebarCountsProvider(clipboardNotifierProvider());
    return *m_sidebarCounts;
}

DerivedCell<TagCounts> &AppState::tagCountsProvider()
{
    if (!m_tagCounts)
        m_tagCounts = makeTagCountsProvider(clipboardNotifierProvider());
    return *m_tagCounts;
}

SnippetsNotifier &AppState::snippetsNotifierProvider()
{
    if (!m_snippetsNotifier)
        m_snippetsNotifier = std::make_unique<SnippetsNotifier>(m_prefs);
    return *m_snippetsNotifier;
}

DerivedCell<ClipboardItems> &AppState::snippetsViewProvider()
{
    // This view depends on two sources: the snippet store and the search query cell.
    if (!m_snippetsView)
        m_snippetsView = makeSnippetsViewProvider(snippetsNotifierProvider(), searchQueryProvider);
    return *m_snippetsView;
}

OcrQueue &AppState::ocrQueueProvider()
{
    if (!m_ocrQueue)
        m_ocrQueue = std::make_unique<OcrQueue>(*this);
    return *m_ocrQueue;
}

void AppState::flushStores()
{
    // Only stores already made are flushed; going through the accessors would create a store at
    // quit just to find it empty. dispose() may block while an unfinished load completes.
    if (m_clipboardNotifier)
        m_clipboardNotifier->dispose();
    if (m_snippetsNotifier)
        m_snippetsNotifier->dispose();
}

} // namespace tavelo
