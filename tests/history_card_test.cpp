/*
 * Follows a history card from its record to its pixels. cardContentKind classifies a
 * ClipboardItem, describeCard turns it into a CardContent, cardGeometry places the parts in a
 * cell, and the delegate paints them into an image whose pixels are compared. Paint tests write
 * the appearance, selection or flags into the shared state first, since painting reads them from
 * there. Tests with image files paint twice, because the first paint only requests the picture and
 * the second can show it once the cache is idle. The remaining tests cover selection, pinning and
 * dragging without painting.
 */
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>

#include "history/card_selection.h"
#include "history/drag_payload.h"
#include "models/capture_time.h"
#include "record_keys.h"
#include "ui/history/card_actions.h"
#include "ui/history/card_layout.h"
#include "ui/history/card_style.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_card_delegate.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The history card: what it shows for each kind of entry, its colours in
// both appearances, the capture time, the pin button, clicks and drags.

namespace {

// Records made here share one capture time unless a test passes another, so two of them differ by
// their text alone.
ClipboardItem text(const QString &value, const QString &createdAt = QStringLiteral("2024-03-05T14:07:09.123"))
{
    return ClipboardItem(value, createdAt);
}

struct KindCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char *name;
    QString text;
    bool detection;
    CardTopRow topRow;
    QString host;
    // Alpha, red, green, blue from the highest byte down. It is compared only for rows whose top
    // row is a swatch; the 0 elsewhere is ignored.
    quint32 swatch;
    bool code;
};

class CardContentByKind : public ::testing::TestWithParam<KindCase> { };

} // namespace

TEST_P(CardContentByKind, TopRowAndFontFollowTheKind)
{
    const KindCase &c = GetParam();
    const ClipboardItem record = text(c.text);
    // Classifying and describing are separate steps: the detection switch affects only the kind,
    // and describeCard works from whatever kind it is given. The last argument is the card's
    // selected state.
    const CardContent content = describeCard(record, cardContentKind(record, c.detection), false);
    EXPECT_EQ(content.topRow, c.topRow);
    EXPECT_EQ(content.host, c.host);
    if (c.topRow == CardTopRow::swatch) {
        EXPECT_EQ(content.swatchArgb, c.swatch);
    }
    EXPECT_EQ(content.code, c.code);
    EXPECT_FALSE(content.image);
}

// A three-digit colour doubles each digit and is opaque: #f80 becomes FF, 88, 00 with alpha FF,
// hence 0xFFFF8800. The last three rows repeat texts that would be detected, so only the switch
// can make them plain.
INSTANTIATE_TEST_SUITE_P(Kinds, CardContentByKind,
    ::testing::Values(KindCase { "url", QStringLiteral("https://example.com/a?b=1"), true, CardTopRow::favicon,
                          QStringLiteral("example.com"), 0, false },
        KindCase { "colour", QStringLiteral("#f80"), true, CardTopRow::swatch, {}, 0xFFFF8800u, false },
        KindCase { "email", QStringLiteral("someone@example.org"), true, CardTopRow::none, {}, 0, false },
        KindCase { "phone", QStringLiteral("+1 (555) 010-9999"), true, CardTopRow::none, {}, 0, false },
        KindCase { "code", QStringLiteral("x = 1;\nreturn x;"), true, CardTopRow::none, {}, 0, true },
        KindCase { "plain", QStringLiteral("just some words"), true, CardTopRow::none, {}, 0, false },
        // With detection off every text is plain: no top row, no code font.
        KindCase { "urlDetectionOff", QStringLiteral("https://example.com"), false, CardTopRow::none, {}, 0, false },
        KindCase { "colourDetectionOff", QStringLiteral("#f80"), false, CardTopRow::none, {}, 0, false },
        KindCase { "codeDetectionOff", QStringLiteral("x = 1;\nreturn x;"), false, CardTopRow::none, {}, 0, false }),
    [](const auto &info) { return std::string(info.param.name); });

// Only the outer blanks and line breaks go; the break between the two lines stays. The record must
// keep its exact text, because that is what a drag carries.
TEST(CardContent, BodyIsTrimmedRecordIsNot)
{
    const ClipboardItem record = text(QStringLiteral("\n\n  hello\nworld \n"));
    const CardContent content = describeCard(record, PlainTextContent {}, false);
    EXPECT_EQ(content.body, QStringLiteral("hello\nworld"));
    EXPECT_EQ(record.text(), QStringLiteral("\n\n  hello\nworld \n"));
}

// An image record's text is its file path, so an empty body means the path does not leak onto the
// card. The tags are given as b, a so that any sorting would show.
TEST(CardContent, ImageEntryHasNoKindAndTagsKeepTheirOrder)
{
    const ClipboardItem image(QStringLiteral("/tmp/x.png"), QStringLiteral("2024-03-05T14:07:09.123"),
        ClipboardItem::kTypeImage, true, { QStringLiteral("b"), QStringLiteral("a") });
    const CardContent content = describeCard(image, cardContentKind(image, true), true);
    EXPECT_TRUE(content.image);
    EXPECT_EQ(content.topRow, CardTopRow::none);
    EXPECT_TRUE(content.body.isEmpty());
    EXPECT_EQ(content.tags, (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_TRUE(content.pinned);
    EXPECT_TRUE(content.selected);
}

TEST(CardContent, CodeIsSetInAMonospacedFont)
{
    const QFont code = cardBodyFont(true);
    // Every character as wide as the next.
    const QFontMetricsF mono(code);
    EXPECT_EQ(mono.horizontalAdvance(QStringLiteral("iiii")), mono.horizontalAdvance(QStringLiteral("WWWW")));
    // The ordinary body font is the control: it must give different widths, or equal widths for
    // the code font would prove nothing.
    const QFontMetricsF body(cardBodyFont(false));
    EXPECT_NE(body.horizontalAdvance(QStringLiteral("iiii")), body.horizontalAdvance(QStringLiteral("WWWW")));
}

TEST(CaptureTime, IsoNumberAndFallback)
{
    // The machine's local time is UTC for this test.
    qputenv("TZ", "UTC");
    // The C library keeps the zone it has already read; tzset makes it take up the changed TZ.
    tzset();
    EXPECT_EQ(captureTimeLabel(QStringLiteral("2024-03-05T14:07:09.123")), QStringLiteral("Mar 5 14:07"));
    EXPECT_EQ(captureTimeLabel(QStringLiteral("2024-03-05T09:07:09.123456")), QStringLiteral("Mar 5 09:07"));
    // A bare number counts seconds since 1970: 1700000000 is 14 November 2023, 22:13:20 UTC, and
    // the label drops year and seconds.
    EXPECT_EQ(captureTimeLabel(QStringLiteral("1700000000")), QStringLiteral("Nov 14 22:13"));
    // Text that is neither a date nor a number falls back to midnight on 1 January 2022, which the
    // label shows without its year.
    EXPECT_EQ(captureTimeLabel(QStringLiteral("yesterday")), QStringLiteral("Jan 1 00:00"));
    EXPECT_EQ(parseCreatedAt(QStringLiteral("nonsense")).date(), QDate(2022, 1, 1));
    EXPECT_EQ(creationDateLabel(QStringLiteral("2024-03-05T14:07:09.123")), QStringLiteral("March 5, 2024"));
    // Unlike the time label, this one does not accept the numeric form and stays empty for it.
    EXPECT_TRUE(creationDateLabel(QStringLiteral("1700000000")).isEmpty());
}

TEST(CardGeometry, PartsStackInsideTheFrame)
{
    const QRectF cell(0, 0, 300, 222);
    CardContent content;
    content.topRow = CardTopRow::swatch;
    content.tags = { QStringLiteral("work"), QStringLiteral("home") };
    const CardGeometry g = cardGeometry(cell, content);
    // The frame leaves a margin of 6 on every side: 300 - 12 = 288 wide and 222 - 12 = 210 high,
    // so its right edge is at 294 and its bottom at 216.
    EXPECT_EQ(g.frame, QRectF(6, 6, 288, 210));
    // The pin button: an icon of 14 with padding 4, 4 from the top and right edges.
    EXPECT_EQ(g.pinButton, QRectF(294 - 4 - 22, 10, 22, 22));
    // Text keeps 18 free on its right; the top row comes first.
    EXPECT_EQ(g.topRow.left(), 18);
    EXPECT_EQ(g.topRow.top(), 16);
    // That is 264, while the pin button starts at 268, which leaves a gap of 4 between them.
    EXPECT_EQ(g.topRow.right(), 294 - 12 - 18);
    // The top row starts at 16, is 14 high and has 4 below it, so the body starts at 34.
    EXPECT_EQ(g.body.top(), 16 + 14 + 4);
    ASSERT_EQ(g.chips.size(), 2);
    EXPECT_EQ(g.chips[1].top(), g.chips[0].top()); // both fit on one line
    EXPECT_EQ(g.chips[1].left(), g.chips[0].right() + 4);
    // Chip and body positions are fractional, so the comparison allows a hundredth of a pixel.
    EXPECT_LE(g.body.bottom() + 6, g.chips[0].top() + 0.01);
    EXPECT_LT(g.chips[0].bottom(), g.dividerY);
    EXPECT_GT(g.time.top(), g.dividerY);
    EXPECT_EQ(g.time.bottom(), 216 - 6);
    EXPECT_EQ(g.hitTest(g.pinButton.center()), CardPart::pinButton);
    EXPECT_EQ(g.hitTest(g.body.center()), CardPart::card);
    EXPECT_EQ(g.hitTest(QPointF(2, 2)), CardPart::none); // the outer margin
}

// The pin button lies beside the body, never over it: over a text's lines
// or an image's thumbnail, with or without a top row or tags.
TEST(CardGeometry, PinButtonCoversNeitherTextNorThumbnail)
{
    for (const bool image : { false, true }) {
        for (const CardTopRow topRow : { CardTopRow::none, CardTopRow::favicon }) {
            CardContent content;
            content.image = image;
            content.topRow = topRow;
            content.tags = { QStringLiteral("work") };
            // The second cell does not start at the origin, which exposes any part placed without
            // adding the cell's own offset.
            for (const QRectF cell : { QRectF(0, 0, 300, 222), QRectF(40, 500, 420, 311) }) {
                const CardGeometry g = cardGeometry(cell, content);
                EXPECT_FALSE(g.body.intersects(g.pinButton)) << "image " << image;
                EXPECT_FALSE(g.topRow.intersects(g.pinButton)) << "image " << image;
                EXPECT_EQ(g.body.right(), g.frame.right() - 12 - 18) << "image " << image;
                // An image ignores the top row it is given. In the first cell the body starts at
                // 16 for images and for texts without a top row, and at 34 for a text with a
                // favicon.
                EXPECT_EQ(g.body.top(), g.frame.top() + 10 + (!image && topRow != CardTopRow::none ? 18 : 0));
            }
        }
    }
}

namespace {

// Draws single cards into images and reads their colours.
struct CardPaintFixture : WindowFixture {
    DecodedImageCache images;
    // The address points at the local machine, so painting a URL card sends nothing outside; the
    // tests look only at the number of requests.
    FaviconCache favicons { QStringLiteral("http://127.0.0.1:9") };
    // Must stay below the two caches: members are built in order and destroyed in reverse, so the
    // delegate never outlives what it was given.
    HistoryCardDelegate card { state, images, favicons };
    static constexpr int kWidth = 300, kHeight = 222;

    QImage paint(const ClipboardItem &record)
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        card.paintCard(&p, QRectF(0, 0, kWidth, kHeight), record, true);
        return image;
    }
    // Forces alpha to opaque, so comparisons concern the colour alone.
    static QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }
};

struct AppearanceCase {
    bool dark;
    QRgb background, border, muted;
};

// WindowFixture already brings ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CardColours : public CardPaintFixture, public ::testing::WithParamInterface<AppearanceCase> { };

} // namespace

TEST_P(CardColours, FrameBorderAndSelectionRing)
{
    const AppearanceCase &c = GetParam();
    state.darkMode.write(c.dark);
    const ClipboardItem record = text(QStringLiteral("hello"));
    QImage plain = paint(record);
    // Inside the frame's left padding: the background; its left edge: the border.
    EXPECT_EQ(at(plain, 12, 111), c.background);
    EXPECT_EQ(at(plain, 6, 111), c.border);
    EXPECT_EQ(at(plain, 150, 6), c.border);
    EXPECT_EQ(CardStyle::forAppearance(c.dark).muted.rgb(), c.muted);

    // The selection is a set of record keys in the shared state, and the next paint picks it up
    // without the card being told.
    state.selectedItems.write({ record.key() });
    QImage selected = paint(record);
    EXPECT_EQ(at(selected, 6, 111), 0xFF007AFFu);
    EXPECT_EQ(at(selected, 7, 111), 0xFF007AFFu); // two wide
    // The ring replaces the border and takes one more pixel, but the background inside it keeps
    // its colour.
    EXPECT_EQ(at(selected, 12, 111), c.background);
}

TEST_P(CardColours, SwatchChipsAndPinnedIcon)
{
    state.darkMode.write(GetParam().dark);
    ClipboardItem colour(QStringLiteral("#00ff00"), QStringLiteral("2024-03-05T14:07:09.123"), ClipboardItem::kTypeText,
        true, { QStringLiteral("work") });
    const QImage image = paint(colour);
    // Taken from the delegate for the same cell and record as the painted image, so the probes
    // below follow the layout.
    const CardGeometry g = card.geometry(QRectF(0, 0, kWidth, kHeight), colour);
    // The swatch in the detected colour, with its border.
    EXPECT_EQ(at(image, int(g.topRow.left() + 7), int(g.topRow.top() + 7)), 0xFF00FF00u);
    // A chip: the highlight blue at alpha 46 over the card's background.
    const QColor bg = CardStyle::forAppearance(GetParam().dark).background;
    const QRgb chip = at(image, int(g.chips[0].left() + 2), int(g.chips[0].center().y()));
    // Plain alpha blending of the blue channel. In the dark appearance the background's blue is
    // 34, which gives (255 * 46 + 34 * 209) / 255 = 73; the tolerance of 3 absorbs rounding while
    // painting.
    const int expectedBlue = (255 * 46 + bg.blue() * (255 - 46)) / 255;
    EXPECT_NEAR(qBlue(chip), expectedBlue, 3);
    // The pinned icon is drawn in the highlight blue.
    bool blueInPin = false;
    // One exact match is enough, because the icon's smoothed edges blend with the background and
    // only its solid parts have the pure colour.
    for (int y = int(g.pinButton.top()); y < g.pinButton.bottom(); ++y)
        for (int x = int(g.pinButton.left()); x < g.pinButton.right(); ++x)
            blueInPin |= at(image, x, y) == 0xFF007AFFu;
    EXPECT_TRUE(blueInPin);
}

INSTANTIATE_TEST_SUITE_P(Appearances, CardColours,
    ::testing::Values(AppearanceCase { false, 0xFFFFFFFFu, 0xFFE2E2E6u, 0xFF6E6E73u },
        AppearanceCase { true, 0xFF1E1E22u, 0xFF3A3A3Eu, 0xFF98989Eu }),
    [](const auto &info) { return std::string(info.param.dark ? "dark" : "light"); });

TEST_F(CardPaintFixture, LongTextsAreSelectedAndClassifiedByTheirRecord)
{
    // Two texts of a megabyte that share everything a card shows (and the
    // first hundred thousand characters) but their ends.
    QString start;
    // The piece is 32 characters long, so the loop stops at exactly 1,000,000 and the two records
    // differ only after that point. A key built from a prefix would confuse them.
    while (start.size() < 1'000'000)
        start += QStringLiteral("https://example.com/a/long/path ");
    const ClipboardItem first = text(start + QStringLiteral("first"));
    const ClipboardItem second = text(start + QStringLiteral("second"));
    const ClipboardItem same = text(first.text()); // the same text, read in anew
    state.darkMode.write(false);
    state.selectedItems.write({ first.key() });
    EXPECT_TRUE(card.isSelected(first));
    EXPECT_TRUE(card.isSelected(same));
    EXPECT_FALSE(card.isSelected(second));
    EXPECT_EQ(at(paint(first), 6, 111), 0xFF007AFFu);
    EXPECT_EQ(at(paint(second), 6, 111), 0xFFE2E2E6u);

    // A text too long to be an address is plain text, whatever it starts with.
    EXPECT_TRUE(std::holds_alternative<PlainTextContent>(card.contentKind(first)));
    // The control: the same address on its own is short enough to be recognised.
    EXPECT_TRUE(
        std::holds_alternative<UrlContent>(card.contentKind(text(QStringLiteral("https://example.com/a/long/path")))));
}

TEST_F(CardPaintFixture, MissingImageShowsANeutralPlaceholder)
{
    state.darkMode.write(false);
    const ClipboardItem image(
        folder.path(QStringLiteral("gone.png")), QStringLiteral("2024-03-05T14:07:09.123"), ClipboardItem::kTypeImage);
    paint(image); // asks for the image
    // Whether the file can be read is known only once the cache has tried it, so the placeholder
    // is checked after that attempt.
    images.waitForIdle();
    const QImage shown = paint(image);
    const CardGeometry g = card.geometry(QRectF(0, 0, kWidth, kHeight), image);
    EXPECT_EQ(
        at(shown, int(g.body.left() + 8), int(g.body.top() + 8)), CardStyle::forAppearance(false).placeholder.rgb());
}

TEST_F(CardPaintFixture, ImageCoversTheBodyFromTheTop)
{
    // A tall image, its top quarter red: covering the body from the top
    // shows only red (centred, it would show blue).
    QImage source(1240, 4960, QImage::Format_RGB32);
    source.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is saved.
    QPainter(&source).fillRect(0, 0, 1240, 1240, Qt::red);
    const QString path = folder.path(QStringLiteral("shot.png"));
    ASSERT_TRUE(source.save(path));
    const ClipboardItem image(path, QStringLiteral("2024-03-05T14:07:09.123"), ClipboardItem::kTypeImage);
    paint(image);
    images.waitForIdle();
    const QImage shown = paint(image);
    const CardGeometry g = card.geometry(QRectF(0, 0, kWidth, kHeight), image);
    // The red part is a square, so scaled to the body's width it is as tall as the body is wide.
    // The body is wider than it is high, so red must reach its bottom edge too.
    EXPECT_EQ(at(shown, int(g.body.center().x()), int(g.body.top() + 10)), 0xFFFF0000u);
    EXPECT_EQ(at(shown, int(g.body.center().x()), int(g.body.bottom() - 10)), 0xFFFF0000u);
}

TEST_F(CardPaintFixture, FaviconsOnlyWhileTheFlagIsOn)
{
    const ClipboardItem url = text(QStringLiteral("https://example.com/page"));
    state.urlFaviconsFlag.write(false);
    paint(url);
    EXPECT_EQ(favicons.requestCount(), 0);
    state.urlFaviconsFlag.write(true);
    paint(url);
    paint(url);
    // Two paints with the flag on give one request, as the cache remembers the host; the paint
    // with the flag off added none.
    EXPECT_EQ(favicons.requestCount(), 1);
}

TEST(CardSelectionRules, HandleSelectTap)
{
    // Ranges follow the order of this list, not the order in which cards were clicked.
    const ClipboardItems shown { text(QStringLiteral("a")), text(QStringLiteral("b")), text(QStringLiteral("c")),
        text(QStringLiteral("d")), text(QStringLiteral("e")) };
    const auto Set = [](const QStringList &texts) { return keys(texts); };
    // Toggle on: selected and the anchor.
    CardSelection s = toggleCardSelection({}, shown, key(QStringLiteral("b")), false);
    EXPECT_EQ(s, (CardSelection { Set({ QStringLiteral("b") }), key(QStringLiteral("b")) }));
    // Range downwards keeps the anchor; a second range extends from it, adding only.
    s = toggleCardSelection(s, shown, key(QStringLiteral("d")), true);
    EXPECT_EQ(s,
        (CardSelection {
            Set({ QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") }), key(QStringLiteral("b")) }));
    s = toggleCardSelection(s, shown, key(QStringLiteral("a")), true);
    // The range from anchor b up to a adds only a; c and d from the earlier range stay, although
    // they lie outside the new one.
    EXPECT_EQ(s.items, Set({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") }));
    EXPECT_EQ(s.anchor, key(QStringLiteral("b")));
    // Toggling off any card clears the anchor.
    s = toggleCardSelection(s, shown, key(QStringLiteral("c")), false);
    EXPECT_EQ(
        s, (CardSelection { Set({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d") }), std::nullopt }));
    // Shift without an anchor toggles.
    s = toggleCardSelection(s, shown, key(QStringLiteral("e")), true);
    EXPECT_EQ(s.anchor, key(QStringLiteral("e")));
    EXPECT_TRUE(s.items.contains(key(QStringLiteral("e"))));
    // An anchor that is not shown: Shift toggles the clicked card.
    const ClipboardItems filtered { text(QStringLiteral("a")), text(QStringLiteral("b")) };
    // The anchor is still e, which this shorter list lacks, so no range can be formed. The click
    // toggles a, which was selected, and so removes it and clears the anchor.
    s = toggleCardSelection(s, filtered, key(QStringLiteral("a")), true);
    EXPECT_FALSE(s.items.contains(key(QStringLiteral("a"))));
    EXPECT_EQ(s.anchor, std::nullopt);
}

TEST_F(WindowFixture, PinButtonToastsThenInverts)
{
    addTexts({ QStringLiteral("pin me") });
    onPinPressed(state, store().read().at(0));
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Pinned") });
    EXPECT_TRUE(store().read().at(0).pinned());
    // The record is read from the store again because the press inverts the pinned state of the
    // record it is handed; the earlier copy still says unpinned.
    onPinPressed(state, store().read().at(0));
    EXPECT_EQ(toasts.shown.last(), QStringLiteral("Unpinned"));
    EXPECT_FALSE(store().read().at(0).pinned());
}

TEST_F(WindowFixture, DragItemsCarryTextOrFile)
{
    const std::unique_ptr<QMimeData> textDrag = dragMimeDataFor(text(QStringLiteral("drag me")));
    ASSERT_TRUE(textDrag);
    EXPECT_EQ(textDrag->data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("drag me"));
    // Next to the plain text travels a small JSON object with the record's key, under the
    // application's own type.
    EXPECT_EQ(textDrag->data(QString::fromLatin1(kLocalDataMimeType)), QByteArray(R"({"key":"drag me"})"));

    const QString path = folder.path(QStringLiteral("2024-03-05T14:07:09.123.png"));
    // The file has to exist, since dragMimeDataFor returns null for an image whose file is
    // missing, as the end of this test shows.
    QImage(4, 4, QImage::Format_RGB32).save(path);
    const ClipboardItem image(path, QStringLiteral("2024-03-05T14:07:09.123"), ClipboardItem::kTypeImage);
    const std::unique_ptr<QMimeData> fileDrag = dragMimeDataFor(image);
    ASSERT_TRUE(fileDrag);
    EXPECT_EQ(fileDrag->urls(), QList<QUrl> { QUrl::fromLocalFile(path) });
    EXPECT_EQ(fileDrag->property("suggestedName").toString(), QStringLiteral("2024-03-05T14:07:09.123.png"));

    QFile::remove(path);
    EXPECT_FALSE(dragMimeDataFor(image)); // the file is gone: no drag
}

// Cards are drag sources only while the run allows dragging out and the flag is on.
TEST_F(WindowFixture, DragOutNeedsTheRunAndTheFlag)
{
    // All four combinations: only both switches together allow a drag, so neither can override the
    // other.
    const struct {
        bool run;
        bool flag;
        bool allowed;
    } cases[] = { { true, true, true }, { true, false, false }, { false, true, false }, { false, false, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "run " << c.run << ", flag " << c.flag);
        setDragOutEnabled(c.run);
        state.dragOutFlag.write(c.flag);
        EXPECT_EQ(dragOutAllowed(state), c.allowed);
    }
    // The loop ends with the run's switch off, and that switch lives outside the fixture, so it is
    // turned on again for the tests that follow.
    setDragOutEnabled(true);
}
