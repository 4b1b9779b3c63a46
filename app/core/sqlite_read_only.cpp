#include "core/sqlite_read_only.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <unistd.h>

namespace tavelo {

namespace {

constexpr int kSqliteCantOpen = 14;

bool openAndRead(QSqlDatabase &db, QString *error, int *code)
{
    QSqlError failure;
    if (db.open()) {
        QSqlQuery q(db);
        // Opening is lazy: the first read shows whether the file can be read.
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return true;
        failure = q.lastError();
    } else {
        failure = db.lastError();
    }
    if (error) // SQLite's words where it gave some
        *error = failure.databaseText().isEmpty() ? failure.text() : failure.databaseText();
    if (code)
        *code = failure.nativeErrorCode().toInt() & 0xff;
    db.close();
    return false;
}

} // namespace

bool openSqliteReadOnly(QSqlDatabase &db, const QString &path, QString *error, int *code)
{
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    int failure = 0;
    if (openAndRead(db, error, &failure))
        return true;
    if (code)
        *code = failure;
    // Only where nothing can write (a file held by a writer is read with locks).
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (failure != kSqliteCantOpen || ::access(folder.constData(), W_OK) == 0)
        return false;
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    return openAndRead(db, nullptr, code);
}

} // namespace tavelo
