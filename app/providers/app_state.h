#pragma once

#include <memory>

#include "functions/feature_flags.h"
#include "general_providers.h"
#include "support/preference_store.h"

namespace tavelo {

class ClipboardItemsNotifier;

// Every state cell of one run, in one container: main() makes one, tests make
// their own. Stores are made on first use and live as long as the container.
class AppState : public GeneralProviders, public FeatureFlagProviders {
public:
    explicit AppState(PreferenceStore &prefs);
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    PreferenceStore &prefs() { return m_prefs; }

    ClipboardItemsNotifier &clipboardNotifierProvider();

    // Writes what the stores hold but have not written yet (at quit).
    void flushStores();

private:
    PreferenceStore &m_prefs;
    std::unique_ptr<ClipboardItemsNotifier> m_clipboardNotifier;
};

} // namespace tavelo
