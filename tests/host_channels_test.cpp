/*
 * Drives the three native host channels and the main window through a ChannelRegistry, and checks
 * the answers together with what they change in palettes, windows and autostart files. The channel
 * tests install a handler and send a method with a QVariant argument. They then look at the
 * result, where an invalid value stands for a null answer. The autostart tests redirect
 * XDG_CONFIG_HOME into a temporary folder before touching an entry, then read the written file
 * back with a strict Exec parser kept here, so writer and reader are checked independently. The
 * drag test replays press, move and release sequences against a window that counts its system
 * moves.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QWidget>

#include <gtest/gtest.h>

#include "appearance_channel.h"
#include "host_test_support.h"
#include "launch_at_startup.h"
#include "main_host_window.h"
#include "pasteboard_channel.h"
#include "services/launch_at_login.h"
#include "translucent_container.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Reads the palette the widget resolves to, not painted pixels, so it also works on a window that
// was never shown.
QColor windowColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is read in the initialisers, which run before the body overwrites it.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An unset variable and an empty one both read back as an empty QByteArray, so the flag
        // decides between restoring a value and removing the variable. Without it, a variable that
        // was unset would stay behind as an empty one.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

// ---- "morvane.tavelo/pasteboard" ----

// Capture sends the formats of the clip it read; the answer is about that
// clip, whatever the clipboard holds meanwhile.
TEST(PasteboardChannel, IsConcealedJudgesTheFormatsItIsGiven)
{
    ChannelRegistry registry;
    registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    struct Case {
        QStringList formats;
        QVariantMap markers;
        bool concealed;
    };
    // A concealed or transient type conceals the clip by its presence alone. The hint needs both
    // its format in the list and the value "secret": "public" leaves the clip open, and so does
    // "secret" when the format is not listed.
    const Case cases[] = {
        { { QStringLiteral("text/plain"), QStringLiteral("org.nspasteboard.ConcealedType") }, {}, true },
        { { QStringLiteral("image/png"), QStringLiteral("org.nspasteboard.TransientType") }, {}, true },
        { { QStringLiteral("text/plain"), hint }, { { hint, QByteArray("secret") } }, true },
        { { QStringLiteral("text/plain"), hint }, { { hint, QByteArray("public") } }, false },
        { { QStringLiteral("text/plain") }, { { hint, QByteArray("secret") } }, false }, // a value without its format
        { { QStringLiteral("text/plain") }, {}, false },
        { {}, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formats.join(QLatin1Char(' ')).toStdString());
        const auto r = callChannel(registry, channels::kPasteboard, QStringLiteral("isConcealed"),
            QVariantMap { { QStringLiteral("formats"), c.formats }, { QStringLiteral("markers"), c.markers } });
        // Checked with ASSERT because the next line dereferences the result.
        ASSERT_TRUE(r && r->ok());
        EXPECT_EQ(r->value, QVariant(c.concealed));
    }
}

// ---- "morvane.tavelo/appearance" ----

TEST(AppearanceChannel, DarkAndLightReachTheWindowAndItsContent)
{
    ChannelRegistry registry;
    QWidget window;
    auto *content = new QWidget(&window);
    registry.setHandler(channels::kAppearance, appearanceChannelHandler(&window));

    // Going back to dark at the end shows that the switch works in both directions, not just once
    // from the starting palette.
    for (bool dark : { true, false, true }) {
        SCOPED_TRACE(dark);
        const auto r = callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"),
            QVariantMap { { QStringLiteral("dark"), dark } });
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->ok());
        EXPECT_FALSE(r->value.isValid());
        EXPECT_EQ(windowColor(&window), appearancePalette(dark).color(QPalette::Window));
        EXPECT_EQ(windowColor(content), appearancePalette(dark).color(QPalette::Window));
        // Lightness runs from 0 to 255. Comparing with the middle makes sure the two palettes
        // really are dark and light, which the equality checks above would not notice if both were
        // the same.
        EXPECT_EQ(windowColor(&window).lightness() < 128, dark);
        EXPECT_EQ(content->palette().color(QPalette::WindowText).lightness() > 128, dark);
    }
}

// The window is made dark first, so a bad argument that was read as false would turn it light and
// show up in the colour.
TEST(AppearanceChannel, BadArgumentsChangeNothingAndAnswerNull)
{
    ChannelRegistry registry;
    QWidget window;
    registry.setHandler(channels::kAppearance, appearanceChannelHandler(&window));
    ASSERT_TRUE(callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"),
        QVariantMap { { QStringLiteral("dark"), true } })
                    .has_value());
    const QColor before = windowColor(&window);

    // Several of these would become false under a loose QVariant conversion: the text "false", the
    // number 0, and the missing key, which gives an invalid value. Only a real bool under "dark"
    // may count.
    const QVariant cases[] = {
        QVariant(),
        QVariant(true),
        QVariant(QVariantMap {}),
        QVariant(QVariantMap { { QStringLiteral("dark"), QStringLiteral("false") } }),
        QVariant(QVariantMap { { QStringLiteral("dark"), 0 } }),
        QVariant(QVariantList { false }),
    };
    for (const QVariant &arguments : cases) {
        // An invalid QVariant has no type name to print.
        SCOPED_TRACE(arguments.typeName() ? arguments.typeName() : "null");
        const auto r = callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"), arguments);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->ok());
        EXPECT_FALSE(r->value.isValid());
        EXPECT_EQ(windowColor(&window), before);
    }
}

TEST(AppearanceChannel, GoneWindowAnswersNullAndUnknownMethodsAreNotImplemented)
{
    ChannelRegistry registry;
    // Held by pointer so that the window can be destroyed while the registry still holds the
    // handler made for it.
    auto window = std::make_unique<QWidget>();
    registry.setHandler(channels::kAppearance, appearanceChannelHandler(window.get()));
    window.reset();
    const auto r = callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"),
        QVariantMap { { QStringLiteral("dark"), true } });
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->ok());
    EXPECT_FALSE(r->value.isValid());

    // The window is still gone here, so an unknown method has to be told apart from a known one
    // that merely has nothing left to act on.
    const auto other = callChannel(
        registry, channels::kAppearance, QStringLiteral("setTheme"), QVariantMap { { QStringLiteral("dark"), true } });
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->missing());
}

// ---- the main window ----

TEST(MainHostWindow, HoldsAppsRootViewAndOpensTheThreeChannels)
{
    // Declared before the window, so it is destroyed after it; the window is built on a reference
    // to this registry.
    ChannelRegistry registry;
    MainHostWindow window(registry);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavelo"));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    for (const QString &channel : { channels::kPasteboard, channels::kAppearance, channels::kLaunchAtStartup })
        EXPECT_TRUE(registry.hasHandler(channel)) << channel.toStdString();

    QWidget *root = window.rootView();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), window.container());
    EXPECT_EQ(window.centralWidget(), window.container());
    // A root view that filled its own background would cover what the container paints behind it.
    EXPECT_FALSE(root->autoFillBackground());

    window.show();
    const QSize first = window.size();
    // Resizing relative to the first size guarantees a real change, whatever size the window opens
    // with.
    window.resize(first + QSize(120, 80));
    // The layout may follow a resize only after events have run, so the sizes are waited for
    // instead of compared at once.
    ASSERT_TRUE(waitUntil([&] { return root->size() == window.container()->size(); }));
    EXPECT_EQ(root->geometry(), window.container()->rect());
    // Without a compositor that blurs, the background is painted opaque.
    EXPECT_FALSE(window.container()->blursBehind());

    // No handler is set in this test: the call goes to the one that came with the window, and the
    // colour is read from the root view to show that the change reaches down to it.
    const auto r = callChannel(registry, channels::kAppearance, QStringLiteral("setBrightness"),
        QVariantMap { { QStringLiteral("dark"), true } });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(windowColor(root), appearancePalette(true).color(QPalette::Window));
}

namespace {

// The main window with its hand-over to the window manager recorded
// (Xvfb without a window manager would not move the window anyway).
class MoveRecordingWindow : public MainHostWindow {
public:
    using MainHostWindow::MainHostWindow;
    int systemMoves = 0;

protected:
    // Reports success without moving anything, so the widgets stay put and the later steps of a
    // case still land where they were aimed.
    bool startSystemMove() override
    {
        ++systemMoves;
        return true;
    }
};

} // namespace

TEST(MainHostWindow, OnlyAPressThatMovesTheDragDistanceMovesTheWindow)
{
    // Taken from the application instead of written as a number, so the offsets below stay on the
    // right side of the threshold under any platform setting.
    const int distance = QApplication::startDragDistance();
    struct Step {
        enum Kind { press, move, release } kind;
        QPoint offset; // from the press
    };
    // One gesture and the number of system moves it must cause.
    struct Case {
        const char *name;
        Qt::MouseButton button;
        QList<Step> steps;
        int moves;
        bool onButton = false; // the press lands on a push button, which takes it
    };
    // With a distance of 10, this offset is (9, 0), one pixel short, while the next is (10, 1),
    // which is past the threshold whether it is measured along x or as the sum of both axes.
    const QPoint below(distance - 1, 0);
    const QPoint past(distance, 1);
    // The fourth case goes past the distance twice within one press and still expects a single
    // move: the hand-over happens once for each drag. The second case shows that a release ends
    // the gesture, so later pointer movement counts for nothing.
    const Case cases[] = {
        { "a click", Qt::LeftButton, { { Step::press, {} }, { Step::release, {} } }, 0 },
        { "a click, then the pointer moves", Qt::LeftButton,
            { { Step::press, {} }, { Step::release, {} }, { Step::move, past * 3 } }, 0 },
        { "a press that moves less than the distance", Qt::LeftButton,
            { { Step::press, {} }, { Step::move, below }, { Step::release, below } }, 0 },
        { "a press that moves the distance", Qt::LeftButton,
            { { Step::press, {} }, { Step::move, below }, { Step::move, past }, { Step::move, past * 2 },
                { Step::release, past * 2 } },
            1 },
        { "a right press that moves", Qt::RightButton,
            { { Step::press, {} }, { Step::move, past * 2 }, { Step::release, past * 2 } }, 0 },
        { "a press on a button that moves", Qt::LeftButton,
            { { Step::press, {} }, { Step::move, past * 2 }, { Step::release, past * 2 } }, 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new registry and window for each case, so the counter starts at zero and no press is
        // left over from the case before.
        ChannelRegistry registry;
        MoveRecordingWindow window(registry);
        // A label takes no press: the press reaches the window, as on the
        // sidebar's background or the toolbar's title.
        auto *label = new QLabel(QStringLiteral("Tavelo"), window.rootView());
        // Placed by hand, and large enough that the farthest offset stays inside: with a distance
        // of 10, past * 3 from the start point is (60, 33) in a widget of 200 by 60.
        label->setGeometry(10, 10, 200, 60);
        auto *button = new QPushButton(QStringLiteral("Pin"), window.rootView());
        button->setGeometry(10, 100, 200, 60);
        // Shown after the label and button are added, because children added to a visible parent
        // stay hidden until they are shown themselves.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The cast gives both branches a common type; a QPushButton pointer and a QLabel pointer
        // do not convert to each other.
        QWidget *target = c.onButton ? static_cast<QWidget *>(button) : label;
        const QPoint start(30, 30);
        for (const Step &step : c.steps) {
            // Offsets count from the press, not from the step before, so they do not add up along
            // a case.
            const QPoint at = start + step.offset;
            switch (step.kind) {
            case Step::press:
                QTest::mousePress(target, c.button, {}, at);
                break;
            case Step::move:
                QTest::mouseMove(target, at);
                break;
            case Step::release:
                QTest::mouseRelease(target, c.button, {}, at);
                break;
            }
        }
        EXPECT_EQ(window.systemMoves, c.moves);
    }
}

// ---- "launch_at_startup" ----

namespace {

// Reads an Exec value back the way a desktop session does: the string escapes
// first, then the quoting into arguments, then %% as a literal percent sign.
// Gives nothing when the value breaks the rules.
std::optional<QStringList> parseExec(const QString &value)
{
    // The first pass undoes the string escapes over the whole value, because quoting is defined on
    // the result. For example, "\\$x" with its quotes becomes "\$x" here, and the second pass then
    // reads it as the argument $x.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch != QLatin1Char('\\')) {
            unescaped += ch;
            continue;
        }
        // Steps on to the escaped character; reaching the end means the value closes with a lone
        // backslash.
        if (++i == value.size())
            return std::nullopt;
        switch (value.at(i).unicode()) {
        case 's':
            unescaped += QLatin1Char(' ');
            break;
        case 'n':
            unescaped += QLatin1Char('\n');
            break;
        case 't':
            unescaped += QLatin1Char('\t');
            break;
        case 'r':
            unescaped += QLatin1Char('\r');
            break;
        case '\\':
            unescaped += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    // Space and the double quote have branches of their own ahead of this check, so in practice it
    // rejects the others, such as a tab, a dollar sign or a backslash outside quotes.
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString current;
    // Kept apart from current because an argument can be empty: a pair of quotes with nothing
    // between them starts an argument but adds no text.
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar ch = unescaped.at(i);
        if (ch == QLatin1Char(' ')) {
            // Several spaces in a row end only one argument, so they add no empty ones.
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (ch == QLatin1Char('"')) {
            // A quote does not begin a new argument by itself. Quoted and plain text that touch
            // are joined, so a"b c"d reads as the one argument ab cd.
            inArgument = true;
            // The loop has no condition of its own because running off the end is an error, not a
            // normal finish. It leaves i on the closing quote, which the outer loop then steps
            // over.
            for (++i;; ++i) {
                if (i >= unescaped.size())
                    return std::nullopt; // unterminated quote
                const QChar q = unescaped.at(i);
                if (q == QLatin1Char('"'))
                    break;
                if (q == QLatin1Char('\\')) {
                    if (++i >= unescaped.size())
                        return std::nullopt;
                    const QChar escaped = unescaped.at(i);
                    // Inside quotes, a backslash may stand only before a double quote, a backtick,
                    // a dollar sign or another backslash.
                    if (!QStringLiteral("\"`$\\").contains(escaped))
                        return std::nullopt;
                    current += escaped;
                } else if (q == QLatin1Char('`') || q == QLatin1Char('$')) {
                    return std::nullopt; // must be escaped inside quotes
                } else {
                    current += q;
                }
            }
        } else if (reserved.contains(ch)) {
            return std::nullopt; // reserved characters only inside quotes
        } else {
            inArgument = true;
            current += ch;
        }
    }
    if (inArgument)
        arguments.append(current);
    // Percent signs come last, once the arguments are split. 100%% sure becomes 100% sure, while
    // %f gives nothing, and so does %%%, whose third sign has no partner.
    for (QString &argument : arguments) {
        QString literal;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument.at(i) != QLatin1Char('%')) {
                literal += argument.at(i);
                continue;
            }
            if (i + 1 >= argument.size() || argument.at(i + 1) != QLatin1Char('%'))
                return std::nullopt; // a field code where none belongs
            literal += QLatin1Char('%');
            // Skips the second sign of the pair, so that it cannot start a new pair with what
            // follows.
            ++i;
        }
        argument = literal;
    }
    // An empty value gives an empty list, which is different from the nothing returned for a
    // broken one.
    return arguments;
}

// The keys of an entry's [Desktop Entry] group, as written.
QMap<QString, QString> readEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    // A file that cannot be opened gives no keys, so the comparisons in the tests fail on a
    // missing entry without a separate check.
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    QTextStream in(&file);
    bool main = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches collecting on or off, so a key of the same name in
            // another group cannot replace the entry's own.
            main = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Splits at the first equals sign only: Exec=env LANG=C x keeps "env LANG=C x" as its
        // value. A line without the sign, or with nothing before it, is passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (main && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Points the configuration folder at a temporary one for the length of each test, so the entries
// written here do not land in the autostart folder of whoever runs the tests.
class LaunchAtStartupTest : public ::testing::Test {
protected:
    LaunchAtStartupTest()
        : configHome("XDG_CONFIG_HOME", QFile::encodeName(folder.path(QStringLiteral("config"))))
    {
    }

    // Spelled out here instead of asked from LaunchAtStartup, so that the round trip test can
    // compare the two.
    QString entryPath() const { return folder.path(QStringLiteral("config/autostart/tavelo.desktop")); }

    std::optional<ChannelResult> call(ChannelRegistry &registry, const QString &method, const QVariant &arguments = {})
    {
        return callChannel(registry, channels::kLaunchAtStartup, method, arguments);
    }
    std::optional<bool> isEnabled(ChannelRegistry &registry)
    {
        const auto r = call(registry, QStringLiteral("launchAtStartupIsEnabled"));
        // An absent, failed or non-bool answer becomes nullopt. That equals neither true nor
        // false, so a broken answer fails a test whichever state it expects.
        if (!r || !r->ok() || r->value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return r->value.toBool();
    }
    void setEnabled(ChannelRegistry &registry, const QVariant &value)
    {
        const auto r = call(registry, QStringLiteral("launchAtStartupSetEnabled"),
            QVariantMap { { QStringLiteral("setEnabledValue"), value } });
        // A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->ok());
        EXPECT_FALSE(r->value.isValid());
    }

    // An executable file at `relative` in the test's folder: a program an
    // entry can start.
    QString makeProgram(const QString &relative)
    {
        const QString path = folder.path(relative);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this helper has to
        // return the path.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // Without the execute permission the file would not count as a program, and an entry
        // naming it would read as disabled.
        EXPECT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        return path;
    }

    void writeEntry(const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entryPath()).absolutePath()));
        // The file is closed when the helper returns, so the content is on disk before a caller
        // asks about the entry.
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Must stay above configHome: members are built in order, and the variable's value is a path
    // inside this folder. On the way out the variable is put back first.
    TempFolder folder;
    ScopedEnv configHome;
};

} // namespace

TEST_F(LaunchAtStartupTest, RoundTripWritesAndRemovesTheEntry)
{
    ChannelRegistry registry;
    // The program has to exist, because an entry naming a missing one reads as disabled even right
    // after it was switched on.
    const QString program = makeProgram(QStringLiteral("bin/tavelo"));
    registry.setHandler(channels::kLaunchAtStartup, launchAtStartupChannelHandler(LaunchAtStartup(program)));
    EXPECT_EQ(LaunchAtStartup::entryPath(), entryPath());

    EXPECT_EQ(isEnabled(registry), false);
    setEnabled(registry, true);
    EXPECT_EQ(isEnabled(registry), true);
    const QMap<QString, QString> keys = readEntry(entryPath());
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(keys.value(QStringLiteral("Name")), QStringLiteral("Tavelo"));
    EXPECT_EQ(parseExec(keys.value(QStringLiteral("Exec"))), QStringList { program });

    setEnabled(registry, true); // again: still one valid entry
    EXPECT_EQ(isEnabled(registry), true);
    setEnabled(registry, false);
    EXPECT_EQ(isEnabled(registry), false);
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    setEnabled(registry, false); // nothing to remove: fine
    EXPECT_EQ(isEnabled(registry), false);
}

TEST_F(LaunchAtStartupTest, ExecStartsPathsWithSpecialCharacters)
{
    // None of these programs exists, so only the text of the entry is checked here, not whether it
    // counts as enabled. The third must be written with doubled percent signs, as 100%% sure/%%f,
    // or the parser would take %f for a field code and give nothing.
    const QStringList programs {
        QStringLiteral("/opt/Tavelo App/bin/tavelo"),
        QStringLiteral("/home/ann/it's \"quoted\"/tavelo"),
        QStringLiteral("/tmp/100% sure/%f/tavelo"),
        QStringLiteral("/tmp/$HOME/`id`/back\\slash/tavelo"),
        QStringLiteral("/tmp/tab\there/tavelo"),
    };
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        ASSERT_TRUE(LaunchAtStartup(program).setEnabled(true));
        EXPECT_EQ(parseExec(readEntry(entryPath()).value(QStringLiteral("Exec"))), QStringList { program });
    }
}

// A desktop launcher really starts the program from the entry, however odd its
// path. (GLib looks the program up before it turns %% into %, so it refuses
// any path with a percent sign; the parse test above covers that one.)
TEST_F(LaunchAtStartupTest, DesktopLauncherStartsTheEntry)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio is not installed";
    // Holds a space, quotes, a dollar sign, backticks and a backslash, each of which would change
    // the command if it were written unescaped.
    const QString dir = folder.path(QStringLiteral("odd \"dir\" it's $x `y` back\\slash"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString program = dir + QStringLiteral("/tavelo start");
    const QString marker = folder.path(QStringLiteral("started"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes down the path it was started by, which shows that the right file ran
        // and that its path arrived whole.
        script.write("#!/bin/sh\necho \"$0\" > \"$TAVELO_TEST_MARKER\"\n");
        // Closed before the launch, since the text may still be in the buffer and Linux refuses to
        // execute a file that is open for writing.
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    ASSERT_TRUE(LaunchAtStartup(program).setEnabled(true));

    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The marker's path travels in the environment, so it needs no quoting inside the script.
    env.insert(QStringLiteral("TAVELO_TEST_MARKER"), marker);
    gio.setProcessEnvironment(env);
    gio.start(QStringLiteral("gio"), { QStringLiteral("launch"), entryPath() });
    ASSERT_TRUE(gio.waitForFinished(30000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // The launcher can finish before the script has run. The size is tested instead of mere
    // existence because the shell creates the file empty before echo fills it, and a new QFileInfo
    // each time avoids cached values.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(marker).size() > 0; }, 30000));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), program);
}

TEST_F(LaunchAtStartupTest, EntrySwitchedOffByTheUserCountsAsDisabled)
{
    ChannelRegistry registry;
    const QString program = makeProgram(QStringLiteral("bin/tavelo"));
    registry.setHandler(channels::kLaunchAtStartup, launchAtStartupChannelHandler(LaunchAtStartup(program)));
    // The Exec line in these entries names the right program, so the added line alone makes them
    // read as disabled. The spaced form shows that blanks around the equals sign do not matter.
    const QString cases[] = {
        QStringLiteral("Hidden=true\n"),
        QStringLiteral("Hidden = true\n"),
        QStringLiteral("X-GNOME-Autostart-enabled=false\n"),
    };
    for (const QString &line : cases) {
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entryPath()).absolutePath()));
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Desktop Entry]\nType=Application\nExec=" + program + "\n" + line).toUtf8());
        file.close();
        EXPECT_EQ(isEnabled(registry), false);
        setEnabled(registry, true); // switching on again replaces the user's switch
        EXPECT_EQ(isEnabled(registry), true);
    }
    // The same key in another group is not the entry's switch.
    QFile file(entryPath());
    // Truncating drops the entry that the last switch-on wrote. What remains has the same Exec as
    // in the cases above, with the Hidden key moved out of the main group.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("[Desktop Entry]\nType=Application\nExec=" + program + "\n[Desktop Action x]\nHidden=true\n").toUtf8());
    file.close();
    EXPECT_EQ(isEnabled(registry), true);
}

TEST_F(LaunchAtStartupTest, BadArgumentsChangeNothingAndUnknownMethodsAreNotImplemented)
{
    ChannelRegistry registry;
    registry.setHandler(
        channels::kLaunchAtStartup, launchAtStartupChannelHandler(LaunchAtStartup(QStringLiteral("/usr/bin/tavelo"))));
    // The text "true" and the number 1 would both convert to true in a QVariant, so a loose
    // reading would create the entry, which the existence check in the loop would catch.
    const QVariant cases[] = {
        QVariant(),
        QVariant(true),
        QVariant(QVariantMap {}),
        QVariant(QVariantMap { { QStringLiteral("setEnabledValue"), QStringLiteral("true") } }),
        QVariant(QVariantMap { { QStringLiteral("setEnabledValue"), 1 } }),
    };
    for (const QVariant &arguments : cases) {
        SCOPED_TRACE(arguments.typeName() ? arguments.typeName() : "null");
        const auto r = call(registry, QStringLiteral("launchAtStartupSetEnabled"), arguments);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->ok());
        EXPECT_FALSE(r->value.isValid());
        EXPECT_FALSE(QFileInfo::exists(entryPath()));
    }
    const auto other = call(registry, QStringLiteral("launchAtStartupToggle"));
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->missing());
}

TEST_F(LaunchAtStartupTest, RunningExecutableIsTheDefault)
{
    EXPECT_EQ(LaunchAtStartup().executablePath(), QCoreApplication::applicationFilePath());
    // An entry with a relative path does not count as enabled, so the default has to be absolute.
    EXPECT_TRUE(QFileInfo(LaunchAtStartup().executablePath()).isAbsolute());
}

// An entry counts as on only when it would start this very program; one
// whose program was moved or deleted, or that starts another, is off, and
// switching on rewrites it.
TEST_F(LaunchAtStartupTest, OnlyAnEntryThatStartsThisProgramCountsAsEnabled)
{
    const QString program = makeProgram(QStringLiteral("bin/tavelo"));
    const QString other = makeProgram(QStringLiteral("bin/other"));
    const QString linkToProgram = folder.path(QStringLiteral("bin/tavelo-link"));
    ASSERT_TRUE(QFile::link(program, linkToProgram));
    const QString notExecutable = folder.path(QStringLiteral("bin/plain"));
    {
        // Opening for writing is enough to create the file; it gets no execute permission, which
        // is what its case needs.
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The test's own folder comes first, so the bare name tavelo finds the program made above and
    // not an installed one. The system folders stay in the list for commands such as env.
    const ScopedEnv path("PATH", QFile::encodeName(folder.path(QStringLiteral("bin"))) + ":/usr/bin:/bin");
    const QString exec = LaunchAtStartup::execValue(program);
    struct Case {
        const char *name;
        QString keys; // the [Desktop Entry] lines besides Type
        bool enabled;
    };
    // The cases turned on reach the program in different ways: directly, by name, through a link
    // or through env. The relative path is off although bin/tavelo exists in the test's folder,
    // and a TryExec that cannot be found turns off an entry whose Exec is right.
    const Case cases[] = {
        { "this program", QStringLiteral("Exec=") + exec, true },
        { "with arguments", QStringLiteral("Exec=") + exec + QStringLiteral(" --hidden %U"), true },
        { "unquoted", QStringLiteral("Exec=") + program, true },
        { "by its name in PATH", QStringLiteral("Exec=tavelo"), true },
        { "through a link", QStringLiteral("Exec=") + LaunchAtStartup::execValue(linkToProgram), true },
        { "through env", QStringLiteral("Exec=env LANG=C ") + exec, true },
        { "TryExec found", QStringLiteral("TryExec=tavelo\nExec=") + exec, true },
        { "a program moved away",
            QStringLiteral("Exec=") + LaunchAtStartup::execValue(folder.path(QStringLiteral("old/tavelo"))), false },
        { "another program", QStringLiteral("Exec=") + LaunchAtStartup::execValue(other), false },
        { "a file that is not a program", QStringLiteral("Exec=") + LaunchAtStartup::execValue(notExecutable), false },
        { "a name PATH does not have", QStringLiteral("Exec=tavelo-gone"), false },
        { "a relative path", QStringLiteral("Exec=bin/tavelo"), false },
        { "no Exec", QString(), false },
        { "TryExec missing", QStringLiteral("TryExec=/nowhere/tavelo\nExec=") + exec, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry(("[Desktop Entry]\nType=Application\n" + c.keys + "\n").toUtf8());
        // Asked of the object directly, without a channel, so a failure here points at the reading
        // of the entry.
        EXPECT_EQ(LaunchAtStartup(program).isEnabled(), c.enabled);
    }

    // The settings' switch, through App's helper and the channel: a stale
    // entry shows off, and switching on makes it start this program.
    ChannelRegistry registry;
    registry.setHandler(channels::kLaunchAtStartup, launchAtStartupChannelHandler(LaunchAtStartup(program)));
    // A stale entry rather than none, so that enabling has to replace an existing file instead of
    // being satisfied that one is there.
    writeEntry(("[Desktop Entry]\nType=Application\nExec="
        + LaunchAtStartup::execValue(folder.path(QStringLiteral("old/tavelo"))) + "\n")
                   .toUtf8());
    LaunchAtLogin helper(registry);
    // The helper is asked before and after enabling, so the change from off to on is seen through
    // the same path both times.
    EXPECT_EQ(await(helper.isEnabled()), false);
    EXPECT_TRUE(await(helper.enable()).ok);
    EXPECT_EQ(await(helper.isEnabled()), true);
    // Reads the file itself as well, since the helper's answer alone would not show which program
    // the entry names.
    EXPECT_EQ(parseExec(readEntry(entryPath()).value(QStringLiteral("Exec"))), QStringList { program });
}
