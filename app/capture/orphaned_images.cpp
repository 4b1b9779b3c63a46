#include "capture/orphaned_images.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <QCoroFuture>

#include "core/logging.h"
#include "history/history_store.h"

namespace tavelo {

QCoro::Task<QStringList> restoreOrphanedImages(HistoryStore &store, QString folder)
{
    static const QRegularExpression timeForm(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\.png$)"));
    QPointer<HistoryStore> alive(&store);
    const QStringList stillToDelete = co_await store.finishFileDeletions();
    if (!alive)
        co_return QStringList();

    // From here on nothing waits, so the files of removals made meanwhile
    // are among those awaiting deletion.
    QSet<QString> known = store.filesAwaitingDeletion();
    known.unite(QSet<QString>(stillToDelete.cbegin(), stillToDelete.cend()));
    for (const ClipboardItem &item : store.read())
        if (item.isImage())
            known.insert(item.text());

    QStringList orphans;
    const QDir dir(folder);
    // Sorted by name, so by time: the newest ends up in front.
    for (const QString &name : dir.entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        if (timeForm.match(name).hasMatch() && !known.contains(path))
            orphans.append(path);
    }
    for (const QString &path : std::as_const(orphans))
        store.addImageFromPath(path);
    if (!orphans.isEmpty())
        qCInfo(lcStore).noquote() << orphans.size() << "image files without a record got their record back";
    co_return orphans;
}

} // namespace tavelo
