#pragma once

#include <QString>

class QSqlDatabase;

namespace tavelo {

// What a file found where the preference store belongs is, judged by reading
// it only: nothing is written into it, not even a journal mode.
struct StoreFileCheck {
    enum class Verdict {
        absent, // nothing there: a new store is made
        ours, // an empty database, or one with our tables (of this or an earlier version)
        notOurs, // a folder, another program's database, or our table names with other columns
        damaged, // SQLite calls it corrupt or not a database
        unreadable, // it cannot be read now (a lock, permissions): left alone and tried again
    };
    Verdict verdict = Verdict::absent;
    QString detail; // why, in words for the log
    int sqliteCode = 0; // SQLite's primary result code, where SQLite said it
};

StoreFileCheck checkStoreFile(const QString &path);

// Whether SQLite's primary result code says the file itself is bad.
bool isDamageCode(int sqliteCode);

struct SalvageResult {
    qsizetype rows = 0; // rows copied
    qsizetype damagedPlaces = 0; // places where reading failed and was stepped over
    bool copied = false; // every row read was written (else the caller rolls back)
};

// Copies every row that can still be read from the damaged store at
// `damagedPath` (opened read-only; its write-ahead log is read too) into the
// same tables of the store open on `into`, inside a transaction the caller
// holds: row by row,
// in each table's order, stepping over the pages that cannot be read. Only
// the tables and columns that both files have are copied; text is copied
// byte for byte.
SalvageResult salvageStore(const QString &damagedPath, QSqlDatabase &into);

} // namespace tavelo
