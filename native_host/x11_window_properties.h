#pragma once

#include <QByteArray>
#include <QList>

class QWidget;

namespace tavelo::x11 {

// Small X11 helpers for the host window. Every one does nothing (and answers
// false) when the application does not run on X11, e.g. under Wayland.

// Sets a UTF8_STRING property on the widget's top-level native window.
bool setUtf8Property(QWidget *window, const char *name, const QByteArray &value);
// Sets a CARDINAL property (32-bit items; may be empty) on the top-level native window.
bool setCardinalProperty(QWidget *window, const char *name, const QList<quint32> &values);
// Whether a compositing manager runs on the default screen.
bool compositorActive();
// Whether the root window carries a property of this name (window managers
// announce optional features this way).
bool rootHasProperty(const char *name);

} // namespace tavelo::x11
