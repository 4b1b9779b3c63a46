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

    std::optional<QString> text() const override { return offeredText; }
    std::optional<QByteArray> imagePng() const override { return std::nullopt; }
    bool setText(const QString &text) override
    {
        if (refuseWrites)
            return false;
        ++writes;
        offeredText = text;
        offeredFiles.clear();
        Q_EMIT changed();
        return true;
    }
    bool setFiles(const QStringList &paths) override
    {
        if (refuseWrites)
            return false;
        ++writes;
        offeredText.reset();
        offeredFiles = paths;
        Q_EMIT changed();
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
