/*
 * Runs the window's shell widgets in-process in a real top-level window and checks what a user or
 * the native host would notice. Tests that need a screen build it into the fixture's window, then
 * write state, click buttons or close the window, and read the widgets back. State, window manager
 * and preferences are shared between test and screen, so a write in the test reaches the screen
 * directly. Effects that arrive through the event loop are polled with waitUntil, while those read
 * without a wait must have happened synchronously. Quitting is observed through the fixture's
 * count of destroy requests, so no test ends the process.
 */
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "models/window_views.h"
#include "services/appearance_sync.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/shell/app_entry.h"
#include "ui/shell/app_root.h"
#include "ui/shell/center_window.h"
#include "ui/shell/exit_dialog.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/toast_overlay.h"
#include "ui/shell/window_close_guard.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The window's shell: the close guard and the quit confirmation, the home
// screen's pages, sidebar and menu, the appearance sync, and toasts.

namespace {

struct ShellFixture : WindowFixture {
    // Works for any screen constructible from a ScreenContext. Call it once per test: a widget
    // takes only one layout, so a second QVBoxLayout would be refused.
    template <typename Screen> Screen *build(int width = 900, int height = 700)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new Screen(ScreenContext { state, windowManager });
        // Adding the screen to the layout makes the window its parent, so the window deletes it
        // and the returned pointer must not outlive the window.
        layout->addWidget(screen);
        showWindow(width, height);
        return screen;
    }
    // Searches afresh on each call, so no pointer to a deleted dialog is kept. It returns null
    // only when no dialog is a child of the window, so a dialog that is merely hidden still
    // counts.
    ExitDialog *openDialog() const { return window->findChild<ExitDialog *>(); }
    // Null means either no dialog or no such button, so one wait on this covers both before a
    // click.
    QPushButton *button(const char *id) const
    {
        ExitDialog *dialog = openDialog();
        return dialog ? dialog->findChild<QPushButton *>(QString::fromLatin1(id)) : nullptr;
    }
};

// Records "setBrightness" calls on the appearance channel.
struct AppearanceHost {
    // The handler captures this host's address, so the host must stay alive and in place while
    // calls can arrive.
    explicit AppearanceHost(ChannelRegistry &channels)
    {
        channels.setHandler(
            channels::kAppearance, [this](const QString &method, const QVariant &args, ChannelReply reply) {
                if (method == QStringLiteral("setBrightness"))
                    calls.append(args.toMap().value(QStringLiteral("dark")));
                // Methods that are not recorded also get a success reply, so their sender is not
                // left waiting.
                reply.success();
            });
    }
    QVariantList calls;
};

} // namespace

TEST_F(ShellFixture, EveryCloseOpensTheQuitConfirmation)
{
    build<WindowCloseGuard>();
    EXPECT_TRUE(windowManager.isPreventClose());
    window->close();
    EXPECT_TRUE(window->isVisible());
    // The dialog may appear after close() has returned. Asserting here keeps the next line from
    // dereferencing null.
    ASSERT_TRUE(waitUntil([&] { return openDialog() && openDialog()->isVisible(); }));
    EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("exitDialogTitle"))->text(),
        QStringLiteral("Are you sure you want to quit Tavelo?"));
    // The three buttons, top to bottom.
    QPushButton *minimize = button("exitMinimizeButton");
    QPushButton *quit = button("exitQuitButton");
    QPushButton *cancel = button("exitCancelButton");
    ASSERT_TRUE(minimize && quit && cancel);
    EXPECT_EQ(minimize->text(), QStringLiteral("No, minimize to taskbar."));
    EXPECT_EQ(quit->text(), QStringLiteral("Yes, quit the app."));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // y() is relative to the parent widget, so comparing these values assumes the three buttons
    // share one parent.
    EXPECT_LT(minimize->y(), quit->y());
    EXPECT_LT(quit->y(), cancel->y());
    // A second close while it is open opens no second dialog.
    window->close();
    // The absence of a second dialog cannot be polled for, so a late one gets 50 ms to turn up
    // before the count.
    QTest::qWait(50);
    EXPECT_EQ(window->findChildren<ExitDialog *>().size(), 1);
}

TEST_F(ShellFixture, CancelLeavesTheWindowAsItWas)
{
    build<WindowCloseGuard>();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return button("exitCancelButton") != nullptr; }));
    QTest::mouseClick(button("exitCancelButton"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(windowManager.isPreventClose());
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ShellFixture, MinimizeInsteadOfQuitting)
{
    build<WindowCloseGuard>();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return button("exitMinimizeButton") != nullptr; }));
    QTest::mouseClick(button("exitMinimizeButton"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    // Read without a wait, so the window has to be minimised by the time the dialog is gone.
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(windowManager.isPreventClose());
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ShellFixture, QuitClearsTheGuardThenEndsTheApplication)
{
    build<WindowCloseGuard>();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return button("exitQuitButton") != nullptr; }));
    QTest::mouseClick(button("exitQuitButton"), Qt::LeftButton);
    // No wait here: the click itself must clear the guard and request the destroy. The fixture's
    // handler only counts, so the window still exists for the close below.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(windowManager.isPreventClose());
    EXPECT_TRUE(windowManager.isClosable());
    // With the guard cleared, a close goes through.
    EXPECT_TRUE(window->close());
}

TEST(HomeScreenPages, PageForEachViewIndex)
{
    // Indexes 0 to 3 are the history views; -1, 8 and 99 lie outside the table and fall back to
    // history.
    for (int index : { 0, 1, 2, 3, -1, 8, 99 })
        EXPECT_EQ(contentPageFor(index), ContentPage::history) << index;
    EXPECT_EQ(contentPageFor(4), ContentPage::tags);
    EXPECT_EQ(contentPageFor(5), ContentPage::snippets);
    EXPECT_EQ(contentPageFor(6), ContentPage::help);
    EXPECT_EQ(contentPageFor(7), ContentPage::settings);
}

TEST_F(ShellFixture, HomeScreenShowsThePageOfTheIndexAndKeepsThemAll)
{
    auto *home = build<HomeScreen>();
    const QStringList expected { "historyPage", "historyPage", "historyPage", "historyPage", "tagsPage", "snippetsPage",
        "helpPage", "settingsPage" };
    // Taken before any index is written, so it is the page of the starting index. The pointer is
    // compared later to show that switching away and back does not rebuild the page.
    QWidget *history = home->currentPage();
    for (int index = 0; index < expected.size(); ++index) {
        state.viewIndex.write(index);
        EXPECT_EQ(home->currentPage()->objectName(), expected[index]) << index;
    }
    state.viewIndex.write(2);
    EXPECT_EQ(home->currentPage(), history); // the same page, kept while hidden
    EXPECT_EQ(home->contentArea()->objectName(), QStringLiteral("macos_scaffold_content_area"));
    EXPECT_GE(home->contentArea()->minimumWidth(), 300);
}

TEST_F(ShellFixture, SidebarFormsAndTheirWidths)
{
    auto *home = build<HomeScreen>(1000, 700);
    EXPECT_EQ(home->sidebar()->minimumWidth(), 200);
    EXPECT_EQ(home->sidebar()->maximumWidth(), 400);
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 200; }));

    // save() updates the value in memory and the stored preference. The next two lines check one
    // each, and the wait is for the stored half.
    state.sidebarCollapsed.save(prefs, true).waitForFinished();
    EXPECT_TRUE(state.sidebarCollapsed.read());
    EXPECT_EQ(std::get<bool>(prefs.value(state.sidebarCollapsed.key()).result()), true);
    // 56 lies below the expanded form's minimum of 200, so that limit must not apply when
    // collapsed. sidebar() is called on every poll in case the collapsed form is a different
    // widget.
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 56; }));
    EXPECT_EQ(home->sidebar()->objectName(), QStringLiteral("collapsedSidebar"));

    state.sidebarCollapsed.save(prefs, false).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 200; }));
}

TEST_F(ShellFixture, ApplicationMenu)
{
    auto *home = build<HomeScreen>();
    auto *bar = home->findChild<QMenuBar *>(QStringLiteral("applicationMenu"));
    ASSERT_TRUE(bar);
    const QList<QAction *> menus = bar->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Tavelo"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Window"));
    QStringList appItems, windowItems;
    for (QAction *a : menus[0]->menu()->actions())
        appItems.append(a->text());
    for (QAction *a : menus[1]->menu()->actions()) {
        windowItems.append(a->text());
        EXPECT_TRUE(a->shortcut().isEmpty());
    }
    EXPECT_EQ(appItems, (QStringList { "About Tavelo", "Quit" }));
    EXPECT_EQ(windowItems, (QStringList { "Minimize", "Zoom", "Toggle Full Screen", "Bring to front" }));

    // Opening "Tavelo" brings a minimised window back.
    window->showMinimized();
    // Without this wait the window might not be minimised yet, and the check for its return would
    // pass without proving anything.
    ASSERT_TRUE(waitUntil([&] { return window->isMinimized(); }));
    // Emitting the signal runs what is connected to it without popping up a real menu.
    Q_EMIT menus[0]->menu()->aboutToShow();
    EXPECT_TRUE(waitUntil([&] { return !window->isMinimized(); }));

    // "Quit" asks, like the close button.
    menus[0]->menu()->actions()[1]->trigger();
    EXPECT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    EXPECT_EQ(destroyed, 0);
}

// The corner goes next to the pointer, moved only as far as it takes to keep
// the whole window on the screen under the pointer.
TEST_F(ShellFixture, CenterWindowPutsTheCornerNextToThePointerWithinTheScreen)
{
    showWindow(400, 300);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = window->frameGeometry().size();
    ASSERT_TRUE(area.width() > size.width() && area.height() > size.height()) << "the window fits the screen";
    // Each axis is limited on its own. With an area of 1920 x 1080 at the origin and a 400 x 300
    // frame, a pointer at (1914, 1074) asks for (1564, 824) and gets (1520, 780). QRect's
    // bottomRight() is (1919, 1079), one short of the true edge, hence the added point (1, 1).
    const struct {
        const char *where;
        QPoint pointer;
        QPoint topLeft;
    } cases[] = {
        { "middle", area.center(), area.center() - QPoint(350, 250) },
        { "top left corner", area.topLeft() + QPoint(10, 10), area.topLeft() },
        { "bottom right corner", area.bottomRight() - QPoint(5, 5),
            area.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height()) },
        { "left edge, low", QPoint(area.left() + 20, area.bottom() - 10),
            QPoint(area.left(), area.bottom() + 1 - size.height()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QCursor::setPos(c.pointer);
        // The pointer must have arrived first, as the expected corner is worked out from its
        // position.
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == c.pointer; }));
        centerWindow(windowManager);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == c.topLeft; }))
            << window->frameGeometry().topLeft().x() << "," << window->frameGeometry().topLeft().y();
        EXPECT_TRUE(area.contains(window->frameGeometry()));
    }
}

// A window larger than the screen's area is made to fit it, down to its
// minimum size, and placed inside it.
TEST_F(ShellFixture, CenterWindowShrinksAWindowLargerThanTheScreen)
{
    showWindow(400, 300);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->setMinimumSize(200, 150);
    // Too large on both axes, so moving the window alone could not satisfy the check below.
    window->resize(area.width() + 300, area.height() + 200);
    QCursor::setPos(area.center());
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == area.center(); }));
    centerWindow(windowManager);
    EXPECT_TRUE(waitUntil([&] { return area.contains(window->frameGeometry()); }))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_GE(window->width(), 200);
}

TEST_F(ShellFixture, AppearanceFollowsEveryBuildOnce)
{
    // Registered before the build, because the first build already sends a call.
    AppearanceHost host(channels);
    build<AppRoot>();
    ASSERT_TRUE(waitUntil([&] { return host.calls.size() == 1; }));
    EXPECT_EQ(host.calls[0], QVariant(true)); // dark by default

    state.darkMode.write(false);
    ASSERT_TRUE(waitUntil([&] { return host.calls.size() == 2; }));
    EXPECT_EQ(host.calls[1], QVariant(false));
    // An accent change alone also sends the current theme, once.
    state.accentColor.write(AccentColor::green);
    ASSERT_TRUE(waitUntil([&] { return host.calls.size() == 3; }));
    EXPECT_EQ(host.calls[2], QVariant(false));
    // Gives a surplus fourth call time to arrive before the count is checked again.
    QTest::qWait(150);
    EXPECT_EQ(host.calls.size(), 3);
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight), QColor::fromRgba(0xFF38921E));
}

TEST_F(ShellFixture, EachBuildRerunsTheLoaders)
{
    // Only the stored preference is set, so capture can turn off only if a loader reads it during
    // the build.
    prefs.setBool(state.startPaused.key(), true).waitForFinished();
    build<AppRoot>();
    ASSERT_TRUE(waitUntil([&] { return !state.captureEnabled.read(); }));
    // Undoes the loader's result by hand. The accent change then causes a new build, whose loader
    // applies the stored setting again and turns capture off.
    state.captureEnabled.write(true);
    state.accentColor.write(AccentColor::pink);
    EXPECT_TRUE(waitUntil([&] { return !state.captureEnabled.read(); }));
}

TEST(AppearanceSync, MissingHostIsIgnored)
{
    // No handler is registered here, so the call has nobody to answer it.
    ChannelRegistry channels;
    await(syncNativeAppearance(channels, true)); // completes, nothing thrown
    SUCCEED();
}

TEST_F(ShellFixture, ToastsShowInTheWindow)
{
    auto *app = build<AppRoot>();
    state.showToast(QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(app->toasts()->currentText(), QStringLiteral("Copied to clipboard"));
    EXPECT_TRUE(app->toasts()->isVisible());
    // The toast clears its own text when it ends; the limit of 10000 ms leaves room for its
    // display time.
    EXPECT_TRUE(waitUntil([&] { return app->toasts()->currentText().isEmpty(); }, 10000));
}

// The smallest window fits the work area of a 1366 x 768 screen at 1x and of
// a 1920 x 1080 screen at 2x (960 x 540 logical pixels) under a panel and a
// title bar; and at that size no screen is squeezed below its own minimum,
// whichever page shows and whichever form the sidebar takes.
TEST_F(ShellFixture, TheSmallestWindowFitsSmallScreensAndHoldsEveryPage)
{
    const QSize minimum = WindowOptions {}.minimumSize;
    // A desktop's panel or dock, and the window manager's title bar (GNOME's and KDE's are at most this tall).
    constexpr int kPanel = 48;
    constexpr int kTitleBar = 40;
    for (const QSize screen : { QSize(1366, 768), QSize(960, 540) }) {
        SCOPED_TRACE(screen.width());
        // The panel is taken off the width as well, since it may stand at the side. The tighter
        // case is 960 x 540, which leaves 912 wide and 540 - 48 - 40 = 452 high.
        EXPECT_LE(minimum.width(), screen.width() - kPanel);
        EXPECT_LE(minimum.height(), screen.height() - kPanel - kTitleBar);
    }

    auto *root = build<AppRoot>(minimum.width(), minimum.height());
    for (const bool collapsed : { false, true }) {
        state.sidebarCollapsed.write(collapsed);
        // Bounded by the view table, so a view added there is measured too.
        for (int index = 0; index < int(windowViews().size()); ++index) {
            SCOPED_TRACE(::testing::Message() << "sidebar collapsed " << collapsed << ", view " << index);
            state.viewIndex.write(index);
            // Qt posts layout updates as events; handling them first makes the size hint below
            // reflect the page and sidebar just chosen.
            QCoreApplication::processEvents();
            const QSize needed = root->minimumSizeHint();
            EXPECT_LE(needed.width(), minimum.width());
            EXPECT_LE(needed.height(), minimum.height());
        }
    }
}
