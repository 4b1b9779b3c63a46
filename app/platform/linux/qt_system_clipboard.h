#pragma once

#include "core/system_clipboard.h"

class QMimeData;

namespace tavelo {

// The system clipboard through QClipboard alone: reads on the UI thread when
// Qt reports a change. The program uses it where no X11 connection of its
// own is possible (Wayland); X11SystemClipboard writes through it too.
class QtSystemClipboard : public SystemClipboard {
    Q_OBJECT
public:
    explicit QtSystemClipboard(QObject *parent = nullptr);

    bool setText(const QString &text) override { return putText(text); }
    bool setPreparedText(const QString &text, const QByteArray &utf8) override { return putText(text, utf8); }
    bool setFiles(const QStringList &paths) override { return putFiles(paths); }
    // While off, a change is passed on without asking Qt for the clip at all.
    void setFetching(bool fetching) override { m_fetching = fetching; }

    // Writing to Qt's clipboard, shared by every SystemClipboard of the program.
    // With `utf8` (the text's UTF-8 form), other programs are handed those
    // bytes as they are.
    static bool putText(const QString &text, const QByteArray &utf8 = {});
    static bool putFiles(const QStringList &paths);

    // The snapshot of a clip Qt offers (nothing read when `mime` is null).
    // A clip whose formats mark it concealed has only its formats and
    // markers read.
    static ClipboardSnapshot snapshotOf(const QMimeData *mime);

private:
    bool m_fetching = true;
};

} // namespace tavelo
