#include "capture/app_state.h"

#include "capture/capture_pause.h"
#include "capture/clipboard_capture.h"
#include "capture/ocr_queue.h"
#include "core/toast_presenter.h"
#include "history/history_expiry.h"
#include "history/history_store.h"
#include "history/history_views.h"
#include "history/snippet_store.h"

namespace tavelo {

AppState::AppState(PreferenceStore &prefs, ChannelRegistry &channels, SystemClipboard &clipboard)
    : m_prefs(prefs)
    , m_channels(channels)
    , m_clipboard(clipboard)
{
    m_problemWatch = m_prefs.writeProblem.watch([this](const std::optional<WriteProblem> &problem) {
        if (!problem)
            m_troubleToldOnce = false;
    });
}

// The stores each report their trouble; the user hears of it once while the
// store's problem lasts (the notice over the pages stays meanwhile).
void AppState::storeTrouble(const QString &message)
{
    if (m_troubleToldOnce)
        return;
    m_troubleToldOnce = true;
    showToast(message);
}

DerivedCell<StorageNotice> &AppState::storageNotice()
{
    if (!m_storageNotice)
        m_storageNotice = std::make_unique<DerivedCell<StorageNotice>>(
            [this] {
                return storageNoticeFor(
                    m_prefs.writeProblem.read(), m_prefs.setAsideTo.read(), m_closedSetAside.read());
            },
            m_prefs.writeProblem, m_prefs.setAsideTo, m_closedSetAside);
    return *m_storageNotice;
}

void AppState::closeStorageNotice()
{
    m_closedSetAside.write(m_prefs.setAsideTo.read());
}

void AppState::showToast(const QString &text)
{
    if (m_toasts)
        m_toasts->showToast(text);
}

AppState::~AppState() = default; // the stores write what is pending as they go

ClipboardCapture &AppState::capture()
{
    if (!m_capture) {
        capturePause(); // a timed pause ends while capture runs, window or not
        m_capture = std::make_unique<ClipboardCapture>(*this);
    }
    return *m_capture;
}

CapturePause &AppState::capturePause()
{
    if (!m_capturePause)
        m_capturePause = std::make_unique<CapturePause>(*this);
    return *m_capturePause;
}

HistoryStore &AppState::historyStore()
{
    if (!m_historyStore) {
        m_historyStore = std::make_unique<HistoryStore>(m_prefs, maxUnpinned);
        QObject::connect(m_historyStore.get(), &PersistedItemList::storeTrouble, m_historyStore.get(),
            [this](const QString &message) { storeTrouble(message); });
        new HistoryExpiry(*m_historyStore, forgetUnpinnedAfterDays, m_historyStore.get()); // goes with the store
    }
    return *m_historyStore;
}

DerivedCell<ClipboardItems> &AppState::historyView()
{
    if (!m_historyView.view)
        m_historyView = makeHistoryView(historyStore(), *this);
    return *m_historyView.view;
}

DerivedCell<HistorySearch> &AppState::historySearch()
{
    historyView();
    return *m_historyView.search;
}

DerivedCell<SidebarCounts> &AppState::sidebarCounts()
{
    if (!m_sidebarCounts)
        m_sidebarCounts = makeSidebarCounts(historyStore());
    return *m_sidebarCounts;
}

DerivedCell<TagCounts> &AppState::tagCounts()
{
    if (!m_tagCounts)
        m_tagCounts = makeTagCounts(historyStore());
    return *m_tagCounts;
}

SnippetStore &AppState::snippetStore()
{
    if (!m_snippetStore) {
        m_snippetStore = std::make_unique<SnippetStore>(m_prefs);
        QObject::connect(m_snippetStore.get(), &PersistedItemList::storeTrouble, m_snippetStore.get(),
            [this](const QString &message) { storeTrouble(message); });
    }
    return *m_snippetStore;
}

DerivedCell<ClipboardItems> &AppState::snippetsView()
{
    if (!m_snippetsView)
        m_snippetsView = makeSnippetsView(snippetStore(), searchQuery);
    return *m_snippetsView;
}

OcrQueue &AppState::ocrQueue()
{
    if (!m_ocrQueue)
        m_ocrQueue = std::make_unique<OcrQueue>(*this);
    return *m_ocrQueue;
}

void AppState::flushStores()
{
    if (m_historyStore)
        m_historyStore->dispose();
    if (m_snippetStore)
        m_snippetStore->dispose();
}

} // namespace tavelo
