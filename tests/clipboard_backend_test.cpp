#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "background_test_support.h"
#include "platform/linux/clipboard_backend.h"
#include "ui/shell/help_page.h"

using namespace tavelo;
using namespace tavelo::testing;

// Which clipboard the program follows, for what it finds at start, and the
// notice the user gets where the clipboard is followed only in part.

TEST(ClipboardBackend, FollowsTheWindowsPlatformAndWhatItOffers)
{
    struct Case {
        const char *qtPlatform;
        bool x11Reads;
        bool dataControl;
        ClipboardBackend expected;
    };
    const Case cases[] = {
        { "xcb", true, false, ClipboardBackend::X11 }, // X11, and XWayland
        { "xcb", true, true, ClipboardBackend::X11 }, // XWayland beside a data-control compositor
        { "xcb", false, false, ClipboardBackend::Qt }, // no X11 connection of our own
        { "wayland", false, true, ClipboardBackend::WaylandDataControl }, // sway, Hyprland, KDE
        { "wayland-egl", false, true, ClipboardBackend::WaylandDataControl },
        { "wayland", false, false, ClipboardBackend::QtWhileFocused }, // GNOME
        { "offscreen", false, true, ClipboardBackend::Qt },
        { "offscreen", true, false, ClipboardBackend::Qt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseClipboardBackend({ QString::fromLatin1(c.qtPlatform), c.x11Reads, c.dataControl }), c.expected)
            << c.qtPlatform << " x11Reads=" << c.x11Reads << " dataControl=" << c.dataControl;
}

TEST(ClipboardBackend, OnlyTheFocusedOnlyWayHasANotice)
{
    for (ClipboardBackend backend :
        { ClipboardBackend::X11, ClipboardBackend::WaylandDataControl, ClipboardBackend::Qt })
        EXPECT_TRUE(clipboardBackendNotice(backend).isEmpty());
    const QString notice = clipboardBackendNotice(ClipboardBackend::QtWhileFocused);
    EXPECT_TRUE(notice.contains(QStringLiteral("only while its window has the focus"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("tavelo toggle"))) << notice.toStdString();
}

// The help page tells of it after the hint that Tavelo works in the
// background, and says nothing where the clipboard is followed in full.
TEST(ClipboardBackend, TheHelpPageShowsTheNotice)
{
    for (const bool partly : { false, true }) {
        BackgroundFixtureState s;
        if (partly)
            s.clipboard.setCaptureNotice(clipboardBackendNotice(ClipboardBackend::QtWhileFocused));
        HelpPage page({ s.state, s.windowManager });
        auto *notice = page.findChild<QLabel *>(QStringLiteral("helpCaptureNotice"));
        ASSERT_EQ(notice != nullptr, partly);
        if (!partly)
            continue;
        EXPECT_TRUE(notice->text().endsWith(clipboardBackendNotice(ClipboardBackend::QtWhileFocused)));
        auto *column = qobject_cast<QVBoxLayout *>(notice->parentWidget()->layout());
        ASSERT_NE(column, nullptr);
        const int hint = column->indexOf(page.findChild<QLabel *>(QStringLiteral("helpText3")));
        EXPECT_EQ(column->indexOf(notice), hint + 1);
    }
}
