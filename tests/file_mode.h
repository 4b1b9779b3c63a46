#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tavelo::testing {

// The permission bits of a file or folder as the system keeps them (0644,
// 0700, ...), or -1 when it is not there; a link's own, not its target's.
inline int fileMode(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace tavelo::testing
