#pragma once

#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

namespace tavelo {

// The name of the program that owns an X11 window, as far as the window
// says, for messages to the user ("A clip from firefox ..."): the class of
// its WM_CLASS, else the process named by _NET_WM_PID (/proc/PID/comm, only
// when WM_CLIENT_MACHINE, if set, is this machine). Empty when neither is
// there. Both come from the X server, never from the owner, so a hung owner
// costs nothing here; the name is the owner's own word, so it is cut to
// printable characters and a short length.
QString programOfWindow(xcb_connection_t *connection, xcb_window_t window);

// Who owns a window, for the ignored programs and for the record: `program`
// as programOfWindow names it (else the process the X server says made the
// window's connection), and every name the owner answers to: the window's
// WM_CLASS parts; that process's name, executable, command and script, its
// Flatpak id; and, for a copying tool such as xclip, the same of its
// parents and its process group. Local processes only (X-Resource).
struct ClipOwner {
    QString program;
    QStringList names;
};
ClipOwner ownerOfWindow(xcb_connection_t *connection, xcb_window_t window);

// A name as a window or process gives it, made fit to show: control
// characters removed, white space trimmed, at most kMaxProgramNameLength.
QString displayableProgramName(const QString &name);
inline constexpr qsizetype kMaxProgramNameLength = 40;

} // namespace tavelo
