#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/serial_worker.h"

namespace tavelo {

// A stored value: nothing (the key is absent) or one of the five types.
using PrefValue = std::variant<std::monostate, bool, qint64, double, QString, QStringList>;

// A typed read that tells a missing key from a key holding another type.
template <typename T>
struct PrefRead {
    enum class Status { Missing, WrongType, Present };
    Status status = Status::Missing;
    T value{};

    bool present() const { return status == Status::Present; }
    bool wrongType() const { return status == Status::WrongType; }
};

template <typename T>
PrefRead<T> prefAs(const PrefValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (const T *value = std::get_if<T>(&v))
        return {PrefRead<T>::Status::Present, *value};
    return {PrefRead<T>::Status::WrongType, T{}};
}

// The key-value preference store: one SQLite file. Every operation runs on one
// worker thread in the order it was asked for, so a read sees every write
// asked for before it, and the UI thread never waits for the disk. A file that
// cannot be opened or read is moved aside (never deleted) and a new one is
// started. Destroying the store waits for the writes still queued.
//
// Opened read-only, the store only reads: it never creates, changes or moves
// the file (a missing file reads as empty), and every write fails. SQLite's
// write-ahead log lets such a reader run beside the program that writes.
class PreferenceStore {
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit PreferenceStore(QString filePath, Access access = Access::ReadWrite);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    const QString &filePath() const { return m_filePath; }

    QFuture<PrefValue> value(const QString &key);
    // Several keys read in one step, in the order given.
    QFuture<QList<PrefValue>> values(const QStringList &keys);
    QFuture<QStringList> keys();
    // The string list under `listKey`, its items as their stored UTF-8 bytes
    // (no conversion to text; no list when the key holds none), handed to
    // `consume` on the worker thread. The future holds what `consume`
    // returns. For long lists parsed at once, so the UI thread neither
    // converts nor parses them.
    template <typename T>
    QFuture<T> readUtf8ListThen(const QString &listKey, std::function<T(std::optional<QList<QByteArray>>)> consume)
    {
        return m_thread.run([read = utf8ListReader(listKey), consume = std::move(consume)] {
            return consume(read());
        });
    }

    QFuture<bool> setValue(const QString &key, PrefValue value); // monostate removes
    QFuture<bool> setBool(const QString &key, bool v) { return setValue(key, v); }
    QFuture<bool> setInt(const QString &key, qint64 v) { return setValue(key, v); }
    QFuture<bool> setStringList(const QString &key, const QStringList &v) { return setValue(key, v); }
    // The list is produced on the worker thread, so large lists are built
    // (serialised) off the UI thread.
    QFuture<bool> setStringListFrom(const QString &key, std::function<QStringList()> produce);
    QFuture<bool> remove(const QString &key);

    // Blocks until every operation asked for so far has run.
    void waitForIdle();

private:
    struct Worker; // used only on the worker thread
    // Runs on the worker thread only.
    std::function<std::optional<QList<QByteArray>>()> utf8ListReader(const QString &listKey);

    QString m_filePath;
    std::unique_ptr<Worker> m_worker;
    SerialWorker m_thread; // declared last: joined before m_worker goes
};

} // namespace tavelo
