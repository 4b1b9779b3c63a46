#include "capture/captured_image_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "core/data_folder.h"

namespace tavelo {

std::optional<QString> writeCapturedImage(
    const QString &folder, const QString &stamp, const QByteArray &png, QFileDevice::FileError *error)
{
    const auto fail = [&](QFileDevice::FileError why) -> std::optional<QString> {
        // Qt reports a full disk as a plain write or commit error; the free
        // space says which it was.
        if (why != QFileDevice::ResourceError && QDir(folder).exists()
            && QStorageInfo(folder).bytesAvailable() < png.size())
            why = QFileDevice::ResourceError;
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (folder.isEmpty() || !makePrivateFolder(folder))
        return fail(QFileDevice::OpenError);
    const QString path = QDir(folder).absoluteFilePath(stamp + QStringLiteral(".png"));
    if (QFileInfo::exists(path))
        return fail(QFileDevice::OpenError);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.error());
    // The user's alone (as a new file it would get 0666 less the umask).
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(QFileDevice::PermissionsError);
    }
    // A failed write or commit removes the temporary file: nothing partial is left.
    if (file.write(png) != png.size()) {
        const QFileDevice::FileError why = file.error();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) // flushes and syncs the file before it takes the name
        return fail(file.error());
    if (error)
        *error = QFileDevice::NoError;
    return path;
}

} // namespace tavelo
