/*
 * Saves PNG bytes in a folder made on demand and returns the path, or nothing on failure or when
 * the name is taken.
 */
#include "history/captured_image_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tavelo {

std::optional<QString> writeCapturedImage(const QString &folder, const QString &stamp, const QByteArray &png)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QString path = QDir(folder).absoluteFilePath(stamp + QStringLiteral(".png"));
    if (QFileInfo::exists(path))
        return std::nullopt;
    // Bytes go to a temporary file that commit renames, so a failed write leaves no partial image
    // at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (file.write(png) != png.size()) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit())
        return std::nullopt;
    return path;
}

} // namespace tavelo
