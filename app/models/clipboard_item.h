#pragma once

#include <QExplicitlySharedDataPointer>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/record_key.h"

namespace tavelo {

// One history entry or snippet. An immutable value: the with...() operations
// return a changed copy. The fields share one block, so copying a record (and
// a list of them) costs a reference count; a record is one pointer.
//
// A history holds thousands of records, so the block is small: the text is
// kept as UTF-8 (half the bytes of UTF-16 for most texts), a time form as
// eight bytes, the type as a number, and what most records lack (tags,
// recognised text, an unknown type, a time in another form) in a second block
// made only when needed. text() decodes; code that walks every record uses
// textUtf8(), hasTextUtf8() and compareCreatedAt() instead, and code that
// finds or compares records uses key(), whose hash is made with the record.
class ClipboardItem {
public:
    static inline const QString kTypeText = QStringLiteral("String");
    static inline const QString kTypeImage = QStringLiteral("image");

    ClipboardItem();
    ClipboardItem(const QString &text, const QString &createdAt, const QString &type = kTypeText, bool pinned = false,
        QStringList tags = {}, QString ocrText = {}, bool ocrDone = false);
    // A record whose text is the key's: it shares the key's bytes and hash,
    // so making it costs nothing in proportion to the text.
    ClipboardItem(const RecordKey &text, const QString &createdAt, const QString &type = kTypeText);

    QString text() const { return QString::fromUtf8(d->text); }
    const QByteArray &textUtf8() const { return d->text; }
    // At most the first `length` UTF-16 code units of text(), decoding only
    // those (a text can be megabytes long).
    QString textLeft(qsizetype length) const;
    // Whether text() is the text whose UTF-8 is `utf8` (without decoding).
    bool hasTextUtf8(const QByteArray &utf8) const { return d->text == utf8; }
    // The record's identity in its list (its text), hashed when it was made.
    RecordKey key() const { return RecordKey(d->text, d->textHash); }
    bool hasKey(const RecordKey &key) const
    {
        return d->textHash == key.hash() && d->text.size() == key.size()
            && (d->text.constData() == key.utf8().constData() || d->text == key.utf8());
    }

    QString createdAt() const;
    const QString &type() const;
    bool pinned() const { return d->pinned; }
    const QStringList &tags() const;
    const QString &ocrText() const;
    bool ocrDone() const { return d->ocrDone; }
    // The program the entry was copied from, where the desktop said
    // ("firefox"); empty otherwise.
    const QString &source() const;

    bool isImage() const { return d->kind == Kind::image; }
    bool isText() const { return d->kind == Kind::text; }

    // createdAt() of a against that of b, as QString::compare does (negative,
    // zero, positive), mostly without making either text.
    static int compareCreatedAt(const ClipboardItem &a, const ClipboardItem &b);

    ClipboardItem withPinned(bool pinned) const;
    ClipboardItem withTags(QStringList tags) const;
    ClipboardItem withOcr(QString ocrText, bool ocrDone) const;
    ClipboardItem withSource(QString source) const;

    // Compact JSON with the members in field order; non-ASCII as UTF-8. The
    // source, when known, comes after the seven members every reader knows
    // (readers pass over members they do not know).
    QString toJsonString() const;
    QByteArray toJsonUtf8() const;
    // No record when the text is not an object of the expected shape.
    static std::optional<ClipboardItem> fromJsonString(const QString &json);
    static std::optional<ClipboardItem> fromJsonUtf8(const QByteArray &json);

    // "ClipboardItem(text: …, createdAt: …, …)" for diagnostics.
    QString toString() const;

    friend bool operator==(const ClipboardItem &a, const ClipboardItem &b);
    friend bool operator!=(const ClipboardItem &a, const ClipboardItem &b) { return !(a == b); }

private:
    enum class Kind : quint8 { text, image, other };
    // What few records have; shared between the copies a with...() makes.
    struct Extra : QSharedData {
        QString type; // when kind is other
        QString createdAt; // when it is not a time form packTimeForm takes
        QStringList tags;
        QString ocrText;
        QString source;
        bool isEmpty() const
        {
            return type.isEmpty() && createdAt.isEmpty() && tags.isEmpty() && ocrText.isEmpty() && source.isEmpty();
        }
    };
    struct Data : QSharedData {
        Kind kind = Kind::text;
        bool pinned = false;
        bool ocrDone = false;
        QByteArray text;
        size_t textHash = RecordKey::hashOf({}); // of `text`: RecordKey::hashOf
        quint64 createdAt = 0; // packTimeForm's form; 0 when the text is in extra
        QExplicitlySharedDataPointer<const Extra> extra;
    };
    explicit ClipboardItem(const Data *data)
        : d(data)
    {
    }
    static void setType(Data &data, Extra &extra, const QString &type);
    static void setCreatedAt(Data &data, Extra &extra, const QString &createdAt);
    static void attach(Data &data, Extra *extra); // keeps `extra` only when it holds something
    Extra editableExtra() const;
    QExplicitlySharedDataPointer<const Data> d;
};

size_t qHash(const ClipboardItem &item, size_t seed = 0) noexcept;

using ClipboardItems = QList<ClipboardItem>;

} // namespace tavelo
