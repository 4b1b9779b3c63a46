/*
 * Drives the real toolbar, delete-data dialog, search field and home screen in a shown window and
 * checks what comes out in the state cells, the preference store, the clipboard and the toasts.
 * Each window test builds one screen on the fixture's window, acts through clicks, keys or menu
 * actions, and reads the result. State cells are read straight after an action, while stored
 * values and closing dialogs are waited for because they follow later. The rules for delete
 * choices and search suggestions are also tested on plain values, without a window. The search
 * tests share a fixture that puts the search widget in an active window before each test.
 */
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/data_folder.h"
#include "history/delete_selection.h"
#include "history/history_query.h"
#include "history/search_suggestions.h"
#include "ui/common/delete_data_dialog.h"
#include "ui/common/symbol_button.h"
#include "ui/history/history_toolbar.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/search_drop_down.h"
#include "ui/shell/search_widget.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_view_button.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The toolbar above the history, the search field with its drop-down, and the
// delete-data dialog.

namespace {

// Records the addresses QDesktopServices is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of the calls, so its size also tells how often an address was opened.
    QList<QUrl> opened;
public Q_SLOTS:
    // Called by name through the meta-object system, so it has to stay a slot with this name and a
    // single QUrl parameter.
    void open(const QUrl &url) { opened.append(url); }
};

// Adds to the window fixture what the control tests share: putting a screen in the window, reading
// back a stored switch, and finding menu entries by their text.
struct ControlsFixture : WindowFixture {
    // Call it once per test: it installs a layout on the window, and a QWidget takes just one.
    // Adding the screen to that layout makes the window its parent, so the returned pointer is not
    // the caller's to delete and ends with the window.
    template <typename Screen> Screen *build()
    {
        auto *layout = new QVBoxLayout(window.get());
        auto *screen = new Screen(ScreenContext { state, windowManager });
        layout->addWidget(screen);
        showWindow(900, 600);
        return screen;
    }
    // Gives nullopt when the key holds no bool, which keeps "not stored" apart from a stored
    // false. Comparing the result with false is therefore a real check: an empty optional does not
    // equal false.
    std::optional<bool> storedBool(const QString &key)
    {
        const PrefValue value = prefs.value(key).result();
        if (const bool *b = std::get_if<bool>(&value))
            return *b;
        return std::nullopt;
    }
    // Lists the entries in menu order with "---" for a separator, so one comparison covers texts,
    // order and grouping.
    QStringList actionTexts(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out.append(a->isSeparator() ? QStringLiteral("---") : a->text());
        return out;
    }
    // Matches the whole text exactly and returns the first hit, or null if there is none. Many
    // callers use the result unchecked, so changing the wording of an entry means changing it here
    // in the tests too.
    QAction *action(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

// ---- Toolbar ---------------------------------------------------------------

TEST_F(ControlsFixture, ToolbarTitleIsTheTagOrTheViewLabel)
{
    auto *bar = build<HistoryToolbar>();
    // The position in the list is the view index, so index 1 is "Pinned" and index 5 is
    // "Snippets". The order has to match the numbering of the views.
    const QStringList labels { "All Items", "Pinned", "Images", "Text", "Tags", "Snippets", "Help", "Settings" };
    for (int i = 0; i < 8; ++i) {
        state.viewIndex.write(i);
        EXPECT_EQ(bar->title()->text(), labels[i]);
        // A selected tag wins over the view's label whatever the view is. Clearing it has to bring
        // back the label of the same view, which is why the loop checks the label before and
        // after.
        state.selectedTag.write(QStringLiteral("work"));
        EXPECT_EQ(bar->title()->text(), QStringLiteral("Tag: work"));
        state.selectedTag.write(std::nullopt);
        EXPECT_EQ(bar->title()->text(), labels[i]);
    }
}

TEST_F(ControlsFixture, CaptureButtonPausesAndResumesWithItsIconsAndStoresTheSwitch)
{
    auto *bar = build<HistoryToolbar>();
    // Buttons are looked up by these names, so they are part of what the tests rely on, unlike the
    // tooltips, which are checked separately.
    SymbolButton *capture = bar->button(QStringLiteral("toolbarCaptureButton"));
    EXPECT_EQ(capture->symbol(), QStringLiteral("pause"));
    EXPECT_EQ(capture->toolTip(), QStringLiteral("Pause capture"));
    EXPECT_EQ(capture->iconColor(), QColor(Qt::white)); // dark theme
    capture->click();
    EXPECT_FALSE(state.captureEnabled.read());
    EXPECT_EQ(capture->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(capture->toolTip(), QStringLiteral("Resume capture \u2014 clipboard is NOT being recorded"));
    EXPECT_EQ(capture->iconColor(), capture->palette().color(QPalette::Highlight));
    // The cell changes within the click, but the store is written later, hence the wait. The
    // comparison holds once a false is really stored, not while the key is still empty.
    EXPECT_TRUE(waitUntil([&] { return storedBool(state.captureEnabled.key()) == false; }));
    capture->click();
    EXPECT_TRUE(state.captureEnabled.read());
    EXPECT_EQ(capture->symbol(), QStringLiteral("pause"));
    EXPECT_TRUE(waitUntil([&] { return storedBool(state.captureEnabled.key()) == true; }));
    // Paused from elsewhere (the tray): the button follows.
    state.captureEnabled.write(false);
    EXPECT_EQ(capture->symbol(), QStringLiteral("play.fill"));
}

// The capture button's arrow offers timed pauses; paused for a while, the
// tooltip says until when.
TEST_F(ControlsFixture, PauseMenuPausesForAWhile)
{
    auto *bar = build<HistoryToolbar>();
    SymbolButton *capture = bar->button(QStringLiteral("toolbarCaptureButton"));
    EXPECT_EQ(capture->menu(), bar->pauseMenu());
    // This popup mode splits the button: its main part still pauses and resumes at a click, and
    // the arrow beside it opens the menu.
    EXPECT_EQ(capture->popupMode(), QToolButton::MenuButtonPopup);
    const QList<QAction *> actions = bar->pauseMenu()->actions();
    // An assertion that ends the test, because the lines below index the list.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Pause for 10 minutes"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Pause for 1 hour"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Pause until resumed"));

    actions[1]->trigger();
    // Waits for both cells together: capture is off and an end time is set. The tooltip checked
    // next depends on the two of them.
    ASSERT_TRUE(waitUntil([&] { return !state.captureEnabled.read() && state.pausedUntil.read() != 0; }));
    EXPECT_EQ(capture->symbol(), QStringLiteral("play.fill"));
    // The expected time is taken from the cell and not from the clock, so a minute that turns
    // during the test does no harm. An end at 15:20 local time must give a tooltip ending in
    // "15:20".
    const QString end = QDateTime::fromMSecsSinceEpoch(state.pausedUntil.read()).toString(QStringLiteral("HH:mm"));
    EXPECT_TRUE(
        capture->toolTip().startsWith(QStringLiteral("Resume capture \u2014 clipboard is NOT being recorded until ")));
    EXPECT_TRUE(capture->toolTip().endsWith(end)) << capture->toolTip().toStdString();

    // Chosen while a timed pause is running: capture stays off, but the end time goes back to 0,
    // which stands for a pause without an end. The tooltip loses its time accordingly.
    actions[2]->trigger();
    ASSERT_TRUE(waitUntil([&] { return state.pausedUntil.read() == 0; }));
    EXPECT_FALSE(state.captureEnabled.read());
    EXPECT_EQ(capture->toolTip(), QStringLiteral("Resume capture \u2014 clipboard is NOT being recorded"));
    capture->click();
    EXPECT_TRUE(state.captureEnabled.read());
}

TEST_F(ControlsFixture, SortMenuSetsTheOrderAndTogglesTrimming)
{
    auto *bar = build<HistoryToolbar>();
    EXPECT_EQ(bar->button(QStringLiteral("toolbarSortButton"))->toolTip(), QStringLiteral("Sort by"));
    EXPECT_EQ(actionTexts(bar->sortMenu()),
        (QStringList { "Newest", "Oldest", "Pinned", "Images", "Text", "---", "Always trim copied text" }));
    // "Newest" comes last because it is the order at the start. Tried first, it would pass even if
    // the entry did nothing.
    const struct {
        const char *entry;
        SortBy order;
    } cases[] = { { "Oldest", SortBy::oldest }, { "Pinned", SortBy::pinned }, { "Images", SortBy::images },
        { "Text", SortBy::text }, { "Newest", SortBy::newest } };
    for (const auto &c : cases) {
        action(bar->sortMenu(), QString::fromLatin1(c.entry))->trigger();
        EXPECT_EQ(state.sortOrder.read(), c.order) << c.entry;
    }
    EXPECT_FALSE(storedBool(QStringLiteral("tavelo.sortOrder")).has_value());

    // Twice: back where it was, in the cell and in the store.
    action(bar->sortMenu(), QStringLiteral("Always trim copied text"))->trigger();
    EXPECT_TRUE(state.alwaysTrimCopiedText.read());
    EXPECT_TRUE(waitUntil([&] { return storedBool(QStringLiteral("taveloalwaystrim")) == true; }));
    // The tick is part of the entry's text, so once trimming is on the entry has to be looked up
    // again under its new wording.
    QAction *checked = action(bar->sortMenu(), QStringLiteral("\u2713 Always trim copied text"));
    ASSERT_NE(checked, nullptr);
    checked->trigger();
    EXPECT_FALSE(state.alwaysTrimCopiedText.read());
    // Switching off stores a false and does not remove the key; an empty key would fail this
    // comparison.
    EXPECT_TRUE(waitUntil([&] { return storedBool(QStringLiteral("taveloalwaystrim")) == false; }));
    EXPECT_NE(action(bar->sortMenu(), QStringLiteral("Always trim copied text")), nullptr);
}

TEST_F(ControlsFixture, LayoutThemeAndSidebarButtons)
{
    auto *bar = build<HistoryToolbar>();
    EXPECT_EQ(actionTexts(bar->layoutMenu()), (QStringList { "Grid", "Expandable" }));
    // Grid is the layout at the start, so Expandable goes first and the way back to Grid is then a
    // real change.
    action(bar->layoutMenu(), QStringLiteral("Expandable"))->trigger();
    EXPECT_EQ(state.desiredLayout.read(), DesiredLayout::expandable);
    action(bar->layoutMenu(), QStringLiteral("Grid"))->trigger();
    EXPECT_EQ(state.desiredLayout.read(), DesiredLayout::grid);

    SymbolButton *theme = bar->button(QStringLiteral("toolbarThemeButton"));
    EXPECT_EQ(theme->toolTip(), QStringLiteral("Theme Mode"));
    EXPECT_EQ(theme->symbol(), QStringLiteral("sun.max")); // dark
    // One click leaves the dark theme. The symbol shows the theme a click would lead to: the sun
    // while it is dark, the moon while it is light.
    theme->click();
    EXPECT_FALSE(state.darkMode.read());
    EXPECT_EQ(theme->symbol(), QStringLiteral("moon"));
    EXPECT_EQ(theme->iconColor(), theme->palette().color(QPalette::PlaceholderText)); // grey on light
    EXPECT_TRUE(waitUntil([&] { return storedBool(QStringLiteral("tavleotheme")) == false; }));

    SymbolButton *sidebar = bar->button(QStringLiteral("toolbarSidebarButton"));
    EXPECT_EQ(sidebar->toolTip(), QStringLiteral("Toggle sidebar"));
    sidebar->click();
    EXPECT_FALSE(state.sidebarShown.read());
    sidebar->click();
    EXPECT_TRUE(state.sidebarShown.read());
    // Showing and collapsing the sidebar are two separate cells. This button switches the first,
    // and the two clicks must leave the second as it was, in the state and in the store.
    EXPECT_FALSE(state.sidebarCollapsed.read());
    EXPECT_FALSE(storedBool(state.sidebarCollapsed.key()).has_value());
}

// The sort and layout menus check the current choice, one at a time, and
// follow their cells when another control changes them.
TEST_F(ControlsFixture, SortAndLayoutMenusCheckTheCurrentChoice)
{
    auto *bar = build<HistoryToolbar>();
    // Collects all checked entries instead of stopping at the first, so comparing with a list of
    // one also proves that no second entry is checked.
    const auto checked = [&](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            if (a->isChecked())
                out.append(a->text());
        return out;
    };
    EXPECT_EQ(checked(bar->sortMenu()), QStringList { "Newest" });
    EXPECT_EQ(checked(bar->layoutMenu()), QStringList { "Grid" });
    // "Newest" stands at the end twice: choosing the entry that is already checked must leave it
    // checked, where a plain checkable action would switch itself off.
    for (const char *entry : { "Oldest", "Pinned", "Images", "Text", "Newest", "Newest" }) {
        action(bar->sortMenu(), QString::fromLatin1(entry))->trigger();
        EXPECT_EQ(checked(bar->sortMenu()), QStringList { QString::fromLatin1(entry) });
    }
    action(bar->layoutMenu(), QStringLiteral("Expandable"))->trigger();
    EXPECT_EQ(checked(bar->layoutMenu()), QStringList { "Expandable" });
    // Changed elsewhere (a shortcut, another window): the checks follow.
    state.sortOrder.write(SortBy::images);
    // Written to the cell directly, past the menu, so the check mark can move only if the menu
    // listens to the cell.
    state.desiredLayout.write(DesiredLayout::grid);
    EXPECT_EQ(checked(bar->sortMenu()), QStringList { "Images" });
    EXPECT_EQ(checked(bar->layoutMenu()), QStringList { "Grid" });
    // The trimming entry is no choice among the orders: it keeps its own mark.
    EXPECT_FALSE(action(bar->sortMenu(), QStringLiteral("Always trim copied text"))->isCheckable());
}

TEST_F(ControlsFixture, FolderButtonOpensTheDataFolder)
{
    // Set before the click so that the button resolves to the test's own folder. The variable
    // belongs to the whole process and is removed again below, or later tests would see it too.
    qputenv("TAVELO_DATA_DIR", folder.path(QStringLiteral("data")).toUtf8());
    UrlRecorder recorder;
    // Takes over the "file" scheme for the process, so the click ends in the recorder and no file
    // manager opens. The handler is given as a slot name, which is why the recorder needs
    // Q_OBJECT.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    auto *bar = build<HistoryToolbar>();
    SymbolButton *open = bar->button(QStringLiteral("toolbarFolderButton"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open App Folder"));
    open->click();
    // Undone before the first ASSERT, which returns from the test when it fails. Otherwise the
    // handler would still point at the recorder after it has gone out of scope, and the variable
    // would stay set.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qunsetenv("TAVELO_DATA_DIR");
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].scheme(), QStringLiteral("file"));
    EXPECT_EQ(recorder.opened[0].toLocalFile(), folder.path(QStringLiteral("data")));
}

// ---- Delete-data dialog ----------------------------------------------------

TEST(DeleteSelectionRules, BoxesRowsAndAcceptance)
{
    using enum ItemsToDelete;
    // The names spell the contents: t is text, p is pinned, tp is both, and ti is text with
    // images.
    const DeleteSelection none, t { text }, p { pinned }, tp { text, pinned }, ti { text, images };
    // Which boxes show checked (text, images, pinned).
    const struct {
        // Pinned counts only beside text or images. The selection { pinned } shows three empty
        // boxes and is refused, while { text, pinned } shows both boxes checked and is accepted.
        DeleteSelection selection;
        // The first three members share their names with the enumerators brought in above. In the
        // loop, c.text is the expected value and plain text is the enumerator.
        bool text, images, pinned, accepted;
    } shown[] = { { none, false, false, false, false }, { t, true, false, false, true },
        { p, false, false, false, false }, { tp, true, false, true, true }, { ti, true, true, false, true },
        { { images, pinned }, false, true, true, true } };
    for (const auto &c : shown) {
        EXPECT_EQ(deleteBoxChecked(c.selection, text), c.text);
        EXPECT_EQ(deleteBoxChecked(c.selection, images), c.images);
        EXPECT_EQ(deleteBoxChecked(c.selection, pinned), c.pinned);
        EXPECT_EQ(deleteSelectionAccepted(c.selection), c.accepted);
    }
    // Clicks: the box acts on what it shows, the row on the selection.
    EXPECT_EQ(afterDeleteBoxClick(none, pinned), none);
    // Pinned cannot be the first choice by either way of clicking, because it only widens a choice
    // of text or images.
    EXPECT_EQ(afterDeleteRowClick(none, pinned), none);
    EXPECT_EQ(afterDeleteBoxClick(t, pinned), tp);
    // With text chosen the pinned box shows its true state, so a second click takes pinned out
    // again.
    EXPECT_EQ(afterDeleteBoxClick(tp, pinned), t);
    // Taking away text leaves pinned in the selection although its box now shows unchecked.
    // Choosing text again would therefore show both boxes checked.
    EXPECT_EQ(afterDeleteBoxClick(tp, text), p);
    EXPECT_EQ(afterDeleteBoxClick(p, pinned), p); // shows unchecked: selecting changes nothing
    // The same selection as in the line before, but the row looks at what is selected and not at
    // what is shown, so here pinned does go.
    EXPECT_EQ(afterDeleteRowClick(p, pinned), none);
    EXPECT_EQ(afterDeleteRowClick(t, text), none);
    EXPECT_EQ(afterDeleteRowClick(none, images), DeleteSelection { images });
    EXPECT_EQ(afterDeleteBoxClick(t, images), ti);
}

TEST_F(ControlsFixture, DeleteDialogFromTheToolbarClearsByTheChoicesAndKeepsThem)
{
    auto *bar = build<HistoryToolbar>();
    addTexts({ QStringLiteral("keep pinned"), QStringLiteral("plain") });
    // Pinned so that one entry has to survive a deletion that covers text but not pinned items.
    store().pinSingleItem(QStringLiteral("keep pinned"));
    bar->button(QStringLiteral("toolbarDeleteButton"))->click();
    auto *dialog = window->findChild<DeleteDataDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->accessibleName(), QStringLiteral("Delete clipboard items"));
    EXPECT_TRUE(dialog->isModal());
    auto *remove = dialog->findChild<QPushButton *>(QStringLiteral("deleteSelectedButton"));

    // Nothing chosen, then the pinned row or box alone: refused.
    QTest::mouseClick(dialog->row(2), Qt::LeftButton);
    // Rows and boxes are numbered alike: 0 is text, 1 is images, 2 is pinned. With nothing else
    // chosen, the clicks on row and box both leave the selection empty.
    dialog->box(2)->click();
    EXPECT_TRUE(state.itemsToDelete.read().isEmpty());
    remove->click();
    // Uses value() because it yields an empty string when no toast came, so the comparison fails
    // cleanly where operator[] would read past the end.
    EXPECT_EQ(toasts.shown.value(0), QStringLiteral("Please select at least one item to delete."));
    EXPECT_TRUE(dialog->isVisible());

    // A click on the row's label toggles "Delete text".
    QTest::mouseClick(dialog->row(0), Qt::LeftButton, {}, QPoint(dialog->row(0)->width() - 5, 5));
    // The click landed five pixels from the row's right edge, away from the box, so the box can be
    // checked only if the whole row reacts.
    EXPECT_TRUE(dialog->box(0)->isChecked());
    remove->click();
    EXPECT_EQ(toasts.shown.value(1), QStringLiteral("Deleted items successfully"));
    // The dialog object goes away some time after the button's click, so its end is waited for.
    // This also makes sure that the next dialog found is a new one.
    EXPECT_TRUE(waitUntil([&] { return window->findChild<DeleteDataDialog *>() == nullptr; }));
    ASSERT_EQ(store().read().size(), 1);
    EXPECT_EQ(store().read()[0].text(), QStringLiteral("keep pinned"));

    // Opened again: the choices of last time.
    auto *again = openDeleteDataDialog(state, window.get());
    // The dialog is a new object, so the checked box can come only from the selection kept in the
    // state, which a successful deletion does not reset.
    EXPECT_TRUE(again->box(0)->isChecked());
    EXPECT_FALSE(again->box(1)->isChecked());
    again->box(2)->click();
    EXPECT_TRUE(again->box(2)->isChecked());
    again->box(0)->click(); // pinned alone now: its box shows unchecked
    EXPECT_FALSE(again->box(2)->isChecked());
    // Unchecking text has left pinned behind: the box looks empty, yet the cell still holds {
    // pinned }.
    EXPECT_EQ(state.itemsToDelete.read(), DeleteSelection { ItemsToDelete::pinned });
    // Closing deletes nothing, and it keeps the current choices as they are, even one that the
    // delete button would refuse.
    again->findChild<QPushButton *>(QStringLiteral("deleteDataCloseButton"))->click();
    EXPECT_EQ(store().read().size(), 1);
    EXPECT_EQ(state.itemsToDelete.read(), DeleteSelection { ItemsToDelete::pinned });
}

// With all three choices the dialog says that the backups of unreadable
// history go too; with fewer it says nothing of them.
TEST_F(ControlsFixture, DeleteDialogSaysWhenBackupsGoToo)
{
    build<HistoryToolbar>();
    auto *dialog = openDeleteDataDialog(state, window.get());
    QLabel *note = dialog->findChild<QLabel *>(QStringLiteral("deleteDataBackupsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Backups of unreadable history are deleted too."));
    // Asks whether the note would show within the dialog, whatever the state of the dialog itself
    // on the screen.
    const auto shown = [&] { return note->isVisibleTo(dialog); };
    EXPECT_FALSE(shown());
    dialog->box(0)->click();
    dialog->box(1)->click();
    EXPECT_FALSE(shown());
    dialog->box(2)->click();
    EXPECT_TRUE(shown());
    // Two choices are left, text and pinned, so the note goes again. It depends on the full set
    // and not on the pinned box that brought it up.
    dialog->box(1)->click();
    EXPECT_FALSE(shown());
    dialog->findChild<QPushButton *>(QStringLiteral("deleteDataCloseButton"))->click();
}

// ---- Search ----------------------------------------------------------------

TEST(SearchSuggestionRules, KeysLabelsAndTheCaseRule)
{
    // One entry of each kind that matters: a text, an image with recognised text that has blanks
    // around it, and an image without any.
    const ClipboardItems items {
        ClipboardItem(QStringLiteral("Hello World"), QStringLiteral("2024-01-01T00:00:03.000")),
        ClipboardItem(
            QStringLiteral("/data/a.png"), QStringLiteral("2024-01-01T00:00:02.000"), ClipboardItem::kTypeImage)
            .withOcr(QStringLiteral("  Invoice WORLD \n"), true),
        ClipboardItem(
            QStringLiteral("/data/b.png"), QStringLiteral("2024-01-01T00:00:01.000"), ClipboardItem::kTypeImage),
    };
    // An image is searched by its recognised text with the ends trimmed. Without such text the key
    // is empty and the row is labelled "Image", a word that is shown but not part of the key.
    EXPECT_EQ(searchMatchKey(items[1]), QStringLiteral("Invoice WORLD"));
    EXPECT_EQ(searchSuggestionLabel(items[1], 300), QStringLiteral("Invoice WORLD"));
    EXPECT_EQ(searchMatchKey(items[2]), QString());
    EXPECT_EQ(searchSuggestionLabel(items[2], 300), QStringLiteral("Image"));
    SearchSuggestions suggestions;
    // One object serves all the calls, so what it worked out for one text must not show up in the
    // answer for the next.
    const auto rows = [&](const QString &typed) {
        const std::vector<qsizetype> &r = suggestions.filter(items, typed);
        return std::vector<qsizetype>(r.begin(), r.end());
    };
    // An empty text matches everything, including the image whose key is empty.
    EXPECT_EQ(rows(QString()), (std::vector<qsizetype> { 0, 1, 2 }));
    EXPECT_EQ(rows(QStringLiteral("wORLD")), (std::vector<qsizetype> { 0, 1 }));
    EXPECT_EQ(rows(QStringLiteral("png")), (std::vector<qsizetype> {})); // paths are not searched
    // The image's key is trimmed: no blank after "WORLD" any more.
    EXPECT_EQ(rows(QStringLiteral("world ")), (std::vector<qsizetype> {}));
}

TEST(SearchSuggestionRules, OnTheHistorysOwnSearchOneRecordTellsAllOrNone)
{
    ClipboardItems items;
    // The times run backwards, from second 9 for entry 0 to second 4 for entry 5, and the image
    // follows with second 0. The list is thus newest first from the start. Entries 1, 3 and 5
    // contain "odd".
    for (int i = 0; i < 6; ++i)
        items.append(ClipboardItem(QStringLiteral("Note %1 %2").arg(i).arg(i % 2 ? QStringLiteral("odd") : QString()),
            QStringLiteral("2024-01-01T00:00:0%1.000").arg(9 - i)));
    items.append(ClipboardItem(
        QStringLiteral("/data/x.png"), QStringLiteral("2024-01-01T00:00:00.000"), ClipboardItem::kTypeImage)
                     .withOcr(QStringLiteral(" odd scan "), true));
    HistoryQuery query;
    // Found, not found (the list left unsearched), blanks at an end, empty.
    for (const QString &typed :
        { QStringLiteral("ODD"), QStringLiteral("zzz"), QStringLiteral("odd "), QStringLiteral(" odd"), QString() }) {
        // Blanks decide which rows match. The image's trimmed key "odd scan" contains "odd " but
        // not " odd", while "Note 1 odd" contains " odd" but not "odd ". A list already searched
        // by the history must still be judged by the suggestions' own keys.
        const ClipboardItems shown = query.run(items, SortBy::all, SortBy::newest, std::nullopt, typed);
        // Two objects, so the quick way cannot pass by reusing what the full filter has just
        // worked out.
        SearchSuggestions a, b;
        const std::vector<qsizetype> each = a.filter(shown, typed);
        EXPECT_EQ(b.filterSearched(shown, typed), each) << typed.toStdString();
    }
}

namespace {

// Puts the search widget in the window as its one screen. Tests on this fixture must not call
// build() again.
struct SearchFixture : ControlsFixture {
    // Both pointers are borrowed: the widget belongs to the window, and the field belongs to the
    // widget.
    SearchWidget *search = nullptr;
    QLineEdit *field = nullptr;

    void SetUp() override
    {
        search = build<SearchWidget>();
        field = search->field();
        // Key events and focus checks need an active window; in an inactive one hasFocus() stays
        // false however often the field is given the focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QStringList rows()
    {
        // Brings the list up to date at once, since after typing it follows only in a later turn
        // of the event loop.
        search->refreshDropDown();
        QStringList out;
        for (int r = 0; r < search->suggestions().rowCount(); ++r)
            out.append(search->suggestions().index(r, 0).data().toString());
        return out;
    }
};

} // namespace

TEST_F(SearchFixture, EveryKeystrokeSetsTheQueryAsTyped)
{
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search & tap to copy"));
    EXPECT_TRUE(field->isClearButtonEnabled());
    QStringList seen;
    // Keeps each value the query takes and not just the last, so keystrokes merged into one late
    // write would show up as a shorter list.
    state.searchQuery.listen(field, [&](const QString &q) { seen.append(q); });
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Ab "));
    EXPECT_EQ(seen, (QStringList { "A", "Ab", "Ab " })); // no delay, trimming or case folding
    EXPECT_EQ(state.searchQuery.read(), QStringLiteral("Ab ")); // the one search text
}

TEST_F(SearchFixture, DropDownListsTheShownMatchesAndKeysChooseOne)
{
    addTexts({ QStringLiteral("alpha one"), QStringLiteral("beta"), QStringLiteral("Alpha two") });
    field->setFocus();
    // Newest entries come first in the list, so the one added last is in row 0.
    QTest::keyClick(field, Qt::Key_Down); // asks for the list
    EXPECT_EQ(rows(), (QStringList { "Alpha two", "beta", "alpha one" })); // empty field: everything
    EXPECT_TRUE(search->dropDown()->isVisible());
    QTest::keyClicks(field, QStringLiteral("ALPHA"));
    EXPECT_EQ(rows(), (QStringList { "Alpha two", "alpha one" }));
    // Typing puts the choice on the first match, so Return works without an arrow key. The two
    // Downs below then go from row 0 to 1 and stay there.
    EXPECT_EQ(search->dropDown()->currentIndex().row(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down); // stays on the last row
    EXPECT_EQ(search->dropDown()->currentIndex().row(), 1);
    // Up to row 0 and Down to row 1 again, so Return takes "alpha one". Had the extra Down above
    // been counted, Up would have ended on row 1 instead.
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("alpha one"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(state.searchQuery.read().isEmpty());
    EXPECT_FALSE(search->dropDown()->isVisible());
    EXPECT_TRUE(toasts.shown.isEmpty()); // no message

    // Escape closes the drop-down and leaves the text.
    QTest::keyClicks(field, QStringLiteral("bet"));
    // Opens the list without waiting for the event loop, so that Escape has something to close.
    search->refreshDropDown();
    ASSERT_TRUE(search->dropDown()->isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(search->dropDown()->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("bet"));
}

TEST_F(SearchFixture, ChoosingAnImageCopiesItsRecognisedTextAndTrimmingApplies)
{
    store().addImageFromPath(QStringLiteral("/data/plain.png"));
    store().addImageFromPath(QStringLiteral("/data/scan.png"));
    store().setOcrResult(QStringLiteral("/data/scan.png"), QStringLiteral("  total due \n"));
    addTexts({ QStringLiteral("  padded\r\ntext  ") });
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    // This one listing supplies the row numbers for all the choices below, so they rely on the
    // rows keeping their places after a choice.
    const QStringList labels = rows();
    // Compared as sets, since the order does not matter here. In a label the carriage return and
    // the line feed each become a blank, which gives the two blanks between "padded" and "text".
    EXPECT_EQ(
        QSet<QString>(labels.begin(), labels.end()), (QSet<QString> { "  padded  text  ", "total due", "Image" }));
    const int padded = int(labels.indexOf(QStringLiteral("  padded  text  ")));
    search->choose(int(labels.indexOf(QStringLiteral("total due"))));
    // The recognised text is offered trimmed even though the trimming switch is still off; for
    // plain text the switch decides.
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("total due"));
    search->choose(int(labels.indexOf(QStringLiteral("Image"))));
    EXPECT_EQ(clipboard.offeredText, QString()); // an image without text copies an empty text
    search->choose(padded);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("  padded\r\ntext  ")); // untouched while trimming is off
    state.alwaysTrimCopiedText.write(true);
    search->choose(padded);
    // Trimming cuts the blanks at both ends and also turns the inner "\r\n" into "\n".
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("padded\ntext"));
}

// Choosing an entry of megabytes: its row and the field show its start, the
// search never runs with the whole text, and the clipboard gets all of it.
TEST_F(SearchFixture, ChoosingALongEntryCopiesItWholeAndShowsItsStart)
{
    QString text = QStringLiteral("long entry\n");
    // Stops at the first length of two million characters or more. The text ends in a blank, so
    // the comparison with the clipboard would also notice a trimmed end.
    while (text.size() < 2'000'000)
        text += QStringLiteral("some words of a long text ");
    addTexts({ text });
    // Keeps the longest query seen, because the field is emptied after the choice and its last
    // value would tell nothing.
    qsizetype longestQuery = 0;
    state.searchQuery.listen(field, [&](const QString &query) { longestQuery = qMax(longestQuery, query.size()); });
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    const QStringList labels = rows();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.first().startsWith(QStringLiteral("long entry some words")));
    EXPECT_LT(labels.first().size(), 1000);
    search->choose(0);
    // The offer may come after choose() has returned, so it is waited for. As an ASSERT it also
    // guards the dereference in the next line.
    ASSERT_TRUE(waitUntil([&] { return clipboard.offeredText.has_value(); }));
    EXPECT_EQ(*clipboard.offeredText, text);
    // Above zero proves that the start of the entry did pass through the field and the query; the
    // upper limit proves that the two million characters did not.
    EXPECT_GT(longestQuery, 0);
    EXPECT_LT(longestQuery, 10'000);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(SearchFixture, AtMostSevenRowsOfThirtyShowAndTheRestScroll)
{
    for (int i = 0; i < 12; ++i)
        store().addTextItem(QStringLiteral("entry %1").arg(i));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(rows().size(), 12);
    SearchDropDown *list = search->dropDown();
    EXPECT_EQ(list->sizeHintForRow(0), 30);
    // Seven rows of 30 make 210 pixels, plus the frame at top and bottom: with a frame of 1 the
    // list is 212 high. The other five rows have to be scrolled to.
    EXPECT_EQ(list->height(), 7 * 30 + 2 * list->frameWidth());
    // Eleven steps down from row 0 reach row 11, the last of the twelve, and the list has to
    // scroll to keep it in view.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 11);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

// The drop-down opens when the user types or presses Down, never because the
// field got the keyboard, and closes again when the field is emptied.
TEST_F(SearchFixture, DropDownOpensOnTypingOrDownNotOnFocus)
{
    addTexts({ QStringLiteral("alpha"), QStringLiteral("beta") });
    SearchDropDown *list = search->dropDown();
    const auto settled = [] { QCoreApplication::processEvents(); }; // the list follows in the next turn
    field->setFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    windowManager.searchFocus().requestFocus(); // Ctrl+F
    // Lets a late opening happen before the check; without this turn the list would still be
    // closed even if focus did open it.
    settled();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(list->isVisible());

    QTest::keyClicks(field, QStringLiteral("al"));
    QTRY_VERIFY(list->isVisible());
    EXPECT_EQ(rows(), QStringList { "alpha" });
    // Two keys for the two letters of "al". The field must be empty for the list to close by
    // itself.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace); // emptied: closed
    settled();
    EXPECT_FALSE(list->isVisible());

    QTest::keyClick(field, Qt::Key_Down); // everything on an empty field
    // Checked without a turn of the event loop: Down opens the list at once, whereas typing opens
    // it a little later.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->model()->rowCount(), 2);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // Focus that leaves and comes back does not bring it back.
    field->clearFocus();
    field->setFocus();
    settled();
    EXPECT_FALSE(list->isVisible());
    // Nor does text set from elsewhere (the run's one search text).
    state.searchQuery.write(QStringLiteral("be"));
    settled();
    // Shows that the text did arrive in the field, so the closed list is not just the result of a
    // write that went nowhere.
    EXPECT_EQ(field->text(), QStringLiteral("be"));
    EXPECT_FALSE(list->isVisible());
}

// A press outside the open drop-down closes it and still reaches its target:
// one click on a sidebar entry both closes the list and chooses the view, on
// the history and the snippets page alike. Presses on the list and in the
// field keep it open, and a row clicked is chosen.
TEST_F(ControlsFixture, PressOutsideTheDropDownClosesItAndReachesItsTarget)
{
    // The whole home screen is needed here, because the press has to travel from the search
    // field's list to a sidebar button.
    auto *home = build<HomeScreen>();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    addTexts({ QStringLiteral("apple"), QStringLiteral("apricot"), QStringLiteral("pear") });
    auto *search = home->findChild<SearchWidget *>();
    ASSERT_NE(search, nullptr);
    QLineEdit *field = search->field();
    SearchDropDown *list = search->dropDown();
    auto *sidebar = qobject_cast<Sidebar *>(home->sidebar());
    ASSERT_NE(sidebar, nullptr);

    // View 0 is "All Items" and view 5 is "Snippets", numbered as in the toolbar's titles.
    for (const int page : { 0, 5 }) {
        navigateSidebar(state, 0); // the list is of the history's "All Items"
        navigateSidebar(state, page);
        QTest::mouseClick(field, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->isVisible()) << page; // focus alone: no list over the sidebar
        QTest::keyClicks(field, QStringLiteral("ap"));
        QTRY_VERIFY(list->isVisible());
        // A click inside the field while the list is open, near its left end, counts as a press in
        // the field and not outside.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
        EXPECT_TRUE(list->isVisible()) << page;

        // A sidebar entry (it never takes the keyboard from the field).
        QTest::mouseClick(sidebar->viewButton(1), Qt::LeftButton);
        EXPECT_FALSE(list->isVisible()) << page;
        // The same click that closed the list has also switched the view, so it was not swallowed
        // on the way.
        EXPECT_EQ(state.viewIndex.read(), 1) << page;
        EXPECT_TRUE(field->hasFocus());
        // Leaves an empty field for the next round; otherwise the letters typed there would be
        // added to "ap".
        field->clear();
    }

    // A row clicked is chosen: copied, the field cleared, the list closed.
    navigateSidebar(state, 0);
    QTest::keyClicks(field, QStringLiteral("pe"));
    QTRY_VERIFY(list->isVisible());
    // The rectangle is in the coordinates of the viewport, which is why the mouse events go there
    // and not to the list itself.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // Press and release are sent apart to show that the press alone leaves the list open and that
    // the row has been chosen once the button is released.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(list->isVisible());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("pear"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(ControlsFixture, SearchTextOutlivesTheFieldAndCtrlFUsesTheRunsFocus)
{
    auto *home = build<HomeScreen>();
    addTexts({ QStringLiteral("apple"), QStringLiteral("pear") });
    QLineEdit *field = home->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("pea"));
    // One of the two entries contains "pea", so a size of 1 shows that the query is filtering the
    // history itself and not just the drop-down.
    EXPECT_EQ(state.historyView().read().size(), 1);
    state.sidebarCollapsed.write(true); // the field goes, the query stays
    EXPECT_EQ(state.searchQuery.read(), QStringLiteral("pea"));
    EXPECT_EQ(state.historyView().read().size(), 1);
    state.sidebarCollapsed.write(false);
    // Looked up again because expanding the sidebar brings a new field; the pointer from before
    // the collapse must not be used any more. The new field takes its text from the query.
    field = home->findChild<QLineEdit *>(QStringLiteral("sidebarSearchField"));
    EXPECT_EQ(field->text(), QStringLiteral("pea"));
    windowManager.searchFocus().requestFocus();
    EXPECT_TRUE(field->hasFocus());
    // The request selects the whole text as well, so the next key typed replaces the old search.
    EXPECT_EQ(field->selectedText(), QStringLiteral("pea"));
}

#include "navigation_controls_test.moc"
