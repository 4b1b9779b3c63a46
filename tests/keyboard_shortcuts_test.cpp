/*
 * Sends key presses into a shown window and reads the outcome from the shared state, the search
 * field and the window's visibility. The fixture puts a search field and a focusable button inside
 * the shortcut layer, and each test first sets up focus, selection, text or page so that a
 * reaction, or the lack of one, can be seen. The help page tests at the end stand apart: they
 * check the generated texts, then a page built from environment settings whose button follows a
 * state flag.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "background_test_support.h"
#include "record_keys.h"
#include "ui/shell/help_page.h"
#include "ui/shell/keyboard_shortcuts.h"
#include "ui/shell/search_widget.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// The window's content inside the shortcut layer: the search field and a list
// stand-in that takes the focus.
class Shortcuts : public ::testing::Test, protected BackgroundFixtureState {
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests can rely on an active
    // window and on all three pointers being set.
    void SetUp() override
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        search = (new SearchWidget({ state, windowManager }))->field();
        other = new QPushButton(QStringLiteral("card"));
        // The field's parent is added rather than the field, so that the widget around it moves
        // into the column as a whole.
        column->addWidget(search->parentWidget());
        column->addWidget(other);
        auto *layout = new QVBoxLayout(&window);
        layer = new KeyboardShortcuts({ state, windowManager }, content);
        layout->addWidget(layer);
        window.show();
        window.activateWindow();
        // Qt reports a focus widget only in the active window, so without this wait the presses
        // and the focus checks would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Sends the key where a real one would go: to the focused widget, or to the window when
    // nothing has the focus, as can happen after Escape has taken it from the search field.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
    }

    // Plain pointers into the widget tree, filled by SetUp(); the fixture does not delete them
    // itself.
    QLineEdit *search = nullptr;
    QPushButton *other = nullptr;
    KeyboardShortcuts *layer = nullptr;
};

} // namespace

TEST_F(Shortcuts, LayerTakesTheKeyboardWhenFirstShown)
{
    // No test code has set a focus by now, so the layer must have seen to it on showing.
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    press(Qt::Key_3, Qt::ControlModifier);
    // Pages count from 0, so Ctrl+3 gives index 2.
    EXPECT_EQ(state.viewIndex.read(), 2);
}

// The order is selection, then search text, then window. Each press must leave the later things
// alone, which is why the text, the focus and the visibility are checked again after the first
// one.
TEST_F(Shortcuts, EscapeStepsBackOneThingAtATime)
{
    state.selectedItems.write(keys({ QStringLiteral("a"), QStringLiteral("b") }));
    state.selectionAnchor.write(key(QStringLiteral("a")));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("abc"));
    // Without text in the field the second press would already hide the window, and the steps
    // below would be off by one.
    ASSERT_EQ(search->text(), QStringLiteral("abc"));

    press(Qt::Key_Escape); // 1: only the selection
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
    EXPECT_FALSE(state.selectionAnchor.read().has_value());
    EXPECT_EQ(search->text(), QStringLiteral("abc"));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_TRUE(window.isVisible());

    press(Qt::Key_Escape); // 2: the search text and its focus
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(search->hasFocus());
    EXPECT_TRUE(window.isVisible());

    press(Qt::Key_Escape); // 3: the window
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Shortcuts, EscapeWithNothingToClearHidesTheWindowAtOnce)
{
    other->setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Focus alone is not a step of its own: with no text to clear, one press both hides the window and
// takes the focus away.
TEST_F(Shortcuts, EscapeInAFocusedEmptySearchFieldHidesTheWindow)
{
    search->setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(search->hasFocus());
}

TEST_F(Shortcuts, CtrlFFocusesTheSearchWithAllTextSelected)
{
    search->setText(QStringLiteral("xyz"));
    // The focus is moved away first, so that the shortcut has to bring it back.
    other->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->selectedText(), QStringLiteral("xyz"));

    // With an empty field there is nothing to select, and the shortcut must still focus it.
    search->clear();
    other->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->cursorPosition(), 0);
}

// A digit sets both the page and the filter: Ctrl+3 must give index 2 and SortBy::images, and drop
// the chosen tag. Every case starts again from page 4 with a tag, so each of the changes is
// visible.
TEST_F(Shortcuts, CtrlDigitsSwitchBetweenTheHistoryViews)
{
    const struct {
        Qt::Key key;
        int page;
        SortBy filter;
    } cases[] = { { Qt::Key_2, 1, SortBy::pinned }, { Qt::Key_3, 2, SortBy::images }, { Qt::Key_4, 3, SortBy::text },
        { Qt::Key_1, 0, SortBy::all } };
    for (const auto &c : cases) {
        state.viewIndex.write(4); // the tags page, with a tag chosen
        state.selectedTag.write(QStringLiteral("work"));
        press(c.key, Qt::ControlModifier);
        EXPECT_EQ(state.viewIndex.read(), c.page);
        EXPECT_EQ(state.historyFilter.read(), c.filter);
        EXPECT_FALSE(state.selectedTag.read().has_value());
    }
}

// The other pages by the next digits: every page without the mouse.
TEST_F(Shortcuts, CtrlFiveToEightOpenTagsSnippetsHelpAndSettings)
{
    const struct {
        Qt::Key key;
        int page;
    } cases[] = { { Qt::Key_5, 4 }, { Qt::Key_6, 5 }, { Qt::Key_7, 6 }, { Qt::Key_8, 7 } };
    for (const auto &c : cases) {
        // Index 0 is the target of none of these cases, so an ignored key cannot pass.
        state.viewIndex.write(0);
        state.selectedTag.write(QStringLiteral("work"));
        other->setFocus();
        press(c.key, Qt::ControlModifier);
        EXPECT_EQ(state.viewIndex.read(), c.page) << c.page;
        EXPECT_FALSE(state.selectedTag.read().has_value()) << c.page;
    }
    press(Qt::Key_9, Qt::ControlModifier);
    // The index is still the 7 left by the last case, Ctrl+8.
    EXPECT_EQ(state.viewIndex.read(), 7) << "no ninth page";
}

TEST_F(Shortcuts, OnlyTheExactModifiersCount)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        { Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_2, Qt::ControlModifier | Qt::AltModifier },
        { Qt::Key_3, Qt::ControlModifier | Qt::MetaModifier },
        { Qt::Key_4, Qt::NoModifier },
        { Qt::Key_2, Qt::AltModifier },
        { Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier },
    };
    // With the focus on the button, a plain 4 is not typed into the search field.
    other->setFocus();
    // The digits in the table would lead to indexes 0 to 3, so any reaction to them would move the
    // index away from 6.
    state.viewIndex.write(6);
    for (const auto &c : cases) {
        press(c.key, c.modifiers);
        EXPECT_EQ(state.viewIndex.read(), 6) << c.key << " " << c.modifiers.toInt();
        EXPECT_FALSE(search->hasFocus()) << c.key << " " << c.modifiers.toInt();
    }
    // Shift+Escape must not count as Escape. Nothing is selected or typed here, so a plain Escape
    // would have hidden the window.
    press(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window.isVisible());
}

// ---- Help page -------------------------------------------------------------

TEST(HelpTexts, QuoteTheDeploymentSettings)
{
    const QStringList texts
        = helpTexts(QStringLiteral("help@maker.example"), QStringLiteral("https://maker.example/privacy"));
    ASSERT_EQ(texts.size(), 9);
    for (const QString &t : texts)
        EXPECT_TRUE(t.startsWith(QStringLiteral("\u229B "))) << t.toStdString();
    EXPECT_EQ(texts[0],
        QStringLiteral("\u229B To bring window to front use the following key combination: "
                       "[control]+[shift]+[w]"));
    EXPECT_EQ(texts[4],
        QStringLiteral("\u229B Tavelo is still in development, please report any bugs or "
                       "suggestions to: help@maker.example"));
    EXPECT_EQ(texts[7], QStringLiteral("\u229B If you have any questions, please contact me at: help@maker.example"));
    EXPECT_TRUE(texts[8].endsWith(QStringLiteral("Full details: maker.example/privacy"))) << texts[8].toStdString();
    // An address that has no scheme comes back unchanged.
    EXPECT_EQ(withoutScheme(QStringLiteral("maker.example/privacy")), QStringLiteral("maker.example/privacy"));
}

TEST(HelpPage, ShowsTheTextsAndTheRequestButtonWhileTheFlagIsOn)
{
    // Both variables are set before the page is built, as its labels are checked for these values.
    // They stay set for the rest of the process.
    qputenv("TAVELO_SUPPORT_EMAIL", "support@test.example");
    qputenv("TAVELO_PRIVACY_URL", "https://test.example/privacy");
    BackgroundFixtureState s;
    HelpPage page({ s.state, s.windowManager });
    page.resize(600, 900);
    page.show();
    // The object names count from 1, so "helpText5" shows the text at index 4.
    for (int i = 1; i <= 9; ++i)
        ASSERT_NE(page.findChild<QLabel *>(QStringLiteral("helpText%1").arg(i)), nullptr) << i;
    EXPECT_TRUE(
        page.findChild<QLabel *>(QStringLiteral("helpText5"))->text().endsWith(QStringLiteral("support@test.example")));
    EXPECT_TRUE(
        page.findChild<QLabel *>(QStringLiteral("helpText9"))->text().endsWith(QStringLiteral("test.example/privacy")));

    auto *button = page.findChild<QPushButton *>(QStringLiteral("helpRequestFeatureButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Request a feature…"));
    // isVisible() is true only when the page is shown too, hence the show() above.
    EXPECT_TRUE(button->isVisible());
    int asked = 0;
    QObject::connect(&page, &HelpPage::requestFeatureClicked, [&] { ++asked; });
    button->click();
    EXPECT_EQ(asked, 1);

    // No events are processed between the write and the check, so the button has to follow the
    // flag within the write itself.
    s.state.featureRequestsFlag.write(false);
    EXPECT_FALSE(button->isVisible());
    s.state.featureRequestsFlag.write(true); // without a restart
    EXPECT_TRUE(button->isVisible());
}
