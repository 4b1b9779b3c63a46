#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QSet>
#include <QString>

namespace tavelo {

// The identity of a record within its list: its text, which no two records
// of the history (or of the snippets) share. The key holds the text's UTF-8
// bytes, shared with the record, and their hash, computed once when the
// record was made. Hashing a key and comparing two keys of different texts
// cost the same for a text of megabytes as for a word: only keys of equal
// hash and length compare their bytes, and not even those when they share
// the record's buffer.
class RecordKey {
public:
    RecordKey() = default;
    // Encodes and hashes `text` (in proportion to its length): for texts that
    // come from outside a record (a command, a test).
    explicit RecordKey(const QString &text)
        : RecordKey(text.toUtf8())
    {
    }
    // `utf8` is taken as it is (the caller makes sure it is UTF-8).
    explicit RecordKey(QByteArray utf8)
        : m_utf8(std::move(utf8))
        , m_hash(hashOf(m_utf8))
    {
    }

    const QByteArray &utf8() const { return m_utf8; }
    // Decodes the whole text.
    QString text() const { return QString::fromUtf8(m_utf8); }
    size_t hash() const { return m_hash; }
    qsizetype size() const { return m_utf8.size(); }

    // The hash a key of these bytes has (the same in every thread of a run).
    static size_t hashOf(QByteArrayView utf8) noexcept { return qHashBits(utf8.data(), size_t(utf8.size()), 0); }

    friend bool operator==(const RecordKey &a, const RecordKey &b) noexcept
    {
        return a.m_hash == b.m_hash && a.m_utf8.size() == b.m_utf8.size()
            && (a.m_utf8.constData() == b.m_utf8.constData() || a.m_utf8 == b.m_utf8);
    }
    friend bool operator!=(const RecordKey &a, const RecordKey &b) noexcept { return !(a == b); }

private:
    friend class ClipboardItem;
    RecordKey(QByteArray utf8, size_t hash)
        : m_utf8(std::move(utf8))
        , m_hash(hash)
    {
    }

    QByteArray m_utf8;
    size_t m_hash = hashOf({});
};

inline size_t qHash(const RecordKey &key, size_t seed = 0) noexcept
{
    return key.hash() ^ seed;
}

// Keys of texts, and texts of keys (both in proportion to the texts' length).
QSet<RecordKey> recordKeysOf(const QSet<QString> &texts);
QSet<QString> textsOf(const QSet<RecordKey> &keys);

} // namespace tavelo
