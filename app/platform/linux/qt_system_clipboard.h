#pragma once

#include "core/system_clipboard.h"

namespace tavelo {

// The system clipboard through QClipboard (X11: XFixes selection events).
class QtSystemClipboard : public SystemClipboard {
    Q_OBJECT
public:
    explicit QtSystemClipboard(QObject *parent = nullptr);

    std::optional<QString> text() const override;
    std::optional<QByteArray> imagePng() const override;
    bool setText(const QString &text) override;
    bool setFiles(const QStringList &paths) override;
};

} // namespace tavelo
