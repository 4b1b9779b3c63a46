#include "models/clipboard_item.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

namespace tavelo {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter &w, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    w.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()));
}

QString stringOf(const rapidjson::Value &v)
{
    return QString::fromUtf8(v.GetString(), static_cast<qsizetype>(v.GetStringLength()));
}

// The two known types share one string each instead of one per record.
QString sharedType(const rapidjson::Value &v)
{
    const QLatin1StringView type(v.GetString(), qsizetype(v.GetStringLength()));
    if (type == ClipboardItem::kTypeText)
        return ClipboardItem::kTypeText;
    if (type == ClipboardItem::kTypeImage)
        return ClipboardItem::kTypeImage;
    return stringOf(v);
}

// The member's value, or nullptr when it is absent or null.
const rapidjson::Value *member(const rapidjson::Value &obj, const char *name)
{
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

} // namespace

ClipboardItem::ClipboardItem() : ClipboardItem(QString(), QString()) {}

ClipboardItem::ClipboardItem(QString text, QString createdAt, QString type, bool pinned,
                             QStringList tags, QString ocrText, bool ocrDone)
{
    auto *data = new Data;
    data->text = std::move(text);
    data->createdAt = std::move(createdAt);
    data->type = std::move(type);
    data->tags = std::move(tags);
    data->ocrText = std::move(ocrText);
    data->pinned = pinned;
    data->ocrDone = ocrDone;
    d.reset(data);
}

ClipboardItem ClipboardItem::withPinned(bool pinned) const
{
    auto *copy = new Data(*d);
    copy->pinned = pinned;
    return ClipboardItem(copy);
}

ClipboardItem ClipboardItem::withTags(QStringList tags) const
{
    auto *copy = new Data(*d);
    copy->tags = std::move(tags);
    return ClipboardItem(copy);
}

ClipboardItem ClipboardItem::withOcr(QString ocrText, bool ocrDone) const
{
    auto *copy = new Data(*d);
    copy->ocrText = std::move(ocrText);
    copy->ocrDone = ocrDone;
    return ClipboardItem(copy);
}

QByteArray ClipboardItem::toJsonUtf8() const
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("text");
    writeString(w, d->text);
    w.Key("createdAt");
    writeString(w, d->createdAt);
    w.Key("type");
    writeString(w, d->type);
    w.Key("pinned");
    w.Bool(d->pinned);
    w.Key("tags");
    w.StartArray();
    for (const QString &tag : d->tags)
        writeString(w, tag);
    w.EndArray();
    w.Key("ocrText");
    writeString(w, d->ocrText);
    w.Key("ocrDone");
    w.Bool(d->ocrDone);
    w.EndObject();
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

QString ClipboardItem::toJsonString() const
{
    return QString::fromUtf8(toJsonUtf8());
}

std::optional<ClipboardItem> ClipboardItem::fromJsonUtf8(const QByteArray &json)
{
    rapidjson::Document doc;
    // The default flags also refuse anything but white space after the object.
    doc.Parse(json.constData(), static_cast<size_t>(json.size()));
    if (doc.HasParseError() || !doc.IsObject())
        return std::nullopt;

    auto data = std::make_unique<Data>();
    const rapidjson::Value *v = member(doc, "text");
    if (!v || !v->IsString())
        return std::nullopt;
    data->text = stringOf(*v);
    v = member(doc, "createdAt");
    if (!v || !v->IsString())
        return std::nullopt;
    data->createdAt = stringOf(*v);

    data->type = kTypeText;
    if ((v = member(doc, "type"))) {
        if (!v->IsString())
            return std::nullopt;
        data->type = sharedType(*v);
    }
    if ((v = member(doc, "pinned"))) {
        if (!v->IsBool())
            return std::nullopt;
        data->pinned = v->GetBool();
    }
    if ((v = member(doc, "tags"))) {
        if (!v->IsArray())
            return std::nullopt;
        data->tags.reserve(static_cast<qsizetype>(v->Size()));
        for (const auto &tag : v->GetArray()) {
            if (!tag.IsString())
                return std::nullopt;
            data->tags.append(stringOf(tag));
        }
    }
    if ((v = member(doc, "ocrText"))) {
        if (!v->IsString())
            return std::nullopt;
        data->ocrText = stringOf(*v);
    }
    if ((v = member(doc, "ocrDone"))) {
        if (!v->IsBool())
            return std::nullopt;
        data->ocrDone = v->GetBool();
    }
    return ClipboardItem(data.release());
}

std::optional<ClipboardItem> ClipboardItem::fromJsonString(const QString &json)
{
    return fromJsonUtf8(json.toUtf8());
}

QString ClipboardItem::toString() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("ClipboardItem(text: %1, createdAt: %2, type: %3, pinned: %4, tags: [%5], "
                          "ocrText: %6, ocrDone: %7)")
        .arg(d->text, d->createdAt, d->type, flag(d->pinned), d->tags.join(QStringLiteral(", ")),
             d->ocrText, flag(d->ocrDone));
}

bool operator==(const ClipboardItem &a, const ClipboardItem &b)
{
    if (a.d == b.d)
        return true;
    return a.d->text == b.d->text && a.d->createdAt == b.d->createdAt && a.d->type == b.d->type
        && a.d->pinned == b.d->pinned && a.d->tags == b.d->tags && a.d->ocrText == b.d->ocrText
        && a.d->ocrDone == b.d->ocrDone;
}

size_t qHash(const ClipboardItem &item, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.text());
    seed = combine(seed, item.createdAt());
    seed = combine(seed, item.type());
    seed = combine(seed, item.pinned());
    for (const QString &tag : item.tags())
        seed = combine(seed, tag);
    seed = combine(seed, item.ocrText());
    seed = combine(seed, item.ocrDone());
    return seed;
}

} // namespace tavelo
