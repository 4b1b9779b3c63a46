#include "core/store_salvage.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "core/sqlite_read_only.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tavelo {

namespace {

constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Our tables and the columns each must have. A later version may add
// tables or columns; a file with those is still ours. Follows the schema in
// preference_store.cpp; `prefs` was there from the first version on.
struct OurTable {
    const char *name;
    QStringList columns;
};
const OurTable kOurTables[] = {
    { "prefs", { QStringLiteral("key"), QStringLiteral("type"), QStringLiteral("value") } },
    { "pref_list_items", { QStringLiteral("key"), QStringLiteral("pos"), QStringLiteral("value") } },
    { "list_records",
        { QStringLiteral("key"), QStringLiteral("ord"), QStringLiteral("id_hash"), QStringLiteral("value") } },
};

int primaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A connection of its own, removed when it goes.
class OwnConnection {
public:
    OwnConnection()
        : m_name(QStringLiteral("tavelo-store-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    }
    ~OwnConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Whether the file is in write-ahead-log mode with neither its log nor its
// index beside it: then it is whole as it is, and nobody has it open.
bool walModeAlone(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    // Bytes 18 and 19 of the header: the read and write versions, 2 in WAL mode.
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2
        && !QFileInfo::exists(path + QStringLiteral("-wal")) && !QFileInfo::exists(path + QStringLiteral("-shm"));
}

// Names the file to read on `db` without leaving anything beside it. A
// read-only opening of a file in write-ahead-log mode makes its log and index
// files where they are missing, so such a file is read as immutable (its
// content is all in it, and nobody writes it: a writer keeps both files
// while it works).
void nameForReading(QSqlDatabase &db, const QString &path)
{
    if (walModeAlone(path)) {
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
}

// Opening is lazy: a file that is no database fails at the first read.
bool openWithoutTrace(QSqlDatabase &db, const QString &path, QString *error, int *code)
{
    if (!walModeAlone(path))
        return openSqliteReadOnly(db, path, error, code);
    nameForReading(db, path);
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().databaseText();
    if (code)
        *code = primaryCode(db.lastError());
    return false;
}

// The table's columns, in order (none when it cannot be read).
QStringList columnsOf(QSqlDatabase &db, const QString &table)
{
    QStringList columns;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        while (q.next())
            columns.append(q.value(1).toString());
    return columns;
}

// The columns of the table's primary key, in key order (none: a rowid table
// without one).
QStringList primaryKeyOf(QSqlDatabase &db, const QString &table)
{
    QMap<int, QString> key;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        while (q.next())
            if (const int at = q.value(5).toInt(); at > 0)
                key.insert(at, q.value(1).toString());
    return key.values();
}

StoreFileCheck judge(QSqlDatabase &db)
{
    using Verdict = StoreFileCheck::Verdict;
    const auto failed = [](const QSqlError &error) {
        const int code = primaryCode(error);
        return StoreFileCheck { isDamageCode(code) ? Verdict::damaged : Verdict::unreadable, error.databaseText(),
            code };
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        return failed(q.lastError());
    QStringList tables;
    bool anything = false;
    while (q.next()) {
        anything = true;
        if (q.value(0).toString() == QLatin1String("table"))
            tables.append(q.value(1).toString());
    }
    if (q.lastError().isValid())
        return failed(q.lastError());
    q.finish();
    if (!anything)
        return { Verdict::ours, QString(), 0 }; // an empty database: ours to fill
    if (!tables.contains(QLatin1String("prefs"))) {
        tables.sort();
        return { Verdict::notOurs,
            QStringLiteral("it is another program's database, with the tables %1")
                .arg(tables.join(QStringLiteral(", "))),
            0 };
    }
    for (const OurTable &ours : kOurTables) {
        const QString name = QLatin1String(ours.name);
        if (!tables.contains(name))
            continue;
        const QStringList columns = columnsOf(db, name);
        for (const QString &needed : ours.columns)
            if (!columns.contains(needed))
                return { Verdict::notOurs,
                    QStringLiteral("its table %1 has the columns %2, not ours")
                        .arg(name, columns.join(QStringLiteral(", "))),
                    0 };
    }
    return { Verdict::ours, QString(), 0 };
}

// One column of a row as read; a text's bytes are kept as they are stored.
struct Field {
    QVariant value;
    bool text = false;
};
using Row = QList<Field>;

// The select list that reads the columns as Fields: for each, whether it is
// text, and its value (text as its bytes, so that nothing converts it on the
// way).
QStringList fieldsSelect(const QStringList &columns, bool utf8)
{
    QStringList select;
    for (const QString &column : columns) {
        const QString c = quoted(column);
        select.append(utf8 ? QStringLiteral("typeof(%1) = 'text'").arg(c) : QStringLiteral("0"));
        select.append(
            utf8 ? QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN CAST(%1 AS BLOB) ELSE %1 END").arg(c) : c);
    }
    return select;
}

// The Fields of the current row, from the select list's place `first` on.
Row fieldsOf(const QSqlQuery &q, int first, qsizetype width)
{
    Row row;
    row.reserve(width);
    for (int i = 0; i < width; ++i)
        row.append(Field { q.value(first + 1 + 2 * i), q.value(first + 2 * i).toBool() });
    return row;
}

// Reads the rows of one table (those matching a filter on its leading key
// columns) in the order of an integer column: the rowid, or the last column
// of the primary key. Where reading fails it seeks ahead (1, 2, 4, ... and at
// most kMaxStep apart while the last value is known) until a seek lands on a
// row again, reads backwards from there to the failure, and goes on forwards,
// so that every page that can be read is read.
class RowWalk {
public:
    static constexpr qint64 kMaxStep = 64;

    RowWalk(QSqlDatabase &db, const QString &table, const QString &orderColumn, const QStringList &columns,
        const QStringList &filterColumns, QVariantList filterValues, bool utf8)
        : m_db(db)
        , m_filterValues(std::move(filterValues))
        , m_width(columns.size())
    {
        const QStringList select = QStringList { quoted(orderColumn) } + fieldsSelect(columns, utf8);
        QStringList where;
        for (const QString &column : filterColumns)
            where.append(quoted(column) + QStringLiteral(" = ?"));
        m_order = quoted(orderColumn);
        m_from = QStringLiteral(" FROM %1 WHERE ").arg(quoted(table));
        m_select = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + m_from;
        m_filter = where.isEmpty() ? QString() : where.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ");
    }

    QMap<qint64, Row> rows;
    qsizetype damagedPlaces = 0;

    // `lastHint`: the largest order value there may be, when the table's own
    // cannot be read.
    void run(std::optional<qint64> lastHint = std::nullopt)
    {
        bool empty = false;
        const std::optional<qint64> first = bound(QStringLiteral("min"), &empty);
        if (empty)
            return;
        std::optional<qint64> last = bound(QStringLiteral("max"), &empty);
        if (!last)
            last = lastHint;
        qint64 next = first.value_or(0);
        qint64 lastRead = next == std::numeric_limits<qint64>::min() ? next : next - 1;
        for (;;) {
            if (readForward(next, &lastRead))
                return;
            ++damagedPlaces;
            qint64 at = 0, step = 1;
            if (qAddOverflow(lastRead, qint64(1), &at))
                return;
            for (;;) {
                if (last && at > *last)
                    return;
                qint64 found = 0;
                const Probe probed = probe(at, &found);
                if (probed == Probe::end)
                    return;
                if (probed == Probe::row) {
                    readBackward(found, lastRead);
                    lastRead = found;
                    if (qAddOverflow(found, qint64(1), &next))
                        return;
                    break;
                }
                if (qAddOverflow(at, step, &at))
                    return;
                if (step > std::numeric_limits<qint64>::max() / 2)
                    return;
                step = last ? std::min(step * 2, kMaxStep) : step * 2;
            }
        }
    }

    // The values of the leading columns (all but the order column) of the
    // rows that can be read from either end, for a table walked per key.
    static QList<QVariantList> keysAtTheEnds(
        QSqlDatabase &db, const QString &table, const QStringList &keyColumns, const QStringList &orderBy)
    {
        QSet<QString> seen;
        QList<QVariantList> keys;
        QStringList columns;
        for (const QString &column : keyColumns)
            columns.append(quoted(column));
        for (const char *direction : { " ASC", " DESC" }) {
            QStringList order;
            for (const QString &column : orderBy)
                order.append(quoted(column) + QLatin1String(direction));
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(columns.join(QStringLiteral(", ")), quoted(table), order.join(QStringLiteral(", ")))))
                continue;
            while (q.next()) { // until the end or the first failure
                QVariantList key;
                QStringList asText;
                for (int i = 0; i < keyColumns.size(); ++i) {
                    key.append(q.value(i));
                    asText.append(q.value(i).toString());
                }
                if (!seen.contains(asText.join(QChar(0)))) {
                    seen.insert(asText.join(QChar(0)));
                    keys.append(key);
                }
            }
        }
        return keys;
    }

private:
    enum class Probe { row, end, failed };

    void bindFilter(QSqlQuery &q)
    {
        for (const QVariant &value : std::as_const(m_filterValues))
            q.addBindValue(value);
    }

    std::optional<qint64> bound(const QString &function, bool *empty)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT %1(%2)").arg(function, m_order) + m_from + m_filter + QStringLiteral("1"));
        bindFilter(q);
        if (!q.exec() || !q.next())
            return std::nullopt;
        *empty = q.isNull(0);
        return q.value(0).toLongLong();
    }

    void keep(QSqlQuery &q) { rows.insert(q.value(0).toLongLong(), fieldsOf(q, 1, m_width)); }

    // True when it read to the end; `last` is the last order value read.
    bool readForward(qint64 from, qint64 *last)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(m_select + m_filter + m_order + QStringLiteral(" >= ? ORDER BY ") + m_order);
        bindFilter(q);
        q.addBindValue(from);
        if (!q.exec())
            return false;
        while (q.next()) {
            keep(q);
            *last = q.value(0).toLongLong();
        }
        return !q.lastError().isValid();
    }

    void readBackward(qint64 below, qint64 above)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(m_select + m_filter + m_order + QStringLiteral(" < ? AND ") + m_order
            + QStringLiteral(" > ? ORDER BY ") + m_order + QStringLiteral(" DESC"));
        bindFilter(q);
        q.addBindValue(below);
        q.addBindValue(above);
        if (q.exec())
            while (q.next()) // until the first failure
                keep(q);
    }

    Probe probe(qint64 at, qint64 *found)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(
            m_select + m_filter + m_order + QStringLiteral(" >= ? ORDER BY ") + m_order + QStringLiteral(" LIMIT 1"));
        bindFilter(q);
        q.addBindValue(at);
        if (!q.exec())
            return Probe::failed;
        if (q.next()) {
            keep(q);
            *found = q.value(0).toLongLong();
            return Probe::row;
        }
        return q.lastError().isValid() ? Probe::failed : Probe::end;
    }

    QSqlDatabase &m_db;
    QVariantList m_filterValues;
    qsizetype m_width;
    QString m_order, m_from, m_select, m_filter;
};

// The rows of one table that could be read, and the columns they hold.
struct SalvagedTable {
    QString name;
    QStringList columns;
    QList<Row> rows;
};

bool isRowidTable(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(quoted(table)));
}

// Every value of `column` among the rows read so far (the keys that lists
// in other tables belong to).
QVariantList valuesOf(const QList<SalvagedTable> &tables, const QString &column)
{
    QVariantList values;
    for (const SalvagedTable &table : tables) {
        const qsizetype at = table.columns.indexOf(column);
        if (at < 0)
            continue;
        for (const Row &row : table.rows)
            if (row.at(at).text)
                values.append(QString::fromUtf8(row.at(at).value.toByteArray()));
            else
                values.append(row.at(at).value);
    }
    return values;
}

// A table without rowid is read per value of the leading columns of its key,
// each walked along the last one (an integer, such as a position).
void readPerKey(QSqlDatabase &from, SalvagedTable &out, const QStringList &primaryKey,
    const QList<SalvagedTable> &readSoFar, bool utf8, qsizetype *damagedPlaces)
{
    const QStringList keyColumns = primaryKey.first(primaryKey.size() - 1);
    QList<QVariantList> keys = RowWalk::keysAtTheEnds(from, out.name, keyColumns, primaryKey);
    if (keyColumns.size() == 1) // lists whose rows are named elsewhere (a list's key in `prefs`)
        for (const QVariant &value : valuesOf(readSoFar, keyColumns.first()))
            if (!keys.contains(QVariantList { value }))
                keys.append(QVariantList { value });
    for (const QVariantList &key : std::as_const(keys)) {
        RowWalk walk(from, out.name, primaryKey.last(), out.columns, keyColumns, key, utf8);
        walk.run();
        *damagedPlaces += walk.damagedPlaces;
        for (Row &row : walk.rows)
            out.rows.append(std::move(row));
    }
}

// A table without rowid whose key cannot be walked by position is read from
// both ends, each as far as it reads (a row read twice is copied once).
void readFromTheEnds(QSqlDatabase &from, SalvagedTable &out, const QStringList &primaryKey, bool utf8)
{
    for (const char *direction : { " ASC", " DESC" }) {
        QStringList order;
        for (const QString &column : primaryKey)
            order.append(quoted(column) + QLatin1String(direction));
        QSqlQuery q(from);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                        .arg(fieldsSelect(out.columns, utf8).join(QStringLiteral(", ")), quoted(out.name),
                            order.join(QStringLiteral(", ")))))
            continue;
        while (q.next()) // until the end or the first failure
            out.rows.append(fieldsOf(q, 0, out.columns.size()));
    }
}

bool isIntegerColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        while (q.next())
            if (q.value(1).toString() == column)
                return q.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    return false;
}

bool insertAll(QSqlDatabase &into, const SalvagedTable &table)
{
    QStringList columns, values;
    for (const QString &column : table.columns) {
        columns.append(quoted(column));
        values.append(QStringLiteral("CASE WHEN ? THEN CAST(? AS TEXT) ELSE ? END"));
    }
    QSqlQuery insert(into);
    // A row repeating a key already copied (possible only in a damaged file)
    // is left out.
    if (!insert.prepare(
            QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                .arg(quoted(table.name), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))))
        return false;
    for (const Row &row : table.rows) {
        for (const Field &field : row) {
            insert.addBindValue(field.text);
            insert.addBindValue(field.value);
            insert.addBindValue(field.value);
        }
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace

bool isDamageCode(int sqliteCode)
{
    return sqliteCode == kSqliteCorrupt || sqliteCode == kSqliteNotADatabase;
}

StoreFileCheck checkStoreFile(const QString &path)
{
    using Verdict = StoreFileCheck::Verdict;
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return { Verdict::notOurs, info.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it is not a file"),
            0 };
    OwnConnection connection;
    QString error;
    int code = 0;
    if (!openWithoutTrace(connection.db(), path, &error, &code))
        return { isDamageCode(code) ? Verdict::damaged : Verdict::unreadable, error, code };
    return judge(connection.db());
}

SalvageResult salvageStore(const QString &damagedPath, QSqlDatabase &into)
{
    SalvageResult result;
    OwnConnection connection;
    QSqlDatabase &from = connection.db();
    nameForReading(from, damagedPath);
    if (!from.open()) { // nothing to read, nothing to copy
        result.copied = true;
        return result;
    }
    {
        QSqlQuery q(from);
        // A file shorter than its header says is read as far as it goes
        // (SQLite otherwise refuses it whole); each cell is checked before it
        // is read.
        q.exec(QStringLiteral("PRAGMA writable_schema = ON"));
        q.exec(QStringLiteral("PRAGMA cell_size_check = ON"));
    }
    QSqlQuery encoding(from);
    const bool utf8 = !encoding.exec(QStringLiteral("PRAGMA encoding")) || !encoding.next()
        || encoding.value(0).toString() == QLatin1String("UTF-8");
    encoding.finish();

    // The tables of the new store, rowid tables first: the keys they hold
    // name the lists kept in the others.
    QStringList tables;
    {
        QSqlQuery q(into);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                   "ESCAPE '\\' ORDER BY name")))
            return result;
        while (q.next())
            tables.append(q.value(0).toString());
    }
    std::stable_partition(tables.begin(), tables.end(), [&](const QString &t) { return isRowidTable(into, t); });

    QList<SalvagedTable> salvaged;
    for (const QString &table : std::as_const(tables)) {
        const QStringList there = columnsOf(from, table);
        SalvagedTable out { table, {}, {} };
        for (const QString &column : columnsOf(into, table))
            if (there.contains(column))
                out.columns.append(column);
        if (out.columns.isEmpty())
            continue;
        if (isRowidTable(into, table)) {
            RowWalk walk(from, table, QStringLiteral("rowid"), out.columns, {}, {}, utf8);
            walk.run();
            result.damagedPlaces += walk.damagedPlaces;
            out.rows = walk.rows.values();
        } else {
            const QStringList primaryKey = primaryKeyOf(into, table);
            if (primaryKeyOf(from, table) != primaryKey)
                continue;
            if (primaryKey.size() >= 2 && isIntegerColumn(from, table, primaryKey.last()))
                readPerKey(from, out, primaryKey, salvaged, utf8, &result.damagedPlaces);
            else
                readFromTheEnds(from, out, primaryKey, utf8);
        }
        salvaged.append(std::move(out));
    }

    for (const SalvagedTable &table : std::as_const(salvaged)) {
        if (!insertAll(into, table))
            return result;
        result.rows += table.rows.size();
    }
    result.copied = true;
    return result;
}

} // namespace tavelo
