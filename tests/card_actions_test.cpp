/*
 * Drives the buttons, menu and keys of history cards and checks the results in the store, the
 * clipboard, the toasts, the dialogs and the addresses handed to the desktop. A page test fills
 * the store, calls build(), finds a card by its text and presses one of its parts. The store's
 * changes can reach the grid later, so such tests wait with gridShows or waitUntil before relying
 * on what it shows. OpenedUrls stands between the cards and the desktop for the length of one
 * test. The make-up of the button row and the colours of hovered buttons are checked without
 * building a page.
 */
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolTip>

#include <gtest/gtest.h>

#include "history_page_fixture.h"
#include "record_keys.h"
#include "ui/common/alert_dialog.h"
#include "ui/history/card_layout.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/edit_item_dialog.h"
#include "ui/history/favicon_cache.h"

using namespace tavelo;
using namespace tavelo::testing;

// The card's action row (painted buttons: content action, delete, copy,
// snippet, tags, open), the edit dialog, the context menu and the keys of
// the grid, pressed on real cards.

// Records what the desktop was asked to open, instead of a browser or viewer.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt finds the handler by the slot's name, so open() has to remain a slot of that name taking
    // a QUrl. Handlers are registered for the whole process, one per scheme.
    OpenedUrls()
    {
        // An address with a scheme outside this list would still go to the real desktop, so a card
        // action that opens a new scheme needs it added here and in the destructor.
        for (const char *scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedUrls() override
    {
        // The same schemes as in the constructor, so that none stays registered for an object that
        // is going away.
        for (const char *scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// Reduces the row to its parts and keeps their order, so a comparison with a list checks the
// sequence of the buttons as well as which ones are there.
QList<CardPart> partsOf(const ClipboardItem &item, const DetectedContent &kind)
{
    QList<CardPart> parts;
    for (const CardAction *action : cardActions(item, kind))
        parts.append(action->part);
    return parts;
}

struct ActionsFixture : HistoryPageFixture {
    // Made anew with the fixture for each test, so the list of addresses starts empty and can be
    // compared as a whole.
    OpenedUrls opened;
};

} // namespace

TEST(CardActionRow, ButtonsFollowTheEntryAndItsKind)
{
    const ClipboardItem text(QStringLiteral("x"), QStringLiteral("2024-01-01T00:00:00.000"));
    const ClipboardItem image(
        QStringLiteral("/tmp/a.png"), QStringLiteral("2024-01-01T00:00:00.000"), ClipboardItem::kTypeImage);
    using P = CardPart;
    // The pin button is not part of the row, though it has a tooltip and a place on the card.
    const QList<P> plain { P::deleteButton, P::copyButton, P::snippetButton, P::tagsButton, P::openButton };
    EXPECT_EQ(partsOf(text, PlainTextContent {}), plain);
    EXPECT_EQ(partsOf(text, CodeContent {}), plain);
    EXPECT_EQ(partsOf(text, ColorContent { 0xFFFFFFFF }), plain);
    // Only these kinds have something of their own to do, and their button goes in front of the
    // five others. Code and colours above get the same row as plain text.
    for (const DetectedContent &kind : { DetectedContent(UrlContent { QUrl("https://a.b"), "a.b" }),
             DetectedContent(EmailContent { "a@b.cd" }), DetectedContent(PhoneContent { "1234567" }) })
        EXPECT_EQ(partsOf(text, kind), QList<P> { P::contentAction } + plain);
    // Images: no snippet, no content action.
    EXPECT_EQ(partsOf(image, PlainTextContent {}),
        (QList<P> { P::deleteButton, P::copyButton, P::tagsButton, P::openButton }));

    EXPECT_EQ(cardPartTooltip(P::contentAction, UrlContent { QUrl("https://a.b"), "a.b" }, false), "Open in browser");
    EXPECT_EQ(cardPartTooltip(P::contentAction, EmailContent { "a@b.cd" }, false), "Send email");
    EXPECT_EQ(cardPartTooltip(P::contentAction, PhoneContent { "1" }, false), "Copy digits");
    EXPECT_EQ(cardPartTooltip(P::copyButton, PlainTextContent {}, false), "Copy (Alt to trim)");
    // The last argument tells whether the entry is pinned, and turns "Pin" into "Unpin".
    EXPECT_EQ(cardPartTooltip(P::pinButton, PlainTextContent {}, true), "Unpin");

    // The row sits right of the time and its buttons split it without gaps;
    // each part is hit where it is drawn.
    CardContent content;
    const CardActionRow row = cardActions(text, PlainTextContent {});
    const CardGeometry g = cardGeometry(QRectF(0, 0, 300, 222), content, row);
    ASSERT_EQ(g.actions.size(), 5);
    // For a card 300 wide the row ends at 282. Its five buttons add up to 113, so it begins at
    // 169, and the time has to end there too.
    EXPECT_EQ(g.actionRow.right(), 300 - 6 - 12);
    EXPECT_EQ(g.actionRow.width(), 23 + 23 + 22 + 22 + 23);
    EXPECT_EQ(g.time.right(), g.actionRow.left());
    for (const auto &[part, rect] : g.actions)
        EXPECT_EQ(g.hitTest(rect.center()), part);
}

TEST_F(ActionsFixture, CopyButtonCopiesAndIsNotACardClick)
{
    // Entries are added in list order and the grid shows the newest first, so the expected order
    // below is the reverse of this one.
    addTexts({ QStringLiteral("  padded  "), QStringLiteral("other") });
    build();
    ASSERT_TRUE(gridShows({ "other", "  padded  " }));
    // Selects the other card on purpose: if the press on the copy button also counted as a click
    // on the card, this selection would be lost.
    state.selectedItems.write(keys({ QStringLiteral("other") }));

    press(QStringLiteral("  padded  "), CardPart::copyButton);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("  padded  "));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Copied to clipboard"));
    // A card click would have cleared the selection.
    EXPECT_EQ(state.selectedItems.read(), keys({ QStringLiteral("other") }));

    // Alt trims for this one press while the setting is still off; the plain press above kept the
    // spaces.
    press(QStringLiteral("  padded  "), CardPart::copyButton, Qt::AltModifier);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("padded"));
    state.alwaysTrimCopiedText.write(true);
    // The clipboard already holds "padded" from the Alt press. Without the reset the last check
    // would pass even if the button copied nothing.
    clipboard.offeredText.reset();
    press(QStringLiteral("  padded  "), CardPart::copyButton);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("padded"));
}

TEST_F(ActionsFixture, EachButtonShowsItsTooltip)
{
    // An address, because plain text has no content action and the first case below would have no
    // button to point at.
    addTexts({ QStringLiteral("https://example.com") });
    build();
    ASSERT_TRUE(gridShows({ "https://example.com" }));
    const QString text = QStringLiteral("https://example.com");
    const QList<std::pair<CardPart, QString>> cases { { CardPart::contentAction, "Open in browser" },
        { CardPart::deleteButton, "Delete" }, { CardPart::copyButton, "Copy (Alt to trim)" },
        { CardPart::snippetButton, "Save as snippet" }, { CardPart::tagsButton, "Tags" },
        { CardPart::openButton, "Open" }, { CardPart::pinButton, "Pin" } };
    for (const auto &[part, tip] : cases) {
        const QPoint at = partRect(text, part).center();
        // The tooltip event is sent straight to the viewport, which spares the test a real hover
        // and its delay. It needs the position twice, within the viewport and on the screen.
        QHelpEvent help(QEvent::ToolTip, at, grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid().viewport(), &help);
        // The tip of the previous button may still be up, so wait for the new text instead of
        // reading it once.
        EXPECT_TRUE(waitUntil([&] { return QToolTip::text() == tip; })) << tip.toStdString();
    }
}

// Where the program an entry came from is known, the footer tells it.
TEST_F(ActionsFixture, TheTimeTellsWhichProgramTheEntryCameFrom)
{
    // The second argument names the source program; the entry added after it leaves that out.
    store().addTextItem(QStringLiteral("from a terminal"), QStringLiteral("xterm"));
    store().addTextItem(QStringLiteral("from nowhere known"));
    build();
    ASSERT_TRUE(gridShows({ "from nowhere known", "from a terminal" }));
    // Works out where the time is drawn from the cell's place in the grid and the entry's own
    // geometry, points there, and returns the tip or an empty string if none appears.
    const auto tipAtTime = [&](const QString &text) {
        const int row = page->model().rowOf(text);
        const QRect cell = grid().visualRect(page->model().index(row));
        const CardGeometry g = page->card().geometry(QRectF(cell), page->model().itemAt(row));
        const QPoint at = g.time.center().toPoint();
        QHelpEvent help(QEvent::ToolTip, at, grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid().viewport(), &help);
        // The result is ignored because running out of time is a valid outcome here: it is how an
        // entry without a source shows that it has no tip.
        waitUntil([] { return QToolTip::isVisible(); }, 300);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The one without a source first: a shown tip fades out slowly.
    EXPECT_EQ(tipAtTime(QStringLiteral("from nowhere known")), QString());
    EXPECT_EQ(tipAtTime(QStringLiteral("from a terminal")), QStringLiteral("Copied from xterm"));
}

TEST_F(ActionsFixture, HoveredAndPressedButtonsLightUp)
{
    const ClipboardItem record(QStringLiteral("hello"), QStringLiteral("2024-03-05T14:07:09.123"));
    DecodedImageCache images;
    FaviconCache favicons { QStringLiteral("http://127.0.0.1:9") };
    HistoryCardDelegate card { state, images, favicons };
    const QRectF cell(0, 0, 300, 222);
    // Paints the card alone on a fresh transparent image of the cell's size. The cell starts at
    // 0,0, so a point in the card's geometry is the same pixel in the image, and nothing from an
    // earlier painting remains.
    auto paint = [&](CardPart hovered, CardPart pressed) {
        QImage image(300, 222, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        card.paintCard(&p, cell, record, true, hovered, pressed);
        return image;
    };
    QRectF copy;
    for (const auto &[part, rect] : card.geometry(cell, record).actions)
        if (part == CardPart::copyButton)
            copy = rect;
    // A corner of the button, where the icon does not reach.
    const QPoint corner = (copy.topLeft() + QPointF(3, 3)).toPoint();
    const QRgb plain = paint(CardPart::none, CardPart::none).pixel(corner);
    const QRgb hovered = paint(CardPart::copyButton, CardPart::none).pixel(corner);
    // A pressed button is also the hovered one, so both arguments name it.
    const QRgb pressed = paint(CardPart::copyButton, CardPart::copyButton).pixel(corner);
    // Lighter in the dark appearance, darker in the light one; a press more so.
    EXPECT_GT(std::abs(qGray(hovered) - qGray(plain)), 5);
    // Distances are compared, not directions, so the check holds in either appearance. With greys
    // of 40 plain, 50 hovered and 60 pressed, the hover differs by 10, which is more than 5, and
    // the press by 20, which is more than 10.
    EXPECT_GT(std::abs(qGray(pressed) - qGray(plain)), std::abs(qGray(hovered) - qGray(plain)));
    // Another button's hover leaves this one alone.
    EXPECT_EQ(paint(CardPart::tagsButton, CardPart::none).pixel(corner), plain);
}

TEST_F(ActionsFixture, ContentActionsOpenAddressesAndCopyDigits)
{
    addTexts({ QStringLiteral("www.example.com/page"), QStringLiteral("someone@example.org"),
        QStringLiteral("+1 (555) 010-9999"), QStringLiteral("plain words") });
    build();
    ASSERT_EQ(page->model().rowCount(), 4);

    // The text has no scheme; the address opened must have gained https.
    press(QStringLiteral("www.example.com/page"), CardPart::contentAction);
    press(QStringLiteral("someone@example.org"), CardPart::contentAction);
    // Comparing the whole list also shows that each press opened one address and nothing else was
    // opened in between.
    EXPECT_EQ(opened.urls,
        (QList<QUrl> { QUrl(QStringLiteral("https://www.example.com/page")),
            QUrl(QStringLiteral("mailto:someone@example.org")) }));

    // A phone number is copied, not opened. Spaces, brackets and the hyphen go but the leading
    // plus stays: "+1 (555) 010-9999" becomes "+15550109999".
    press(QStringLiteral("+1 (555) 010-9999"), CardPart::contentAction);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("+15550109999"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Number copied"));
    // An empty rectangle means that the card does not have this part.
    EXPECT_TRUE(partRect(QStringLiteral("plain words"), CardPart::contentAction).isEmpty());

    // tel: and mailto: links act on their number and address; an address
    // of the network or a version number is no phone number.
    addTexts({ QStringLiteral("tel:+44-20-7946-0000"), QStringLiteral("mailto:team@example.org"),
        QStringLiteral("192.168.1.1"), QStringLiteral("2.14.0.1") });
    // Four entries from before and four new ones. The page is already built, so the model has to
    // catch up with the store before a new card can be pressed.
    ASSERT_TRUE(waitUntil([&] { return page->model().rowCount() == 8; }));
    press(QStringLiteral("tel:+44-20-7946-0000"), CardPart::contentAction);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("+442079460000"));
    press(QStringLiteral("mailto:team@example.org"), CardPart::contentAction);
    EXPECT_EQ(opened.urls.last(), QUrl(QStringLiteral("mailto:team@example.org")));
    EXPECT_TRUE(partRect(QStringLiteral("192.168.1.1"), CardPart::contentAction).isEmpty());
    EXPECT_TRUE(partRect(QStringLiteral("2.14.0.1"), CardPart::contentAction).isEmpty());

    // With detection off no card has the content action.
    state.smartTypeDetectionFlag.write(false);
    // Both texts had the button a moment ago. The check does not wait, so the geometry has to
    // follow the flag at once, without a rebuilt page.
    EXPECT_TRUE(partRect(QStringLiteral("www.example.com/page"), CardPart::contentAction).isEmpty());
    EXPECT_TRUE(partRect(QStringLiteral("+1 (555) 010-9999"), CardPart::contentAction).isEmpty());
}

TEST_F(ActionsFixture, DeleteAsksForPinnedEntriesOnly)
{
    addTexts({ QStringLiteral("pinned one"), QStringLiteral("loose one") });
    store().pinSingleItem(QStringLiteral("pinned one"));
    build();
    ASSERT_EQ(page->model().rowCount(), 2);

    // An unpinned entry goes at once, with no dialog.
    press(QStringLiteral("loose one"), CardPart::deleteButton);
    EXPECT_FALSE(storeHas(QStringLiteral("loose one")));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted"));
    EXPECT_EQ(dialog(), nullptr);

    // For a pinned entry the press only opens the question; the entry stays until "Delete" is
    // pressed in the dialog.
    press(QStringLiteral("pinned one"), CardPart::deleteButton);
    AlertDialog *ask = dialog<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
        QStringLiteral("This item is pinned, are you sure you want to delete it?"));
    pressButton(ask, QStringLiteral("Close"));
    // The first dialog has to be gone before the next press, or the lookup after it could find the
    // old one again.
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_TRUE(storeHas(QStringLiteral("pinned one")));

    press(QStringLiteral("pinned one"), CardPart::deleteButton);
    ask = dialog<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    pressButton(ask, QStringLiteral("Delete"));
    EXPECT_FALSE(storeHas(QStringLiteral("pinned one")));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted"));
}

TEST_F(ActionsFixture, ImageCardsDeleteWithOrWithoutTheirFileAndOpenOutside)
{
    const QString present = folder.path(QStringLiteral("present.png"));
    const QString missing = folder.path(QStringLiteral("missing.png"));
    // Only this file really exists. The other entry has just a path, which the store accepts too,
    // as the row count below shows.
    QImage(4, 4, QImage::Format_RGB32).save(present);
    store().addImageFromPath(present);
    store().addImageFromPath(missing);
    build();
    ASSERT_EQ(page->model().rowCount(), 2);
    EXPECT_TRUE(partRect(present, CardPart::snippetButton).isEmpty());

    // An image is handed to the desktop as a file address, which the handler for "file" catches.
    press(present, CardPart::openButton);
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(present) });
    EXPECT_EQ(dialog(), nullptr); // nothing opens inside the application

    // A file that is already missing must not stop its entry from being deleted, nor change the
    // toast.
    press(missing, CardPart::deleteButton);
    EXPECT_FALSE(storeHas(missing));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted"));
    press(present, CardPart::deleteButton);
    EXPECT_FALSE(storeHas(present));
    // The entry is gone from the store at once, but its file may be removed a little later, hence
    // the wait.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(present); }));
}

TEST_F(ActionsFixture, SaveAsSnippetOnceThenAlreadyThere)
{
    addTexts({ QStringLiteral("reusable") });
    build();
    ASSERT_TRUE(gridShows({ "reusable" }));
    press(QStringLiteral("reusable"), CardPart::snippetButton);
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Saved to Snippets"));
    ASSERT_EQ(state.snippetStore().read().size(), 1);
    // The second press must leave the one snippet as it is and only say so; the store is counted
    // again to rule out a duplicate.
    press(QStringLiteral("reusable"), CardPart::snippetButton);
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Already in Snippets"));
    EXPECT_EQ(state.snippetStore().read().size(), 1);
}

namespace {

struct EditCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores only.
    const char *name;
    QString newText; // what the field holds when a button is pressed
    bool saveAsNew; // "Save as new item" instead of "Save"
    QStringList after; // the history afterwards, newest first
};

// TEST_P needs a fixture that also carries the parameter; the page and the caught addresses come
// from ActionsFixture.
class EditDialogRules : public ActionsFixture, public ::testing::WithParamInterface<EditCase> { };

} // namespace

TEST_P(EditDialogRules, SaveAndSaveAsNew)
{
    const EditCase &c = GetParam();
    // The opened entry is added last, so before each case the history reads "opened entry", "other
    // entry".
    addTexts({ QStringLiteral("other entry"), QStringLiteral("opened entry") });
    // Pinned so that the check at the end can tell a new entry from the old one with its text
    // changed.
    store().pinSingleItem(QStringLiteral("opened entry"));
    build();
    ASSERT_EQ(page->model().rowCount(), 2);
    press(QStringLiteral("opened entry"), CardPart::openButton);
    auto *edit = dialog<EditItemDialog>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->field()->toPlainText(), QStringLiteral("opened entry"));
    EXPECT_TRUE(waitUntil([&] { return edit->field()->hasFocus(); }));
    edit->field()->setPlainText(c.newText);
    pressButton(edit, c.saveAsNew ? QStringLiteral("Save as new item") : QStringLiteral("Save"));
    EXPECT_TRUE(waitUntil([&] { return dialog<EditItemDialog>() == nullptr; }));
    QStringList texts;
    for (const ClipboardItem &item : store().read())
        texts.append(item.text());
    EXPECT_EQ(texts, c.after);
    // True for "saveEdited" and "saveAsTextOfAnother": in both the opened entry gives way to one
    // with the new text, which must not take over its pin.
    if (c.after.first() == c.newText && !c.saveAsNew && c.newText != "opened entry") {
        // The edited text is a new entry: unpinned, untagged.
        EXPECT_FALSE(store().read().first().pinned());
        EXPECT_TRUE(store().read().first().tags().isEmpty());
    }
}

// "Save" replaces the opened entry, so an empty field removes it, and the text of another entry
// leaves that one alone without a double. "Save as new item" keeps the opened entry, and with
// unchanged text it adds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, EditDialogRules,
    ::testing::Values(EditCase { "saveUnchanged", "opened entry", false, { "opened entry", "other entry" } },
        EditCase { "saveEdited", "edited entry", false, { "edited entry", "other entry" } },
        EditCase { "saveEmptied", "", false, { "other entry" } },
        EditCase { "saveAsTextOfAnother", "other entry", false, { "other entry" } },
        EditCase { "saveAsNewUnchanged", "opened entry", true, { "opened entry", "other entry" } },
        EditCase { "saveAsNewEdited", "edited entry", true, { "edited entry", "opened entry", "other entry" } }),
    [](const auto &info) { return std::string(info.param.name); });

// "Open" on a text shows the text to read and edit, in a window named for
// that and wide enough to read it (it was a narrow window titled "Open").
TEST_F(ActionsFixture, OpenOnATextShowsItInAnEditWindowOfReadableWidth)
{
    // Long enough to wrap over several lines. The space at its end matters as well: the field is
    // compared with the exact text, so a trimmed one would fail.
    QString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += QStringLiteral("A sentence of a longer paragraph to read. ");
    addTexts({ paragraph });
    build();
    press(paragraph, CardPart::openButton);
    auto *edit = dialog<EditItemDialog>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(opened.urls.isEmpty()); // a text is shown here, not handed to the desktop
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit item"));
    EXPECT_EQ(edit->field()->toPlainText(), paragraph);
    // Six tenths of the window's width, held between the dialog's two limits. A window 1000 wide
    // gives 600, if that lies within them.
    const int expected = qBound(EditItemDialog::kMinWidth, window->width() * 6 / 10, EditItemDialog::kMaxWidth);
    EXPECT_TRUE(waitUntil([&] { return edit->isVisible() && edit->width() >= expected; })) << edit->width();
    // Typing more lines grows the field; the width stays.
    const int width = edit->width();
    const int height = edit->field()->height();
    // Return has to put a new line into the field here, not press a button of the dialog.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(edit->field(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return edit->field()->height() > height; }));
    EXPECT_EQ(edit->width(), width);
    edit->close();
}

TEST_F(ActionsFixture, EscapeOrAPressOutsideClosesTheEditDialogWithoutSaving)
{
    addTexts({ QStringLiteral("keep me") });
    build();
    ASSERT_TRUE(gridShows({ "keep me" }));
    press(QStringLiteral("keep me"), CardPart::openButton);
    auto *edit = dialog<EditItemDialog>();
    ASSERT_NE(edit, nullptr);
    // Differs from the stored text, so that saving by mistake would show in the history.
    edit->field()->setPlainText(QStringLiteral("changed"));
    // Sent to the field, where the focus is while typing, so the field must not swallow it.
    QTest::keyClick(edit->field(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return dialog<EditItemDialog>() == nullptr; }));
    ASSERT_EQ(store().read().size(), 1);
    EXPECT_EQ(store().read().first().text(), QStringLiteral("keep me"));

    // A press outside closes it too, and is no click on the card below.
    press(QStringLiteral("keep me"), CardPart::openButton);
    edit = dialog<EditItemDialog>();
    ASSERT_NE(edit, nullptr);
    edit->field()->setPlainText(QStringLiteral("changed"));
    // Counted before the press: an equal count afterwards proves that the card beneath copied
    // nothing, even if it would have copied the same text again.
    const int writes = clipboard.writes;
    press(QStringLiteral("keep me"), CardPart::card);
    EXPECT_TRUE(waitUntil([&] { return dialog<EditItemDialog>() == nullptr; }));
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(store().read().first().text(), QStringLiteral("keep me"));
}

TEST_F(ActionsFixture, ContextMenuActsOnTheCardOrOnItsSelection)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    build();
    ASSERT_TRUE(gridShows({ "c", "b", "a" }));
    // Lists the labels without the separators, so positions in this list differ from those in
    // actions().
    auto texts = [](QMenu *menu) {
        QStringList t;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                t.append(a->text());
        return t;
    };
    // The caller owns the menu. It is never shown; its actions are read and triggered directly.
    std::unique_ptr<QMenu> single(grid().cardContextMenu(*record(QStringLiteral("a"))));
    EXPECT_EQ(texts(single.get()),
        (QStringList { "Copy", "Copy trimmed", "Pin", "Tags\u2026", "Save as snippet", "Open", "Delete" }));

    // With the clicked card among the selected ones, pin, tag and delete act on the selection and
    // carry its size in their label. The remaining actions still concern the one card.
    state.selectedItems.write(keys({ QStringLiteral("b"), QStringLiteral("c") }));
    std::unique_ptr<QMenu> onSelection(grid().cardContextMenu(*record(QStringLiteral("b"))));
    EXPECT_EQ(texts(onSelection.get()),
        (QStringList { "Copy", "Copy trimmed", "Pin 2", "Tag 2\u2026", "Save as snippet", "Open", "Delete 2" }));
    // The last action is "Delete 2". It asks although neither entry is pinned, unlike the delete
    // button of a single card.
    onSelection->actions().last()->trigger();
    AlertDialog *ask = dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    ASSERT_NE(ask, nullptr);
    pressButton(ask, QStringLiteral("Delete"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted 2 items"));
    EXPECT_TRUE(gridShows({ "a" }));

    // A card outside the selection: its own actions.
    state.selectedItems.write(keys({ QStringLiteral("gone") }));
    // A selection exists but does not contain this card, so the menu must leave the selection out
    // of it.
    std::unique_ptr<QMenu> outside(grid().cardContextMenu(*record(QStringLiteral("a"))));
    // The index counts separators: "Pin" is third among the labels but fourth here, as one
    // separator stands before it. Moving an entry or separator in the menu shifts it.
    outside->actions()[3]->trigger(); // Pin
    EXPECT_TRUE(record(QStringLiteral("a"))->pinned());
}

TEST_F(ActionsFixture, KeysSelectAllDeleteAndCopyTheCurrentCard)
{
    addTexts({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("pinned") });
    store().pinSingleItem(QStringLiteral("pinned"));
    build();
    ASSERT_TRUE(gridShows({ "pinned", "c", "b", "a" }));
    grid().setFocus();

    // Return copies the current card (the last one pressed).
    press(QStringLiteral("b"), CardPart::card);
    // Cleared so that only the Return key can have put the text there, not the press before it.
    clipboard.offeredText.reset();
    QTest::keyClick(&grid(), Qt::Key_Return);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("b"));

    // Ctrl+A selects what is shown, not what a search hides.
    state.searchQuery.write(QStringLiteral("c"));
    ASSERT_TRUE(gridShows({ "c" }));
    // Three of the four entries are hidden by the search at this point, and none of them may end
    // up selected.
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state.selectedItems.read(), keys({ "c" }));
    state.searchQuery.write(QString());
    ASSERT_TRUE(gridShows({ "pinned", "c", "b", "a" }));
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state.selectedItems.read(), keys({ "pinned", "c", "b", "a" }));

    // Delete with a pinned entry among them asks first; Return keeps them.
    QTest::keyClick(&grid(), Qt::Key_Delete);
    AlertDialog *ask = dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    ASSERT_NE(ask, nullptr);
    pressKeyIn(ask, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog")) == nullptr; }));
    EXPECT_EQ(store().read().size(), 4);
    // The refused question left the selection as it was, so the key asks about the same four
    // entries again.
    QTest::keyClick(&grid(), Qt::Key_Delete);
    ask = dialog<AlertDialog>(QStringLiteral("bulkDeleteDialog"));
    ASSERT_NE(ask, nullptr);
    pressButton(ask, QStringLiteral("Delete"));
    // Once confirmed, the pinned entry goes with the others.
    EXPECT_TRUE(store().read().isEmpty());
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Deleted 4 items"));
    // The selection must not keep the keys of entries that no longer exist.
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
}

#include "card_actions_test.moc"
