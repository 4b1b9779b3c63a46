/*
 * Turns a key with modifiers into passive grabs on the X server, and the key events that come back
 * into handler calls. The key is first resolved to a keycode, which is then requested on each root
 * window under each lock-key variant; the set is kept only if all requests succeed. The event
 * filter strips the same lock bits before it compares an event with the kept grabs, so both
 * directions rely on the Num Lock mask read once in the constructor. The connection is borrowed
 * and still used in the destructor, so it must outlive the object.
 */
#include "platform/linux/x11_hot_key_grabber.h"

#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/linux/xcb_reply.h"

namespace tavelo {

namespace {

constexpr quint32 kNumLockKeysym = 0xff7f;
constexpr quint16 kLockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 kModifierBits = 0xff; // Shift .. Mod5; the rest are pointer buttons

// XKB names the keys by their place on the keyboard ("AD02" is the second key
// of the top letter row), independent of the layout.
const char *keyPositionName(Qt::Key key)
{
    // The positions are those of a US QWERTY board: Key_Z stands for AB01, which types Y on a
    // German layout. A key outside the table gives null, and the caller then has no position to
    // look up.
    static const QHash<int, const char *> names = {
        { Qt::Key_Q, "AD01" },
        { Qt::Key_W, "AD02" },
        { Qt::Key_E, "AD03" },
        { Qt::Key_R, "AD04" },
        { Qt::Key_T, "AD05" },
        { Qt::Key_Y, "AD06" },
        { Qt::Key_U, "AD07" },
        { Qt::Key_I, "AD08" },
        { Qt::Key_O, "AD09" },
        { Qt::Key_P, "AD10" },
        { Qt::Key_A, "AC01" },
        { Qt::Key_S, "AC02" },
        { Qt::Key_D, "AC03" },
        { Qt::Key_F, "AC04" },
        { Qt::Key_G, "AC05" },
        { Qt::Key_H, "AC06" },
        { Qt::Key_J, "AC07" },
        { Qt::Key_K, "AC08" },
        { Qt::Key_L, "AC09" },
        { Qt::Key_Z, "AB01" },
        { Qt::Key_X, "AB02" },
        { Qt::Key_C, "AB03" },
        { Qt::Key_V, "AB04" },
        { Qt::Key_B, "AB05" },
        { Qt::Key_N, "AB06" },
        { Qt::Key_M, "AB07" },
        { Qt::Key_1, "AE01" },
        { Qt::Key_2, "AE02" },
        { Qt::Key_3, "AE03" },
        { Qt::Key_4, "AE04" },
        { Qt::Key_5, "AE05" },
        { Qt::Key_6, "AE06" },
        { Qt::Key_7, "AE07" },
        { Qt::Key_8, "AE08" },
        { Qt::Key_9, "AE09" },
        { Qt::Key_0, "AE10" },
    };
    return names.value(key, nullptr);
}

// Alt and Meta are taken as Mod1 and Mod4 without asking the server's modifier mapping. Control
// with Alt gives 0x04 | 0x08 = 0x0c; a Qt modifier not tested here, such as the keypad one, is
// dropped.
quint16 xModifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::vector<xcb_window_t> rootWindows(xcb_connection_t *c)
{
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

// The keycode at a key position, read from the server's XKB key names.
quint8 keycodeByPosition(xcb_connection_t *c, const char *position)
{
    // 0 can stand for "not found" throughout, because X keycodes start at 8.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!ext || !ext->present)
        return 0;
    const auto reply = ownReply(xcb_xkb_get_names_reply(
        c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr));
    if (!reply)
        return 0;
    // The reply's tail is laid out by its own counts and `which` bits, so unpacking needs them
    // all. The list starts zeroed so that absent key names show as null, and its pointers lead
    // into the reply, which must stay alive while they are read.
    xcb_xkb_get_names_value_list_t list {};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply.get()), reply->nTypes, reply->indicators,
        reply->virtualMods, reply->groupNames, reply->nKeys, reply->nKeyAliases, reply->nRadioGroups, reply->which,
        &list);
    if (!list.keyNames)
        return 0;
    // Key names are four bytes with no terminator, hence the bounded comparison. The index counts
    // from firstKey: with firstKey 8, a match at index 16 is keycode 24.
    for (int i = 0; i < reply->nKeys; ++i)
        if (std::strncmp(list.keyNames[i].name, position, 4) == 0)
            return quint8(reply->firstKey + i);
    return 0;
}

// The first keycode that produces `keysym` in the current mapping.
quint8 keycodeByKeysym(xcb_connection_t *c, quint32 keysym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (!symbols)
        return 0;
    quint8 keycode = 0;
    if (xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return keycode;
}

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(xcb_connection_t *connection, Handler handler)
    : m_connection(connection)
    , m_handler(std::move(handler))
    , m_numLockMask(numLockMask())
{
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    ungrabAll();
}

quint16 X11HotKeyGrabber::numLockMask() const
{
    // A missing Num Lock key must end the search here: unused slots of the modifier table hold 0
    // and would match it.
    const quint8 numLock = keycodeByKeysym(m_connection, kNumLockKeysym);
    if (numLock == 0)
        return 0;
    const auto reply
        = ownReply(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    // The table has eight rows, Shift to Mod5, of perModifier slots each. With 4 slots per row, a
    // match at index 17 lies in row 4, so the mask is 1 << 4 = 0x10 (Mod2).
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == numLock)
                return quint16(1u << modifier);
    return 0;
}

quint8 X11HotKeyGrabber::keycodeFor(Qt::Key key) const
{
    if (const char *position = keyPositionName(key))
        if (const quint8 code = keycodeByPosition(m_connection, position))
            return code;
    // Without XKB names: the key that types the character in the current layout.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return keycodeByKeysym(m_connection, QChar(key).toLower().unicode());
    return 0;
}

HotKeyRegistration X11HotKeyGrabber::grab(int id, const HotKey &hotKey)
{
    Grab grab { id, keycodeFor(hotKey.key), xModifiers(hotKey.modifiers), {} };
    if (grab.keycode == 0)
        return HotKeyRegistration::Failed;

    // A grab fires only on an exact modifier state, so each lock combination needs its own. For
    // Control with Num Lock on 0x10 the masks are 0x04, 0x06, 0x14 and 0x16.
    std::vector<quint16> variants { 0, kLockMask };
    if (m_numLockMask != 0) {
        variants.push_back(m_numLockMask);
        variants.push_back(kLockMask | m_numLockMask);
    }
    struct Pending {
        xcb_window_t root;
        quint16 mask;
        xcb_void_cookie_t cookie;
    };
    // All requests go out before the first answer is awaited, which spares a round trip for each.
    std::vector<Pending> pending;
    for (xcb_window_t root : rootWindows(m_connection))
        for (quint16 lock : variants) {
            const quint16 mask = grab.modifiers | lock;
            // owner_events false: the key always comes to the root window, also
            // while one of our own windows has the focus.
            pending.push_back({ root, mask,
                xcb_grab_key_checked(
                    m_connection, 0, root, mask, grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC) });
        }

    // The first error decides the outcome, but the loop goes on: the remaining cookies still have
    // to be checked to learn which grabs succeeded and must be undone. XCB_ACCESS means another
    // client already holds that combination.
    HotKeyRegistration outcome = HotKeyRegistration::Registered;
    for (const Pending &p : pending) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, p.cookie)) {
            if (outcome == HotKeyRegistration::Registered)
                outcome = error->error_code == XCB_ACCESS ? HotKeyRegistration::Taken : HotKeyRegistration::Failed;
            std::free(error);
        } else {
            grab.held.emplace_back(p.root, p.mask);
        }
    }
    if (outcome != HotKeyRegistration::Registered) {
        release(grab);
        return outcome;
    }
    m_grabs.push_back(std::move(grab));
    return outcome;
}

void X11HotKeyGrabber::release(Grab &grab)
{
    // Only pairs recorded as held are ungrabbed, so this also serves a grab that succeeded in
    // part.
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto &[root, mask] : grab.held)
        cookies.push_back(xcb_ungrab_key_checked(m_connection, grab.keycode, root, mask));
    grab.held.clear();
    // Wait for the server, so the key is free for others once this returns.
    for (xcb_void_cookie_t cookie : cookies)
        std::free(xcb_request_check(m_connection, cookie));
}

void X11HotKeyGrabber::ungrabAll()
{
    for (Grab &grab : m_grabs)
        release(grab);
    m_grabs.clear();
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.empty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client through SendEvent; without it the type
    // compares equal.
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // With Caps Lock and Num Lock on, Control arrives as 0x16 and is reduced to 0x04, the form
    // stored in Grab::modifiers.
    const quint16 modifiers = key->state & kModifierBits & ~(kLockMask | m_numLockMask);
    for (const Grab &grab : m_grabs) {
        if (grab.keycode == key->detail && grab.modifiers == modifiers) {
            // The loop ends right after this call, so a handler that changes m_grabs through
            // grab() or ungrabAll() does not upset the iteration.
            m_handler(grab.id, type == XCB_KEY_PRESS);
            break;
        }
    }
    // Qt still sees the event (it only takes the event's time from it), so a
    // window raised for this key press is activated with a current timestamp.
    return false;
}

} // namespace tavelo
