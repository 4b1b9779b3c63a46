#include "core/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "core/logging.h"

namespace tavelo {

namespace {

// Type tags of the `prefs` table; the numbers are stored, never change them.
enum class StoredType : int { Bool = 1, Int = 2, Real = 3, String = 4, StringList = 5 };

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
    "CREATE TABLE IF NOT EXISTS pref_list_items ("
    " key TEXT NOT NULL, pos INTEGER NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY (key, pos)) WITHOUT ROWID",
};

bool exec(QSqlDatabase &db, const QString &sql, QString *error = nullptr)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

struct PreferenceStore::Worker {
    QString path;
    QString connection = QStringLiteral("tavelo-prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool opened = false;
    bool readOnly = false;

    QSqlDatabase db() { return QSqlDatabase::database(connection, false); }

    // Opens and checks the file; one that fails is moved aside and replaced.
    QSqlDatabase open()
    {
        if (opened)
            return db();
        opened = true;
        QString error;
        if (readOnly) {
            if (QFileInfo::exists(path) && !tryOpenReadOnly(&error))
                qCWarning(lcStore).noquote() << "the preference store" << path << "cannot be read:" << error;
            return db();
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (tryOpen(&error))
            return db();
        QSqlDatabase::database(connection, false).close();
        const QString aside = path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString from = path + QLatin1String(suffix);
            if (QFile::exists(from))
                QFile::rename(from, aside + QLatin1String(suffix));
        }
        qCWarning(lcStore).noquote() << "the preference store" << path << "could not be read (" << error
                                     << "); it was moved to" << aside << "and a new one started";
        if (!tryOpen(&error))
            qCWarning(lcStore).noquote() << "the preference store" << path << "cannot be opened:" << error;
        return db();
    }

    bool tryOpen(QString *error)
    {
        QSqlDatabase d = QSqlDatabase::contains(connection)
            ? QSqlDatabase::database(connection, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(path);
        if (!d.open()) {
            *error = d.lastError().text();
            return false;
        }
        // Reading the schema fails on a file that is not a database.
        if (!exec(d, QStringLiteral("PRAGMA journal_mode=WAL"), error)
            || !exec(d, QStringLiteral("PRAGMA synchronous=NORMAL"), error)
            || !exec(d, QStringLiteral("SELECT count(*) FROM sqlite_master"), error))
            return false;
        for (const char *sql : kSchema)
            if (!exec(d, QLatin1String(sql), error))
                return false;
        return exec(d, QStringLiteral("SELECT count(*) FROM prefs"), error)
            && exec(d, QStringLiteral("SELECT count(*) FROM pref_list_items"), error);
    }

    // Reads what is there; creates nothing, sets no mode, moves nothing aside.
    bool tryOpenReadOnly(QString *error)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(path);
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!d.open() || !exec(d, QStringLiteral("SELECT count(*) FROM prefs"), error)) {
            if (error->isEmpty())
                *error = d.lastError().text();
            d.close();
            return false;
        }
        return true;
    }

    void close()
    {
        if (QSqlDatabase::contains(connection)) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
        }
    }

    PrefValue read(const QString &key)
    {
        QSqlDatabase d = open();
        if (!d.isOpen())
            return std::monostate{};
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next())
            return std::monostate{};
        const auto type = static_cast<StoredType>(q.value(0).toInt());
        const QVariant v = q.value(1);
        switch (type) {
        case StoredType::Bool: return v.toLongLong() != 0;
        case StoredType::Int: return v.toLongLong();
        case StoredType::Real: return v.toDouble();
        case StoredType::String: return v.toString();
        case StoredType::StringList: return readList(d, key, v.toLongLong());
        }
        return std::monostate{};
    }

    QStringList readList(QSqlDatabase &d, const QString &key, qint64 count)
    {
        QStringList list;
        list.reserve(count);
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT value FROM pref_list_items WHERE key = ? ORDER BY pos"));
        q.addBindValue(key);
        if (q.exec())
            while (q.next())
                list.append(q.value(0).toString());
        return list;
    }

    // The list's items as stored (UTF-8), without making text of them.
    std::optional<QList<QByteArray>> readListUtf8(const QString &key)
    {
        QSqlDatabase d = open();
        if (!d.isOpen())
            return std::nullopt;
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next() || static_cast<StoredType>(q.value(0).toInt()) != StoredType::StringList)
            return std::nullopt;
        QList<QByteArray> list;
        list.reserve(q.value(1).toLongLong());
        // Files made here are UTF-8; one made elsewhere may store UTF-16 text.
        QSqlQuery encoding(d);
        const bool storedAsUtf8 = encoding.exec(QStringLiteral("PRAGMA encoding")) && encoding.next()
            && encoding.value(0).toString() == QLatin1String("UTF-8");
        QSqlQuery items(d);
        items.setForwardOnly(true);
        items.prepare(storedAsUtf8
                ? QStringLiteral("SELECT CAST(value AS BLOB) FROM pref_list_items WHERE key = ? ORDER BY pos")
                : QStringLiteral("SELECT value FROM pref_list_items WHERE key = ? ORDER BY pos"));
        items.addBindValue(key);
        if (items.exec())
            while (items.next())
                list.append(storedAsUtf8 ? items.value(0).toByteArray() : items.value(0).toString().toUtf8());
        return list;
    }

    // One transaction: a crash leaves the old value or the new one, never half.
    bool write(const QString &key, const PrefValue &value)
    {
        QSqlDatabase d = open();
        if (readOnly || !d.transaction())
            return false;
        bool ok = removeRows(d, key);
        if (ok && !std::holds_alternative<std::monostate>(value))
            ok = insert(d, key, value);
        if (ok && d.commit())
            return true;
        d.rollback();
        return false;
    }

    bool removeRows(QSqlDatabase &d, const QString &key)
    {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec())
            return false;
        q.prepare(QStringLiteral("DELETE FROM pref_list_items WHERE key = ?"));
        q.addBindValue(key);
        return q.exec();
    }

    bool insert(QSqlDatabase &d, const QString &key, const PrefValue &value)
    {
        StoredType type{};
        QVariant stored;
        if (const bool *b = std::get_if<bool>(&value)) {
            type = StoredType::Bool;
            stored = qint64(*b ? 1 : 0);
        } else if (const qint64 *i = std::get_if<qint64>(&value)) {
            type = StoredType::Int;
            stored = *i;
        } else if (const double *r = std::get_if<double>(&value)) {
            type = StoredType::Real;
            stored = *r;
        } else if (const QString *s = std::get_if<QString>(&value)) {
            type = StoredType::String;
            stored = s->isNull() ? QStringLiteral("") : *s;
        } else {
            const QStringList &list = std::get<QStringList>(value);
            type = StoredType::StringList;
            stored = qint64(list.size());
            QSqlQuery items(d);
            items.prepare(QStringLiteral("INSERT INTO pref_list_items (key, pos, value) VALUES (?, ?, ?)"));
            for (qsizetype pos = 0; pos < list.size(); ++pos) {
                items.bindValue(0, key);
                items.bindValue(1, qint64(pos));
                const QString &item = list.at(pos);
                items.bindValue(2, item.isNull() ? QStringLiteral("") : item); // a null QString binds NULL
                if (!items.exec())
                    return false;
            }
        }
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO prefs (key, type, value) VALUES (?, ?, ?)"));
        q.addBindValue(key);
        q.addBindValue(static_cast<int>(type));
        q.addBindValue(stored);
        return q.exec();
    }

    QStringList keys()
    {
        QSqlDatabase d = open();
        QStringList result;
        if (!d.isOpen())
            return result;
        QSqlQuery q(d);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT key FROM prefs ORDER BY key")))
            while (q.next())
                result.append(q.value(0).toString());
        return result;
    }
};

PreferenceStore::PreferenceStore(QString filePath, Access access)
    : m_filePath(std::move(filePath)), m_worker(std::make_unique<Worker>())
{
    m_worker->path = m_filePath;
    m_worker->readOnly = access == Access::ReadOnly;
}

PreferenceStore::~PreferenceStore()
{
    m_thread.run([w = m_worker.get()] { w->close(); });
    m_thread.waitForIdle();
}

QFuture<PrefValue> PreferenceStore::value(const QString &key)
{
    return m_thread.run([w = m_worker.get(), key] { return w->read(key); });
}

QFuture<QList<PrefValue>> PreferenceStore::values(const QStringList &keys)
{
    return m_thread.run([w = m_worker.get(), keys] {
        QList<PrefValue> result;
        for (const QString &key : keys)
            result.append(w->read(key));
        return result;
    });
}

std::function<std::optional<QList<QByteArray>>()> PreferenceStore::utf8ListReader(const QString &listKey)
{
    return [w = m_worker.get(), listKey] { return w->readListUtf8(listKey); };
}

QFuture<QStringList> PreferenceStore::keys()
{
    return m_thread.run([w = m_worker.get()] { return w->keys(); });
}

QFuture<bool> PreferenceStore::setValue(const QString &key, PrefValue value)
{
    return m_thread.run([w = m_worker.get(), key, value = std::move(value)] { return w->write(key, value); });
}

QFuture<bool> PreferenceStore::setStringListFrom(const QString &key, std::function<QStringList()> produce)
{
    return m_thread.run([w = m_worker.get(), key, produce = std::move(produce)] {
        return w->write(key, produce());
    });
}

QFuture<bool> PreferenceStore::remove(const QString &key)
{
    return setValue(key, std::monostate{});
}

void PreferenceStore::waitForIdle()
{
    m_thread.waitForIdle();
}

} // namespace tavelo
