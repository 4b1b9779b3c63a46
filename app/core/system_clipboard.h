#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelo {

// The system clipboard as the logic sees it. The program uses the Qt
// clipboard (QtSystemClipboard); logic tests may use a fake.
class SystemClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The plain text on offer (possibly empty), or nothing when no text is offered.
    virtual std::optional<QString> text() const = 0;
    // The image on offer as PNG bytes: "image/png" exactly as offered, else the
    // offered image encoded as PNG; nothing when no image is offered.
    virtual std::optional<QByteArray> imagePng() const = 0;
    // Puts a plain text on the clipboard; false when that failed.
    virtual bool setText(const QString &text) = 0;
    // Puts files on the clipboard (text/uri-list and x-special/gnome-copied-files).
    virtual bool setFiles(const QStringList &paths) = 0;

Q_SIGNALS:
    void changed(); // the clipboard's content was replaced (by anyone)
};

} // namespace tavelo
