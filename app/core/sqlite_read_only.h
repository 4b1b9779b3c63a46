#pragma once

#include <QString>

class QSqlDatabase;

namespace tavelo {

// Opens the SQLite file at `path` for reading only, on the connection `db`
// (added by the caller): never creates, changes or moves the file. A file in
// write-ahead-log mode needs its "-shm" file; in a folder where that cannot
// be made (a read-only folder or file system) the file is opened as
// immutable, which is right there because nothing can change it. False, with
// SQLite's words in `error` and its primary result code in `code`, when it
// cannot be read.
bool openSqliteReadOnly(QSqlDatabase &db, const QString &path, QString *error = nullptr, int *code = nullptr);

} // namespace tavelo
