#include "core/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging.h"

namespace tavelo {

namespace {

// Whether a file in the data folder is one this program makes there.
bool isOwnFile(const QString &name)
{
    static const QRegularExpression own(
        QStringLiteral(R"(^(preferences\.sqlite(\.unreadable-[^/]*)?(-wal|-shm|-journal)?|instance\.lock|)"
                       R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\.png)$)"));
    return own.match(name).hasMatch();
}

// Takes group and other access from a folder or file of this user; false
// with `error` set when the mode could not be changed, `changed` set when it
// was.
bool removeOthersAccess(const QString &path, bool folder, int *error = nullptr, bool *changed = nullptr)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & 077) == 0)
        return true;
    if (::chmod(name.constData(), info.st_mode & 07700) != 0) {
        if (error)
            *error = errno;
        return false;
    }
    if (changed)
        *changed = true;
    return true;
}

} // namespace

QString dataFolder()
{
    QString folder = qEnvironmentVariable("TAVELO_DATA_DIR");
    if (folder.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folder = base + QStringLiteral("/tavelo");
    }
    folder = QDir(folder).absolutePath();
    makePrivateFolder(folder);
    return folder;
}

QString preferenceStorePath()
{
    return dataFolder() + QStringLiteral("/preferences.sqlite");
}

bool makePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    // From the top down, so each folder this makes is 0700 from its first moment.
    qsizetype at = 0;
    while (at >= 0) {
        at = clean.indexOf(QLatin1Char('/'), at + 1);
        const QString part = at < 0 ? clean : clean.left(at);
        if (::mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool makeOwnerOnly(const QString &path)
{
    return removeOthersAccess(path, false);
}

void keepDataFolderPrivate()
{
    const QString folder = dataFolder();
    int failed = 0;
    int tightened = 0;
    int lastError = 0;
    const auto tighten = [&](const QString &path, bool isFolder) {
        int error = 0;
        bool changed = false;
        if (!removeOthersAccess(path, isFolder, &error, &changed) && error != 0) {
            ++failed;
            lastError = error;
        }
        tightened += changed ? 1 : 0;
    };
    if (qEnvironmentVariable("TAVELO_DATA_DIR").isEmpty())
        tighten(folder, true);
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isOwnFile(name))
            tighten(dir.filePath(name), false);
    // Once, however many files (a read-only folder refuses them all).
    if (tightened > 0)
        qCInfo(lcStore).noquote() << "made" << tightened << "files and folders in" << folder
                                  << "readable by this user alone";
    if (failed > 0)
        qCWarning(lcStore).noquote() << failed << "files in" << folder
                                     << "stay readable by other users:" << ::strerror(lastError);
}

} // namespace tavelo
