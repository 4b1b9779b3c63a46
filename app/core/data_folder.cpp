#include "core/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace tavelo {

QString dataFolder()
{
    QString folder = qEnvironmentVariable("TAVELO_DATA_DIR");
    if (folder.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folder = base + QStringLiteral("/tavelo");
    }
    folder = QDir(folder).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

QString preferenceStorePath()
{
    return dataFolder() + QStringLiteral("/preferences.sqlite");
}

} // namespace tavelo
