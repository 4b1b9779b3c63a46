#pragma once

#include <QExplicitlySharedDataPointer>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavelo {

// One history entry or snippet. An immutable value: the with...() operations
// return a changed copy. The fields share one block, so copying a record (and
// a list of them) costs a reference count; a record is one pointer.
class ClipboardItem {
public:
    static inline const QString kTypeText = QStringLiteral("String");
    static inline const QString kTypeImage = QStringLiteral("image");

    ClipboardItem();
    ClipboardItem(QString text, QString createdAt, QString type = kTypeText, bool pinned = false,
                  QStringList tags = {}, QString ocrText = {}, bool ocrDone = false);

    const QString &text() const { return d->text; }
    const QString &createdAt() const { return d->createdAt; }
    const QString &type() const { return d->type; }
    bool pinned() const { return d->pinned; }
    const QStringList &tags() const { return d->tags; }
    const QString &ocrText() const { return d->ocrText; }
    bool ocrDone() const { return d->ocrDone; }

    bool isImage() const { return d->type == kTypeImage; }
    bool isText() const { return d->type == kTypeText; }

    ClipboardItem withPinned(bool pinned) const;
    ClipboardItem withTags(QStringList tags) const;
    ClipboardItem withOcr(QString ocrText, bool ocrDone) const;

    // Compact JSON with the members in field order; non-ASCII as UTF-8.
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
    struct Data : QSharedData {
        QString text;
        QString createdAt;
        QString type;
        QStringList tags;
        QString ocrText;
        bool pinned = false;
        bool ocrDone = false;
    };
    explicit ClipboardItem(const Data *data) : d(data) {}
    QExplicitlySharedDataPointer<const Data> d;
};

size_t qHash(const ClipboardItem &item, size_t seed = 0) noexcept;

using ClipboardItems = QList<ClipboardItem>;

} // namespace tavelo
