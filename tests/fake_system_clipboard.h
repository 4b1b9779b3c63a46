/*
 * Doubles that keep what a test needs to look at afterwards. An accepted write replaces the
 * previous offer, is counted and emits changed before the setter returns; a refused one returns
 * false and leaves the fields and the signal alone.
 */
#pragma once

#include <QStringList>

#include "core/system_clipboard.h"
#include "core/toast_presenter.h"

namespace tavelo::testing {

// A clipboard in memory that remembers what was put on it and can refuse.
class FakeSystemClipboard : public SystemClipboard {
public:
    std::optional<QString> offeredText;
    QStringList offeredFiles;
    bool refuseWrites = false;
    int writes = 0;

    bool setText(const QString &text) override
    {
        if (refuseWrites)
            return false;
        ++writes;
        offeredText = text;
        // Text and files exclude each other, as setFiles() drops the text in turn.
        offeredFiles.clear();
        ClipboardSnapshot clip;
        clip.formats = QStringList { QStringLiteral("text/plain") };
        clip.text = text;
        Q_EMIT changed(clip);
        return true;
    }
    bool setFiles(const QStringList &paths) override
    {
        if (refuseWrites)
            return false;
        ++writes;
        offeredText.reset();
        offeredFiles = paths;
        ClipboardSnapshot clip;
        // The snapshot lists the formats but not the paths; those are in offeredFiles.
        clip.formats = QStringList { QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files") };
        Q_EMIT changed(clip);
        return true;
    }
};

// Collects the toasts shown.
class RecordingToasts : public ToastPresenter {
public:
    QStringList shown;
    void showToast(const QString &text) override { shown.append(text); }
};

} // namespace tavelo::testing
