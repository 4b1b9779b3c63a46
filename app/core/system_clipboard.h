#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/clipboard_snapshot.h"

namespace tavelo {

// The system clipboard as the logic sees it. Each new clip arrives whole, as
// a snapshot read without holding the UI thread, in the order of the
// changes. On X11 the program reads with X11SystemClipboard, on Wayland
// compositors with a data-control manager with WaylandSystemClipboard,
// elsewhere with QtSystemClipboard (createSystemClipboard picks); logic tests
// use a fake.
class SystemClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Puts a plain text on the clipboard; false when that failed.
    virtual bool setText(const QString &text) = 0;
    // The same, with the text's UTF-8 form made beforehand (for a long text
    // off the UI thread): a clipboard that hands out UTF-8 then hands out
    // these bytes, converting nothing on the UI thread. Without such a
    // clipboard the text alone is put.
    virtual bool setPreparedText(const QString &text, const QByteArray &utf8)
    {
        Q_UNUSED(utf8);
        return setText(text);
    }
    // Puts files on the clipboard (text/uri-list and x-special/gnome-copied-files).
    virtual bool setFiles(const QStringList &paths) = 0;

    // Whether the text and image of new clips are wanted (capture sets it
    // off while paused). A reader that can then reports each change without
    // reading its data (ClipboardSnapshot::Withheld::WhilePaused); others
    // read on as before.
    virtual void setFetching(bool fetching) { Q_UNUSED(fetching); }

    // The programs whose clips are not read (isIgnoredProgram), for a reader
    // that can tell who owns the clipboard; others ignore the list.
    virtual void setIgnoredPrograms(const QStringList &names) { Q_UNUSED(names); }
    // Whether this clipboard can tell which program copied (owner names).
    virtual bool knowsOwners() const { return false; }

    // What the user should know about how far the clipboard is followed
    // here (shown on the help page); empty when it is followed in full.
    QString captureNotice() const { return m_captureNotice; }
    void setCaptureNotice(const QString &notice) { m_captureNotice = notice; }

Q_SIGNALS:
    // The clipboard's content was replaced (by anyone); `clip` is the new
    // content as read, or why it could not be read.
    void changed(const tavelo::ClipboardSnapshot &clip);

private:
    QString m_captureNotice;
};

} // namespace tavelo
