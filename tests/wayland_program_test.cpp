/*
 * Starts a private sway, then the program inside it with its own data and runtime folders, and
 * hides the window before a test body begins. The tests change the clipboard through outside
 * commands and see the result by polling the program's command line, so no state is shared with it
 * in memory. The fixture owns the processes, the changed environment and the temporary folder, and
 * TearDown undoes them even after a skipped or failed start.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include "models/clipboard_item.h"
#include "sway.h"
#include "test_support.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The real `tavelo` program running natively on a private headless sway
// (Qt's Wayland platform) with its window hidden, against wl-copy, wl-paste
// and wayland_clipboard_owner; the history is read with `tavelo list`.

namespace {

constexpr int kTimeoutMs = 60000;

class TaveloOnWayland : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        // A skip here still runs TearDown, with no owners and a program that never started.
        if (!sway.start(&whyNot))
            GTEST_SKIP() << "sway cannot start here: " << whyNot.toStdString();
        ASSERT_TRUE(folder.dir.isValid());
        const QString runtime = folder.path(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        // The XDG rules want a runtime folder that only its owner can enter; mkpath alone leaves
        // the mode to the umask.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dataDir = folder.path(QStringLiteral("data"));
        // The program and its commands inherit these (runClient starts them).
        for (auto [name, value] : { std::pair { "TAVELO_DATA_DIR", dataDir }, std::pair { "XDG_RUNTIME_DIR", runtime },
                 std::pair { "XDG_CONFIG_HOME", folder.path(QStringLiteral("config")) },
                 std::pair { "XDG_DATA_HOME", folder.path(QStringLiteral("share")) },
                 std::pair { "QT_QPA_PLATFORM", QStringLiteral("wayland") } }) {
            environment.set(name, value);
        }
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TAVELO_BINARY), {});
        ASSERT_TRUE(program.waitForStarted());
        // Up once its instance answers; then the window goes away.
        ASSERT_TRUE(waitUntil([&] { return tavelo({ QStringLiteral("list") }).exitCode == 0; }, kTimeoutMs));
        // Answering a command does not mean the window is up. Hiding before it had appeared would
        // let the wait for no window pass at once.
        ASSERT_TRUE(waitUntil([&] { return windowShown(); }, kTimeoutMs)) << "the window comes up at start";
        EXPECT_EQ(tavelo({ QStringLiteral("hide") }).exitCode, 0);
        ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, kTimeoutMs));
    }

    void TearDown() override
    {
        // Owners sit in the fixture, not in the test body, so a failed ASSERT that returns early
        // still ends them here.
        for (QProcess *owner : owners) {
            owner->kill();
            owner->waitForFinished();
            delete owner;
        }
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(kTimeoutMs))
                program.kill();
        }
        environment.restore();
    }

    ClientResult tavelo(const QStringList &arguments)
    {
        return runClient(QStringLiteral(TAVELO_BINARY), arguments, {}, kTimeoutMs);
    }

    // Whether sway shows a window of the program.
    bool windowShown()
    {
        // The JSON tree is matched as text, so the spacing after the colon counts.
        const ClientResult tree = runClient(QStringLiteral("swaymsg"),
            { QStringLiteral("-s"), sway.ipcSocket(), QStringLiteral("-t"), QStringLiteral("get_tree") });
        return tree.out.contains("\"app_id\": \"tavelo\"");
    }

    ClipboardItems records()
    {
        ClipboardItems items;
        const ClientResult r = tavelo(
            { QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("1000") });
        // One record per line; a line that gives no item, like the empty piece after the last
        // newline, is dropped.
        for (const QByteArray &line : r.out.split('\n'))
            if (const std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(line))
                items.append(*item);
        return items;
    }

    QStringList texts()
    {
        QStringList out;
        for (const ClipboardItem &item : records())
            out.append(item.text());
        return out;
    }

    void wlCopy(const QByteArray &bytes, const QString &type = {})
    {
        QStringList args;
        if (!type.isEmpty())
            args << QStringLiteral("--type") << type;
        const ClientResult r = runClient(QStringLiteral("wl-copy"), args, bytes);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // Members are destroyed in reverse order: the program goes before the folder it writes to, and
    // sway goes last.
    SwayServer sway;
    TempFolder folder;
    QString dataDir;
    ScopedEnvironment environment;
    QProcess program;
    QList<QProcess *> owners;
};

TEST_F(TaveloOnWayland, RecordsCopiesWithItsWindowHiddenAndCopiesBack)
{
    // The newline is part of the copied bytes and must come back in the record.
    wlCopy("copied while hidden\n");
    ASSERT_TRUE(waitUntil([&] { return texts() == QStringList { QStringLiteral("copied while hidden\n") }; }, 20000))
        << texts().join(QLatin1Char('|')).toStdString();

    QFile picture(QStringLiteral(TAVELO_SOURCE_DIR "/assets/images/logo.png"));
    QByteArray png;
    if (picture.open(QIODevice::ReadOnly))
        png = picture.readAll();
    if (png.isEmpty()) // any PNG does: the smallest whole one
        png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    wlCopy(png, QStringLiteral("image/png"));
    ASSERT_TRUE(waitUntil([&] { return records().size() == 2; }, 20000));
    const ClipboardItems items = records();
    ASSERT_TRUE(items.first().isImage());
    // For an image record, text() is the path of the stored file.
    QFile stored(items.first().text());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), png);
    EXPECT_EQ(QDir(dataDir).entryList({ QStringLiteral("*.png") }).size(), 1) << "one file for one copy";

    // A password manager's clip is skipped; the next copy is recorded.
    auto *owner = new QProcess;
    owners.append(owner);
    owner->start(QStringLiteral(TAVELO_WAYLAND_OWNER),
        { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2"),
            QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("secret") });
    ASSERT_TRUE(waitUntil([&] { return owner->canReadLine(); }, 20000));
    // This copy is also the marker: once it is first in the list, the clip before it has had its
    // turn, so its absence can be checked without a fixed sleep.
    wlCopy("after the secret");
    ASSERT_TRUE(waitUntil([&] { return texts().value(0) == QStringLiteral("after the secret"); }, 20000));
    EXPECT_FALSE(texts().contains(QStringLiteral("hunter2")));
    EXPECT_EQ(texts().size(), 3);

    // Copy-back with the window still hidden: wl-paste reads it.
    EXPECT_EQ(tavelo({ QStringLiteral("copy"), QStringLiteral("2") }).out, "Copied to clipboard\n");
    // Index 2 counts from 0, newest first: 0 is "after the secret", 1 the picture, 2 the first
    // text.
    EXPECT_TRUE(waitUntil(
        [] {
            // Without --no-newline wl-paste adds a newline of its own to text, and the comparison
            // would fail.
            return runClient(QStringLiteral("wl-paste"), { QStringLiteral("--no-newline") }).out
                == "copied while hidden\n";
        },
        20000));
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(texts().size(), 3) << "the copy-back is not recorded again";
}

TEST_F(TaveloOnWayland, TwoHundredCopiesAtTwentyPerSecondAreAllRecorded)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) {
        const ClientResult r = runClient(QStringLiteral("wl-copy"), { QStringLiteral("copy number %1").arg(i) });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Due times count from the start of the loop, so delays do not add up: copy 3 is due at
        // 200 ms; done at 180 it waits 20, done at 230 it goes straight on.
        const qint64 due = qint64(i + 1) * 50;
        if (clock.elapsed() < due)
            QTest::qWait(int(due - clock.elapsed()));
    }
    EXPECT_TRUE(waitUntil([&] { return texts().size() == 200; }, 30000)) << texts().size() << " recorded";
    // Newest first: copy i stands at index 199 - i. value() gives an empty string past the end, so
    // a short list fails here instead of crashing.
    EXPECT_EQ(texts().value(0), QStringLiteral("copy number 199"));
    EXPECT_EQ(texts().value(199), QStringLiteral("copy number 0"));
}

} // namespace
