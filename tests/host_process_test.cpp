#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <tuple>

#include "core/preference_store.h"
#include "models/clipboard_item.h"
#include "other_user.h"
#include "settings/preference_keys.h"
#include "single_instance.h"
#include "test_support.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The real `tavelo` program under the test's X server: its window, its life
// after the window closes, and one process per data folder.

namespace {

constexpr int kStartTimeoutMs = 60000;

xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(const char *name)
{
    xcb_connection_t *c = xcbConnection();
    auto *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager sends when the user clicks a window's close button.
void sendCloseRequest(quint32 window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom("WM_PROTOCOLS");
    event.data.data32[0] = internAtom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(xcbConnection(), false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(xcbConnection());
}

// The root's children from the bottom of the stack to the top.
QList<quint32> stackingOrder()
{
    xcb_connection_t *c = xcbConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<quint32> order;
    auto *reply = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!reply)
        return order;
    const xcb_window_t *children = xcb_query_tree_children(reply);
    for (int i = 0; i < xcb_query_tree_children_length(reply); ++i)
        order.append(children[i]);
    std::free(reply);
    return order;
}

class TaveloProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.dir.isValid());
        ASSERT_TRUE(QFileInfo(QStringLiteral(TAVELO_BINARY)).isExecutable());
        // The runtime directory of this test (0700, like the session's).
        runtimeDir = folder.path(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtimeDir));
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dataDir = folder.path(QStringLiteral("data"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVELO_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("share")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QProcess *start()
    {
        processes.push_back(std::make_unique<QProcess>());
        QProcess *p = processes.back().get();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, programArguments);
        EXPECT_TRUE(p->waitForStarted(kStartTimeoutMs));
        return p;
    }

    // Waits for exactly one visible Tavelo window and gives its id.
    quint32 waitForWindow()
    {
        QList<quint32> windows;
        waitUntil([&] { return (windows = visibleTaveloWindows()).size() == 1; }, kStartTimeoutMs);
        return windows.value(0);
    }

    static bool finishes(QProcess *p)
    {
        return p->state() == QProcess::NotRunning || p->waitForFinished(kStartTimeoutMs);
    }

    // A second start must leave at once, with success, without a window of its own.
    void expectHandOver()
    {
        QProcess *second = start();
        ASSERT_TRUE(finishes(second));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }

    TempFolder folder;
    QString runtimeDir;
    QString dataDir;
    QProcessEnvironment env;
    QString program = QStringLiteral(TAVELO_BINARY); // what start() runs
    QStringList programArguments;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

// A start that cannot go on says why and ends with status 1, leaving no
// process that captures behind an empty window.
TEST_F(TaveloProcess, StartWithoutAVersionSaysWhyAndExitsWithOne)
{
    QProcess p;
    env.insert(QStringLiteral("TAVELO_VERSION"), QString());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVELO_BINARY), {});
    ASSERT_TRUE(p.waitForStarted(kStartTimeoutMs));
    ASSERT_TRUE(p.waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("VERSION"));
}

// Whatever the window does with a close request (App may ask first), the
// process does not end with it.
TEST_F(TaveloProcess, ClosingTheWindowLeavesTheProcessRunning)
{
    QProcess *first = start();
    const quint32 window = waitForWindow();
    ASSERT_NE(window, 0u);

    sendCloseRequest(window);
    QTest::qWait(2000); // a process about to quit would do so now
    EXPECT_EQ(first->state(), QProcess::Running);

    // SIGTERM ends it in order, writing its data.
    first->terminate();
    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(dataDir + QStringLiteral("/preferences.sqlite")));
}

TEST_F(TaveloProcess, SecondStartLeavesAndBringsTheFirstWindowToTheFront)
{
    QProcess *first = start();
    const quint32 window = waitForWindow();
    ASSERT_NE(window, 0u);

    // Another window covers it and has the focus.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.setGeometry(0, 0, 1200, 900);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 20000));
    other.activateWindow();
    const quint32 otherId = static_cast<quint32>(other.winId());
    // A program slow to start (a loaded machine) may raise its window after
    // the other one came up: the other one is raised again until it covers it.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (stackingOrder().indexOf(otherId) > stackingOrder().indexOf(window))
                return true;
            other.raise();
            other.activateWindow();
            return false;
        },
        kStartTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == otherId; }, kStartTimeoutMs));

    expectHandOver();

    EXPECT_TRUE(
        waitUntil([&] { return stackingOrder().indexOf(window) > stackingOrder().indexOf(otherId); }, kStartTimeoutMs))
        << "the window is above the other one";
    EXPECT_TRUE(waitUntil([&] { return focusedWindow() == window; }, kStartTimeoutMs));
    EXPECT_EQ(visibleTaveloWindows(), QList<quint32> { window }) << "no second window";
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(TaveloProcess, StaleSocketOfACrashedInstanceIsReplaced)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    const QString socket = SingleInstance::serverName(dataDir);
    EXPECT_TRUE(socket.startsWith(runtimeDir));

    QProcess *crashed = start();
    ASSERT_NE(waitForWindow(), 0u);
    ASSERT_TRUE(QFileInfo::exists(socket));
    crashed->kill(); // SIGKILL: nothing is cleaned up
    ASSERT_TRUE(finishes(crashed));
    ASSERT_TRUE(QFileInfo::exists(socket)) << "the crash leaves its socket behind";
    ASSERT_TRUE(waitUntil([] { return visibleTaveloWindows().isEmpty(); }, kStartTimeoutMs));

    QProcess *next = start();
    ASSERT_NE(waitForWindow(), 0u);
    EXPECT_EQ(next->state(), QProcess::Running);

    expectHandOver();
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_EQ(visibleTaveloWindows().size(), 1);

    next->terminate();
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket)) << "an orderly end removes the socket";
}

// A data folder the program cannot write is still one history: a second
// start hands over to the first, as with any folder. (As root, whom no mode
// stops, both run as another user, for whom the folder is read-only.)
TEST_F(TaveloProcess, ReadOnlyDataFolderStillRunsOnce)
{
    ASSERT_TRUE(QDir().mkpath(dataDir));
    if (OtherUser::available()) {
        ASSERT_TRUE(QFile::setPermissions(folder.dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
        ASSERT_EQ(::chmod(QFile::encodeName(dataDir).constData(), 0755), 0);
        // Their own runtime, home and settings folders.
        for (const char *name : { "their-run", "their-home", "their-home/config", "their-home/share" }) {
            const QString path = folder.path(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(path));
            ASSERT_TRUE(OtherUser::own(path, 0700));
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path(QStringLiteral("their-run")));
        env.insert(QStringLiteral("HOME"), folder.path(QStringLiteral("their-home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path(QStringLiteral("their-home/config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("their-home/share")));
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        std::tie(program, programArguments) = OtherUser::command(program, {});
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(dataDir).constData(), 0555), 0);
    }
    const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(dataDir).constData(), 0700); });

    QProcess *first = start();
    ASSERT_NE(waitForWindow(), 0u);
    expectHandOver();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(visibleTaveloWindows().size(), 1) << "no second program on the same history";
    first->terminate();
    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(first->exitCode(), 0);
}

// Two data folders are two separate histories: both run.
TEST_F(TaveloProcess, OtherDataFolderRunsSideBySide)
{
    QProcess *first = start();
    ASSERT_NE(waitForWindow(), 0u);
    env.insert(QStringLiteral("TAVELO_DATA_DIR"), folder.path(QStringLiteral("other-data")));
    QProcess *second = start();
    EXPECT_TRUE(waitUntil([] { return visibleTaveloWindows().size() == 2; }, kStartTimeoutMs));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(second->state(), QProcess::Running);
    for (QProcess *p : { first, second }) {
        p->terminate();
        ASSERT_TRUE(finishes(p));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

// Whether the process has mapped Tesseract's library.
bool mapsTesseract(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtesseract");
}

// Tesseract (several MB resident) is loaded with the first recognition, not
// at start; once loaded from its module it reads a copied image.
TEST_F(TaveloProcess, TesseractIsLoadedForTheFirstImageOnly)
{
    QProcess *tavelo = start();
    ASSERT_NE(waitForWindow(), 0u);
    QTest::qWait(1000); // the history loaded, the backfill looked for images
    EXPECT_FALSE(mapsTesseract(tavelo->processId()));

    QImage image(900, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Invoice"));
    painter.end();
    const QString png = folder.path(QStringLiteral("copied.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QStringLiteral(TAVELO_OFFER_HELPER), { QStringLiteral("--png"), png });

    PreferenceStore prefs(dataDir + QStringLiteral("/preferences.sqlite"), PreferenceStore::Access::ReadOnly);
    std::optional<ClipboardItem> newest;
    const bool read = waitUntil(
        [&] {
            const PrefRead<QStringList> stored = prefAs<QStringList>(prefs.value(prefkeys::kHistory).result());
            newest = stored.present() && !stored.value.isEmpty() ? ClipboardItem::fromJsonString(stored.value.first())
                                                                 : std::nullopt;
            return newest && newest->ocrDone();
        },
        60000);
    owner.kill();
    owner.waitForFinished();
    ASSERT_TRUE(read);
    EXPECT_TRUE(newest->isImage());
    EXPECT_TRUE(newest->ocrText().contains(QStringLiteral("Invoice"))) << newest->ocrText().toStdString();
    EXPECT_TRUE(mapsTesseract(tavelo->processId()));
    tavelo->terminate();
    ASSERT_TRUE(finishes(tavelo));
}

// A copy made just before the program is told to end is still stored: the
// write that waits for more changes is done on the way out, whichever
// ordinary signal ends the program.
class QuitPath : public TaveloProcess, public ::testing::WithParamInterface<int> { };

TEST_P(QuitPath, ACopyJustBeforeTheEndIsStored)
{
    QProcess *tavelo = start();
    ASSERT_NE(waitForWindow(), 0u);

    const QString text = QStringLiteral("copied just before signal %1").arg(GetParam());
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(
        QStringLiteral(TAVELO_OFFER_HELPER), { QStringLiteral("--report-reads"), QStringLiteral("--text"), text });
    // Capture has read the clip once its owner has served the text.
    QByteArray served;
    ASSERT_TRUE(waitUntil(
        [&] {
            served += owner.readAllStandardOutput();
            return served.contains("served text/plain");
        },
        kStartTimeoutMs))
        << served.constData();
    QTest::qWait(50); // recorded by now, well before the store's own delayed write

    ASSERT_EQ(::kill(pid_t(tavelo->processId()), GetParam()), 0);
    ASSERT_TRUE(finishes(tavelo));
    EXPECT_EQ(tavelo->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavelo->exitCode(), 0);
    owner.kill();
    owner.waitForFinished();

    PreferenceStore prefs(dataDir + QStringLiteral("/preferences.sqlite"));
    const PrefRead<QStringList> stored = prefAs<QStringList>(prefs.value(prefkeys::kHistory).result());
    ASSERT_TRUE(stored.present());
    ASSERT_FALSE(stored.value.isEmpty());
    const std::optional<ClipboardItem> newest = ClipboardItem::fromJsonString(stored.value.first());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->text(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitPath, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const ::testing::TestParamInfo<int> &info) {
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });
