/*
 * Checks how stored preferences become the cells of AppState and how a save travels back. A test
 * writes raw key and value pairs to a preference store, awaits loadSettings and reads the cells;
 * for a save it reads the store afterwards and compares. Two orders matter throughout: the store
 * handles requests in the order they were made, and a loader reads its keys in the order of the
 * settings table. One test holds the store's worker so that a load is answered after the user's
 * change. The remaining tests cover flag texts, the environment file and the enumerations' text
 * forms.
 */
#include <QSemaphore>

#include <gtest/gtest.h>

#include "capture/app_state.h"
#include "core/environment.h"
#include "one_run.h"
#include "settings/feature_flags.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// The stored keys, letter for letter as earlier versions wrote them.
const QString kTheme = QStringLiteral("tavleotheme");
// No dot after the prefix, unlike the keys below. The spelling has to match what is already
// stored, or a load misses the value and the default stays.
const QString kAlwaysTrim = QStringLiteral("taveloalwaystrim");
const QString kCaptureEnabled = QStringLiteral("tavelo.captureEnabled");
const QString kStartPaused = QStringLiteral("tavelo.startPaused");
const QString kMaxUnpinned = QStringLiteral("tavelo.maxUnpinned");
const QString kSidebarCollapsed = QStringLiteral("tavelo.sidebarCollapsed");
const QString kAccentColor = QStringLiteral("tavelo.accentColor");
const QString kCardWidth = QStringLiteral("tavelo.cardWidth");

// A state container over a real preference file holding the given values.
class Settings : public ::testing::Test, protected OneRun {
protected:
    // Waits for the loading coroutine to end, so the cells can be read on the next line without
    // racing the store.
    void loadAll() { await(loadSettings(prefs, state)); }
};

} // namespace

// With an empty store the load must leave the cells at their starting values, so a changed default
// shows up here first.
TEST_F(Settings, DefaultsWithNothingStored)
{
    loadAll();
    EXPECT_TRUE(state.darkMode.read());
    EXPECT_EQ(state.accentColor.read(), AccentColor::blue);
    EXPECT_EQ(state.cardWidth.read(), 310.0);
    EXPECT_FALSE(state.sidebarCollapsed.read());
    EXPECT_EQ(state.maxUnpinned.read(), 5000);
    EXPECT_TRUE(state.captureEnabled.read());
    EXPECT_FALSE(state.startPaused.read());
    EXPECT_FALSE(state.alwaysTrimCopiedText.read());
    // From here to the selected items, the cells have no key among those listed in
    // EveryStoredKeyOnceInItsLoader. They start from these values whatever is stored.
    EXPECT_EQ(state.desiredLayout.read(), DesiredLayout::grid);
    EXPECT_EQ(state.sortOrder.read(), SortBy::newest);
    EXPECT_EQ(state.historyFilter.read(), SortBy::all);
    EXPECT_EQ(state.viewIndex.read(), 0);
    EXPECT_TRUE(state.searchQuery.read().isEmpty());
    EXPECT_TRUE(state.selectedItems.read().isEmpty());
    // flag.setting is a pointer to member, so state.*flag.setting reaches that flag's cell in this
    // state. urlFavicons is the one flag that starts off.
    for (const FeatureFlag &flag : kFeatureFlags())
        EXPECT_EQ((state.*flag.setting).read(), flag.key != QStringLiteral("urlFavicons")) << flag.key.toStdString();
    EXPECT_TRUE(prefs.keys().result().isEmpty()) << "loaders never write";
}

// Each case gets its own store and state, holds only the keys it lists, and goes through the full
// load. A default seen in a check therefore means that the stored value was refused or not
// reached.
TEST_F(Settings, StoredValuesAreLoadedAndClamped)
{
    struct Case {
        const char *name;
        // PrefValue keeps the type along with the value, so whole numbers are spelled qint64 here.
        // A plain bool or double counts as another type.
        QList<std::pair<QString, PrefValue>> stored;
        std::function<void(AppState &)> check;
    };
    // Bad values are treated in two ways. An accent index outside the colours is ignored and blue
    // stays, while a number outside its range moves to the nearest end: width 500 becomes 390,
    // width 100 becomes 250, and 333.5 is kept as it is.
    const QList<Case> cases {
        { "theme and trim", { { kTheme, false }, { kAlwaysTrim, true } },
            [](AppState &s) {
                EXPECT_FALSE(s.darkMode.read());
                EXPECT_TRUE(s.alwaysTrimCopiedText.read());
            } },
        { "accent 5", { { kAccentColor, qint64(5) } },
            [](AppState &s) { EXPECT_EQ(s.accentColor.read(), AccentColor::yellow); } },
        { "accent 8 ignored", { { kAccentColor, qint64(8) } },
            [](AppState &s) { EXPECT_EQ(s.accentColor.read(), AccentColor::blue); } },
        { "accent -1 ignored", { { kAccentColor, qint64(-1) } },
            [](AppState &s) { EXPECT_EQ(s.accentColor.read(), AccentColor::blue); } },
        { "card width 500", { { kCardWidth, 500.0 } }, [](AppState &s) { EXPECT_EQ(s.cardWidth.read(), 390.0); } },
        { "card width 100", { { kCardWidth, 100.0 } }, [](AppState &s) { EXPECT_EQ(s.cardWidth.read(), 250.0); } },
        { "card width 333.5", { { kCardWidth, 333.5 } }, [](AppState &s) { EXPECT_EQ(s.cardWidth.read(), 333.5); } },
        { "start paused wins over stored capture", { { kStartPaused, true }, { kCaptureEnabled, true } },
            [](AppState &s) {
                // Both keys are stored as true, yet capture ends up off: starting paused overrides
                // the stored switch in the cell.
                EXPECT_TRUE(s.startPaused.read());
                EXPECT_FALSE(s.captureEnabled.read());
            } },
        { "capture off", { { kCaptureEnabled, false } }, [](AppState &s) { EXPECT_FALSE(s.captureEnabled.read()); } },
        { "timed pause", { { kCaptureEnabled, false }, { QStringLiteral("tavelo.pausedUntil"), qint64(1234) } },
            [](AppState &s) { EXPECT_EQ(s.pausedUntil.read(), 1234); } },
        { "start paused forgets a timed pause",
            { { kStartPaused, true }, { kCaptureEnabled, false },
                { QStringLiteral("tavelo.pausedUntil"), qint64(1234) } },
            [](AppState &s) {
                // Without start paused, the case above keeps 1234. Here the pause has no end time,
                // so the cell goes back to 0 and capture cannot resume by itself at the old time.
                EXPECT_FALSE(s.captureEnabled.read());
                EXPECT_EQ(s.pausedUntil.read(), 0);
            } },
        { "cap and sidebar", { { kMaxUnpinned, qint64(750) }, { kSidebarCollapsed, true } },
            [](AppState &s) {
                EXPECT_EQ(s.maxUnpinned.read(), 750);
                EXPECT_TRUE(s.sidebarCollapsed.read());
            } },
        // A stored cap outside what the settings offer takes the nearest end:
        // a large one never turns into a smaller default that evicts.
        { "cap below the range", { { kMaxUnpinned, qint64(0) } },
            [](AppState &s) { EXPECT_EQ(s.maxUnpinned.read(), 500); } },
        { "cap of 100", { { kMaxUnpinned, qint64(100) } }, [](AppState &s) { EXPECT_EQ(s.maxUnpinned.read(), 500); } },
        { "cap above the range", { { kMaxUnpinned, qint64(10001) } },
            [](AppState &s) { EXPECT_EQ(s.maxUnpinned.read(), 10000); } },
        { "cap of 20,000", { { kMaxUnpinned, qint64(20000) } },
            [](AppState &s) { EXPECT_EQ(s.maxUnpinned.read(), 10000); } },
        { "cap at the ends of the range", { { kMaxUnpinned, qint64(500) } },
            [](AppState &s) { EXPECT_EQ(s.maxUnpinned.read(), 500); } },
        { "flag stored off", { { QStringLiteral("tavelo.flag.dragOut"), false } },
            [](AppState &s) { EXPECT_FALSE(s.dragOutFlag.read()); } },
        { "unknown flag never read", { { QStringLiteral("tavelo.flag.somethingElse"), false } },
            [](AppState &s) { EXPECT_TRUE(s.ocrEnabledFlag.read()); } },
        // A key of the wrong type stops its own loader there, and no other.
        { "wrong type stops the loader",
            { { kTheme, QStringLiteral("dark") }, { kAlwaysTrim, true }, { kSidebarCollapsed, true } },
            [](AppState &s) {
                // The theme holds text where a bool is expected, so dark mode keeps its default.
                // The trim key comes later in the same loader and is not reached, though true is
                // stored; the sidebar has another loader and is read as usual.
                EXPECT_TRUE(s.darkMode.read());
                EXPECT_FALSE(s.alwaysTrimCopiedText.read());
                EXPECT_TRUE(s.sidebarCollapsed.read());
            } },
        { "wrong type after a good key", { { kMaxUnpinned, qint64(700) }, { kStartPaused, qint64(1) } },
            [](AppState &s) {
                // The cap comes before start paused in the General loader, so 700 is already in
                // its cell when the bad key stops the loader. A stored 1 is not taken for true,
                // and capture therefore stays on.
                EXPECT_EQ(s.maxUnpinned.read(), 700);
                EXPECT_FALSE(s.startPaused.read());
                EXPECT_TRUE(s.captureEnabled.read());
            } },
        { "wrong flag type stops later flags",
            { { QStringLiteral("tavelo.flag.smartTypeDetection"), qint64(0) },
                { QStringLiteral("tavelo.flag.dragOut"), false } },
            [](AppState &s) {
                // dragOut follows smartTypeDetection in the table, so its stored false is not
                // reached and both flags keep their default of true.
                EXPECT_TRUE(s.smartTypeDetectionFlag.read());
                EXPECT_TRUE(s.dragOutFlag.read());
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each pass keeps one case's keys out of the next. The state, the store
        // and the folder go away in the reverse order of their declaration, so the file is closed
        // before its folder goes.
        TempFolder f;
        PreferenceStore p(f.path(QStringLiteral("prefs.sqlite")));
        AppState s(p, channels, clipboard);
        // The writes are not waited for. They are queued ahead of the load's reads, which is
        // enough for the load to find them.
        for (const auto &[key, value] : c.stored)
            p.setValue(key, value);
        await(loadSettings(p, s));
        c.check(s);
    }
}

// The table declares each setting once: its key, in its loader, in loading order.
TEST(SettingsTable, EveryStoredKeyOnceInItsLoader)
{
    const AppSettings settings;
    // Pairs in one flat list, so that the comparison below sees the order across loaders as well
    // as inside them.
    QList<std::pair<SettingsLoader, QString>> declared;
    QStringList notStored;
    for (const AbstractSetting *setting : settings.settings()) {
        if (setting->isStored())
            declared.append({ setting->loader(), setting->key() });
        else
            notStored.append(setting->key());
    }
    using L = SettingsLoader;
    // The order inside a loader is behaviour, not layout: a value of the wrong type stops the keys
    // after it. Moving a row changes which settings survive a bad one.
    const QList<std::pair<SettingsLoader, QString>> expected {
        { L::Theme, kTheme },
        { L::Theme, kAlwaysTrim },
        { L::Capture, kCaptureEnabled },
        { L::Capture, QStringLiteral("tavelo.pausedUntil") },
        { L::General, kMaxUnpinned },
        { L::General, kStartPaused },
        { L::General, QStringLiteral("tavelo.forgetUnpinnedAfterDays") },
        { L::General, QStringLiteral("tavelo.ignoredPrograms") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.ocrEnabled") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.smartTypeDetection") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.urlFavicons") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.updateCheck") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.dragOut") },
        { L::FeatureFlags, QStringLiteral("tavelo.flag.featureRequests") },
        { L::Sidebar, kSidebarCollapsed },
        { L::Appearance, kAccentColor },
        { L::Appearance, kCardWidth },
    };
    // Comparing whole lists catches a missing key, a key declared twice, a key in the wrong loader
    // and a changed order all at once.
    EXPECT_EQ(declared, expected);
    EXPECT_EQ(notStored.size(), 1) << "launch at login is the host's";
    EXPECT_EQ(settings.launchAtLogin.key(), QString());

    // The flags' presentation follows the table: the same settings, in the same order.
    QList<const AbstractSetting *> flagSettings;
    // The flags' pointers to member are applied to a bare AppSettings here and to an AppState in
    // the other tests, so both must offer the same members.
    for (const FeatureFlag &flag : kFeatureFlags()) {
        const Setting<bool> &setting = settings.*flag.setting;
        EXPECT_EQ(setting.key(), flag.storedKey()) << flag.key.toStdString();
        flagSettings.append(&setting);
    }
    // The lists hold addresses, so equality means the very same setting objects and not just equal
    // keys. The copy only adds const, to make the two list types comparable.
    const QList<AbstractSetting *> loaded = settings.settingsOf(SettingsLoader::FeatureFlags);
    EXPECT_EQ(flagSettings, QList<const AbstractSetting *>(loaded.begin(), loaded.end()));
}

TEST_F(Settings, SaveSetsTheCellAndWritesTheKey)
{
    // result() blocks until the store has answered, so this reads what is really stored and not
    // what the cell shows.
    const auto stored = [&](const QString &key) { return prefs.value(key).result(); };
    state.captureEnabled.save(prefs, false).waitForFinished();
    EXPECT_FALSE(state.captureEnabled.read());
    EXPECT_EQ(stored(kCaptureEnabled), PrefValue(false));

    // The cell holds a plain number but the store a qint64. Comparing with another integer type
    // would fail even for an equal value.
    state.maxUnpinned.save(prefs, 700).waitForFinished();
    EXPECT_EQ(state.maxUnpinned.read(), 700);
    EXPECT_EQ(stored(kMaxUnpinned), PrefValue(qint64(700)));

    // A colour is stored as its number, green as 6. Reordering the colours would change the
    // meaning of values already stored.
    state.accentColor.save(prefs, AccentColor::green).waitForFinished();
    EXPECT_EQ(state.accentColor.read(), AccentColor::green);
    EXPECT_EQ(stored(kAccentColor), PrefValue(qint64(6)));

    // Saved as a load would take it: clamped.
    state.cardWidth.save(prefs, 500.0).waitForFinished();
    EXPECT_EQ(state.cardWidth.read(), 390.0);
    EXPECT_EQ(stored(kCardWidth), PrefValue(390.0));

    state.urlFaviconsFlag.save(prefs, true).waitForFinished();
    EXPECT_EQ(stored(QStringLiteral("tavelo.flag.urlFavicons")), PrefValue(true));

    // A setting that is not stored only sets its cell.
    EXPECT_TRUE(state.launchAtLogin.save(prefs, true).result());
    EXPECT_TRUE(state.launchAtLogin.read());
    QStringList keys = prefs.keys().result();
    keys.sort();
    // Six settings were saved but five keys are there, because launch at login writes none. The
    // list is sorted first, so the test does not depend on the order in which the store returns
    // keys.
    EXPECT_EQ(keys,
        (QStringList {
            kAccentColor, kCaptureEnabled, kCardWidth, QStringLiteral("tavelo.flag.urlFavicons"), kMaxUnpinned }));

    // The next run loads what was saved.
    AppState next(prefs, channels, clipboard);
    await(loadSettings(prefs, next));
    EXPECT_FALSE(next.captureEnabled.read());
    EXPECT_EQ(next.maxUnpinned.read(), 700);
    EXPECT_EQ(next.accentColor.read(), AccentColor::green);
    EXPECT_EQ(next.cardWidth.read(), 390.0);
    EXPECT_TRUE(next.urlFaviconsFlag.read());
    // Set to true above in the other state but never written, so a new state starts again from
    // false.
    EXPECT_FALSE(next.launchAtLogin.read());
}

// Settings are read at every build of the root view, and the store may
// answer after the user has changed a value. Whatever the order, the value
// shown (the cell) is the one stored, and a later read (the next build)
// agrees with both.
TEST_F(Settings, ALateReadNeverUndoesAChangeMadeMeanwhile)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, PrefValue>> earlierRun;
        // Runs between the start of the load and its answer. Left empty, it stands for a user who
        // changes nothing.
        std::function<void(AppState &, PreferenceStore &)> whileTheReadIsOut;
        bool captureOnceAnswered; // what the capture switch shows when the late answer is in
    };
    // All but start paused differ from the defaults, so a load that did nothing would be noticed.
    // Each key compared by shownIsStored is present, since a missing one could not equal its cell.
    const QList<std::pair<QString, PrefValue>> earlier { { kTheme, false }, { kCaptureEnabled, false },
        { kStartPaused, false }, { kMaxUnpinned, qint64(2000) }, { QStringLiteral("tavelo.flag.urlFavicons"), true },
        { kCardWidth, 250.0 } };
    // Replaces the value of a key that is already in the list; a key not in it would leave the
    // values unchanged.
    auto with = [&](std::pair<QString, PrefValue> changed) {
        QList<std::pair<QString, PrefValue>> values = earlier;
        for (auto &value : values)
            if (value.first == changed.first)
                value.second = changed.second;
        return values;
    };
    const QList<Case> cases {
        { "answered late, nothing changed", earlier, {}, false },
        { "capture switched on before the late read", earlier,
            [](AppState &s, PreferenceStore &p) { s.captureEnabled.save(p, true); }, true },
        // The user's switch wins over starting paused; the next build pauses again.
        { "capture switched on with start paused stored", with({ kStartPaused, true }),
            [](AppState &s, PreferenceStore &p) { s.captureEnabled.save(p, true); }, true },
        { "start paused switched off before it", with({ kStartPaused, true }),
            [](AppState &s, PreferenceStore &p) { s.startPaused.save(p, false); }, false },
        { "a flag switched off before it", earlier,
            [](AppState &s, PreferenceStore &p) { s.urlFaviconsFlag.save(p, false); }, false },
        { "the cap changed before it", earlier, [](AppState &s, PreferenceStore &p) { s.maxUnpinned.save(p, 500); },
            false },
        { "the cap changed twice, dark mode and card size too", earlier,
            [](AppState &s, PreferenceStore &p) {
                // Two saves of one setting with another between them: the last value, 1000, must
                // win in both the cell and the store, and neither 10000 nor the earlier 2000 may
                // come back.
                s.maxUnpinned.save(p, 10000);
                s.darkMode.save(p, true);
                s.maxUnpinned.save(p, 1000);
                s.cardWidth.save(p, 390.0);
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder f;
        PreferenceStore p(f.path(QStringLiteral("prefs.sqlite")));
        for (const auto &[key, value] : c.earlierRun)
            p.setValue(key, value);
        AppState s(p, channels, clipboard);
        // Waiting for the store to go idle comes first. The saves made during the load were not
        // waited for, and reading sooner could compare against a value about to be replaced.
        const auto shownIsStored = [&] {
            p.waitForIdle();
            const auto stored = [&](const QString &key) { return p.value(key).result(); };
            EXPECT_EQ(stored(kTheme), PrefValue(s.darkMode.read()));
            EXPECT_EQ(stored(kStartPaused), PrefValue(s.startPaused.read()));
            EXPECT_EQ(stored(kMaxUnpinned), PrefValue(qint64(s.maxUnpinned.read())));
            EXPECT_EQ(stored(QStringLiteral("tavelo.flag.urlFavicons")), PrefValue(s.urlFaviconsFlag.read()));
            EXPECT_EQ(stored(kCardWidth), PrefValue(s.cardWidth.read()));
            // Starting paused keeps capture off whatever its stored switch says.
            if (!s.startPaused.read()) {
                EXPECT_EQ(stored(kCaptureEnabled), PrefValue(s.captureEnabled.read()));
            }
        };

        // The store's worker is held, so the read is answered late.
        QSemaphore answer;
        // This job occupies the worker until the semaphore is released, so whatever is asked of
        // the store after it stays queued. Waiting for the store before the release would never
        // end.
        p.withRecordLists<int>([&answer](RecordLists &) {
            answer.acquire();
            return 0;
        });
        // A QCoro task starts running when it is called, so the load has begun before the change
        // below is made. It is kept in a variable because it can finish only after the release.
        QCoro::Task<> firstBuild = loadSettings(p, s);
        // Calling an empty std::function would throw, hence the test for the case in which nothing
        // changes.
        if (c.whileTheReadIsOut)
            c.whileTheReadIsOut(s, p);
        answer.release();
        await(std::move(firstBuild));
        shownIsStored();
        EXPECT_EQ(s.captureEnabled.read(), c.captureOnceAnswered);
        p.waitForIdle();
        // Checked directly because shownIsStored skips capture while start paused is on. With
        // capture switched on in that case, the store must hold true even though the next build
        // shows it off.
        EXPECT_EQ(p.value(kCaptureEnabled).result(), PrefValue(c.captureOnceAnswered));

        await(loadSettings(p, s)); // the next build of the root view
        // The second load runs with nothing held back. If the first had left a cell and its key
        // apart, this one would change the cell or fail the comparison.
        shownIsStored();
    }
}

TEST(FeatureFlags, TableKeysAndServerDescriptions)
{
    QStringList keys;
    for (const FeatureFlag &flag : kFeatureFlags())
        keys.append(flag.key);
    EXPECT_EQ(keys,
        (QStringList { QStringLiteral("ocrEnabled"), QStringLiteral("smartTypeDetection"),
            QStringLiteral("urlFavicons"), QStringLiteral("updateCheck"), QStringLiteral("dragOut"),
            QStringLiteral("featureRequests") }));
    // Both names are built from the flag's key: ocrEnabled gives tavelo.flag.ocrEnabled for the
    // store and flag_ocrEnabledSwitch for the switch.
    EXPECT_EQ(kFeatureFlags().first().storedKey(), QStringLiteral("tavelo.flag.ocrEnabled"));
    EXPECT_EQ(kFeatureFlags().first().switchId(), QStringLiteral("flag_ocrEnabledSwitch"));

    EXPECT_EQ(faviconsFlagDescription(QStringLiteral("https://www.google.com/s2/favicons")),
        QStringLiteral("Fetches site icons from Google (www.google.com/s2). A third party can see which "
                       "domains you copy."));
    // Here the host alone is named; the path to the feed is left out.
    EXPECT_EQ(updateCheckFlagDescription(QStringLiteral("https://updates.example.org/tavelo/appcast.xml")),
        QStringLiteral("Contacts updates.example.org once at launch. Manual \"Check for Updates…\" always "
                       "works."));
}

TEST(Environment, ParsesTheFileAndPrefersTheProcessEnvironment)
{
    // One input covers the parser's cases: a comment, a blank line, spaces around the equals sign,
    // quotes that are removed, and a line without an equals sign, which is skipped without harming
    // the others.
    const Environment env = Environment::parse("# comment\nVERSION=1.2.3\n\nSUPPORT_EMAIL = \"a@b.c\"\nBROKEN\n");
    EXPECT_EQ(env.version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(env.supportEmail(), QStringLiteral("a@b.c"));
    qputenv("TAVELO_SUPPORT_EMAIL", "loop@127.0.0.1");
    // The same object now gives another answer, so the process environment is looked up at the
    // call and not when the text was parsed.
    EXPECT_EQ(env.supportEmail(), QStringLiteral("loop@127.0.0.1"));
    // The variable belongs to the whole process and would otherwise override the address in tests
    // that run later.
    qunsetenv("TAVELO_SUPPORT_EMAIL");

    // The compiled-in file carries the version and all five deployment settings.
    const Environment &current = Environment::current();
    EXPECT_EQ(current.version(), QStringLiteral(TAVELO_PROJECT_VERSION));
    for (const QString &key : { Environment::kFeatureRequestBaseUrl, Environment::kSupportEmail,
             Environment::kPrivacyUrl, Environment::kUpdateFeedUrl, Environment::kFaviconBaseUrl })
        EXPECT_FALSE(current.value(key).isEmpty()) << key.toStdString();
}

TEST(Enumerations, TextForms)
{
    // The type's name is part of the text. SortBy serves both the sort order and the history
    // filter, so newest and all come from one enumeration.
    EXPECT_EQ(toString(SortBy::newest), QStringLiteral("SortBy.newest"));
    EXPECT_EQ(toString(SortBy::all), QStringLiteral("SortBy.all"));
    EXPECT_EQ(toString(DesiredLayout::expandable), QStringLiteral("DesiredLayout.expandable"));
    EXPECT_EQ(toString(ItemsToDelete::pinned), QStringLiteral("ItemsToDelete.pinned"));
}
