/*
 * Checks the clipboard channel and the main window against an X server from the outside: xclip
 * takes the clipboard as a foreign client, and xprop reads the properties the window has set on
 * itself. The clipboard tests change the owner, wait until Qt sees the new one and then ask the
 * channel whether the content is concealed. The window tests send channel calls or call the window
 * directly, then compare its properties and state. Waits sit between the steps because changes
 * made by another client reach Qt only through the event loop.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "main_host_window.h"
#include "pasteboard_channel.h"
#include "translucent_container.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// The clipboard is owned by an outside client (xclip) offering one target,
// which Qt lists as `format`.
void offerOnClipboard(const QString &target, const QByteArray &data, const QString &format)
{
    // The data goes to xclip and is offered under this one target, so a marker case carries no
    // plain text beside it.
    const ClientResult r = runClient(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target }, data);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Wait until the new owner is the one Qt sees.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The mime data is fetched anew on every poll, since Qt may invalidate the pointer
            // when the clipboard changes. Comparing the bytes as well as the format matters when
            // two owners in a row offer the same target, such as the hint "secret" followed by
            // "public".
            const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
            return mime && mime->formats().contains(format) && mime->data(format) == data;
        },
        20000))
        << target.toStdString();
}

// Gives nothing on a timeout, an error or a value that is not a bool. An empty optional equals
// neither true nor false, so a channel that fails to answer cannot pass for "not concealed".
std::optional<bool> isConcealed(ChannelRegistry &registry)
{
    const auto r = callChannel(registry, channels::kPasteboard, QStringLiteral("isConcealed"),
        QVariantMap { { QStringLiteral("ignored"), 1 } });
    if (!r || !r->ok() || r->value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return r->value.toBool();
}

// Returns xprop's own line, for example _GTK_THEME_VARIANT(UTF8_STRING) = "dark". The trailing
// newline is trimmed so that callers can compare the whole text.
QString xprop(QWidget *window, const QString &property)
{
    const ClientResult r
        = runClient(QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(window->winId()), property });
    return QString::fromUtf8(r.out).trimmed();
}

} // namespace

TEST(IsConcealed, EmptyClipboardIsNotConcealed)
{
    ChannelRegistry registry;
    registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    EXPECT_EQ(isConcealed(registry), false);
}

// The two nspasteboard markers count by their presence, with empty data or with "hunter2". The KDE
// hint counts by its value: "secret" conceals, "public" does not.
TEST(IsConcealed, MarkersOfferedByAnOutsideOwner)
{
    ChannelRegistry registry;
    registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    struct Case {
        QString target;
        QByteArray data;
        bool concealed;
        QString format; // as Qt names it, when not the target's own name
    };
    const Case cases[] = {
        { QStringLiteral("org.nspasteboard.ConcealedType"), "", true, {} },
        { QStringLiteral("org.nspasteboard.TransientType"), "", true, {} },
        { QStringLiteral("x-kde-passwordManagerHint"), "secret", true, {} },
        { QStringLiteral("x-kde-passwordManagerHint"), "public", false, {} },
        { QStringLiteral("UTF8_STRING"), "just a plain clip", false, QStringLiteral("text/plain") },
        { QStringLiteral("org.nspasteboard.ConcealedType"), "hunter2", true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " = " + c.data.toStdString());
        // An ASSERT inside the helper only leaves the helper. This wrapper ends the test too, so
        // the channel is not asked about the previous owner's content.
        ASSERT_NO_FATAL_FAILURE(offerOnClipboard(c.target, c.data, c.format.isEmpty() ? c.target : c.format));
        EXPECT_EQ(isConcealed(registry), c.concealed);
    }
}

TEST(HostWindowOnX11, AppearanceSetsTheThemeVariantAndBlurIsRequested)
{
    ChannelRegistry registry;
    MainHostWindow window(registry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));

    // Asked for on every X11 server; no compositor blurs here, so the
    // background stays opaque.
    EXPECT_TRUE(xprop(&window, QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"))
                    .startsWith(QStringLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION(CARDINAL)")));
    EXPECT_FALSE(window.container()->blursBehind());

    // Dark comes first, so the loop ends on light, the value the bad call below must leave in
    // place.
    for (bool dark : { true, false }) {
        const auto r = callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"),
            QVariantMap { { QStringLiteral("dark"), dark } });
        ASSERT_TRUE(r.has_value() && r->ok());
        EXPECT_EQ(xprop(&window, QStringLiteral("_GTK_THEME_VARIANT")),
            dark ? QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\"")
                 : QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"light\""));
    }
    // Bad arguments leave the variant as it was.
    ASSERT_TRUE(
        callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"), QVariantMap {}).has_value());
    EXPECT_EQ(xprop(&window, QStringLiteral("_GTK_THEME_VARIANT")),
        QStringLiteral("_GTK_THEME_VARIANT(UTF8_STRING) = \"light\""));
}

// A later start's hand-over shows the window whatever state it is in.
TEST(HostWindowOnX11, BringToFrontShowsAHiddenOrMinimisedWindow)
{
    ChannelRegistry registry;
    MainHostWindow window(registry);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));

    window.hide();
    // The window must really be hidden first, or the visibility check after bringToFront() would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    window.bringToFront();
    // Read without a wait: bringToFront() has to show the window before it returns.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));

    window.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window.isMinimized(); }));
    window.bringToFront();
    // Being visible is not enough here, as a minimised window can count as visible in Qt; the
    // minimised state itself must be gone.
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
}
