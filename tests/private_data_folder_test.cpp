#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "capture/captured_image_file.h"
#include "core/data_folder.h"
#include "core/preference_store.h"
#include "file_mode.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// The history is its user's alone: the data folder is made 0700, the store,
// its journals and the captured images 0600, and what earlier versions made
// readable by everyone is tightened at start. The umask is the common 022,
// under which new files would be 0644 and folders 0755.

namespace {

class PrivateDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_umask = ::umask(022);
        m_dataDir = qgetenv("TAVELO_DATA_DIR");
        m_dataHome = qgetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        ::umask(m_umask);
        restore("TAVELO_DATA_DIR", m_dataDir);
        restore("XDG_DATA_HOME", m_dataHome);
    }

    static void restore(const char *name, const QByteArray &value)
    {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    // The default data folder ($XDG_DATA_HOME/tavelo) under this test's folder.
    QString useDefaultFolder()
    {
        qunsetenv("TAVELO_DATA_DIR");
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path(QStringLiteral("share"))));
        return folder.path(QStringLiteral("share/tavelo"));
    }

    // A file as an earlier version left it: readable by everyone.
    void writeOpenFile(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }

    TempFolder folder;

private:
    mode_t m_umask = 022;
    QByteArray m_dataDir;
    QByteArray m_dataHome;
};

} // namespace

TEST_F(PrivateDataFolder, IsMadeOwnerOnlyWithTheFoldersAboveIt)
{
    struct Case {
        const char *name;
        bool chosen; // $TAVELO_DATA_DIR, else the default folder
        QStringList made; // relative to the test's folder, top down
    };
    const Case cases[] = {
        { "chosen", true, { QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/data") } },
        { "default", false, { QStringLiteral("share"), QStringLiteral("share/tavelo") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chosen)
            qputenv("TAVELO_DATA_DIR", QFile::encodeName(folder.path(c.made.last())));
        else
            useDefaultFolder();
        EXPECT_EQ(dataFolder(), folder.path(c.made.last()));
        for (const QString &made : c.made)
            EXPECT_EQ(fileMode(folder.path(made)), 0700) << made.toStdString();
    }
}

TEST_F(PrivateDataFolder, StoreJournalsAndImagesAreTheUsersAlone)
{
    const QString store = folder.path(QStringLiteral("prefs.sqlite"));
    {
        PreferenceStore prefs(store);
        ASSERT_TRUE(prefs.setBool(QStringLiteral("tavelo.x"), true).result());
        for (const char *file : { "prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm" })
            EXPECT_EQ(fileMode(folder.path(QString::fromLatin1(file))), 0600) << file;
    }

    // A store an earlier version left open to everyone is closed to them
    // when it is opened.
    for (const char *file : { "prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm" }) {
        if (QFile::exists(folder.path(QString::fromLatin1(file)))) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder.path(QString::fromLatin1(file))).constData(), 0644), 0);
        }
    }
    {
        PreferenceStore prefs(store);
        ASSERT_TRUE(prefs.setBool(QStringLiteral("tavelo.x"), false).result());
        for (const char *file : { "prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm" }) {
            if (QFile::exists(folder.path(QString::fromLatin1(file)))) {
                EXPECT_EQ(fileMode(folder.path(QString::fromLatin1(file))), 0600) << file;
            }
        }
    }

    const std::optional<QString> image
        = writeCapturedImage(folder.path(QStringLiteral("images")), QStringLiteral("2024-01-01T00:00:00.000"), "png");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(fileMode(*image), 0600);
    EXPECT_EQ(fileMode(folder.path(QStringLiteral("images"))), 0700);
}

// At start, the files of this program in the data folder lose what others
// could do with them; other files, links and a folder chosen by the user
// keep their modes.
TEST_F(PrivateDataFolder, WhatEarlierVersionsLeftOpenIsTightenedAtStart)
{
    const QStringList own {
        QStringLiteral("preferences.sqlite"),
        QStringLiteral("preferences.sqlite-wal"),
        QStringLiteral("preferences.sqlite-shm"),
        QStringLiteral("preferences.sqlite-journal"),
        QStringLiteral("preferences.sqlite.unreadable-20240101-000000"),
        QStringLiteral("preferences.sqlite.unreadable-20240101-000000-wal"),
        QStringLiteral("instance.lock"),
        QStringLiteral("2024-01-01T00:00:00.000.png"),
        QStringLiteral("2024-01-01T00:00:00.000123.png"),
    };
    const QStringList others { QStringLiteral("notes.txt"), QStringLiteral("holiday.png") };
    struct Case {
        const char *name;
        bool chosen;
        int folderModeAfter;
    };
    for (const Case &c : { Case { "default folder", false, 0700 }, Case { "chosen folder", true, 0755 } }) {
        SCOPED_TRACE(c.name);
        QString data;
        if (c.chosen) {
            data = folder.path(QStringLiteral("chosen"));
            qputenv("TAVELO_DATA_DIR", QFile::encodeName(data));
        } else {
            data = useDefaultFolder();
        }
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
        for (const QString &name : own + others)
            writeOpenFile(data + QLatin1Char('/') + name);
        const QString outside = folder.path(QStringLiteral("outside.txt"));
        writeOpenFile(outside);
        const QString link = data + QStringLiteral("/2024-01-02T00:00:00.000.png");
        ASSERT_TRUE(QFile::link(outside, link));

        keepDataFolderPrivate();

        EXPECT_EQ(fileMode(data), c.folderModeAfter);
        for (const QString &name : own)
            EXPECT_EQ(fileMode(data + QLatin1Char('/') + name), 0600) << name.toStdString();
        for (const QString &name : others)
            EXPECT_EQ(fileMode(data + QLatin1Char('/') + name), 0644) << name.toStdString();
        EXPECT_EQ(fileMode(outside), 0644) << "a link's target is not changed";
    }
}

// As another user (nobody), nothing in the data folder can be read or even
// listed once the start has tightened it, though it all could before.
TEST_F(PrivateDataFolder, AnotherUserReadsNothingOnceTightened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    const QString data = useDefaultFolder();
    ASSERT_TRUE(QDir().mkpath(data));
    // Only the data folder's own mode may keep the other user out.
    for (const QString &path : { folder.dir.path(), folder.path(QStringLiteral("share")), data })
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    const QStringList files { QStringLiteral("preferences.sqlite"), QStringLiteral("preferences.sqlite-wal"),
        QStringLiteral("2024-01-01T00:00:00.000.png") };
    for (const QString &name : files)
        writeOpenFile(data + QLatin1Char('/') + name);
    // The exit code of `program path` run as nobody.
    const auto asNobody = [](const QString &program, const QString &path) {
        QProcess process;
        process.start(QStringLiteral("setpriv"),
            { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                program, path });
        if (!process.waitForFinished(20000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    ASSERT_EQ(asNobody(QStringLiteral("cat"), data + QLatin1Char('/') + files.first()), 0) << "readable before";

    keepDataFolderPrivate();

    EXPECT_NE(asNobody(QStringLiteral("ls"), data), 0);
    for (const QString &name : files)
        EXPECT_NE(asNobody(QStringLiteral("cat"), data + QLatin1Char('/') + name), 0) << name.toStdString();
}
