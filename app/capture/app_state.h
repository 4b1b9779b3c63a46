#pragma once

#include <memory>

#include "capture/ocr_progress.h"
#include "core/preference_store.h"
#include "history/history_query.h"
#include "history/history_views.h"
#include "history/storage_notice.h"
#include "settings/app_settings.h"
#include "settings/view_state.h"

namespace tavelo {

class CapturePause;
class ChannelRegistry;
class ClipboardCapture;
class HistoryStore;
class OcrQueue;
class SnippetStore;
class SystemClipboard;
class ToastPresenter;

// Every state cell of one run, in one container: main() makes one, tests make
// their own. The settings (AppSettings) and the view state are its bases;
// stores are made on first use and live as long as the container.
class AppState : public AppSettings, public ViewState {
public:
    AppState(PreferenceStore &prefs, ChannelRegistry &channels, SystemClipboard &clipboard);
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    PreferenceStore &prefs() { return m_prefs; }
    ChannelRegistry &channels() { return m_channels; }
    SystemClipboard &clipboard() { return m_clipboard; }

    // Toasts go to the presenter the window sets (none: they are dropped).
    void setToastPresenter(ToastPresenter *presenter) { m_toasts = presenter; }
    void showToast(const QString &text);

    HistoryStore &historyStore();
    // The history views and counts (history_views.h) and the snippet store.
    DerivedCell<ClipboardItems> &historyView();
    // What the search of the history view found (the line above the grid).
    DerivedCell<HistorySearch> &historySearch();
    DerivedCell<SidebarCounts> &sidebarCounts();
    DerivedCell<TagCounts> &tagCounts();
    SnippetStore &snippetStore();
    DerivedCell<ClipboardItems> &snippetsView();

    // Clipboard capture, one for the run, window or not: the run starts it
    // (ClipboardCapture::initState) and the window's component restarts it.
    ClipboardCapture &capture();
    // Pausing capture for a while, and its end; made with the capture.
    CapturePause &capturePause();
    // The programs seen copying in this run, the latest first (at most
    // kRecentProgramsKept), for the ignored programs' list to offer.
    static constexpr qsizetype kRecentProgramsKept = 20;
    Cell<QStringList> recentCopyingPrograms;

    // Text recognition: the one queue of the run, and its progress (nothing
    // while no run is going).
    OcrQueue &ocrQueue();
    Cell<std::optional<OcrProgress>> ocrProgress { std::nullopt };

    // The notice over the pages about saving (the preference store's
    // condition), and closing it (a set-aside file's notice only).
    DerivedCell<StorageNotice> &storageNotice();
    void closeStorageNotice();

    // Writes what the stores hold but have not written yet (at quit).
    void flushStores();

private:
    void storeTrouble(const QString &message);

    PreferenceStore &m_prefs;
    ChannelRegistry &m_channels;
    SystemClipboard &m_clipboard;
    ToastPresenter *m_toasts = nullptr;
    bool m_troubleToldOnce = false; // for this spell of a write problem
    Subscription m_problemWatch;
    Cell<QString> m_closedSetAside;
    std::unique_ptr<DerivedCell<StorageNotice>> m_storageNotice;
    std::unique_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<SnippetStore> m_snippetStore;
    std::unique_ptr<OcrQueue> m_ocrQueue;
    std::unique_ptr<CapturePause> m_capturePause;
    std::unique_ptr<ClipboardCapture> m_capture; // after what it feeds, so it goes first
    // Declared after the stores they watch, so they go first.
    HistoryViewCells m_historyView;
    std::unique_ptr<DerivedCell<SidebarCounts>> m_sidebarCounts;
    std::unique_ptr<DerivedCell<TagCounts>> m_tagCounts;
    std::unique_ptr<DerivedCell<ClipboardItems>> m_snippetsView;
};

} // namespace tavelo
