#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace tavelo {

// Writes captured PNG bytes, unchanged, to "<folder>/<stamp>.png" (missing
// folders are made, 0700), readable by the user alone (0600). The bytes go to a temporary file that is renamed into
// place once complete, so the path never names a partial image. An existing
// file is never replaced: it belongs to another entry. Returns the absolute
// path, or nothing when the file could not be written; then `error`, when
// given, says why (QFileDevice::ResourceError: the disk is full).
std::optional<QString> writeCapturedImage(
    const QString &folder, const QString &stamp, const QByteArray &png, QFileDevice::FileError *error = nullptr);

} // namespace tavelo
