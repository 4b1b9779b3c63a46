/*
 * Drives the history page, the tag editor and the tags page with simulated clicks and keys, then
 * checks the store, the shared state and the texts on screen. A test usually fills the store
 * first, calls build() to create the widgets and only then acts, since the helpers for cards and
 * bar need a built page. Dialogs are looked up after the gesture that opens them, and a null
 * result means that none is open. Store and state are mostly read straight after an action, while
 * changes that reach the widgets later are awaited with waitUntil(). One test works on the store
 * alone and counts its updates.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "history_page_fixture.h"
#include "record_keys.h"
#include "ui/common/alert_dialog.h"
#include "ui/common/delete_data_dialog.h"
#include "ui/history/bulk_action_bar.h"
#include "ui/history/bulk_actions.h"
#include "ui/history/tag_editor_dialog.h"
#include "ui/history/tags_page.h"

using namespace tavelo;
using namespace tavelo::testing;

// The bulk bar over a selection (its texts, pin, tag and delete with their
// dialogs and toasts), the tag editor of a card and the tags page.

namespace {

struct BulkFixture : HistoryPageFixture {
    BulkActionBar &bar() { return *page->bulkBar(); }
    // Replaces the whole selection in the state without any click, so a test can also select
    // entries that a search hides.
    void select(const QStringList &texts) { state.selectedItems.write(keys(texts)); }
    QStringList barTexts()
    {
        return { bar().countLabel()->text(), bar().pinButton()->text(), bar().tagButton()->text(),
            bar().deleteButton()->text() };
    }
};

} // namespace

TEST_F(BulkFixture, BarShowsTheSelectionAndClears)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b") });
    build();
    // The bar has its full height even while hidden, before anything has been selected.
    EXPECT_FALSE(bar().isVisible());
    EXPECT_EQ(bar().height(), 38);
    // The click goes to the viewport, the widget inside the grid that receives the mouse, and Ctrl
    // makes it select the card.
    QTest::mouseClick(
        grid().viewport(), Qt::LeftButton, Qt::ControlModifier, partRect(QStringLiteral("a"), CardPart::card).center());
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(barTexts(), (QStringList { "1 selected", "Pin 1", "Tag 1\u2026", "Delete 1" }));
    EXPECT_EQ(bar().clearButton()->toolTip(), QStringLiteral("Clear selection (Esc)"));
    // The layout switch keeps the bar.
    state.desiredLayout.write(DesiredLayout::expandable);
    EXPECT_TRUE(bar().isVisible());
    QTest::mouseClick(bar().clearButton(), Qt::LeftButton);
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
    // Clearing drops the anchor as well as the selected keys, so no later range selection can
    // start from a card that is no longer selected.
    EXPECT_EQ(state.selectionAnchor.read(), std::nullopt);
}

TEST_F(BulkFixture, PinAllWhenMixedUnpinAllWhenAllPinned)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    store().pinSingleItem(QStringLiteral("a"));
    build();
    select({ "a", "b" });
    // "a" is pinned and "b" is not, so the button pins. Its number is the size of the selection,
    // 2, not the one entry that still lacks a pin.
    EXPECT_EQ(bar().pinButton()->text(), QStringLiteral("Pin 2"));
    QTest::mouseClick(bar().pinButton(), Qt::LeftButton);
    EXPECT_TRUE(record("a")->pinned());
    EXPECT_TRUE(record("b")->pinned());
    EXPECT_FALSE(record("c")->pinned());
    // The action empties the selection, which is why the same two entries are selected again
    // below. Pinning shows no toast.
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());

    // Both entries are pinned now, so the same button offers the opposite action.
    select({ "a", "b" });
    EXPECT_EQ(bar().pinButton()->text(), QStringLiteral("Unpin 2"));
    QTest::mouseClick(bar().pinButton(), Qt::LeftButton);
    EXPECT_FALSE(record("a")->pinned());
    EXPECT_FALSE(record("b")->pinned());
}

TEST_F(BulkFixture, DeleteAsksForSeveralOrPinnedEntries)
{
    addTexts(
        { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("p") });
    store().pinSingleItem(QStringLiteral("p"));
    build();
    // Three hidden by a search are deleted too, once the user says so.
    select({ "a", "b", "c" });
    state.searchQuery.write(QStringLiteral("a"));
    EXPECT_EQ(bar().countLabel()->text(), QStringLiteral("3 selected"));
    QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
    AlertDialog *several = dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    ASSERT_NE(several, nullptr);
    EXPECT_EQ(several->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Delete 3 items?"));
    // Opening the dialog deletes nothing: all 5 entries are there until its Delete is pressed, and
    // then 5 - 3 leaves "d" and "p".
    EXPECT_EQ(store().read().size(), 5);
    pressButton(several, QStringLiteral("Delete"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted 3 items"));
    EXPECT_EQ(store().read().size(), 2);
    EXPECT_FALSE(bar().isVisible());
    state.searchQuery.write(QString());

    // One pinned entry among the two is enough for the other title, which warns about pins instead
    // of only counting.
    select({ "d", "p" });
    QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
    AlertDialog *ask = dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
        QStringLiteral("2 items include pinned items \u2014 delete anyway?"));
    pressButton(ask, QStringLiteral("Close"));
    // Closing the dialog keeps the entries and the selection, so the user can go on with the same
    // choice.
    EXPECT_EQ(store().read().size(), 2);
    EXPECT_EQ(state.selectedItems.read().size(), 2);

    // A selected card deleted with its own button stays counted; the bulk
    // actions pass over it.
    select({ "d", "p" });
    press(QStringLiteral("d"), CardPart::deleteButton);
    EXPECT_FALSE(storeHas(QStringLiteral("d")));
    EXPECT_EQ(bar().deleteButton()->text(), QStringLiteral("Delete 2"));
    // Of the two selected keys only "p" still has an entry, and it is pinned. The vanished "d"
    // does not make the selection count as mixed, so the button unpins.
    EXPECT_EQ(bar().pinButton()->text(), QStringLiteral("Unpin 2"));
    QTest::mouseClick(bar().pinButton(), Qt::LeftButton);
    EXPECT_FALSE(record("p")->pinned());
    // Unpinning passes over the missing "d" without bringing it back; only "p" is left.
    EXPECT_EQ(store().read().size(), 1);
    store().addTextItem(QStringLiteral("d"));
    select({ "d" });
    // A single unpinned entry is deleted at once: the toast is there straight after the click,
    // with no dialog to answer.
    QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted 1 items"));
}

// No gesture removes more than one entry, or a pinned one, on a key that
// the user may press without reading: in every dialog that deletes, Return
// and Escape keep everything (Cancel or Close is the default button).
TEST_F(BulkFixture, ReturnAndEscapeInADeletingDialogKeepEverything)
{
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts.append(QStringLiteral("entry %1").arg(i));
    addTexts(texts);
    build();
    grid().setFocus();
    // Sends both keys to the grid itself and gives back the dialog they open. It is used by two
    // cases and again at the end of the test.
    const auto selectAllAndDelete = [this] {
        QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&grid(), Qt::Key_Delete);
        return dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    };
    // One way to reach a deleting dialog. The arrange step runs before every key, so it must bear
    // being repeated; an empty title means that the title is not checked.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<QDialog *()> open;
        QString title;
    };
    // The cases share one store and run in this order, so pins add up: "entry 7" stays pinned
    // after the second case. The first case has to come before it, because its title is the one
    // for a selection without pins.
    const QList<Case> cases {
        { "select all, Delete", [] {}, selectAllAndDelete, QStringLiteral("Delete 300 items?") },
        { "select all with a pinned entry, Delete", [this] { store().pinMany({ QStringLiteral("entry 7") }, true); },
            selectAllAndDelete, QStringLiteral("300 items include pinned items \u2014 delete anyway?") },
        { "the bar's Delete",
            [this] {
                select({ "entry 1", "entry 2" });
            },
            [this]() -> QDialog * {
                QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
                return dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
            },
            QStringLiteral("Delete 2 items?") },
        { "a pinned card's delete button",
            [this] {
                // The case before leaves two entries selected, while this one is about a single
                // card and its own button.
                clearSelection(state);
                store().pinMany({ QStringLiteral("entry 299") }, true);
                ASSERT_TRUE(waitUntil([this] { return page->model().items().first().pinned(); })); // the card shows it
            },
            [this]() -> QDialog * {
                press(QStringLiteral("entry 299"), CardPart::deleteButton);
                return dialog<AlertDialog>();
            },
            QStringLiteral("This item is pinned, are you sure you want to delete it?") },
        { "Delete items\u2026 with every box ticked",
            [this] {
                // The boxes are ticked through the state before the dialog opens, so that a key
                // which did confirm would have something to delete.
                state.itemsToDelete.write({ ItemsToDelete::text, ItemsToDelete::images, ItemsToDelete::pinned });
            },
            [this]() -> QDialog * { return openDeleteDataDialog(state, window.get()); }, QString() },
    };
    for (const Case &c : cases) {
        // Return and the keypad's Enter are different keys in Qt, so both are tried. Five cases
        // with three keys each give 15 dialogs.
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
            SCOPED_TRACE(std::string(c.name) + ", key " + QKeySequence(key).toString().toStdString());
            c.arrange();
            QDialog *asked = c.open();
            ASSERT_NE(asked, nullptr);
            if (!c.title.isEmpty()) {
                EXPECT_EQ(asked->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), c.title);
            }
            // The pointer turns null if the dialog deletes itself on closing. The wait therefore
            // accepts a destroyed dialog as well as a hidden one, and the delete below does
            // nothing when it is already gone.
            QPointer<QDialog> open(asked);
            pressKeyIn(asked, key);
            EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
            // The full 300 is expected each time, so an entry lost in one round would also show in
            // the rounds after it.
            EXPECT_EQ(store().read().size(), 300);
            delete open.data(); // closed; the next case opens its own
        }
    }
    // Said in so many words, it goes.
    clearSelection(state);
    // Entries 7 and 299 are still pinned here, so this also shows that pressing Delete removes
    // pinned entries along with the rest.
    AlertDialog *asked = selectAllAndDelete();
    ASSERT_NE(asked, nullptr);
    pressButton(asked, QStringLiteral("Delete"));
    EXPECT_TRUE(store().read().isEmpty());
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted 300 items"));
}

TEST_F(BulkFixture, TagDialogNeedsANameAndTagsOnlyTheUntagged)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b") });
    store().toggleTag(QStringLiteral("a"), QStringLiteral("work"));
    build();
    select({ "a", "b" });
    QTest::mouseClick(bar().tagButton(), Qt::LeftButton);
    AlertDialog *tag = dialog<AlertDialog>(QStringLiteral("bulkTagDialog"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Tag 2 items"));
    auto *field = tag->findChild<QLineEdit *>(QStringLiteral("bulkTagField"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Tag name"));
    // A name of blanks only: Apply closes the dialog but adds no tag, and the selection stays at 2
    // for another try.
    QTest::keyClicks(field, QStringLiteral("   "));
    pressButton(tag, QStringLiteral("Apply"));
    EXPECT_TRUE(waitUntil([&] { return dialog<AlertDialog>() == nullptr; }));
    EXPECT_EQ(state.selectedItems.read().size(), 2);
    EXPECT_EQ(record("b")->tags(), QStringList());

    QTest::mouseClick(bar().tagButton(), Qt::LeftButton);
    tag = dialog<AlertDialog>(QStringLiteral("bulkTagDialog"));
    ASSERT_NE(tag, nullptr);
    // The blanks around the name are cut off, so " work " becomes the tag "work" that "a" already
    // has.
    QTest::keyClicks(tag->findChild<QLineEdit *>(), QStringLiteral(" work "));
    QTest::keyClick(tag->findChild<QLineEdit *>(), Qt::Key_Return); // Return applies
    // "a" still has exactly one "work": the tag is neither doubled nor switched off, as a plain
    // toggle for each entry would do.
    EXPECT_EQ(record("a")->tags(), QStringList { "work" });
    EXPECT_EQ(record("b")->tags(), QStringList { "work" });
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
}

TEST(BulkStore, ThousandEntriesInOneUpdate)
{
    OneRun run;
    // The history is loaded before the first entry is added, so loading plays no part in the
    // counts below.
    await(run.state.historyStore().getData());
    // The limit lies far above the 2000 entries added next, so the final count depends on
    // removeMany() alone.
    run.state.maxUnpinned.write(20000);
    for (int i = 0; i < 2000; ++i)
        run.state.historyStore().addTextItem(QStringLiteral("entry %1").arg(i));
    // Every even number from 0 to 1998, which makes 1000 keys.
    QSet<QString> half;
    for (int i = 0; i < 2000; i += 2)
        half.insert(QStringLiteral("entry %1").arg(i));
    int updates = 0;
    // Listening starts after the 2000 additions, so only the three bulk calls are counted.
    Subscription counting = run.state.historyStore().listen([&](const ClipboardItems &) { ++updates; });
    run.state.historyStore().pinMany(half, true);
    run.state.historyStore().tagMany(half, QStringLiteral("t"));
    run.state.historyStore().removeMany(half);
    // One update for each call, although each call changes 1000 entries. Removing them takes
    // pinned entries too and leaves 2000 - 1000.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(run.state.historyStore().read().size(), 1000);
}

namespace {

struct TagEditorFixture : HistoryPageFixture {
    // Goes through the card's tags button, as a user would. The result is null if no editor
    // opened.
    TagEditorDialog *open(const QString &text)
    {
        press(text, CardPart::tagsButton);
        return dialog<TagEditorDialog>();
    }
    static QStringList chips(TagEditorDialog *editor, bool chosenOnly = false)
    {
        QStringList out;
        // The tag is read from the chip's property, not from its label, which may be shortened.
        // The order is that of the child widgets, not of their places on screen, and the tests
        // compare it.
        for (QPushButton *chip :
            editor->findChild<QWidget *>(QStringLiteral("tagChips"))->findChildren<QPushButton *>())
            if (chip->isVisible() && (!chosenOnly || chip->isChecked()))
                out.append(chip->property("tag").toString());
        return out;
    }
};

} // namespace

TEST_F(TagEditorFixture, AddChooseAndRemoveTags)
{
    addTexts({ QStringLiteral("first"), QStringLiteral("second") });
    build();
    TagEditorDialog *editor = open(QStringLiteral("first"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(chips(editor).isEmpty());
    EXPECT_NE(button(editor, QStringLiteral("Done")), nullptr);

    // Blank: nothing, the field keeps what was typed.
    QTest::keyClicks(editor->newTagField(), QStringLiteral("   "));
    // Return on a blank field leaves the editor open with the blanks in place, so the test clears
    // the field before typing a real name.
    QTest::keyClick(editor->newTagField(), Qt::Key_Return);
    EXPECT_EQ(editor->newTagField()->text(), QStringLiteral("   "));
    editor->newTagField()->clear();
    QTest::keyClicks(editor->newTagField(), QStringLiteral("  work "));
    QTest::keyClick(editor->newTagField(), Qt::Key_Return);
    // An empty field is the sign that the tag was accepted; the stored tag has lost its blanks.
    EXPECT_TRUE(editor->newTagField()->text().isEmpty());
    EXPECT_EQ(record("first")->tags(), QStringList { "work" });
    // The record has the tag at once, but the chips may follow later, so they are awaited.
    EXPECT_TRUE(waitUntil([&] { return chips(editor, true) == QStringList { "work" }; }));
    // Plus adds too; capitals sort first.
    QTest::keyClicks(editor->newTagField(), QStringLiteral("Home"));
    QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("addTagButton")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return chips(editor) == (QStringList { "Home", "work" }); }));
    // Adding a tag the entry has changes nothing.
    QTest::keyClicks(editor->newTagField(), QStringLiteral("work"));
    QTest::keyClick(editor->newTagField(), Qt::Key_Return);
    // The record keeps its tags in the order of adding, "work" then "Home", while the chips show
    // them sorted.
    EXPECT_EQ(record("first")->tags(), (QStringList { "work", "Home" }));
    pressButton(editor, QStringLiteral("Done"));
    EXPECT_TRUE(waitUntil([&] { return dialog<TagEditorDialog>() == nullptr; }));

    // Another entry's editor: the same chips, not chosen; choosing tags it.
    editor = open(QStringLiteral("second"));
    ASSERT_NE(editor, nullptr);
    // The chips offer the tags of the whole history; only the check mark tells which of them this
    // entry has.
    EXPECT_EQ(chips(editor), (QStringList { "Home", "work" }));
    EXPECT_TRUE(chips(editor, true).isEmpty());
    // Changes made elsewhere reach the chips at once.
    store().toggleTag(QStringLiteral("second"), QStringLiteral("elsewhere"));
    EXPECT_TRUE(waitUntil([&] { return chips(editor, true) == QStringList { "elsewhere" }; }));
    // The second toggle takes the tag off again. No other entry has "elsewhere", so its chip goes
    // away altogether and is not merely unchecked.
    store().toggleTag(QStringLiteral("second"), QStringLiteral("elsewhere"));
    EXPECT_TRUE(waitUntil([&] { return chips(editor) == (QStringList { "Home", "work" }); }));
    editor->close();

    // Un-choosing the only carrier's chip removes the tag everywhere.
    editor = open(QStringLiteral("first"));
    ASSERT_NE(editor, nullptr);
    // Only "first" has "Home", so one click on its chip removes the last use of that tag.
    for (QPushButton *chip : editor->findChildren<QPushButton *>())
        if (chip->property("tag").toString() == QStringLiteral("Home"))
            QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return chips(editor) == QStringList { "work" }; }));
    EXPECT_EQ(record("first")->tags(), QStringList { "work" });
}

// Tags added while the editor is open: the chips flow into rows 6 apart,
// each whole on its row, and the dialog grows at once to hold every row
// above the "New tag" field (a chip that started a new row was cut off).
TEST_F(TagEditorFixture, ChipsFlowInRowsTheDialogMakesRoomFor)
{
    addTexts({ QStringLiteral("first") });
    build();
    TagEditorDialog *editor = open(QStringLiteral("first"));
    ASSERT_NE(editor, nullptr);
    QWidget *area = editor->findChild<QWidget *>(QStringLiteral("tagChips"));
    qsizetype added = 0;
    // Checks the layout as it stands at the moment of the call, without waiting, against the
    // number of tags added so far.
    const auto laidOut = [&](const char *tag) {
        SCOPED_TRACE(tag);
        QList<QPushButton *> shown;
        for (QPushButton *chip : area->findChildren<QPushButton *>())
            if (chip->isVisible())
                shown.append(chip);
        // Sorted by top and then by left edge, the chips come in reading order, which the row
        // check below depends on.
        std::sort(shown.begin(), shown.end(),
            [](QPushButton *a, QPushButton *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        EXPECT_EQ(shown.size(), added); // every chip shown at once
        int rowTop = 0;
        for (QPushButton *chip : shown) {
            EXPECT_TRUE(area->rect().contains(chip->geometry())) << chip->text().toStdString();
            // A chip may be narrower than it asks for only when it asks for more than the maximum
            // width.
            EXPECT_GE(chip->width(), qMin(chip->sizeHint().width(), TagEditorDialog::kMaxChipWidth));
            // Each chip is on the current row or exactly one row further down: with chips 24 high,
            // a row at 0 may be followed only by one at 30.
            EXPECT_TRUE(chip->y() == rowTop || chip->y() == rowTop + chip->height() + 6) << chip->y();
            rowTop = chip->y();
        }
        // The area's corner and the field's top are both turned into dialog coordinates, so that
        // they can be compared.
        const QRect areaInDialog(area->mapTo(editor, QPoint(0, 0)), area->size());
        EXPECT_LE(areaInDialog.bottom(), editor->newTagField()->mapTo(editor, QPoint(0, 0)).y());
        EXPECT_TRUE(editor->rect().contains(areaInDialog));
    };
    for (const char *tag : { "work", "home", "project alpha", "urgent", "reading list", "ideas",
             "a-much-longer-tag-name-for-testing", "x", "y", "z" }) {
        QTest::keyClicks(editor->newTagField(), QString::fromLatin1(tag));
        QTest::keyClick(editor->newTagField(), Qt::Key_Return);
        ++added;
        // Checked twice: right after the key, before pending events have run, and again once they
        // have. A layout that is right only after the event loop fails the first check.
        laidOut(tag);
        QCoreApplication::processEvents();
        laidOut(tag);
    }
}

TEST_F(TagEditorFixture, LongTagsAreCutEverywhere)
{
    // Four hundred wide letters ask for far more room than a chip, the dialog or a card can give.
    const QString longTag = QString(400, QLatin1Char('w'));
    addTexts({ QStringLiteral("x") });
    store().toggleTag(QStringLiteral("x"), longTag);
    build();
    TagEditorDialog *editor = open(QStringLiteral("x"));
    ASSERT_NE(editor, nullptr);
    EXPECT_LE(editor->width(), 600);
    for (QPushButton *chip : editor->findChild<QWidget *>(QStringLiteral("tagChips"))->findChildren<QPushButton *>())
        EXPECT_LE(chip->width(), TagEditorDialog::kMaxChipWidth);
    // The card draws its own chips, so its geometry is computed for the cell and checked
    // separately from the editor.
    const int row = page->model().rowOf(QStringLiteral("x"));
    const QRect cell = grid().visualRect(page->model().index(row));
    const CardGeometry g = page->card().geometry(QRectF(cell), page->model().itemAt(row));
    // An ASSERT, because the next line reads the first chip.
    ASSERT_EQ(g.chips.size(), 1);
    EXPECT_LE(g.chips[0].right(), g.frame.right());
}

namespace {

struct TagsPageFixture : WindowFixture {
    TagsPage *page = nullptr;
    // Built hidden behind another page, as the home screen does.
    void build()
    {
        auto *layout = new QVBoxLayout(window.get());
        auto *pages = new QStackedWidget;
        pages->addWidget(new QWidget);
        page = new TagsPage(ScreenContext { state, windowManager });
        pages->addWidget(page);
        layout->addWidget(pages);
        showWindow(1000, 700);
        // The blank page added first is the current one until here, so the tags page is shown only
        // after the window has its size.
        pages->setCurrentWidget(page);
    }
};

} // namespace

TEST_F(TagsPageFixture, EmptyStateCountsAndAClickNarrowsTheHistory)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    build();
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_NE(page->findChild<QLabel *>(QStringLiteral("tagsEmptyHint")), nullptr);

    // All three entries get "home" and one also gets "Work", so the counts to expect are 3 and 1.
    for (const char *text : { "a", "b", "c" })
        store().toggleTag(QString::fromLatin1(text), QStringLiteral("home"));
    store().toggleTag(QStringLiteral("a"), QStringLiteral("Work"));
    // The page follows the store later, and the lines below index into the cards, so the test
    // stops here if the two never come.
    ASSERT_TRUE(waitUntil([&] { return page->cards().size() == 2; }));
    EXPECT_FALSE(page->showsEmptyState());
    // "Work" comes before "home" because capitals sort first, although it has fewer entries.
    EXPECT_EQ(page->cards()[0]->objectName(), QStringLiteral("tag_Work"));
    EXPECT_EQ(page->cards()[1]->objectName(), QStringLiteral("tag_home"));
    EXPECT_EQ(TagCard::countLabel(page->cards()[0]->tag().count), QStringLiteral("1 item"));
    EXPECT_EQ(TagCard::countLabel(page->cards()[1]->tag().count), QStringLiteral("3 items"));
    // Cells at most 310 wide, sharing the width, 1.35 times as wide as high.
    const QRect cell = page->cards()[0]->geometry();
    EXPECT_LE(cell.width(), TagsPage::kMaxCellWidth);
    // The lower bound shows that the cells fill the row: with a maximum of 310 a cell has to be
    // wider than about 232.
    EXPECT_GT(cell.width(), TagsPage::kMaxCellWidth * 3 / 4);
    EXPECT_EQ(page->cards()[1]->geometry().top(), cell.top());
    // A cell 243 wide would be 180 high. The tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(double(cell.width()) / cell.height(), 1.35, 0.02);

    // View and filter start away from their defaults, so the click has to reset both for the tag's
    // entries to show.
    state.viewIndex.write(2);
    state.historyFilter.write(SortBy::images);
    QTest::mouseClick(page->cards()[1], Qt::LeftButton);
    EXPECT_EQ(state.selectedTag.read(), QStringLiteral("home"));
    EXPECT_EQ(state.historyFilter.read(), SortBy::all);
    EXPECT_EQ(state.viewIndex.read(), 0);

    // The last carrier loses the tag: its card goes.
    store().toggleTag(QStringLiteral("a"), QStringLiteral("Work"));
    // "a" keeps "home", so only the card for "Work" disappears.
    EXPECT_TRUE(waitUntil([&] { return page->cards().size() == 1; }));
}
