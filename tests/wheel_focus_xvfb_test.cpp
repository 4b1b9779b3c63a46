#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "history/history_store.h"
#include "ui/common/alert_dialog.h"
#include "ui/common/wheel_focus_guard.h"
#include "ui/shell/settings_page.h"
#include "window_test_support.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The mouse wheel on a real X display (xdotool turns it): a menu, slider or
// spin box that the pointer passes over does not change unless it has the
// keyboard focus, and the page under it scrolls instead.

namespace {

// Moves the pointer over the middle of `w` and turns the wheel `notches`
// times (positive: down).
void turnWheelOver(QWidget *w, int notches)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    // The server has moved the pointer by the time the first xdotool ends
    // (--sync would wait for ever when the pointer is there already).
    ClientResult r = runClient(
        QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(notches)),
            QStringLiteral("--delay"), QStringLiteral("30"), notches > 0 ? QStringLiteral("5") : QStringLiteral("4") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

void showActive(QWidget *window, QSize size)
{
    window->resize(size);
    window->move(0, 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)); // the focus counts only in the active window
}

struct SettingsWheel : WindowFixture {
    SettingsPage *page = nullptr;

    void build()
    {
        WheelFocusGuard::install(qApp);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new SettingsPage(ScreenContext { state, windowManager });
        layout->addWidget(page);
        showActive(window.get(), QSize(900, 300)); // short: the page scrolls
        ASSERT_TRUE(waitUntil([&] { return page->verticalScrollBar()->maximum() > 0; }));
    }
    AlertDialog *capDialog() const
    {
        for (AlertDialog *d : window->findChildren<AlertDialog *>(QStringLiteral("maxUnpinnedDialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    PrefValue stored(const QString &key)
    {
        prefs.waitForIdle();
        return prefs.value(key).result();
    }
};

} // namespace

// With 700 entries, six notches over the unfocused "Keep unpinned items"
// menu would have stepped it to 500 and deleted 200: they scroll the page and
// change nothing. Focused, the menu follows the wheel, and the step that
// would delete asks first.
TEST_F(SettingsWheel, OnlyAFocusedMenuFollowsTheWheelAndACapAsksBeforeDeleting)
{
    for (int i = 0; i < 700; ++i)
        store().addTextItem(QStringLiteral("t%1").arg(i));
    build();
    auto *cap = page->findChild<QComboBox *>(QStringLiteral("maxUnpinnedPopup"));
    auto *size = page->findChild<QComboBox *>(QStringLiteral("cardSizePopup"));
    ASSERT_TRUE(cap && size);

    for (QComboBox *menu : { cap, size }) {
        SCOPED_TRACE(menu->objectName().toStdString());
        page->ensureWidgetVisible(menu);
        page->setFocus();
        const int scrolled = page->verticalScrollBar()->value();
        turnWheelOver(menu, scrolled > 0 ? -6 : 6);
        EXPECT_TRUE(waitUntil([&] { return page->verticalScrollBar()->value() != scrolled; }))
            << "the wheel scrolls the page";
        EXPECT_FALSE(menu->hasFocus()) << "the wheel does not hand out the focus";
    }
    EXPECT_EQ(store().read().size(), 700);
    EXPECT_EQ(state.maxUnpinned.read(), 5000);
    EXPECT_EQ(cap->currentText(), QStringLiteral("5,000"));
    EXPECT_EQ(state.cardWidth.read(), 310.0);
    EXPECT_EQ(size->currentText(), QStringLiteral("Medium"));
    EXPECT_EQ(capDialog(), nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(stored(QStringLiteral("tavelo.maxUnpinned"))));

    // Focused, up the wheel goes down the menu: 2,000 and 1,000 keep all
    // 700; 500 would delete 200 and asks.
    page->ensureWidgetVisible(cap);
    cap->setFocus();
    turnWheelOver(cap, -2);
    EXPECT_TRUE(waitUntil([&] { return state.maxUnpinned.read() == 1000; }));
    EXPECT_EQ(capDialog(), nullptr);
    turnWheelOver(cap, -1);
    ASSERT_TRUE(waitUntil([&] { return capDialog() != nullptr; }));
    EXPECT_EQ(capDialog()->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
        QStringLiteral("Keep 500 items? 200 unpinned items will be deleted now."));
    ClientResult r = runClient(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return capDialog() == nullptr; }));
    EXPECT_EQ(store().read().size(), 700);
    EXPECT_EQ(state.maxUnpinned.read(), 1000);
    EXPECT_EQ(cap->currentText(), QStringLiteral("1,000"));
    EXPECT_EQ(stored(QStringLiteral("tavelo.maxUnpinned")), PrefValue(qint64(1000)));
}

// The same rule for every kind of control the wheel would change, in any window.
TEST(WheelFocusGuard, OnlyAFocusedControlFollowsTheWheel)
{
    WheelFocusGuard::install(qApp);
    WheelFocusGuard::install(qApp); // once is enough; twice changes nothing
    QScrollArea area;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *spin = new QSpinBox;
    spin->setValue(50);
    auto *decimal = new QDoubleSpinBox;
    decimal->setValue(50);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(50);
    auto *menu = new QComboBox;
    menu->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    auto *editable = new QComboBox;
    editable->setEditable(true);
    editable->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    const QList<QWidget *> controls { spin, decimal, slider, menu, editable };
    for (QWidget *w : controls)
        layout->addWidget(w);
    layout->addSpacing(3000);
    area.setWidget(content);
    showActive(&area, QSize(300, 300));
    const auto values = [&] {
        return QList<double> { double(spin->value()), decimal->value(), double(slider->value()),
            double(menu->currentIndex()), double(editable->currentIndex()) };
    };
    const QList<double> before = values();
    for (QWidget *w : controls) {
        SCOPED_TRACE(w->metaObject()->className());
        area.verticalScrollBar()->setValue(0);
        area.setFocus();
        turnWheelOver(w, 1);
        EXPECT_TRUE(waitUntil([&] { return area.verticalScrollBar()->value() > 0; })) << "the wheel scrolls the area";
        EXPECT_EQ(values(), before);
        EXPECT_FALSE(w->hasFocus());
    }
    for (QWidget *w : controls) {
        SCOPED_TRACE(w->metaObject()->className());
        area.verticalScrollBar()->setValue(0);
        const QList<double> now = values();
        w->setFocus();
        turnWheelOver(w, 1);
        EXPECT_TRUE(waitUntil([&] { return values() != now; }));
        EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    }
}
