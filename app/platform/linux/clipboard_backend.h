#pragma once

#include <QString>

#include <memory>

#include "core/system_clipboard.h"

namespace tavelo {

// Which way the program follows the clipboard.
enum class ClipboardBackend {
    X11, // X11SystemClipboard: X11 and XWayland
    WaylandDataControl, // WaylandSystemClipboard: a compositor with a data-control manager
    QtWhileFocused, // QtSystemClipboard on Wayland without data-control (GNOME): only while focused
    Qt, // QtSystemClipboard elsewhere
};

// What the program found at start.
struct ClipboardPlatform {
    QString qtPlatform; // QGuiApplication::platformName(): "xcb", "wayland", "offscreen", ...
    bool x11Reads = false; // an X11 connection of its own opened (asked on "xcb")
    bool waylandDataControl = false; // the compositor offers a data-control manager (asked on "wayland")
};

// The backend for what was found: the window's own platform decides, since
// the clipboard it follows is the one the user's other windows share.
ClipboardBackend chooseClipboardBackend(const ClipboardPlatform &platform);

// What the user should know about the backend (the log and the help page);
// empty when the clipboard is followed in full.
QString clipboardBackendNotice(ClipboardBackend backend);

// The program's clipboard, as chooseClipboardBackend picks it.
std::unique_ptr<SystemClipboard> createSystemClipboard();

} // namespace tavelo
