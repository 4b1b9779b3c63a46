#pragma once

#include "capture/app_state.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "fake_system_clipboard.h"
#include "test_support.h"

namespace tavelo::testing {

// One run of the program without its screens: a folder of its own, a real
// preference file in it, the channels, a clipboard, the toasts recorded and
// the state over them. Members are destroyed in reverse, the state first.
template <typename Clipboard> struct OneRunOn {
    TempFolder folder;
    PreferenceStore prefs { folder.path(QStringLiteral("prefs.sqlite")) };
    ChannelRegistry channels;
    Clipboard clipboard;
    RecordingToasts toasts;
    AppState state { prefs, channels, clipboard };

    OneRunOn()
    {
        state.setToastPresenter(&toasts);
        // As once the settings loaders have read a store with nothing saved:
        // capture records and loads the stores from the first moment. Tests
        // of the start itself set it back to false.
        state.settingsLoaded.write(true);
    }
};

// The usual run: the clipboard in memory that remembers what was put on it.
using OneRun = OneRunOn<FakeSystemClipboard>;

} // namespace tavelo::testing
