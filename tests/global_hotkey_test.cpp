/*
 * Sends real key presses through the xdotool program and checks whether the hotkey reaches its
 * callback or brings the window forward. A second XCB connection plays another application, which
 * either takes the focus away or holds the key combination itself. The fixture waits for that
 * client's window before each test and empties the shared HotKeyRegistrar after it. Key presses
 * and focus changes arrive asynchronously, so their effects are polled with waitUntil instead of
 * being read once.
 */
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include "background_test_support.h"
#include "platform/linux/hot_key_registrar.h"
#include "platform/linux/x11_hot_key_grabber.h"
#include "ui/shell/keyboard_shortcuts.h"
#include "ui/shell/tray_widget.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Another X client with a window of its own, which can take the focus.
class OtherClient {
public:
    OtherClient()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = { screen->white_pixel };
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 900, 700, 200, 150, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_c, m_window);
        // XCB only queues requests. The flush sends the window's creation and mapping now, not
        // with some later request.
        xcb_flush(m_c);
    }
    ~OtherClient() { xcb_disconnect(m_c); }

    bool ok() const { return !xcb_connection_has_error(m_c); }
    xcb_connection_t *connection() const { return m_c; }

    // The X server refuses to focus a window that is not viewable, so SetUp polls this before any
    // test calls takeFocus.
    bool viewable()
    {
        auto *reply = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_window), nullptr);
        const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        // XCB hands over replies allocated with malloc, so the caller frees them; a null reply
        // passes through free unharmed.
        std::free(reply);
        return result;
    }
    void takeFocus()
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    bool hasFocus()
    {
        auto *reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const bool result = reply && reply->focus == m_window;
        std::free(reply);
        return result;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
};

// ASSERT_EQ leaves only this helper: when xdotool fails, the failure is recorded but the calling
// test runs on.
void xdotoolKey(const QString &keys)
{
    const ClientResult r = runClient(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

class GlobalHotKey : public ::testing::Test, protected BackgroundFixtureState {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(waitUntil([this] { return other.viewable(); }));
    }
    // The registrar outlives the fixture, so a registration left behind would still hold the
    // combination when the next test asks for it.
    void TearDown() override { HotKeyRegistrar::instance().unregisterAll(); }

    // The window with the tray layer (which registers the hotkey) and the
    // shortcut layer around a search field.
    void startWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        tray = new TrayWidget({ state, windowManager }, &window, [this] {
            auto *search = new QLineEdit;
            search->setObjectName(QStringLiteral("sidebarSearchField"));
            return new KeyboardShortcuts({ state, windowManager }, search);
        });
        layout->addWidget(tray);
        ASSERT_TRUE(waitUntil([this] { return tray->initialized(); }));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([this] { return window.isActiveWindow(); }));
    }

    // Until Qt, too, has seen that none of its windows has the focus.
    void focusOtherClient()
    {
        other.takeFocus();
        // The server can report the new focus before Qt has handled the event. If only the server
        // were asked, a stale active window could satisfy frontAndActive without the hotkey having
        // done anything.
        ASSERT_TRUE(waitUntil([this] {
            return other.hasFocus() && !window.isActiveWindow() && QGuiApplication::focusWindow() == nullptr;
        }));
    }

    // Visibility alone proves little, since the window also stays visible while another client has
    // the focus.
    bool frontAndActive() { return window.isVisible() && window.isActiveWindow(); }

    OtherClient other;
    TrayWidget *tray = nullptr;
};

} // namespace

TEST_F(GlobalHotKey, BringsTheWindowFromAnotherApplicationAlsoAfterEscapeHidIt)
{
    startWindow();
    focusOtherClient();
    xdotoolKey(QStringLiteral("ctrl+shift+w"));
    EXPECT_TRUE(waitUntil([this] { return frontAndActive(); }, 10000));

    // Escape with nothing selected and no search hides the window.
    xdotoolKey(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([this] { return !window.isVisible(); }, 10000));

    // The window is hidden now, so this second round needs the hotkey to show it again as well as
    // activate it.
    focusOtherClient();
    xdotoolKey(QStringLiteral("ctrl+shift+w"));
    EXPECT_TRUE(waitUntil([this] { return frontAndActive(); }, 10000));
}

TEST_F(GlobalHotKey, FiresWhateverTheLockKeysShowAndOnlyForItsCombination)
{
    int downs = 0;
    ASSERT_EQ(
        await(HotKeyRegistrar::instance().registerHotKey(HotKey {}, [&] { ++downs; })), HotKeyRegistration::Registered);

    // Each entry toggles one lock, so the rounds run with no lock, Num Lock, both locks, then Caps
    // Lock alone. X counts locks as modifiers, so a grab for bare ctrl+shift would miss the last
    // three.
    const QString locks[]
        = { QString(), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock") };
    int expected = 0;
    for (const QString &lock : locks) {
        if (!lock.isEmpty())
            xdotoolKey(lock); // switches the lock on (or the second Num_Lock off again)
        // Near misses first: X delivers in order, so once the real one has
        // arrived the others would have too.
        xdotoolKey(QStringLiteral("ctrl+w"));
        xdotoolKey(QStringLiteral("shift+w"));
        xdotoolKey(QStringLiteral("ctrl+alt+shift+w"));
        xdotoolKey(QStringLiteral("ctrl+shift+e"));
        xdotoolKey(QStringLiteral("ctrl+shift+w"));
        ++expected;
        // Waiting for at least the expected count also ends when a near miss fired too; the exact
        // comparison below then reports the surplus.
        ASSERT_TRUE(waitUntil([&] { return downs >= expected; }, 10000)) << lock.toStdString();
        EXPECT_EQ(downs, expected) << lock.toStdString();
    }
    // The lock state belongs to the X server and would carry over into later tests; the loop ends
    // with Caps Lock still on.
    xdotoolKey(QStringLiteral("Caps_Lock"));
}

TEST_F(GlobalHotKey, ACombinationHeldByAnotherProgramIsReportedAsTaken)
{
    // The grab goes through the other client's connection because X refuses a key grab only when a
    // different client already holds it.
    X11HotKeyGrabber otherGrab(other.connection(), [](int, bool) {});
    ASSERT_EQ(otherGrab.grab(1, HotKey {}), HotKeyRegistration::Registered);

    int downs = 0;
    EXPECT_EQ(
        await(HotKeyRegistrar::instance().registerHotKey(HotKey {}, [&] { ++downs; })), HotKeyRegistration::Taken);

    // Once the other program lets go, it can be had.
    otherGrab.ungrabAll();
    EXPECT_EQ(
        await(HotKeyRegistrar::instance().registerHotKey(HotKey {}, [&] { ++downs; })), HotKeyRegistration::Registered);
    xdotoolKey(QStringLiteral("ctrl+shift+w"));
    EXPECT_TRUE(waitUntil([&] { return downs == 1; }, 10000));
}

TEST_F(GlobalHotKey, GrabsAreReleasedWhenUnregistered)
{
    ASSERT_EQ(await(HotKeyRegistrar::instance().registerHotKey(HotKey {}, [] {})), HotKeyRegistration::Registered);
    X11HotKeyGrabber otherGrab(other.connection(), [](int, bool) {});
    EXPECT_EQ(otherGrab.grab(1, HotKey {}), HotKeyRegistration::Taken);
    HotKeyRegistrar::instance().unregisterAll();
    // There is no polling here: the release must have reached the server by the time unregisterAll
    // returns.
    EXPECT_EQ(otherGrab.grab(1, HotKey {}), HotKeyRegistration::Registered);
}
