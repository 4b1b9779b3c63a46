/*
 * Drives the home screen with real clicks, keys and drags and checks what its sidebar shows and
 * writes. Input changes cells of the shared state or the history store, and the sidebar follows
 * those cells, so the tests either act on widgets and read cells or write cells and look at
 * widgets. A change of form replaces widgets, which is why they are looked up again after it, and
 * slides are waited for. The last two tests use a fake clipboard and host to hold a clip's check
 * open while the form changes.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "capture_test_support.h"
#include "history/history_store.h"
#include "ui/common/window_manager.h"
#include "ui/shell/capture_widget.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_view_button.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The sidebar in both forms inside the home screen: navigation, counts,
// tooltips, the stale-tag guard, the progress line, the foot entry, resizing,
// and capture across a change of form.

namespace {

// Puts a home screen into the window of WindowFixture. A test calls build() first, after any
// preparation of its own such as setting environment variables.
struct SidebarFixture : WindowFixture {
    // Null until build() has run. The layout gives it the window as its parent, so the window
    // deletes it.
    HomeScreen *home = nullptr;

    void build(int width = 1000)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(ScreenContext { state, windowManager });
        layout->addWidget(home);
        showWindow(width, 700);
    }
    // Looked up at each call, since a change of form puts another sidebar in place. A pointer kept
    // from before the change must not be used.
    Sidebar *sidebar() const { return qobject_cast<Sidebar *>(home->sidebar()); }
    // The indices run from 0 to 7: All Items, Pinned, Images, Text, Tags, Snippets, Help,
    // Settings.
    SidebarViewButton *view(int index) const { return sidebar()->viewButton(index); }
    // Reads the preference and not the cell. Waiting for the store to go idle lets writes still in
    // the queue land first.
    bool storedCollapsed()
    {
        prefs.waitForIdle();
        return prefAs<bool>(prefs.value(state.sidebarCollapsed.key()).result()).value;
    }
    // Saves the choice as the user's would be, then waits until the sidebar in place has that
    // form. A failed ASSERT here leaves this helper only, and the calling test goes on.
    void collapse(bool collapsed)
    {
        state.sidebarCollapsed.save(prefs, collapsed).waitForFinished();
        ASSERT_TRUE(waitUntil([&] { return sidebar() && sidebar()->isCollapsed() == collapsed; }));
    }
};

} // namespace

// Ctrl+F with the sidebar collapsed or hidden shows it expanded, for this
// run, with the search field visible and taking the keyboard.
TEST_F(SidebarFixture, CtrlFShowsTheSearchFieldWhateverTheSidebarsForm)
{
    build();
    // A collapsed sidebar and a hidden one are separate states, a stored choice and a cell, so
    // they are tried singly and together.
    const struct {
        const char *name;
        bool collapsed;
        bool shown;
    } cases[] = { { "collapsed", true, true }, { "hidden", false, false }, { "collapsed and hidden", true, false } };
    for (const auto &c : cases) {
        collapse(c.collapsed);
        state.sidebarShown.write(c.shown);
        // Takes the keyboard away from the search field of the previous case; otherwise the focus
        // check below could pass without the shortcut doing anything.
        home->setFocus();
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F, Qt::ControlModifier);
        auto *field = home->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField"));
        ASSERT_TRUE(waitUntil([&] {
            // Searched for again at each try: the collapsed form has no such field, so it exists
            // only once the sidebar has expanded.
            field = home->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField"));
            return field && field->isVisible() && field->hasFocus();
        })) << c.name;
        QTest::keyClicks(field, QStringLiteral("abc"));
        EXPECT_EQ(state.searchQuery.read(), QStringLiteral("abc")) << c.name;
        // The expansion is for this run only. Were it saved, a press of Ctrl+F would undo the
        // collapsed form for later runs too.
        EXPECT_EQ(storedCollapsed(), c.collapsed) << c.name << ": the stored choice stays";
        // Empties the query so that the next case reads abc and not text added to what was typed
        // before.
        field->clear();
    }
}

// The views are reached with Tab, walked with the arrows and chosen with
// Return, in both forms; the focused one shows a ring.
TEST_F(SidebarFixture, TheViewsAreReachedAndChosenWithTheKeyboard)
{
    build();
    for (const bool collapsed : { false, true }) {
        collapse(collapsed);
        // Back to the first view, so that the second pass does not start on the page chosen at the
        // end of the first.
        navigateSidebar(state, 0);
        QWidget *start = window.get();
        start->setFocus();
        SidebarViewButton *focused = nullptr;
        // At most 30 presses: if no view can be reached with Tab, the loop ends and the assertion
        // below reports it.
        for (int i = 0; i < 30 && !focused; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : start, Qt::Key_Tab);
            focused = qobject_cast<SidebarViewButton *>(QApplication::focusWidget());
        }
        ASSERT_NE(focused, nullptr) << "Tab reaches a view; collapsed " << collapsed;
        const int first = focused->index();
        // Taken while the view has the focus, to be compared with the same view after the focus
        // has moved on.
        const QImage ringed = focused->grab().toImage();
        // Right is tried in the collapsed form and Down in the expanded one. The later Up and Down
        // are sent in both forms, so the collapsed one must answer to them as well.
        QTest::keyClick(focused, collapsed ? Qt::Key_Right : Qt::Key_Down);
        auto *next = qobject_cast<SidebarViewButton *>(QApplication::focusWidget());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->index(), first + 1);
        EXPECT_NE(focused->grab().toImage(), ringed) << "the ring left with the focus";
        QTest::keyClick(next, Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Down);
        // Sent to the widget that now has the focus, the view after the first one reached, so the
        // page becomes first + 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(state.viewIndex.read(), first + 1) << "collapsed " << collapsed;
    }
}

TEST_F(SidebarFixture, NavigationWritesFilterTagAndPage)
{
    build();
    // Views that set a filter alternate with views that leave it alone. After Pinned, for example,
    // Tags must keep SortBy::pinned; a view that reset the filter would be caught at once.
    const struct {
        int index;
        std::optional<SortBy> filter; // none: left as it was
    } cases[] = { { 1, SortBy::pinned }, { 4, std::nullopt }, { 2, SortBy::images }, { 5, std::nullopt },
        { 3, SortBy::text }, { 6, std::nullopt }, { 0, SortBy::all }, { 7, std::nullopt } };
    for (bool collapsed : { false, true }) {
        collapse(collapsed);
        for (const auto &c : cases) {
            // Read before the click, as this is the value a view without a filter of its own must
            // preserve.
            const SortBy before = state.historyFilter.read();
            // Set again for each click, so that dropping the tag is shown for each view and not
            // just for the first one clicked.
            state.selectedTag.write(QStringLiteral("work"));
            view(c.index)->click();
            EXPECT_EQ(state.viewIndex.read(), c.index);
            EXPECT_EQ(state.historyFilter.read(), c.filter.value_or(before)) << c.index;
            EXPECT_FALSE(state.selectedTag.read().has_value()) << c.index;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(view(i)->isCurrent(), i == c.index);
        }
    }
    // A click on the current view still drops the tag.
    state.selectedTag.write(QStringLiteral("work"));
    // View 7 was the last one clicked in the loop, so this click changes no page and can only
    // clear the tag.
    view(7)->click();
    EXPECT_FALSE(state.selectedTag.read().has_value());
    // Only the eight views can become current: the blank ninth entry (the
    // capture component) and other indices are ignored.
    for (int index : { 8, -1, 99 }) {
        navigateSidebar(state, index);
        EXPECT_EQ(state.viewIndex.read(), 7);
    }
    // The capture component lives in the sidebar without taking part in it: it has no size and
    // lets the mouse through, so it can neither be seen nor be clicked.
    EXPECT_TRUE(sidebar()->captureWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(sidebar()->captureWidget()->size(), QSize(0, 0));
}

TEST_F(SidebarFixture, CountsFollowTheStoreInBothForms)
{
    build();
    const auto badges = [&] {
        QStringList out;
        for (int i = 0; i < 8; ++i)
            out.append(view(i)->badgeText());
        return out;
    };
    // Zero is shown as the digit.
    EXPECT_EQ(badges(), (QStringList { "0", "0", "0", "0", "", "", "", "" }));
    // Two texts and one image, with "a" pinned, give 3, 1, 1 and 2. A pinned text counts under All
    // Items, Pinned and Text alike.
    addTexts({ QStringLiteral("a"), QStringLiteral("b") });
    store().addImageFromPath(QStringLiteral("/tmp/none.png"));
    store().pinSingleItem(QStringLiteral("a"));
    EXPECT_EQ(badges(), (QStringList { "3", "1", "1", "2", "", "", "", "" }));

    collapse(true);
    // The collapsed form gives the counts in its tooltips. Views without a count show their label
    // alone.
    const QStringList tips { "All Items · 3", "Pinned · 1", "Images · 1", "Text · 2", "Tags", "Snippets", "Help",
        "Settings" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view(i)->toolTip(), tips[i]);
    // "a" was the only pinned item, so Pinned falls to 0 and not to an empty text, while "b" and
    // the image remain.
    store().removeSingleItem(QStringLiteral("a"));
    EXPECT_EQ(view(1)->toolTip(), QStringLiteral("Pinned · 0"));
    EXPECT_EQ(view(0)->toolTip(), QStringLiteral("All Items · 2"));
}

TEST_F(SidebarFixture, StaleTagGuardDropsOnlyATagNoRecordCarries)
{
    build();
    addTexts({ QStringLiteral("a"), QStringLiteral("b") });
    // toggleTag adds the tag at the first call and removes it at the second, which the steps below
    // use to take it away again.
    store().toggleTag(QStringLiteral("a"), QStringLiteral("work"));
    store().toggleTag(QStringLiteral("b"), QStringLiteral("work"));
    store().pinSingleItem(QStringLiteral("b"));
    // The cells are written directly because a click on a view would clear the selected tag.
    state.viewIndex.write(1);
    state.selectedTag.write(QStringLiteral("work"));
    // Still carried by "a", which the pinned view hides: stays.
    store().toggleTag(QStringLiteral("b"), QStringLiteral("work"));
    EXPECT_EQ(state.selectedTag.read(), QStringLiteral("work"));
    // The last record with the tag goes: the tag is dropped, the page stays.
    store().removeSingleItem(QStringLiteral("a"));
    EXPECT_FALSE(state.selectedTag.read().has_value());
    EXPECT_EQ(state.viewIndex.read(), 1);
    // The collapsed form guards too.
    collapse(true);
    store().addTextItem(QStringLiteral("c"));
    store().toggleTag(QStringLiteral("c"), QStringLiteral("home"));
    state.selectedTag.write(QStringLiteral("home"));
    // This time the record stays and loses only its tag, which is enough to drop the selection.
    store().toggleTag(QStringLiteral("c"), QStringLiteral("home"));
    EXPECT_FALSE(state.selectedTag.read().has_value());
}

// A tag card opens the history narrowed to its tag: the sidebar then marks
// the tag as the current place (under "Tags", or "Tags" itself when
// collapsed), not "All Items", and the toolbar's back button, like "Tags",
// leads back to the tags.
TEST_F(SidebarFixture, InsideATagTheSidebarShowsTheTagAndTheWayBack)
{
    build();
    addTexts({ QStringLiteral("a"), QStringLiteral("b") });
    store().toggleTag(QStringLiteral("a"), QStringLiteral("work"));
    // Collects the labels of whatever is marked as current, so a comparison with one label also
    // proves that nothing else is marked. The extra entry for an open tag may be missing or
    // hidden; it is prefixed with "tag " to tell it from a view.
    const auto current = [&] {
        QStringList out;
        for (int i = 0; i < 8; ++i)
            if (view(i)->isCurrent())
                out.append(view(i)->label());
        auto *entry = sidebar()->findChild<SidebarViewButton *>(QStringLiteral("sidebarCurrentTag"));
        if (entry && entry->isVisible() && entry->isCurrent())
            out.append(QStringLiteral("tag ") + entry->label());
        return out;
    };
    // Takes the user's way in: the Tags page, then the card. The card exists only while some
    // record carries "work", and opening it leads to page 0 with the tag selected.
    const auto openTag = [&] {
        view(4)->click();
        QWidget *card = home->currentPage()->findChild<QWidget *>(QStringLiteral("tag_work"));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_EQ(state.selectedTag.read(), QStringLiteral("work"));
        ASSERT_EQ(state.viewIndex.read(), 0);
    };
    // Searched for on the page now shown, since opening a tag and going back both change the page.
    const auto backButton
        = [&] { return home->currentPage()->findChild<QAbstractButton *>(QStringLiteral("toolbarBackButton")); };

    openTag();
    EXPECT_EQ(current(), QStringList { "tag work" });
    QAbstractButton *back = backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to Tags"));
    back->click();
    EXPECT_EQ(state.viewIndex.read(), 4);
    EXPECT_FALSE(state.selectedTag.read().has_value());
    EXPECT_EQ(current(), QStringList { "Tags" });

    // Out of the tag by the sidebar, and by a tag that no record carries any more.
    openTag();
    view(4)->click();
    EXPECT_EQ(current(), QStringList { "Tags" });
    openTag();
    // "a" was the only record with the tag, so the tag is dropped while page 0 stays open. That
    // page is then plain All Items, and there is nothing to go back to.
    store().toggleTag(QStringLiteral("a"), QStringLiteral("work"));
    EXPECT_EQ(current(), QStringList { "All Items" });
    EXPECT_FALSE(backButton()->isVisible());

    // Gives "work" to the other record, as openTag needs a card to click.
    store().toggleTag(QStringLiteral("b"), QStringLiteral("work"));
    collapse(true);
    openTag();
    // The page is 0 here too, but the collapsed form has no entry for the tag and marks Tags in
    // its place.
    EXPECT_EQ(current(), QStringList { "Tags" });
    backButton()->click();
    EXPECT_EQ(state.viewIndex.read(), 4);
    EXPECT_EQ(current(), QStringList { "Tags" });
}

TEST_F(SidebarFixture, ProgressLineOnlyWhileRecognitionRuns)
{
    build();
    QWidget *line = sidebar()->progressLine();
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(line->sizeHint().isValid() && line->isVisible() ? line->height() : 0, 0);
    // The two numbers are the images done and the total, shown as 1/3. An empty optional means
    // that no recognition is running, and the line hides.
    state.ocrProgress.write(OcrProgress { 1, 3 });
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(
        line->findChild<QLabel *>(QStringLiteral("ocrProgressText"))->text(), QStringLiteral("Indexing images 1/3"));
    state.ocrProgress.write(std::nullopt);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(SidebarFixture, FootFollowsTheFeatureRequestFlagWithoutARestart)
{
    // Set before build() so that the foot carries this address from the start.
    qputenv("TAVELO_SUPPORT_EMAIL", "support@test.example");
    build();
    int asked = 0;
    // Called once for each form, because the collapsed form is another Sidebar object without the
    // first connection. Calling it twice for the same one would count a click twice.
    const auto footOf = [&] {
        QObject::connect(sidebar(), &Sidebar::requestFeatureClicked, [&] { ++asked; });
        return sidebar()->findChild<QWidget *>(QStringLiteral("sidebarFoot"));
    };
    QWidget *foot = footOf();
    auto *title = foot->findChild<QLabel *>(QStringLiteral("sidebarFootTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("Request a feature"));
    const QString subtitle = foot->findChild<QLabel *>(QStringLiteral("sidebarFootSubtitle"))->text();
    EXPECT_TRUE(subtitle.startsWith(QStringLiteral("support@test.example\nv"))) << subtitle.toStdString();
    QTest::mouseClick(foot, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Only the cell changes and the title found before is read again, so the foot must update in
    // place.
    state.featureRequestsFlag.write(false);
    EXPECT_EQ(title->text(), QStringLiteral("Tavelo"));
    QTest::mouseClick(foot, Qt::LeftButton);
    EXPECT_EQ(asked, 1); // inert

    collapse(true);
    // In the collapsed form the foot is itself a button, and its tooltip carries the text that the
    // expanded form shows as a title.
    auto *button = qobject_cast<QAbstractButton *>(footOf());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Tavelo"));
    button->click();
    EXPECT_EQ(asked, 1);
    state.featureRequestsFlag.write(true);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Request a feature"));
    // Counts on from 1 to 2: the click made while the flag was off added nothing and was not kept
    // for later.
    button->click();
    EXPECT_EQ(asked, 2);
}

TEST_F(SidebarFixture, ToggleSwitchesFormsAndStoresTheChoice)
{
    build();
    EXPECT_EQ(sidebar()->findChild<QWidget *>(QStringLiteral("sidebarCollapseToggle"))->toolTip(),
        QStringLiteral("Collapse sidebar"));
    EXPECT_NE(sidebar()->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField")), nullptr);
    qobject_cast<QAbstractButton *>(sidebar()->findChild<QWidget *>(QStringLiteral("sidebarCollapseToggle")))->click();
    ASSERT_TRUE(waitUntil([&] { return sidebar() && sidebar()->isCollapsed(); }));
    EXPECT_TRUE(waitUntil([&] { return std::get<bool>(prefs.value(state.sidebarCollapsed.key()).result()); }));
    // Waited for, as the width may still be moving when the form has already changed.
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 56; }));
    EXPECT_EQ(sidebar()->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField")), nullptr);
    const auto *toggle = sidebar()->findChild<QWidget *>(QStringLiteral("sidebarCollapseToggle"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Expand sidebar"));
    // Narrow enough to fit the 56 wide strip, yet not squeezed below 32.
    for (int i = 0; i < 8; ++i) {
        EXPECT_GE(view(i)->width(), 32);
        EXPECT_LE(view(i)->width(), 40);
    }
}

TEST_F(SidebarFixture, ExpandedFormResizesByItsEdgeWithinItsRange)
{
    build(1200);
    ASSERT_TRUE(waitUntil([&] { return home->sidebar()->width() == 200; }));
    auto *splitter = home->findChild<QSplitter *>(QStringLiteral("homeSplitter"));
    // QSplitter keeps handle 0 hidden; handle 1 is the one between the sidebar and the page.
    QSplitterHandle *edge = splitter->handle(1);
    const QPoint grab = edge->rect().center();
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    // Positions are relative to the handle, so moving by 120 takes the width from 200 to about
    // 320. The check allows 2 either way.
    QTest::mouseMove(edge, grab + QPoint(120, 0));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grab + QPoint(120, 0));
    EXPECT_TRUE(waitUntil([&] { return std::abs(home->sidebar()->width() - 320) <= 2; })) << home->sidebar()->width();
    QTest::mousePress(edge, Qt::LeftButton, {}, grab);
    // From about 320 this would reach 720, so the width has to stop at its upper limit, and here
    // it must be exactly 400.
    QTest::mouseMove(edge, grab + QPoint(400, 0));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grab + QPoint(400, 0));
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 400; })) << home->sidebar()->width();
}

TEST_F(SidebarFixture, SidebarShownFollowsItsCellInEitherForm)
{
    build();
    ASSERT_TRUE(waitUntil([&] { return home->sidebar()->width() == 200; }));
    state.sidebarShown.write(false); // slides out
    EXPECT_TRUE(waitUntil([&] { return !home->sidebar()->isVisible(); }));
    collapse(true);
    // A change of form puts a new sidebar in place, which must not appear while the sidebar is
    // switched off.
    EXPECT_FALSE(home->sidebar()->isVisible());
    state.sidebarShown.write(true); // slides in, at its form's width
    // Visible as soon as the slide starts; only the width has to be waited for.
    EXPECT_TRUE(home->sidebar()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 56; })) << home->sidebar()->width();
    EXPECT_TRUE(state.sidebarCollapsed.read()); // the form is unchanged
    collapse(false);
    state.sidebarShown.write(false);
    state.sidebarShown.write(true); // turned back half-way
    // The minimum width must return to 200 too. A slide that was turned back could reach the right
    // width and still leave the lower limit of the range wrong.
    EXPECT_TRUE(waitUntil([&] { return home->sidebar()->width() == 200 && home->sidebar()->minimumWidth() == 200; }))
        << home->sidebar()->width();
}

// ---- Capture across a change of form ---------------------------------------

namespace {

// Runs the home screen on a fake clipboard and a fake host that can hold back its answers, so a
// test decides when a clip's check ends.
struct CaptureAcrossForms : ::testing::Test, OneRunOn<FakeCaptureClipboard> {
    FakePasteboardHost host { channels };
    QWidget window;
    WindowManager windowManager { &window };
    HomeScreen *home = nullptr;

    // The history has to be loaded before a clip is offered, or the counts in the tests would
    // depend on when loading ends.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        home = new HomeScreen(ScreenContext { state, windowManager });
        layout->addWidget(home);
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return state.historyStore().loaded(); }));
    }
    // The screen goes first, while the state it uses is still alive, and the stores are flushed
    // after it. Deleting it also takes it out of the window, which therefore does not delete it
    // again.
    void TearDown() override
    {
        delete home;
        state.flushStores();
    }
    // The texts come in the order of the history, newest first. The cast is needed because
    // historyStore() is not const.
    QStringList texts() const
    {
        QStringList out;
        for (const ClipboardItem &item : const_cast<AppState &>(state).historyStore().read())
            out.append(item.text());
        return out;
    }
    // Finds the component of the form now in place, so calls before and after a switch give
    // different objects.
    CaptureWidget *capture() const { return home->sidebar()->findChild<CaptureWidget *>(); }
};

} // namespace

TEST_F(CaptureAcrossForms, SwitchingFormsRestartsCaptureAndLosesNoClip)
{
    CaptureWidget *first = capture();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->captureState().listening());
    EXPECT_EQ(&first->captureState(), &state.capture()) << "the run's one capture";

    // A clip read just before the switch, its concealed check still waiting.
    host.holdConcealedReplies = true;
    clipboard.offer(QStringLiteral("copied during the switch"));
    // One held question means that the clip has been read but is not recorded yet, which is the
    // moment the switch has to fall into.
    ASSERT_TRUE(waitUntil([&] { return host.heldConcealed.size() == 1; }));
    state.sidebarCollapsed.write(true);
    CaptureWidget *second = capture();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->captureState().listening());
    EXPECT_EQ(&second->captureState(), &state.capture()) << "a form's component builds no capture of its own";

    // A clip after the switch is read by the new form's capture only.
    clipboard.offer(QStringLiteral("copied after the switch"));
    // Two held questions, one for each clip. If both forms were still listening, the second clip
    // would be asked about twice.
    ASSERT_TRUE(waitUntil([&] { return host.heldConcealed.size() == 2; }));
    QTest::qWait(20); // the old form is gone by now
    // Answering false says that the clips are not concealed, so both may be recorded, including
    // the one read before the switch.
    for (ChannelReply &reply : host.heldConcealed)
        reply.reply(ChannelResult::success(false));
    host.heldConcealed.clear();
    EXPECT_TRUE(waitUntil([&] { return texts().size() == 2; }));
    EXPECT_EQ(texts(),
        (QStringList { QStringLiteral("copied after the switch"), QStringLiteral("copied during the switch") }));

    // Back to the expanded form: capture goes on, each clip recorded once.
    host.holdConcealedReplies = false;
    state.sidebarCollapsed.write(false);
    clipboard.offer(QStringLiteral("third"));
    EXPECT_TRUE(waitUntil([&] { return texts().size() == 3; }));
    // Time for a second copy of a clip to turn up; without it the count could be checked too early
    // to notice one.
    QTest::qWait(30);
    EXPECT_EQ(texts().size(), 3);
    // One check for each of the three clips, so neither switch made the host answer for the same
    // clip again.
    EXPECT_EQ(host.concealedCalls, 3);
}

// An image copied while the form changes, its check still under way, is
// written once and recorded once, and capture stays on after both switches.
TEST_F(CaptureAcrossForms, AnImageCopiedDuringASwitchMakesOneFileAndOneRecord)
{
    const QString images = folder.path(QStringLiteral("images"));
    // Kept so that the variable can be put back. A null array means that it was not set at all, in
    // which case the guard removes it; the guard also runs when an ASSERT leaves the test early.
    const QByteArray oldDataDir = qgetenv("TAVELO_DATA_DIR");
    qputenv("TAVELO_DATA_DIR", images.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        oldDataDir.isNull() ? void(qunsetenv("TAVELO_DATA_DIR")) : void(qputenv("TAVELO_DATA_DIR", oldDataDir));
    });
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    // The picture is encoded in memory, so the only PNG file in the folder is the one that capture
    // writes.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    host.holdConcealedReplies = true;
    clipboard.offer(std::nullopt, png);
    ASSERT_TRUE(waitUntil([&] { return host.heldConcealed.size() == 1; }));
    // There and back while the check is still held: the clip outlives two forms before its answer
    // comes.
    state.sidebarCollapsed.write(true);
    state.sidebarCollapsed.write(false);
    for (ChannelReply &reply : host.heldConcealed)
        reply.reply(ChannelResult::success(false));
    host.heldConcealed.clear();
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 1; }));
    host.holdConcealedReplies = false;
    clipboard.offer(QStringLiteral("after both switches")); // behind the image in the line
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 2; }));

    // A switch that took the image up again would leave a second file here, even if the history
    // showed a single record.
    EXPECT_EQ(QDir(images).entryList({ QStringLiteral("*.png") }, QDir::Files).size(), 1);
    // The image's record holds the absolute path of its file as its text. It is the older of the
    // two records and so comes last.
    EXPECT_EQ(
        texts().last(), QDir(images).absoluteFilePath(QDir(images).entryList({ QStringLiteral("*.png") }).value(0)));
    // One check for the image and one for the text; the two switches add none.
    EXPECT_EQ(host.concealedCalls, 2);
}
