/*
 * Reads the stored history through a SQLite connection that lives for one call. The type tag
 * stored under the history key tells which table holds the records; its rows are then parsed in
 * their stored order.
 */
#include "history/history_file.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include "core/sqlite_read_only.h"
#include "settings/preference_keys.h"

namespace tavelo {

namespace {

// The stored type tags of the two list layouts (see PreferenceStore).
constexpr int kPositionalList = 5;
constexpr int kRecordList = 6;

std::optional<ClipboardItems> readFrom(QSqlDatabase &db, qsizetype maxRecords)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT type FROM prefs WHERE key = ?"));
    q.addBindValue(prefkeys::kHistory);
    if (!q.exec() || !q.next())
        return std::nullopt;
    const int type = q.value(0).toInt();
    if (type != kPositionalList && type != kRecordList)
        return std::nullopt;
    QSqlQuery items(db);
    items.setForwardOnly(true);
    // The cast delivers the stored bytes as they are, ready for the UTF-8 parser, without a
    // conversion to QString and back.
    items.prepare(type == kRecordList
            ? QStringLiteral("SELECT CAST(value AS BLOB) FROM list_records WHERE key = ? ORDER BY ord")
            : QStringLiteral("SELECT CAST(value AS BLOB) FROM pref_list_items WHERE key = ? ORDER BY pos"));
    items.addBindValue(prefkeys::kHistory);
    if (!items.exec())
        return std::nullopt;
    ClipboardItems out;
    QSet<QString> texts;
    // The limit counts records kept, not rows read: with a limit of 2, the rows A, A, unreadable,
    // B are all read and give A and B. A limit of 0 gives an empty list, which differs from no
    // history.
    while ((maxRecords < 0 || out.size() < maxRecords) && items.next()) {
        std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(items.value(0).toByteArray());
        if (!item || texts.contains(item->text()))
            continue;
        texts.insert(item->text());
        out.append(std::move(*item));
    }
    return out;
}

} // namespace

std::optional<ClipboardItems> readHistoryFile(const QString &path, qsizetype maxRecords)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // Connection names are shared by the whole process, and adding one under a name in use would
    // replace the other, so each call makes its own.
    const QString connection
        = QStringLiteral("tavelo-history-file-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<ClipboardItems> result;
    {
        // The inner block destroys this handle before removeDatabase runs; Qt warns of a
        // connection still in use if a handle or query outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        if (openSqliteReadOnly(db, path))
            result = readFrom(db, maxRecords);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace tavelo
