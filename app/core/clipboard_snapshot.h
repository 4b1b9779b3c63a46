#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelo {

// One clip as read from the system clipboard, whole: the formats its owner
// offered and the data chosen from them. Readers build it in full before
// anyone sees it, so everything in it belongs to the same clip.
struct ClipboardSnapshot {
    // The MIME formats on offer; X11 text targets (UTF8_STRING, STRING, TEXT)
    // are listed as "text/plain", as Qt names them.
    QStringList formats;
    // The plain text, when a text is offered (possibly empty).
    std::optional<QString> text;
    // Only when no text is offered: the image as PNG bytes ("image/png"
    // exactly as offered, else the offered image encoded as PNG).
    std::optional<QByteArray> png;
    // The values of the offered marker formats (kClipboardMarkerFormats).
    QHash<QString, QByteArray> markers;
    // Why the clip could not be read (the owner did not answer in time, sent
    // more than the limit, ...); empty when it was read.
    QString unreadable;

    bool readable() const { return unreadable.isEmpty(); }
};

// Formats whose short values a reader includes in a snapshot, because the
// concealed check needs them: password managers set this one to "secret".
inline const QStringList kClipboardMarkerFormats{QStringLiteral("x-kde-passwordManagerHint")};

} // namespace tavelo

Q_DECLARE_METATYPE(tavelo::ClipboardSnapshot)
