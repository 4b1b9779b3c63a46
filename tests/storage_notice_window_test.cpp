#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "history/history_store.h"
#include "ui/common/symbol_button.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_card_delegate.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/storage_notice_bar.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// What the window shows of the preference store's condition: the notice over
// the pages and the "Not saved" mark of cards. The store's findings are
// written into its cells here as the store would.

namespace {

struct StorageNoticeWindow : WindowFixture {
    StorageNoticeBar *bar = nullptr;

    void buildHome()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *home = new HomeScreen(ScreenContext { state, windowManager });
        layout->addWidget(home);
        showWindow(900, 700);
        bar = home->findChild<StorageNoticeBar *>(QStringLiteral("storageNotice"));
    }
};

// Amber pixels of the mark (the dot and the words) in a part of an image.
int amberPixels(const QImage &image, const QRect &part)
{
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            count += c.alpha() > 200 && c.red() > 180 && c.green() > 90 && c.green() < 180 && c.blue() < 80;
        }
    return count;
}

} // namespace

// A problem with writing shows, with its place, while it lasts and cannot be
// closed; a set-aside file is named until the notice is closed.
TEST_F(StorageNoticeWindow, NoticeOverThePagesSaysWhatIsWrongAndWhere)
{
    buildHome();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    state.prefs().writeProblem.write(
        WriteProblem { WriteProblem::Kind::readOnlyFolder, QStringLiteral("/data/tavelo"), {} });
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().contains(QStringLiteral("the data folder /data/tavelo is read-only")))
        << bar->text().toStdString();
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("New copies are not being saved")));
    EXPECT_FALSE(bar->closeButton()->isVisible());
    state.prefs().writeProblem.write(std::nullopt);
    EXPECT_FALSE(bar->isVisible());

    const QString aside = QStringLiteral("/data/tavelo/prefs.sqlite.unreadable-20261215-101500");
    state.prefs().setAsideTo.write(aside);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().contains(aside)) << bar->text().toStdString();
    ASSERT_TRUE(bar->closeButton()->isVisible());
    bar->closeButton()->click();
    EXPECT_FALSE(bar->isVisible());
}

// A record added while writing fails shows "Not saved" in place of its time;
// once writing goes through again the time is back.
TEST_F(StorageNoticeWindow, CardOfARecordNotSavedIsMarked)
{
    DecodedImageCache images;
    FaviconCache favicons { QStringLiteral("http://127.0.0.1:9") };
    HistoryCardDelegate card { state, images, favicons };
    const auto paint = [&](const ClipboardItem &record) {
        QImage image(300, 222, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        card.paintCard(&p, QRectF(0, 0, 300, 222), record, true);
        return image;
    };
    store().addTextItem(QStringLiteral("fresh"));
    const ClipboardItem fresh = store().read().first();
    const QRect footerLeft(10, 222 - 40, 100, 34);
    EXPECT_EQ(amberPixels(paint(fresh), footerLeft), 0) << "a record waiting for its write is not marked";

    state.prefs().writeProblem.write(WriteProblem { WriteProblem::Kind::diskFull, QStringLiteral("/data"), {} });
    ASSERT_TRUE(store().notSaved.read().contains(QStringLiteral("fresh")));
    EXPECT_GT(amberPixels(paint(fresh), footerLeft), 20);

    state.prefs().writeProblem.write(std::nullopt);
    EXPECT_EQ(amberPixels(paint(fresh), footerLeft), 0);
}
