/*
 * Drives the snippets page in a real window with synthetic mouse clicks and key presses, then
 * checks the store, clipboard and toasts that the fixture exposes. The fixture loads the store on
 * construction, and a test calls build() once to create and show the page before it uses the grid
 * or any button. Snippets may be added before or after build(), since the page follows the store
 * and the search query. Dialogs and sheets are looked up among the window's children by type,
 * object name and visibility.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "history/copied_text.h"
#include "history/snippet_store.h"
#include "ui/common/alert_dialog.h"
#include "ui/history/card_actions.h"
#include "ui/history/new_snippet_sheet.h"
#include "ui/history/snippet_grid_view.h"
#include "ui/history/snippet_list_model.h"
#include "ui/history/snippets_page.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The snippets page: its empty states, the grid, copying exactly as stored,
// deleting after asking, and the "New Snippet" sheet's save rules.

namespace {

struct SnippetsFixture : WindowFixture {
    // Null until build() has run, so grid() and click() must not be used before it. The window
    // owns the page afterwards, through its layout.
    SnippetsPage *page = nullptr;

    // The load is finished before a test adds anything, so no stored record can be merged in
    // later.
    SnippetsFixture() { await(snippets().getData()); }

    SnippetStore &snippets() { return state.snippetStore(); }
    void build(int width = 900)
    {
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the page gets the full window width, which the column checks rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        page = new SnippetsPage(ScreenContext { state, windowManager });
        layout->addWidget(page);
        showWindow(width, 600);
    }
    SnippetGridView &grid() { return *page->grid(); }
    void click(int row, SnippetCardDelegate::Part part, Qt::KeyboardModifiers modifiers = {})
    {
        // The click goes to the viewport, because that is the widget in an item view that receives
        // mouse events and the one partRect's coordinates refer to.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, modifiers, grid().partRect(row, part).center());
    }
    template <typename Dialog> Dialog *shown(const QString &name)
    {
        // The visibility check passes over a dialog that has been closed but not deleted yet.
        // Without it, a lookup after reopening could return the old one.
        for (Dialog *d : window->findChildren<Dialog *>())
            if (d->isVisible() && d->objectName() == name)
                return d;
        return nullptr;
    }
    static QPushButton *button(QWidget *in, const QString &text)
    {
        // Searches all descendants for an exact label and gives null when there is none.
        for (QPushButton *b : in->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Lists the texts in the store's own order, newest first, whatever the current search query
    // is.
    QStringList texts()
    {
        QStringList all;
        for (const ClipboardItem &item : snippets().read())
            all.append(item.text());
        return all;
    }
};

} // namespace

TEST_F(SnippetsFixture, EmptyStatesKeepTheSearchAsTyped)
{
    build();
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_EQ(
        page->emptyText(), QStringLiteral("No snippets yet. Save one from any clipboard card, or click New Snippet."));
    snippets().addSnippet(QStringLiteral("hello world"));
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_TRUE(grid().isVisible());
    // The mixed case and the inner space show that the message quotes the query as typed, not a
    // normalised form used for matching.
    state.searchQuery.write(QStringLiteral("XyZ Q"));
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_EQ(page->emptyText(), QStringLiteral("No snippets match 'XyZ Q'"));
    // Upper case still finds "hello world", and the page leaves its empty state without being
    // rebuilt.
    state.searchQuery.write(QStringLiteral("WORLD"));
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_EQ(grid().model()->rowCount(), 1);
}

TEST_F(SnippetsFixture, GridIsNewestFirstInCellsAtMost310Wide)
{
    for (const QString &text : { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") })
        snippets().addSnippet(text);
    state.cardWidth.write(390.0); // the history's card width does not matter here
    build();
    // With the 310 of the test's name, 300 has room for one column, and 620 is the exact width at
    // which two fit. 621 adds one spare pixel, and 1000 leaves room for more.
    for (int width : { 300, 620, 621, 1000 }) {
        window->resize(width, 600);
        // Lets pending layout events run, so the cells are measured at the new width.
        QCoreApplication::processEvents();
        const QSize cell = grid().cellSize();
        EXPECT_LE(cell.width(), SnippetGridView::kMaxCellWidth) << width;
        // Sizes are whole pixels, so the ratio cannot be exact: a cell of 310 by 230 gives about
        // 1.348, well within the tolerance.
        EXPECT_NEAR(cell.width() / double(cell.height()), 1.35, 0.02) << width;
        EXPECT_EQ(grid().model()->index(0, 0).data().toString(), QStringLiteral("three"));
        // Left to right: the second card right of the first when two fit.
        const QRect first = grid().visualRect(grid().model()->index(0, 0));
        const QRect second = grid().visualRect(grid().model()->index(1, 0));
        if (width >= 2 * SnippetGridView::kMaxCellWidth) {
            // QRect's right edge is inclusive. A first cell at x 0 with width 310 has its topRight
            // at 309, so the neighbour touching it starts at 310, one pixel further.
            EXPECT_EQ(second.topLeft(), first.topRight() + QPoint(1, 0)) << width;
        } else {
            // The bottom edge is inclusive too, so one pixel down is the row directly below,
            // without a gap.
            EXPECT_EQ(second.topLeft(), first.bottomLeft() + QPoint(0, 1)) << width;
        }
    }
}

TEST_F(SnippetsFixture, CopyIsExactWhateverTheModifiersOrTrimSetting)
{
    const QString stored = QStringLiteral("line one\r\n\tline two  ");
    // Stored texts are trimmed at both ends on saving; inner CR LF and tabs stay.
    snippets().addSnippet(QStringLiteral("a") + stored + QStringLiteral("b"));
    const QString exact = QStringLiteral("a") + stored + QStringLiteral("b");
    state.alwaysTrimCopiedText.write(true);
    build();
    const struct {
        SnippetCardDelegate::Part part;
        Qt::KeyboardModifiers modifiers;
    } cases[] = { { SnippetCardDelegate::Part::card, {} }, { SnippetCardDelegate::Part::card, Qt::AltModifier },
        { SnippetCardDelegate::Part::copyButton, Qt::AltModifier },
        { SnippetCardDelegate::Part::card, Qt::ControlModifier | Qt::ShiftModifier } };
    int writes = 0;
    for (const auto &c : cases) {
        // Cleared before each click, so a click that copies nothing cannot pass on the text left
        // by the previous one.
        clipboard.offeredText.reset();
        click(0, c.part, c.modifiers);
        EXPECT_EQ(clipboard.offeredText, exact);
        // Each click writes exactly once, also on the copy button, which lies on the card that
        // copies as well.
        EXPECT_EQ(clipboard.writes, ++writes);
        EXPECT_EQ(toasts.shown.last(), QStringLiteral("Copied to clipboard"));
    }
    // Ctrl and Shift with a click copy here; they do not select.
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
}

TEST_F(SnippetsFixture, DeleteAsksFirst)
{
    snippets().addSnippet(QStringLiteral("keep"));
    snippets().addSnippet(QStringLiteral("gone"));
    build();
    // Compared at the end, to show that neither cancelling nor deleting brings up a toast.
    const int toastsBefore = int(toasts.shown.size());
    click(0, SnippetCardDelegate::Part::deleteButton);
    auto *ask = shown<AlertDialog>(QStringLiteral("deleteSnippetDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Delete snippet?"));
    EXPECT_EQ(clipboard.writes, 0); // the delete button does not copy
    QTest::mouseClick(button(ask, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(texts(), (QStringList { "gone", "keep" }));

    // Return presses Cancel, the default button.
    click(0, SnippetCardDelegate::Part::deleteButton);
    ask = shown<AlertDialog>(QStringLiteral("deleteSnippetDialog"));
    ASSERT_NE(ask, nullptr);
    // The key goes to the dialog's focus widget, or to the dialog itself when none has the focus.
    QTest::keyClick(ask->focusWidget() ? ask->focusWidget() : ask, Qt::Key_Return);
    // The dialog has to be gone before the next delete click, or the lookup after it could find
    // this one.
    EXPECT_TRUE(waitUntil([&] { return shown<AlertDialog>(QStringLiteral("deleteSnippetDialog")) == nullptr; }));
    EXPECT_EQ(texts(), (QStringList { "gone", "keep" }));

    click(0, SnippetCardDelegate::Part::deleteButton);
    ask = shown<AlertDialog>(QStringLiteral("deleteSnippetDialog"));
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(button(ask, QStringLiteral("Delete")), Qt::LeftButton);
    // The deletion takes effect within the click, so neither the store nor the grid needs a wait.
    EXPECT_EQ(texts(), QStringList { "keep" });
    EXPECT_EQ(grid().model()->rowCount(), 1);
    EXPECT_EQ(toasts.shown.size(), toastsBefore);
}

// A history entry of megabytes saved as a snippet: stored exactly, trimmed
// at its ends; its card shows only its start; copied and deleted whole.
TEST_F(SnippetsFixture, ALongEntryBecomesASnippetWhole)
{
    QString text;
    // Stops at the first line that brings the text to 2,000,000 UTF-16 units or more. Each line
    // also has two characters outside ASCII, so a mistake in encoding would show.
    for (int i = 0; text.size() < 2'000'000; ++i)
        text += QStringLiteral("line %1 \u00E9\u6F22\n").arg(i);
    // The entry has white space at both ends: the ideographic space and blank put in front, and
    // the line break that ends the last line.
    const ClipboardItem entry(QStringLiteral("\u3000 ") + text, QStringLiteral("2024-03-05T14:07:09.123"));
    saveItemAsSnippet(state, entry);
    // The toast may come after the call returns, so it is awaited before the store is checked.
    ASSERT_TRUE(waitUntil([&] { return !toasts.shown.isEmpty(); }));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Saved to Snippets"));
    EXPECT_EQ(texts(), QStringList { trimWhiteSpace(text) });
    // The same untrimmed entry is recognised as a duplicate, because the comparison is made on the
    // trimmed text. The wait is for a second toast, as the first is still in the list.
    saveItemAsSnippet(state, entry);
    ASSERT_TRUE(waitUntil([&] { return toasts.shown.size() == 2; }));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Already in Snippets"));

    build();
    const QString displayed = grid().model()->index(0, 0).data(Qt::DisplayRole).toString();
    EXPECT_LE(displayed.size(), SnippetListModel::kDisplayedLength);
    // Whatever the card shows must be an unaltered beginning of the text, with no ellipsis or
    // other mark added.
    EXPECT_TRUE(text.startsWith(displayed));
    click(0, SnippetCardDelegate::Part::card);
    // Copying may finish after the click, and the optional must hold a value before it is
    // dereferenced below.
    ASSERT_TRUE(waitUntil([&] { return clipboard.offeredText.has_value(); }));
    EXPECT_EQ(*clipboard.offeredText, trimWhiteSpace(text));

    click(0, SnippetCardDelegate::Part::deleteButton);
    auto *ask = shown<AlertDialog>(QStringLiteral("deleteSnippetDialog"));
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(button(ask, QStringLiteral("Delete")), Qt::LeftButton);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(SnippetsFixture, SheetSavesTrimmedAndToastsOnlyWhenAdded)
{
    snippets().addSnippet(QStringLiteral("old"));
    build();
    // The cases run in order on one store, so each list includes what earlier cases saved. "Hello"
    // differs from "hello" by case and could have been added, so it is the cancelling that keeps
    // it out.
    const struct {
        QString typed;
        bool cancel;
        QStringList after;
        bool toast;
    } cases[] = {
        { QStringLiteral("  hello "), false, { "hello", "old" }, true },
        { QStringLiteral("hello"), false, { "hello", "old" }, false }, // already a snippet
        { QStringLiteral(" \n\t "), false, { "hello", "old" }, false }, // blank
        { QStringLiteral("Hello"), true, { "hello", "old" }, false }, // cancelled
        { QStringLiteral("Hello\nthere"), false, { "Hello\nthere", "hello", "old" }, true },
    };
    for (const auto &c : cases) {
        // Emptied each time, so the comparison at the end of the loop sees the toasts of this case
        // alone.
        toasts.shown.clear();
        QTest::mouseClick(page->newSnippetButton(), Qt::LeftButton);
        auto *sheet = shown<NewSnippetSheet>(QStringLiteral("newSnippetSheet"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->field()->toPlainText().isEmpty()); // every opening starts empty
        EXPECT_EQ(sheet->field()->placeholderText(), QStringLiteral("Snippet text"));
        sheet->field()->setPlainText(c.typed);
        QPointer<NewSnippetSheet> alive(sheet);
        QTest::mouseClick(button(sheet, c.cancel ? QStringLiteral("Cancel") : QStringLiteral("Save")), Qt::LeftButton);
        // The pointer turns null when the sheet is deleted. Waiting for that makes sure the next
        // round finds a new sheet and not the old one.
        ASSERT_TRUE(waitUntil([&] { return !alive; }));
        EXPECT_EQ(texts(), c.after) << c.typed.toStdString();
        EXPECT_EQ(toasts.shown, c.toast ? QStringList { "Snippet saved" } : QStringList {}) << c.typed.toStdString();
    }
}

TEST_F(SnippetsFixture, SheetFieldGrowsUpToEightLines)
{
    build();
    QTest::mouseClick(page->newSnippetButton(), Qt::LeftButton);
    auto *sheet = shown<NewSnippetSheet>(QStringLiteral("newSnippetSheet"));
    ASSERT_NE(sheet, nullptr);
    QPlainTextEdit *field = sheet->field();
    // The height of the empty field is the base that the growth is measured against.
    const int one = field->height();
    field->setPlainText(QStringLiteral("1\n2\n3"));
    const int three = field->height();
    EXPECT_GT(three, one);
    field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    const int eight = field->height();
    field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11"));
    EXPECT_EQ(field->height(), eight); // then it scrolls
    // Shows that the field was still growing after three lines. If it had stopped there, the
    // equality above would hold without proving a limit of eight.
    EXPECT_GT(eight, three);
    sheet->close();
}
