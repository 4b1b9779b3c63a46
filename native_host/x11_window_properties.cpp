/*
 * Reads and writes X11 properties over the XCB connection that Qt already holds. The exported
 * functions start from connection(), and a null connection makes each of them answer false. The
 * two setters only choose type, item size and count, and leave the request to changeProperty();
 * the two queries first find the default screen, then ask the server and wait for its reply. All
 * share the name cache in atom(), a static table without a lock, so calls belong on one thread.
 */
#include "x11_window_properties.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tavelo::x11 {

namespace {

xcb_connection_t *connection()
{
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

// Atoms are looked up once per name: setting a property is then a single
// request with no round trip (the appearance is set after every rebuild).
xcb_atom_t atom(xcb_connection_t *c, const char *name, bool onlyIfExists = false)
{
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return it.value();
    const auto cookie = xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(key.size()), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    // A missing name is not remembered: with onlyIfExists the server answers none until some
    // client creates the atom, so a later call has to ask again.
    if (result != XCB_ATOM_NONE)
        known.insert(key, result);
    return result;
}

xcb_screen_t *defaultScreen(xcb_connection_t *c, int *number)
{
    // Qt opens the display named by DISPLAY; its screen number is the default one.
    const QByteArray display = qgetenv("DISPLAY");
    int screen = 0;
    // A dot counts only after the last colon: ":0.1" gives screen 1, ":0" stays at 0, and the dot
    // in "my.host:0" is not taken for a screen number.
    const int dot = display.lastIndexOf('.');
    if (dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screen) {
            *number = i;
            return it.data;
        }
    }
    return nullptr;
}

bool changeProperty(
    QWidget *window, const char *name, const char *typeName, uint8_t format, uint32_t count, const void *data)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // winId() creates the native window if there is none yet. The count passed on is in items of
    // the given format, not in bytes.
    const auto id = static_cast<xcb_window_t>(window->window()->winId());
    const xcb_atom_t property = atom(c, name);
    const xcb_atom_t type = atom(c, typeName);
    if (!id || property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, type, format, count, data);
    // XCB buffers requests, so without the flush the change could wait in the client. True means
    // sent; no server error is awaited.
    xcb_flush(c);
    return true;
}

} // namespace

bool setUtf8Property(QWidget *window, const char *name, const QByteArray &value)
{
    return changeProperty(window, name, "UTF8_STRING", 8, static_cast<uint32_t>(value.size()), value.constData());
}

bool setCardinalProperty(QWidget *window, const char *name, const QList<quint32> &values)
{
    return changeProperty(window, name, "CARDINAL", 32, static_cast<uint32_t>(values.size()), values.constData());
}

bool compositorActive()
{
    xcb_connection_t *c = connection();
    int number = 0;
    if (!c || !defaultScreen(c, &number))
        return false;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(number);
    // The atom is created if need be, so a missing compositor shows as a selection without owner.
    const xcb_atom_t owned = atom(c, selection.constData());
    if (owned == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, owned), nullptr);
    if (!reply)
        return false;
    const bool active = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return active;
}

bool rootHasProperty(const char *name)
{
    xcb_connection_t *c = connection();
    int number = 0;
    xcb_screen_t *screen = c ? defaultScreen(c, &number) : nullptr;
    if (!screen)
        return false;
    const xcb_atom_t wanted = atom(c, name, true);
    if (wanted == XCB_ATOM_NONE)
        return false;
    xcb_list_properties_reply_t *reply = xcb_list_properties_reply(c, xcb_list_properties(c, screen->root), nullptr);
    if (!reply)
        return false;
    // The list points into the reply, so the search ends before the reply is freed.
    const xcb_atom_t *atoms = xcb_list_properties_atoms(reply);
    const int count = xcb_list_properties_atoms_length(reply);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = atoms[i] == wanted;
    std::free(reply);
    return found;
}

} // namespace tavelo::x11
