/*
 * Looks through a folder for timestamp-named PNG files that no image record names, and adds each
 * to the history as a new image record. The scan finishes before the first addition, so `known`
 * reflects the list as it was at the start.
 */
#include "history/orphaned_images.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include "core/logging.h"
#include "history/history_store.h"

namespace tavelo {

QStringList restoreOrphanedImages(HistoryStore &store, const QString &folder)
{
    // Accepts three or six fraction digits, as in "2024-01-02T03:04:05.678.png"; a name like
    // "logo.png" is passed over.
    static const QRegularExpression timeForm(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\.png$)"));
    QSet<QString> known;
    for (const ClipboardItem &item : store.read())
        if (item.isImage())
            known.insert(item.text());

    QStringList orphans;
    const QDir dir(folder);
    // Sorted by name, so by time: the newest ends up in front.
    for (const QString &name : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        if (timeForm.match(name).hasMatch() && !known.contains(path))
            orphans.append(path);
    }
    for (const QString &path : std::as_const(orphans))
        store.addImageFromPath(path);
    if (!orphans.isEmpty())
        qCInfo(lcStore).noquote() << orphans.size() << "image files without a record got their record back";
    return orphans;
}

} // namespace tavelo
