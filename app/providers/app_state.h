#pragma once

#include <memory>

#include "functions/feature_flags.h"
#include "general_providers.h"
#include "history_query.h"
#include "ocr_progress.h"
#include "support/preference_store.h"

namespace tavelo {

class ChannelRegistry;
class ClipboardItemsNotifier;
class OcrQueue;
class SnippetsNotifier;
class SystemClipboard;
class ToastPresenter;

// Every state cell of one run, in one container: main() makes one, tests make
// their own. Stores are made on first use and live as long as the container.
class AppState : public GeneralProviders, public FeatureFlagProviders {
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

    ClipboardItemsNotifier &clipboardNotifierProvider();
    // The history views and counts (history_views.h) and the snippet store.
    DerivedCell<ClipboardItems> &clipboardProvider();
    DerivedCell<SidebarCounts> &sidebarCountsProvider();
    DerivedCell<TagCounts> &tagCountsProvider();
    SnippetsNotifier &snippetsNotifierProvider();
    DerivedCell<ClipboardItems> &snippetsViewProvider();

    // Text recognition: the one queue of the run, and its progress (nothing
    // while no run is going).
    OcrQueue &ocrQueueProvider();
    Cell<std::optional<OcrProgress>> ocrProgressProvider{std::nullopt};

    // Writes what the stores hold but have not written yet (at quit).
    void flushStores();

private:
    PreferenceStore &m_prefs;
    ChannelRegistry &m_channels;
    SystemClipboard &m_clipboard;
    ToastPresenter *m_toasts = nullptr;
    std::unique_ptr<ClipboardItemsNotifier> m_clipboardNotifier;
    std::unique_ptr<SnippetsNotifier> m_snippetsNotifier;
    std::unique_ptr<OcrQueue> m_ocrQueue;
    // Declared after the stores they watch, so they go first.
    std::unique_ptr<DerivedCell<ClipboardItems>> m_clipboardView;
    std::unique_ptr<DerivedCell<SidebarCounts>> m_sidebarCounts;
    std::unique_ptr<DerivedCell<TagCounts>> m_tagCounts;
    std::unique_ptr<DerivedCell<ClipboardItems>> m_snippetsView;
};

} // namespace tavelo
