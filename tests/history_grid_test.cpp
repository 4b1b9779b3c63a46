#include <QBuffer>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "loopback_http_server.h"
#include "record_keys.h"
#include "ui/common/app_palette.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_delegate.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_list_view.h"
#include "ui/history/history_page.h"
#include "ui/history/history_search_line.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The history grid and the expandable list: columns, "No items", clicks with
// modifiers on real cards, and how a new list reaches the rows.

namespace {

struct GridFixture : WindowFixture {
    HistoryPage *page = nullptr;

    void build(int width = 1000, int height = 700)
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new HistoryPage(ScreenContext { state, windowManager });
        layout->addWidget(page);
        showWindow(width, height);
    }
    HistoryGridView &grid() { return *page->grid(); }
    // Waits until the grid shows exactly these texts, in order.
    bool gridShows(const QStringList &texts)
    {
        return waitUntil([&] {
            QStringList shown;
            for (const ClipboardItem &item : page->model().items())
                shown.append(item.text());
            return shown == texts;
        });
    }
    void click(const QString &textOfCard, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int row = page->model().rowOf(textOfCard);
        ASSERT_GE(row, 0) << textOfCard.toStdString();
        const QRect cell = grid().visualRect(page->model().index(row));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, modifiers, cell.center() + QPoint(-20, 10));
    }
    QSet<QString> selection() const { return textsOf(state.selectedItems.read()); }
};

QStringList letters()
{
    return { "a", "b", "c", "d", "e" };
}
// Shown newest first.
QStringList shownLetters()
{
    return { "e", "d", "c", "b", "a" };
}

} // namespace

TEST(GridColumns, WindowWidthOverCardWidth)
{
    EXPECT_EQ(HistoryGridView::columnsFor(1000, 310), 3);
    EXPECT_EQ(HistoryGridView::columnsFor(600, 310), 1);
    EXPECT_EQ(HistoryGridView::columnsFor(700, 390), 1);
    EXPECT_EQ(HistoryGridView::columnsFor(200, 310), 1); // narrower than a card: still one
    EXPECT_EQ(HistoryGridView::columnsFor(1280, 250), 5);
    const QSize cell = HistoryGridView::cellSizeFor(900, 3);
    EXPECT_EQ(cell.width(), 300);
    EXPECT_EQ(cell.height(), 222); // 300 / 1.35
}

TEST_F(GridFixture, ColumnsFollowTheWindowAndTheCardWidth)
{
    addTexts(letters());
    build(1000, 700);
    EXPECT_EQ(grid().columns(), 3);
    // Three cells side by side in the first row.
    const QRect first = grid().visualRect(page->model().index(0));
    const QRect third = grid().visualRect(page->model().index(2));
    const QRect fourth = grid().visualRect(page->model().index(3));
    EXPECT_EQ(first.top(), third.top());
    EXPECT_GT(fourth.top(), first.top());
    EXPECT_NEAR(double(first.width()) / first.height(), 1.35, 0.01);

    state.cardWidth.write(390);
    window->resize(700, 700);
    EXPECT_TRUE(waitUntil([&] { return grid().columns() == 1; }));
    state.cardWidth.write(250);
    window->resize(1100, 700);
    EXPECT_TRUE(waitUntil([&] { return grid().columns() == 4; }));
}

TEST_F(GridFixture, NoItemsInBothLayouts)
{
    build();
    EXPECT_TRUE(grid().showsNoItems());
    state.desiredLayout.write(DesiredLayout::expandable);
    EXPECT_EQ(page->currentLayout(), page->expandableList());
    EXPECT_TRUE(page->expandableList()->showsNoItems());

    addTexts({ QStringLiteral("first") });
    EXPECT_TRUE(waitUntil([&] { return !page->expandableList()->showsNoItems(); }));
    state.desiredLayout.write(DesiredLayout::grid);
    EXPECT_EQ(page->currentLayout(), page->grid());
    EXPECT_FALSE(grid().showsNoItems());
}

TEST_F(GridFixture, PlainClickCopiesAndClearsTheSelection)
{
    addTexts({ QStringLiteral("  padded\r\n"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
    build();
    ASSERT_TRUE(gridShows({ "d", "c", "b", "  padded\r\n" }));
    state.selectedItems.write(keys({ "b", "c", "d" }));
    state.selectionAnchor.write(key(QStringLiteral("c")));

    click(QStringLiteral("  padded\r\n"));
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(state.selectionAnchor.read(), std::nullopt);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("  padded\r\n"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Copied to clipboard"));

    // Alt trims; so does the always-trim setting.
    click(QStringLiteral("  padded\r\n"), Qt::AltModifier);
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("padded"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Copied (trimmed)"));
    clipboard.offeredText.reset();
    state.alwaysTrimCopiedText.write(true);
    click(QStringLiteral("  padded\r\n"));
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("padded"));
}

TEST_F(GridFixture, CtrlClickTogglesAndShiftClickExtendsFromTheAnchor)
{
    addTexts(letters());
    build();
    ASSERT_TRUE(gridShows(shownLetters()));
    const int writes = clipboard.writes;

    click("d", Qt::ControlModifier);
    EXPECT_EQ(selection(), (QSet<QString> { "d" }));
    EXPECT_EQ(state.selectionAnchor.read(), key(QStringLiteral("d")));
    click("d", Qt::ControlModifier);
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(state.selectionAnchor.read(), std::nullopt);

    // Shift without an anchor works like Ctrl.
    click("d", Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QSet<QString> { "d" }));
    EXPECT_EQ(state.selectionAnchor.read(), key(QStringLiteral("d")));
    // Shift with the anchor: the range in view order, either direction, anchor kept.
    click("b", Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QSet<QString> { "d", "c", "b" }));
    click("e", Qt::ShiftModifier | Qt::ControlModifier); // Ctrl with Shift acts as Shift
    EXPECT_EQ(selection(), (QSet<QString> { "e", "d", "c", "b" }));
    EXPECT_EQ(state.selectionAnchor.read(), key(QStringLiteral("d")));
    EXPECT_EQ(clipboard.writes, writes); // selecting never copies
}

TEST_F(GridFixture, ShiftClickTogglesWhenTheAnchorIsFilteredOut)
{
    addTexts(letters());
    store().pinSingleItem(QStringLiteral("b"));
    store().pinSingleItem(QStringLiteral("c"));
    build();
    ASSERT_TRUE(gridShows(shownLetters()));
    click("e", Qt::ControlModifier);
    state.historyFilter.write(SortBy::pinned);
    ASSERT_TRUE(gridShows({ "c", "b" }));
    click("b", Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QSet<QString> { "e", "b" }));
    EXPECT_EQ(state.selectionAnchor.read(), key(QStringLiteral("b")));
}

TEST_F(GridFixture, PinButtonOnTheCard)
{
    addTexts({ QStringLiteral("to pin") });
    build();
    ASSERT_TRUE(gridShows({ "to pin" }));
    const QRect cell = grid().visualRect(page->model().index(0));
    const CardGeometry g = page->card().geometry(QRectF(cell), page->model().itemAt(0));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, g.pinButton.center().toPoint());
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Pinned") });
    EXPECT_TRUE(store().read().at(0).pinned());
    EXPECT_TRUE(waitUntil([&] { return page->model().itemAt(0).pinned(); }));
    EXPECT_EQ(clipboard.writes, 0); // the pin button is not a click on the card
}

TEST(HistoryListModelUpdates, RowChangesInsteadOfResets)
{
    auto item = [](const QString &t) { return ClipboardItem(t, QStringLiteral("2024-01-01T00:00:00.000")); };
    HistoryListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    ClipboardItems list;
    for (int i = 0; i < 200; ++i)
        list.append(item(QString::number(i)));
    model.setItems(list);
    EXPECT_EQ(reset.size(), 1);

    // A new copy at the front, the oldest evicted at the end.
    ClipboardItems next = list;
    next.prepend(item(QStringLiteral("new")));
    next.removeLast();
    model.setItems(next);
    EXPECT_EQ(reset.size(), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 199);
    EXPECT_EQ(model.items(), next);

    // A pin changes one row.
    ClipboardItems pinned = next;
    pinned[5] = pinned[5].withPinned(true);
    model.setItems(pinned);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 5);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 5);
    EXPECT_EQ(model.lastUpdate().changed, 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("4")), 5);

    // Deleting two apart: two removals.
    ClipboardItems fewer = pinned;
    fewer.removeAt(100);
    fewer.removeAt(10);
    model.setItems(fewer);
    EXPECT_EQ(removed.size(), 3);
    EXPECT_EQ(model.items(), fewer);

    // Another order: one reset.
    ClipboardItems reversed(fewer.rbegin(), fewer.rend());
    model.setItems(reversed);
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(model.items(), reversed);
    EXPECT_EQ(model.rowOf(QStringLiteral("new")), int(reversed.size()) - 1);
}

TEST_F(GridFixture, ASearchAndANewCopyKeepTheCurrentCardAndTheScrollPosition)
{
    QStringList texts;
    for (int i = 0; i < 200; ++i)
        texts.append((i % 4 == 0 ? QStringLiteral("drop %1") : QStringLiteral("keep %1")).arg(i));
    addTexts(texts);
    build(1000, 700);
    HistoryListModel &model = page->model();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 200; }));
    grid().setCurrentIndex(model.index(model.rowOf(QStringLiteral("keep 101"))));
    QScrollBar *bar = grid().verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    QTest::mouseMove(grid().viewport(), QPoint(60, 60));
    ASSERT_GE(page->card().hoveredRow(), 0);
    auto current = [&] { return HistoryListModel::recordOf(grid().currentIndex()).value_or(ClipboardItem()).text(); };

    // A keystroke that drops every fourth card: one layout change, not 50 removals.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    state.searchQuery.write(QStringLiteral("keep"));
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 150; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.lastUpdate().relaid);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(current(), QStringLiteral("keep 101"));
    EXPECT_EQ(bar->value(), scrolled);
    // Another card may lie under the pointer now: its next move finds it.
    EXPECT_EQ(page->card().hoveredRow(), -1);
    QTest::mouseMove(grid().viewport(), QPoint(70, 60));
    EXPECT_GE(page->card().hoveredRow(), 0);

    // A new copy: one row at the top, the current card and the scroll position kept.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    addTexts({ QStringLiteral("keep new") });
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 151; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(current(), QStringLiteral("keep 101"));
    EXPECT_EQ(bar->value(), scrolled);

    // Cleared: the dropped cards come back between the others, the current card stays.
    state.searchQuery.write(QString());
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 201; }));
    EXPECT_TRUE(model.lastUpdate().relaid);
    EXPECT_EQ(current(), QStringLiteral("keep 101"));
}

TEST(ExpandableList, ArrowRule)
{
    EXPECT_FALSE(hasExpandArrow(QString(63, QLatin1Char('x'))));
    EXPECT_TRUE(hasExpandArrow(QString(64, QLatin1Char('x'))));
    EXPECT_TRUE(hasExpandArrow(QStringLiteral("two\nlines")));
    EXPECT_FALSE(hasExpandArrow(QStringLiteral("short")));
}

TEST_F(GridFixture, ExpandableEntriesCopyExpandAndDelete)
{
    const QString longText = QString(80, QLatin1Char('w'));
    addTexts({ QStringLiteral("keep"), longText });
    store().pinSingleItem(QStringLiteral("keep"));
    build(1000, 700);
    state.desiredLayout.write(DesiredLayout::expandable);
    HistoryListView &list = *page->expandableList();
    ASSERT_TRUE(gridShows({ longText, "keep" }));
    EXPECT_EQ(list.entry().itemWidth(), 200); // a fifth of the window

    auto rectOf = [&](const QString &t) { return list.visualRect(page->model().index(page->model().rowOf(t))); };
    const QSize collapsed = rectOf(longText).size();
    // A click on the header expands the long text: the entry grows.
    const QRect headerPoint = rectOf(longText);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(headerPoint.right() - 40, headerPoint.top() + 8 + 8 + 15));
    EXPECT_TRUE(list.entry().isExpanded(longText));
    EXPECT_TRUE(waitUntil([&] { return rectOf(longText).height() > collapsed.height(); }));

    // A click on the body copies, Alt trims.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::AltModifier, rectOf(QStringLiteral("keep")).center());
    EXPECT_EQ(clipboard.offeredText, QStringLiteral("keep"));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Copied (trimmed)"));

    // The header's delete button removes even a pinned entry, without asking.
    const QRect keep = rectOf(QStringLiteral("keep"));
    const auto header = ClipboardItemExpandableHeader::place(QRectF(keep).adjusted(16, 16, -16, -16), false);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, header.deleteButton.center().toPoint());
    EXPECT_TRUE(waitUntil([&] { return store().read().size() == 1; }));
    EXPECT_EQ(store().read().at(0).text(), longText);
}

namespace {

// Whether any pixel of `area` in `image` has exactly `colour`.
bool holdsColour(const QImage &image, const QRect &area, const QColor &colour)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

// The expandable list follows the theme: an entry's background, its header's
// band and its text take the palette's colours, in the dark theme as in the
// light one (the list kept a light look in both).
TEST_F(GridFixture, ExpandableEntriesTakeThePalettesColours)
{
    addTexts({ QStringLiteral("HILL mill") });
    build(1000, 700);
    state.desiredLayout.write(DesiredLayout::expandable);
    HistoryListView &list = *page->expandableList();
    ASSERT_TRUE(gridShows({ "HILL mill" }));
    for (const bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = appPalette(dark, AccentColor::blue);
        const QPalette other = appPalette(!dark, AccentColor::blue);
        window->setPalette(palette);
        state.darkMode.write(dark);
        const QImage shot = list.viewport()->grab().toImage();
        // The entry's frame lies 8 inside its cell, its content 8 inside that.
        const QRectF box = QRectF(list.visualRect(page->model().index(0))).adjusted(8, 8, -8, -8);
        const QRectF content = box.adjusted(8, 8, -8, -8);
        EXPECT_EQ(shot.pixelColor(QPoint(int(box.center().x()), int(box.bottom()) - 4)),
            palette.color(QPalette::AlternateBase));
        EXPECT_EQ(
            shot.pixelColor(QPoint(int(content.center().x()), int(content.top()) + 3)), palette.color(QPalette::Base));
        const QRect text
            = QRectF(content.left(), content.top() + ClipboardItemExpandableHeader::kHeight, content.width(), 40)
                  .toAlignedRect();
        EXPECT_TRUE(holdsColour(shot, text, palette.color(QPalette::Text)));
        EXPECT_FALSE(holdsColour(shot, text, other.color(QPalette::Text)));
    }
}

// What the search found shows in a line above the entries: the number of
// matches, or, when nothing matches and the view stays as it was, that it
// shows every item; no line without a search.
TEST_F(GridFixture, TheSearchLineTellsWhatTheSearchFound)
{
    addTexts({ QStringLiteral("plum"), QStringLiteral("Apple tart"), QStringLiteral("apple pie") });
    build(1000, 700);
    const QStringList all { "apple pie", "Apple tart", "plum" };
    HistorySearchLine *line = page->searchLine();
    ASSERT_NE(line, nullptr);
    const struct {
        QString query;
        QString line; // empty: no line
        QStringList shown;
    } steps[] = {
        { QString(), QString(), all },
        { QStringLiteral("APP"), QStringLiteral("2 matches"), { "apple pie", "Apple tart" } },
        { QStringLiteral("apple t"), QStringLiteral("1 match"), { "Apple tart" } },
        { QStringLiteral("kiwi"), QStringLiteral("No matches for \"kiwi\" \u2014 showing all items"), all },
        // The query is shown as typed, never read as markup.
        { QStringLiteral("<b>kiwi</b>"), QStringLiteral("No matches for \"<b>kiwi</b>\" \u2014 showing all items"),
            all },
        { QStringLiteral("plum"), QStringLiteral("1 match"), { "plum" } },
        { QString(), QString(), all },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.query.toStdString());
        state.searchQuery.write(step.query);
        EXPECT_TRUE(gridShows(step.shown));
        EXPECT_EQ(line->isVisible(), !step.line.isEmpty());
        EXPECT_EQ(line->text(), step.line);
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        if (line->isVisible()) {
            EXPECT_LE(
                line->mapTo(page, QPoint(0, line->height())).y(), page->currentLayout()->mapTo(page, QPoint()).y());
        }
    }
}

// The words a search matched are marked on the cards of the grid and of the
// expandable list; a search that matches nothing marks nothing.
TEST_F(GridFixture, MatchedWordsAreMarkedOnTheCards)
{
    addTexts({ QStringLiteral("apple plum"), QStringLiteral("apple tart"), QStringLiteral("apple pie") });
    build(1000, 700);
    for (const DesiredLayout layout : { DesiredLayout::grid, DesiredLayout::expandable }) {
        SCOPED_TRACE(int(layout));
        state.desiredLayout.write(layout);
        auto *view = static_cast<QAbstractItemView *>(page->currentLayout());
        // The first card as it is drawn now.
        auto firstCard = [&] {
            QCoreApplication::processEvents();
            return view->viewport()->grab().toImage().copy(view->visualRect(page->model().index(0)));
        };
        state.searchQuery.write(QString());
        ASSERT_TRUE(gridShows({ "apple pie", "apple tart", "apple plum" }));
        const QImage plain = firstCard();
        state.searchQuery.write(QStringLiteral("APPLE")); // every card matches: the same cards stay
        EXPECT_NE(firstCard(), plain);
        state.searchQuery.write(QStringLiteral("kiwi")); // nothing matches: the same cards, unmarked
        EXPECT_EQ(firstCard(), plain);
    }
    state.searchQuery.write(QString());
}

// An expanded entry lays out the start of a long text and an ellipsis:
// texts longer than that with the same start take the same room.
TEST_F(GridFixture, AnExpandedEntryShowsTheStartOfALongText)
{
    build(1000, 700);
    HistoryListDelegate &entry = page->expandableList()->entry();
    QString words;
    while (words.size() < 1'000'000)
        words += QStringLiteral("word\r\nand more words ");
    const ClipboardItem huge(words, QStringLiteral("2024-03-05T14:07:09.123"));
    const ClipboardItem longer(
        words.left(3 * HistoryListDelegate::kExpandedLength), QStringLiteral("2024-03-05T14:07:09.123"));
    const ClipboardItem ordinary(words.left(2000), QStringLiteral("2024-03-05T14:07:09.123"));
    for (const ClipboardItem &record : { huge, longer, ordinary })
        entry.toggleExpanded(record.key());
    EXPECT_EQ(entry.sizeFor(huge), entry.sizeFor(longer));
    EXPECT_GT(entry.sizeFor(huge).height(), entry.sizeFor(ordinary).height());

    const QString shown = HistoryListDelegate::expandedText(huge);
    EXPECT_EQ(shown, HistoryListDelegate::expandedText(longer));
    EXPECT_LE(shown.size(), HistoryListDelegate::kExpandedLength + 1);
    EXPECT_GT(shown.size(), HistoryListDelegate::kExpandedLength / 2);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    // An ordinary text is shown whole, its line breaks as line separators.
    QString whole = ordinary.text();
    whole.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator))
        .replace(QLatin1Char('\r'), QChar::LineSeparator);
    EXPECT_EQ(HistoryListDelegate::expandedText(ordinary), whole);
}

TEST(DecodedImages, DecodedOffTheUiThreadAndLimited)
{
    TempFolder folder;
    QImage source(800, 400, QImage::Format_RGB32);
    source.fill(Qt::green);
    const QString path = folder.path(QStringLiteral("a.png"));
    ASSERT_TRUE(source.save(path));

    DecodedImageCache cache;
    EXPECT_EQ(cache.limit(), 33554432);
    ImageRequest request { path, 620, QSize(200, 150), ImageFit::contain, 0 };
    QImage out;
    EXPECT_EQ(cache.image(request, &out), DecodedImageCache::Status::pending);
    QSignalSpy ready(&cache, &DecodedImageCache::imageReady);
    cache.waitForIdle();
    EXPECT_EQ(cache.image(request, &out), DecodedImageCache::Status::ready);
    EXPECT_EQ(out.size(), QSize(200, 100)); // fits inside, not cropped
    EXPECT_EQ(ready.size(), 1);

    ImageRequest missing { folder.path(QStringLiteral("none.png")), 620, QSize(100, 100), ImageFit::coverTop, 6 };
    cache.image(missing, nullptr);
    cache.waitForIdle();
    EXPECT_EQ(cache.image(missing, nullptr), DecodedImageCache::Status::failed);
    QFile junk(folder.path(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    EXPECT_TRUE(decodeForCard({ junk.fileName(), 620, QSize(10, 10), ImageFit::coverTop, 0 }).isNull());
}

// The fits crop where they say: a wide image whose left half is red and
// right half blue, and a tall one whose top is red and bottom blue, in a
// square box, decoded at the size the box needs.
TEST(DecodedImages, CoverFitsCropWhereTheySay)
{
    TempFolder folder;
    const auto halves = [&](const QString &name, QSize size, bool sideBySide) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter p(&image);
        p.fillRect(sideBySide ? QRect(size.width() / 2, 0, size.width() / 2, size.height())
                              : QRect(0, size.height() / 2, size.width(), size.height() / 2),
            Qt::blue);
        p.end();
        const QString path = folder.path(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString wide = halves(QStringLiteral("wide.png"), QSize(900, 300), true);
    const QString tall = halves(QStringLiteral("tall.png"), QSize(300, 900), false);
    struct Case {
        const char *name;
        QString path;
        ImageFit fit;
        QPoint probe;
        QColor expected;
    };
    const Case cases[] = {
        { "wide, centred: both halves show", wide, ImageFit::coverCentre, QPoint(5, 50), Qt::red },
        { "wide, centred, right edge", wide, ImageFit::coverCentre, QPoint(94, 50), Qt::blue },
        { "tall, from the top: only the top shows", tall, ImageFit::coverTop, QPoint(50, 94), Qt::red },
        { "tall, centred: the bottom half shows", tall, ImageFit::coverCentre, QPoint(50, 94), Qt::blue },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = decodeForCard({ c.path, 0, QSize(100, 100), c.fit, 0 });
        ASSERT_EQ(out.size(), QSize(100, 100));
        EXPECT_EQ(out.pixelColor(c.probe).rgb(), c.expected.rgb());
    }
}

TEST(Favicons, RequestAddressAndFailure)
{
    EXPECT_EQ(FaviconCache::requestUrl(QStringLiteral("https://www.google.com/s2/favicons"), QStringLiteral("a.org"))
                  .toString(),
        QStringLiteral("https://www.google.com/s2/favicons?domain=a.org&sz=32"));
    EXPECT_EQ(FaviconCache::requestUrl(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("a.org")).toString(),
        QStringLiteral("http://127.0.0.1:8080/s2/favicons?domain=a.org&sz=32"));

    LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    server.respond(200, png, "image/png");
    FaviconCache cache(server.url(QString()).toString());
    QImage out;
    EXPECT_EQ(cache.icon(QStringLiteral("example.com"), &out), FaviconCache::Status::pending);
    ASSERT_TRUE(
        waitUntil([&] { return cache.icon(QStringLiteral("example.com"), &out) == FaviconCache::Status::ready; }));
    EXPECT_EQ(out.size(), QSize(32, 32));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0], QByteArray("GET /s2/favicons?domain=example.com&sz=32 HTTP/1.1"));

    server.respond(404, "no");
    EXPECT_EQ(cache.icon(QStringLiteral("missing.org"), nullptr), FaviconCache::Status::pending);
    EXPECT_TRUE(
        waitUntil([&] { return cache.icon(QStringLiteral("missing.org"), nullptr) == FaviconCache::Status::failed; }));
    EXPECT_EQ(cache.requestCount(), 2); // each host once
}
