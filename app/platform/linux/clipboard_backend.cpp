/*
 * Chooses how the program reaches the clipboard and creates the matching object.
 * createSystemClipboard first opens the platform's own connection and asks whether it can read,
 * then passes the answer to chooseClipboardBackend, which decides from those facts alone. An
 * object that can read is handed out itself; in the other cases Qt's clipboard takes over, with a
 * notice when it works only under focus.
 */
#include "platform/linux/clipboard_backend.h"

#include <QGuiApplication>

#include "core/logging.h"
#include "platform/linux/qt_system_clipboard.h"
#include "platform/linux/wayland_system_clipboard.h"
#include "platform/linux/x11_system_clipboard.h"

namespace tavelo {

ClipboardBackend chooseClipboardBackend(const ClipboardPlatform &platform)
{
    if (platform.qtPlatform == QLatin1String("xcb"))
        return platform.x11Reads ? ClipboardBackend::X11 : ClipboardBackend::Qt;
    // A prefix test, because Qt's Wayland platform names can carry a suffix, as in "wayland-egl".
    if (platform.qtPlatform.startsWith(QLatin1String("wayland")))
        return platform.waylandDataControl ? ClipboardBackend::WaylandDataControl : ClipboardBackend::QtWhileFocused;
    return ClipboardBackend::Qt;
}

QString clipboardBackendNotice(ClipboardBackend backend)
{
    if (backend != ClipboardBackend::QtWhileFocused)
        return {};
    return QStringLiteral("This Wayland desktop (GNOME, for one) lets no program follow the clipboard from the "
                          "background, so Tavelo records a copy only while its window has the focus. Bring the "
                          "window up with \u201ctavelo toggle\u201d bound to a keyboard shortcut in the system "
                          "settings (or open it from the tray): it then records what you copied last.");
}

std::unique_ptr<SystemClipboard> createSystemClipboard()
{
    // The platform name is known only once the QGuiApplication exists, so this function has to run
    // after that.
    ClipboardPlatform platform { QGuiApplication::platformName() };
    std::unique_ptr<X11SystemClipboard> x11;
    std::unique_ptr<WaylandSystemClipboard> wayland;
    if (platform.qtPlatform == QLatin1String("xcb")) {
        x11 = std::make_unique<X11SystemClipboard>();
        platform.x11Reads = x11->reads();
    } else if (platform.qtPlatform.startsWith(QLatin1String("wayland"))) {
        wayland = std::make_unique<WaylandSystemClipboard>();
        platform.waylandDataControl = wayland->reads();
    }
    const ClipboardBackend backend = chooseClipboardBackend(platform);
    switch (backend) {
    case ClipboardBackend::X11:
        // Not null here: this backend is chosen only for "xcb", the case in which x11 was created
        // above.
        return x11;
    case ClipboardBackend::WaylandDataControl:
        return wayland;
    case ClipboardBackend::QtWhileFocused:
    case ClipboardBackend::Qt:
        break;
    }
    // A connection that was opened but cannot read is still held by its local pointer and is
    // closed when this function returns.
    auto qt = std::make_unique<QtSystemClipboard>();
    const QString notice = clipboardBackendNotice(backend);
    if (!notice.isEmpty()) {
        // The same notice goes to the log and to the clipboard object; noquote() keeps its
        // quotation marks unescaped.
        qCWarning(lcCapture).noquote() << "clipboard:" << notice;
        qt->setCaptureNotice(notice);
    } else if (platform.qtPlatform == QLatin1String("xcb")) {
        // Reached on X11 only after reads() returned false. Other platforms, such as "offscreen",
        // use Qt without a warning.
        qCWarning(lcCapture) << "no X11 connection of its own for the clipboard; reading through Qt";
    }
    return qt;
}

} // namespace tavelo
