/*
 * Drives the settings page inside a shown home screen with simulated clicks and menu picks, then
 * compares the places that have to agree: the control, the cell in the shared state and the value
 * read back from the preference store. Fixture tests seed history or settings where they need to,
 * call build(), and only then look controls up by object name. Choices that would delete entries
 * pass through a confirmation dialog, and both its answers are checked. One test does without the
 * fixture, because it has to hold the store's answer back while the page is being made.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include "core/ignored_programs.h"
#include "history/history_store.h"
#include "launch_at_startup.h"
#include "models/time_form.h"
#include "record_lists.h"
#include "settings/feature_flags.h"
#include "ui/common/alert_dialog.h"
#include "ui/common/delete_data_dialog.h"
#include "ui/common/toggle_switch.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/ignored_programs_dialog.h"
#include "ui/shell/settings_page.h"
#include "ui/shell/sidebar.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The settings page: its rows in order, each row writing its cell and its
// stored key, the accent ring, the history cap evicting at once, launch at
// login following the real autostart entry, and a feature flag reaching the
// sidebar at once.

namespace {

// The order of use matters: home is null until build() has run, and page(), control() and
// everything that uses them go through it. History and settings can be written before build(),
// which is how tests choose what the page finds when it is made.
struct SettingsFixture : WindowFixture {
    HomeScreen *home = nullptr;
    // The member initializer runs before the constructor body, so this holds the value from before
    // the variable is replaced; the destructor writes it back.
    QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");

    SettingsFixture()
    {
        // The autostart entry is made under this folder (see entryPath()), so the tests do not
        // touch the autostart folder of the user who runs them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path(QStringLiteral("config"))));
        // A real program for the autostart entry to start: an entry counts
        // as on only when it would start this program.
        QDir().mkpath(folder.path(QStringLiteral("bin")));
        QFile program(folder.path(QStringLiteral("bin/tavelo")));
        if (program.open(QIODevice::WriteOnly)) {
            program.write("#!/bin/sh\n");
            program.close();
            // setPermissions() replaces the whole mode, so read and write are listed along with
            // the execute bit.
            program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Set before build(), so that the page finds a handler from its first request on. The
        // handler is given the program made above, and the tests that make an entry by hand use
        // the same path.
        channels.setHandler(channels::kLaunchAtStartup,
            launchAtStartupChannelHandler(LaunchAtStartup(folder.path(QStringLiteral("bin/tavelo")))));
    }
    ~SettingsFixture() override { qputenv("XDG_CONFIG_HOME", oldConfigHome); }

    // The home screen with the settings page shown (its sidebar, too).
    void build()
    {
        // 7 is the settings page's index. It is written before the home screen is made, so page()
        // finds the settings page current at once.
        state.viewIndex.write(7);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent: adding it to the window's layout below gives it to the window,
        // which then deletes it.
        home = new HomeScreen(ScreenContext { state, windowManager });
        layout->addWidget(home);
        showWindow(1000, 800);
    }
    // Null when another page is current, so helpers that go through it need view 7 to be the one
    // shown.
    SettingsPage *page() const { return qobject_cast<SettingsPage *>(home->currentPage()); }
    template <typename W = QWidget> W *control(const QString &id) const
    {
        // A missing name is reported but does not stop the test, as the ASSERT macros work only in
        // functions returning void. The id is in the message because the failure's own line is the
        // same for every caller.
        W *found = page()->findChild<W *>(id);
        EXPECT_NE(found, nullptr) << id.toStdString();
        return found;
    }
    // Scrolls the control into view and clicks it, as a user would.
    void click(QWidget *w)
    {
        // The click goes to the widget's centre, which may lie outside the visible part of the
        // scrolled page until this has run.
        page()->ensureWidgetVisible(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    PrefValue stored(const QString &key)
    {
        // Writes started by a click may still be on their way; waiting first makes the value read
        // the one that was stored last.
        prefs.waitForIdle();
        return prefs.value(key).result();
    }
    void choose(const QString &menuId, int index)
    {
        QComboBox *box = control<QComboBox>(menuId);
        // Qt sends activated only for a pick by the user, not for setCurrentIndex(), so both steps
        // are needed. The index goes first, so that a slot that looks at the box sees the new
        // entry.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index); // what a pick in the pop-up sends
    }
    AlertDialog *capDialog() const { return shownDialog(QStringLiteral("maxUnpinnedDialog")); }
    AlertDialog *shownDialog(const QString &name) const
    {
        // A closed dialog can stay a child of the window until it is deleted, so one that is
        // merely found does not count as open.
        for (AlertDialog *d : window->findChildren<AlertDialog *>(name))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    static void pressIn(AlertDialog *dialog, const QString &text)
    {
        // The text must match exactly. The return leaves at the first match, so the failure below
        // is reached only when no button has that text.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == text)
                return QTest::mouseClick(b, Qt::LeftButton);
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    QString entryPath() const { return folder.path(QStringLiteral("config/autostart/tavelo.desktop")); }
    QString image(const QString &stamp)
    {
        const QString path = folder.path(stamp + QStringLiteral(".png"));
        // The bytes are no real picture: the tests only ask whether the file still exists. Closing
        // is left to the destructor, which also flushes what was written.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("png");
        return path;
    }
};

} // namespace

TEST_F(SettingsFixture, SectionsRowsAndCaptionsInOrder)
{
    build();
    ASSERT_NE(page(), nullptr);
    QStringList headings;
    const QStringList sections
        = { "Appearance", "History", "Capture", "Features", "Hotkey", "Startup", "Updates", "Data" };
    // findChildren() follows the object tree, not the layout, so the labels are sorted by height.
    // Positions are taken relative to the scrolled content, which makes labels with different
    // parents comparable and leaves the scroll offset out.
    QList<QLabel *> labels = page()->widget()->findChildren<QLabel *>();
    std::sort(labels.begin(), labels.end(), [this](QLabel *a, QLabel *b) {
        return a->mapTo(page()->widget(), QPoint()).y() < b->mapTo(page()->widget(), QPoint()).y();
    });
    for (QLabel *label : labels)
        if (sections.contains(label->text()))
            headings.append(label->text());
    // Comparing whole lists catches a heading that is missing, doubled or out of place.
    EXPECT_EQ(headings, sections);

    // Every control by its identifier, top to bottom.
    QStringList ids = { "darkModeSwitch" };
    for (const char *name : { "blue", "purple", "pink", "red", "orange", "yellow", "green", "graphite" })
        ids.append(QStringLiteral("accent_") + QLatin1String(name));
    ids << "cardSizePopup"
        << "maxUnpinnedPopup"
        << "forgetAfterPopup"
        << "captureNowSwitch"
        << "startPausedSwitch"
        << "ignoredProgramsButton";
    // Taken from the flag table, so a new flag's switch is looked for without a change here; the
    // count of six further down does have to change with it.
    for (const FeatureFlag &flag : kFeatureFlags())
        ids.append(flag.switchId());
    ids << "hotkeyDisplay"
        << "launchAtLoginSwitch"
        << "checkUpdatesButton"
        << "deleteItemsButton";
    int lastY = -1;
    for (const QString &id : ids) {
        QWidget *w = control(id);
        ASSERT_NE(w, nullptr);
        const int y = w->mapTo(page()->widget(), QPoint()).y();
        // Equal heights are allowed because controls may share a row, as the accent swatches can.
        // Order from left to right is therefore not checked.
        EXPECT_GE(y, lastY) << id.toStdString();
        lastY = y;
    }
    EXPECT_EQ(ids.filter(QStringLiteral("flag_")).size(), 6);

    auto items = [this](const QString &id) {
        QStringList all;
        QComboBox *box = control<QComboBox>(id);
        for (int i = 0; i < box->count(); ++i)
            all.append(box->itemText(i));
        return all;
    };
    EXPECT_EQ(items(QStringLiteral("cardSizePopup")), (QStringList { "Small", "Medium", "Large" }));
    EXPECT_EQ(items(QStringLiteral("maxUnpinnedPopup")), (QStringList { "500", "1,000", "2,000", "5,000", "10,000" }));
    EXPECT_EQ(control<QComboBox>(QStringLiteral("maxUnpinnedPopup"))->currentText(), QStringLiteral("5,000"));
    EXPECT_EQ(
        items(QStringLiteral("forgetAfterPopup")), (QStringList { "Never", "1 day", "1 week", "1 month", "3 months" }));
    EXPECT_EQ(control<QComboBox>(QStringLiteral("forgetAfterPopup"))->currentText(), QStringLiteral("Never"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("hotkeyDisplay"))->text(), QStringLiteral("Ctrl+Shift+W"));
    EXPECT_EQ(
        control<QPushButton>(QStringLiteral("checkUpdatesButton"))->text(), QStringLiteral("Check for Updates\u2026"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("deleteItemsButton"))->text(), QStringLiteral("Delete items\u2026"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("cardSizeCaption"))->text(),
        QStringLiteral("Smaller cards fit more per row; larger cards show more of each clip."));
    EXPECT_EQ(control<QLabel>(QStringLiteral("flag_dragOutDescription"))->text(),
        QStringLiteral("Drag cards into other apps as text or files."));
    EXPECT_LE(page()->findChild<QWidget *>(QStringLiteral("settingsColumn"))->width(), SettingsPage::kMaxWidth);
    // It scrolls when the window is short.
    window->resize(1000, 300);
    // The scroll range is worked out again when the layout runs after the resize, so it is waited
    // for instead of read at once.
    ASSERT_TRUE(waitUntil([&] { return page()->verticalScrollBar()->maximum() > 0; }));
}

// The list is edited in a dialog: by name, from the programs seen copying,
// and by removing; OK stores it. Where the clipboard cannot tell who copied,
// the row says so.
TEST_F(SettingsFixture, IgnoredProgramsAreEditedAndTheRowSaysWhereTheyCannotApply)
{
    // One name is new and one is already in the default list, which shows that the box offers only
    // programs not yet listed.
    state.recentCopyingPrograms.write({ QStringLiteral("firefox"), QStringLiteral("KeePassXC") });
    build();
    auto *said = control<QLabel>(QStringLiteral("ignoredProgramsCaption"));
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("Tavelo cannot tell which program copied on this desktop")))
        << "the fake clipboard, like Wayland's, cannot tell";

    click(control(QStringLiteral("ignoredProgramsButton")));
    IgnoredProgramsDialog *dialog = nullptr;
    // The assignment inside the condition both waits for the dialog and keeps the pointer to it.
    ASSERT_TRUE(waitUntil([&] { return (dialog = page()->findChild<IgnoredProgramsDialog *>()) != nullptr; }));
    EXPECT_EQ(dialog->names(), defaultIgnoredPrograms());
    auto *recent = dialog->findChild<QComboBox *>(QStringLiteral("recentProgramsBox"));
    ASSERT_EQ(recent->count(), 1) << "KeePassXC is listed already";
    EXPECT_EQ(recent->itemText(0), QStringLiteral("firefox"));
    dialog->findChild<QPushButton *>(QStringLiteral("addRecentProgramButton"))->click();
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("ignoredProgramName"));
    // The spy has to exist before Return is pressed, since Return in a dialog can also press its
    // default button and close it.
    QSignalSpy finished(dialog, &QDialog::finished);
    // The spaces around the name are deliberate: the expected list has it without them.
    QTest::keyClicks(name, QStringLiteral(" notes-app "));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(finished.isEmpty()) << "Return adds the name and leaves the dialog open";
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("ignoredProgramsList"));
    list->item(0)->setSelected(true); // KeePassXC
    dialog->findChild<QPushButton *>(QStringLiteral("removeIgnoredProgramButton"))->click();
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

    // mid(1) drops the first default, KeePassXC, which was removed. The added names follow the
    // remaining defaults in the order they were added: the recent program, then the typed one.
    const QStringList expected = defaultIgnoredPrograms().mid(1)
        << QStringLiteral("firefox") << QStringLiteral("notes-app");
    EXPECT_EQ(ignoredProgramsFromText(state.ignoredPrograms.read()), expected);
    EXPECT_EQ(stored(state.ignoredPrograms.key()), PrefValue(ignoredProgramsToText(expected)));
}

TEST_F(SettingsFixture, EachRowWritesItsCellAndStoredKey)
{
    build();
    struct SwitchCase {
        QString id;
        Setting<bool> *cell;
    };
    std::vector<SwitchCase> switches = { { "darkModeSwitch", &state.darkMode },
        { "captureNowSwitch", &state.captureEnabled }, { "startPausedSwitch", &state.startPaused } };
    // A flag names its cell by a pointer to member, which is resolved here against this test's
    // state, so flags and plain settings go through the same checks.
    for (const FeatureFlag &flag : kFeatureFlags())
        switches.push_back({ flag.switchId(), &(state.*(flag.setting)) });
    for (const SwitchCase &c : switches) {
        auto *toggle = control<ToggleSwitch>(c.id);
        // The test flips whatever value it finds, so it does not depend on a setting's default.
        // Writing the old value back afterwards checks that the switch follows, and also leaves
        // the setting as it was for the next case.
        const bool before = c.cell->read();
        EXPECT_EQ(toggle->isChecked(), before) << c.id.toStdString();
        click(toggle);
        EXPECT_EQ(c.cell->read(), !before) << c.id.toStdString();
        EXPECT_EQ(stored(c.cell->key()), PrefValue(!before)) << c.id.toStdString();
        // Written elsewhere (the toolbar, the tray), the switch follows.
        c.cell->write(before);
        EXPECT_EQ(toggle->isChecked(), before) << c.id.toStdString();
    }
    // Starting paused does not pause capture by itself.
    state.captureEnabled.write(true);
    click(control(QStringLiteral("startPausedSwitch")));
    EXPECT_TRUE(state.captureEnabled.read());

    const struct {
        QString menu;
        int index;
        // A closure because the cells differ in type: the card width is a double, the cap an
        // integer. The stored values are written as double or qint64 for the same reason, since
        // PrefValue compares the type along with the value.
        std::function<bool()> cellHolds;
        QString key;
        PrefValue value;
    } menus[] = {
        { "cardSizePopup", 0, [&] { return state.cardWidth.read() == 250.0; }, "tavelo.cardWidth", 250.0 },
        { "cardSizePopup", 2, [&] { return state.cardWidth.read() == 390.0; }, "tavelo.cardWidth", 390.0 },
        { "maxUnpinnedPopup", 1, [&] { return state.maxUnpinned.read() == 1000; }, "tavelo.maxUnpinned", qint64(1000) },
        { "maxUnpinnedPopup", 4, [&] { return state.maxUnpinned.read() == 10000; }, "tavelo.maxUnpinned",
            qint64(10000) },
    };
    for (const auto &c : menus) {
        // The history is empty here, so no cap can delete anything and each pick applies without a
        // question.
        choose(c.menu, c.index);
        EXPECT_TRUE(c.cellHolds()) << c.menu.toStdString() << c.index;
        EXPECT_EQ(stored(c.key), c.value) << c.menu.toStdString() << c.index;
    }
    click(control(QStringLiteral("accent_pink")));
    EXPECT_EQ(state.accentColor.read(), AccentColor::pink);
    // The colour is stored as a number; 2 is also pink's place in the row of swatches, counted
    // from 0.
    EXPECT_EQ(stored(QStringLiteral("tavelo.accentColor")), PrefValue(qint64(2)));
    // Launch at login is not stored.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(stored(QStringLiteral("tavelo.launchAtLogin"))));
}

TEST_F(SettingsFixture, MenusShowTheNearestEntry)
{
    build();
    QComboBox *size = control<QComboBox>(QStringLiteral("cardSizePopup"));
    // Widths between the entries must show the closer one: 275 is 25 above Small's 250 and still
    // Small, 355 is 35 below Large's 390 and already Large.
    const struct {
        double width;
        QString shown;
    } sizes[] = { { 250, "Small" }, { 275, "Small" }, { 300, "Medium" }, { 310, "Medium" }, { 355, "Large" },
        { 390, "Large" } };
    for (const auto &c : sizes) {
        state.cardWidth.write(c.width);
        EXPECT_EQ(size->currentText(), c.shown) << c.width;
    }
    // 3,000 is no entry of the menu: it is 1,000 away from 2,000 and 2,000 away from 5,000, so
    // 2,000 is shown.
    state.maxUnpinned.write(3000);
    EXPECT_EQ(control<QComboBox>(QStringLiteral("maxUnpinnedPopup"))->currentText(), QStringLiteral("2,000"));
    const struct {
        int value;
        QString text;
    } caps[] = { { 5, "5" }, { 500, "500" }, { 1000, "1,000" }, { 10000, "10,000" }, { 1234567, "1,234,567" } };
    for (const auto &c : caps)
        EXPECT_EQ(SettingsPage::formatCap(c.value), c.text);
}

TEST_F(SettingsFixture, AccentRingFollowsAndSurvivesARestart)
{
    build();
    // Gives the names of all ringed swatches, so a ring left behind on the old colour fails the
    // comparison as well as a missing one.
    const auto ringed = [this] {
        QStringList with;
        for (AccentSwatch *swatch : page()->findChildren<AccentSwatch *>())
            if (swatch->hasRing())
                with.append(swatch->objectName());
        return with;
    };
    EXPECT_EQ(ringed(), QStringList { "accent_blue" });
    auto *green = control<AccentSwatch>(QStringLiteral("accent_green"));
    click(green);
    EXPECT_EQ(ringed(), QStringList { "accent_green" });
    EXPECT_EQ(green->ringColor(), QColor(Qt::white));
    state.darkMode.write(false);
    // The ring has to stand out from the background: white at first, nearly black once dark mode
    // is off. A swatch without the ring reports a fully transparent colour.
    EXPECT_EQ(green->ringColor(), QColor::fromRgba(0xFF1D1D1F));
    EXPECT_EQ(control<AccentSwatch>(QStringLiteral("accent_red"))->ringColor().alpha(), 0);

    // A new run's settings over the same store bring green back.
    AppSettings restarted;
    // The new settings object shares no cells with the running one, so green can only have come
    // from the store.
    await(loadSettings(prefs, restarted));
    EXPECT_EQ(restarted.accentColor.read(), AccentColor::green);
}

TEST_F(SettingsFixture, LoweredCapEvictsOldestUnpinnedAndTheirFilesAtOnce)
{
    // Above the 502 unpinned entries added below, so nothing is evicted while the history is
    // filled.
    state.maxUnpinned.write(1000);
    const QString oldest = image(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString older = image(QStringLiteral("2024-01-01T00:00:02.000"));
    store().addImageFromPath(oldest);
    store().addTextItem(QStringLiteral("pinned"));
    store().pinSingleItem(QStringLiteral("pinned"));
    store().addImageFromPath(older);
    // With these there are 503 entries: two images, one pinned text and 500 texts, of which 502
    // are unpinned. A cap of 500 must remove the two oldest unpinned ones, the images, and leave
    // 500 + 1 = 501. The pinned text is older than the second image, so it survives only because
    // it is pinned.
    for (int i = 0; i < 500; ++i)
        store().addTextItem(QStringLiteral("t%1").arg(i));
    ASSERT_EQ(store().read().size(), 503);
    build();
    choose(QStringLiteral("maxUnpinnedPopup"), 0); // 500
    // Looked up without waiting, so the question has to be open when the pick returns. A dialog
    // that ran its own event loop would keep the pick from returning at all.
    AlertDialog *ask = capDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
        QStringLiteral("Keep 500 items? 2 unpinned items will be deleted now."));
    // While the question is open, nothing has been deleted yet.
    EXPECT_EQ(store().read().size(), 503);
    pressIn(ask, QStringLiteral("Delete"));
    // At once: no write or restart in between.
    EXPECT_EQ(store().read().size(), 501);
    QStringList texts;
    for (const ClipboardItem &item : store().read())
        texts.append(item.text());
    EXPECT_TRUE(texts.contains(QStringLiteral("pinned")));
    EXPECT_TRUE(texts.contains(QStringLiteral("t0")));
    EXPECT_FALSE(texts.contains(oldest));
    EXPECT_FALSE(texts.contains(older));
    // The entries are gone at once, but their files may be deleted a little later, so this is
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(oldest) && !QFile::exists(older); }));
    EXPECT_EQ(stored(QStringLiteral("tavelo.maxUnpinned")), PrefValue(qint64(500)));
}

// Until the history is in, nobody can tell how many entries a lower cap
// would delete: the cap's menu waits for the load (the store answers late).
TEST(SettingsPageBeforeTheHistoryLoads, TheCapMenuWaitsForTheHistory)
{
    OneRun run;
    QWidget window;
    WindowManager manager { &window };
    QSemaphore answer;
    // This job occupies the store until the semaphore is released, so the load started next gets
    // no answer while the page is made. The job refers to the semaphore on this stack, so it must
    // finish before the test ends; awaiting the load sees to that.
    run.prefs.withRecordLists<int>([&answer](RecordLists &) {
        answer.acquire();
        return 0;
    });
    QCoro::Task<> load = run.state.historyStore().getData();
    // The parent is a window on the stack, which deletes the page when the test ends.
    auto *page = new SettingsPage(ScreenContext { run.state, manager }, &window);
    auto *cap = page->findChild<QComboBox *>(QStringLiteral("maxUnpinnedPopup"));
    ASSERT_NE(cap, nullptr);
    EXPECT_FALSE(cap->isEnabled());
    // Has to come before the await, which would otherwise wait for an answer that cannot arrive.
    answer.release();
    await(std::move(load));
    EXPECT_TRUE(waitUntil([&] { return cap->isEnabled(); }));
}

// A cap below the unpinned entries kept asks before it deletes: Return,
// Escape and Cancel keep every entry and the cap; Delete applies it.
TEST_F(SettingsFixture, ACapBelowTheUnpinnedEntriesAsksFirst)
{
    // 700 unpinned entries and two pinned ones make 702. Pinned entries do not count against the
    // cap, so a cap of 500 deletes 700 - 500 = 200, and 502 remain after Delete.
    for (int i = 0; i < 700; ++i)
        store().addTextItem(QStringLiteral("t%1").arg(i));
    store().addTextItem(QStringLiteral("pinned a"));
    store().addTextItem(QStringLiteral("pinned b"));
    store().pinMany({ QStringLiteral("pinned a"), QStringLiteral("pinned b") }, true);
    build();
    auto *cap = control<QComboBox>(QStringLiteral("maxUnpinnedPopup"));
    choose(QStringLiteral("maxUnpinnedPopup"), 2); // 2,000 keeps all: no question
    EXPECT_EQ(capDialog(), nullptr);
    EXPECT_EQ(state.maxUnpinned.read(), 2000);

    const struct {
        const char *name;
        std::function<void(AlertDialog *)> answer;
    } cancels[] = {
        { "Cancel", [](AlertDialog *d) { pressIn(d, QStringLiteral("Cancel")); } },
        { "Return", [](AlertDialog *d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); } },
        { "Escape", [](AlertDialog *d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); } },
    };
    for (const auto &c : cancels) {
        SCOPED_TRACE(c.name);
        choose(QStringLiteral("maxUnpinnedPopup"), 0);
        AlertDialog *ask = capDialog();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
            QStringLiteral("Keep 500 items? 200 unpinned items will be deleted now."));
        c.answer(ask);
        EXPECT_TRUE(waitUntil([&] { return capDialog() == nullptr; }));
        EXPECT_EQ(store().read().size(), 702);
        EXPECT_EQ(state.maxUnpinned.read(), 2000);
        // choose() has already moved the box to 500, so after a refusal the page has to put it
        // back to the cap still in force.
        EXPECT_EQ(cap->currentText(), QStringLiteral("2,000"));
        EXPECT_EQ(stored(QStringLiteral("tavelo.maxUnpinned")), PrefValue(qint64(2000)));
    }

    choose(QStringLiteral("maxUnpinnedPopup"), 0);
    ASSERT_NE(capDialog(), nullptr);
    pressIn(capDialog(), QStringLiteral("Delete"));
    EXPECT_EQ(store().read().size(), 502);
    EXPECT_EQ(state.maxUnpinned.read(), 500);
    EXPECT_EQ(cap->currentText(), QStringLiteral("500"));
    EXPECT_EQ(stored(QStringLiteral("tavelo.maxUnpinned")), PrefValue(qint64(500)));
}

// A shorter age that forgets entries at once asks first, as a lower cap
// does; one that forgets nothing now is taken as chosen.
TEST_F(SettingsFixture, AnAgeThatForgetsItemsNowAsksFirst)
{
    // Times are counted back from the present, so the entries keep their ages whenever the test is
    // run.
    const auto daysAgo = [](int days) { return timeForm(clockNow() - std::chrono::hours(24) * days); };
    // Against 30 days, the three 10-day-old entries are young enough and the 40-day-old one is
    // spared by its pin, so nothing goes. Against 7 days, the three are too old and the question
    // names 3.
    for (int i = 0; i < 3; ++i)
        store().addTextRecord(ClipboardItem(QStringLiteral("old %1").arg(i), daysAgo(10)));
    store().addTextRecord(ClipboardItem(QStringLiteral("pinned, old"), daysAgo(40)));
    store().pinSingleItem(QStringLiteral("pinned, old"));
    store().addTextItem(QStringLiteral("new"));
    build();
    auto *age = control<QComboBox>(QStringLiteral("forgetAfterPopup"));
    const auto ageDialog = [this] { return shownDialog(QStringLiteral("forgetAfterDialog")); };

    choose(QStringLiteral("forgetAfterPopup"), 3); // 1 month forgets nothing now
    EXPECT_EQ(ageDialog(), nullptr);
    EXPECT_EQ(state.forgetUnpinnedAfterDays.read(), 30);

    choose(QStringLiteral("forgetAfterPopup"), 2);
    ASSERT_NE(ageDialog(), nullptr);
    EXPECT_EQ(ageDialog()->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(),
        QStringLiteral("Forget unpinned items older than 1 week? 3 unpinned items will be deleted now."));
    pressIn(ageDialog(), QStringLiteral("Cancel"));
    EXPECT_TRUE(waitUntil([&] { return ageDialog() == nullptr; }));
    EXPECT_EQ(store().read().size(), 5);
    EXPECT_EQ(age->currentText(), QStringLiteral("1 month"));
    EXPECT_EQ(stored(QStringLiteral("tavelo.forgetUnpinnedAfterDays")), PrefValue(qint64(30)));

    choose(QStringLiteral("forgetAfterPopup"), 2);
    ASSERT_NE(ageDialog(), nullptr);
    pressIn(ageDialog(), QStringLiteral("Delete"));
    // The newest entry comes first; a pin keeps an entry but does not move it to the front.
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("new"), QStringLiteral("pinned, old") }));
    EXPECT_EQ(age->currentText(), QStringLiteral("1 week"));
    EXPECT_EQ(stored(QStringLiteral("tavelo.forgetUnpinnedAfterDays")), PrefValue(qint64(7)));
}

TEST_F(SettingsFixture, LaunchAtLoginShowsTheRealEntry)
{
    build();
    auto *toggle = control<ToggleSwitch>(QStringLiteral("launchAtLoginSwitch"));
    EXPECT_FALSE(toggle->isChecked());
    click(toggle);
    // The entry is written in answer to a request, so the cell turns true some time after the
    // click. The file and the switch are checked only after that.
    ASSERT_TRUE(waitUntil([&] { return state.launchAtLogin.read(); }));
    EXPECT_TRUE(QFile::exists(entryPath()));
    EXPECT_TRUE(toggle->isChecked());
    click(toggle);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(entryPath()) && !state.launchAtLogin.read(); }));
    EXPECT_FALSE(toggle->isChecked());

    // An autostart folder that cannot be made (a file is in its way): the
    // request fails and the switch flips back to what the entry says.
    ASSERT_TRUE(QDir(folder.path(QStringLiteral("config/autostart"))).removeRecursively());
    QFile blocker(folder.path(QStringLiteral("config/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(toggle);
    // The switch shows the wish at once and is corrected only when the failure comes back, so both
    // states are checked in this order.
    EXPECT_TRUE(toggle->isChecked()); // until the answer comes
    ASSERT_TRUE(waitUntil([&] { return !toggle->isChecked(); }));
    EXPECT_FALSE(state.launchAtLogin.read());

    // An entry made outside the program shows when the page is shown again.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("config/autostart"))));
    // The file in the folder's place had to go first, or this would fail as the click did. The
    // separate object writes the entry without the page hearing of it.
    ASSERT_TRUE(LaunchAtStartup(folder.path(QStringLiteral("bin/tavelo"))).setEnabled(true));
    // Leaving the page and coming back is what makes it look at the entry again. The switch found
    // earlier is used afterwards, so the page has to be kept, not made anew, when the view
    // changes.
    state.viewIndex.write(0);
    state.viewIndex.write(7);
    ASSERT_TRUE(waitUntil([&] { return toggle->isChecked(); }));
    EXPECT_TRUE(state.launchAtLogin.read());
}

TEST_F(SettingsFixture, FeatureRequestsSwitchChangesTheSidebarFootAtOnce)
{
    build();
    auto *title = home->sidebar()->findChild<QLabel *>(QStringLiteral("sidebarFootTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Request a feature"));
    auto *toggle = control<ToggleSwitch>(QStringLiteral("flag_featureRequestsSwitch"));
    click(toggle);
    // Read straight after the click, without waiting: the foot has to change within the click
    // itself.
    EXPECT_EQ(title->text(), QStringLiteral("Tavelo"));
    click(toggle);
    EXPECT_EQ(title->text(), QStringLiteral("Request a feature"));
    // The flag is back at its first value, yet it must be stored: the second click is a choice
    // like the first.
    EXPECT_EQ(stored(QStringLiteral("tavelo.flag.featureRequests")), PrefValue(true));
}

TEST_F(SettingsFixture, DeleteItemsOpensTheDeleteDataDialog)
{
    build();
    click(control(QStringLiteral("deleteItemsButton")));
    DeleteDataDialog *dialog = nullptr;
    // Only a visible dialog counts, so one that merely exists as a child of the window does not
    // pass for an opened one.
    for (DeleteDataDialog *d : window->findChildren<DeleteDataDialog *>())
        if (d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    dialog->close();
}
