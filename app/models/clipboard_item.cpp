/*
 * Builds, reads, compares and serialises immutable clipboard records. The constructors that take a
 * text, and the JSON reader, fill a fresh Data block and a separate Extra, then attach() keeps or
 * drops the Extra before the shared pointer takes the Data. The with...() operations start from a
 * copy of the block instead, because other records may share the original. A record may have no
 * Extra at all, so the getters fall back to empty values.
 */
#include "models/clipboard_item.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

#include "models/time_form.h"

namespace tavelo {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The length is passed along, so a NUL inside the text is written as an escape instead of ending
// the string.
void writeUtf8(JsonWriter &w, const QByteArray &utf8)
{
    w.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()));
}

void writeString(JsonWriter &w, const QString &s)
{
    writeUtf8(w, s.toUtf8());
}

QString stringOf(const rapidjson::Value &v)
{
    return QString::fromUtf8(v.GetString(), static_cast<qsizetype>(v.GetStringLength()));
}

// The text as UTF-8. Bytes that are not UTF-8 are replaced as QString would
// replace them, so a record reads the same as when texts were decoded.
QByteArray utf8Of(const rapidjson::Value &v)
{
    // Either branch makes its own copy: the value's bytes belong to the parsed document, which is
    // gone once the reader returns.
    const QByteArrayView bytes(v.GetString(), qsizetype(v.GetStringLength()));
    return bytes.isValidUtf8() ? bytes.toByteArray() : QString::fromUtf8(bytes).toUtf8();
}

// The member's value, or nullptr when it is absent or null.
const rapidjson::Value *member(const rapidjson::Value &obj, const char *name)
{
    // With null treated as absent, an optional member set to null keeps its default, while a null
    // text or createdAt makes the reader refuse the record.
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

// A static, so that getters returning a reference have something lasting to refer to when there is
// no Extra.
const QString &emptyString()
{
    static const QString empty;
    return empty;
}

} // namespace

// Delegates so that an empty record has a Data block too; the getters dereference d without a
// check.
ClipboardItem::ClipboardItem()
    : ClipboardItem(QString(), QString())
{
}

ClipboardItem::ClipboardItem(const QString &text, const QString &createdAt, const QString &type, bool pinned,
    QStringList tags, QString ocrText, bool ocrDone)
{
    auto *data = new Data;
    data->text = text.toUtf8();
    // Hashed from the stored bytes, not the QString: key() hands out both together, so they must
    // be set together.
    data->textHash = RecordKey::hashOf(data->text);
    data->pinned = pinned;
    data->ocrDone = ocrDone;
    auto *extra = new Extra;
    extra->tags = std::move(tags);
    extra->ocrText = std::move(ocrText);
    setType(*data, *extra, type);
    setCreatedAt(*data, *extra, createdAt);
    // Comes after all writes to the Extra: attach() judges it by its contents and may delete it.
    attach(*data, extra);
    d.reset(data);
}

ClipboardItem::ClipboardItem(const RecordKey &text, const QString &createdAt, const QString &type)
{
    auto *data = new Data;
    data->text = text.utf8();
    data->textHash = text.hash();
    auto *extra = new Extra;
    setType(*data, *extra, type);
    setCreatedAt(*data, *extra, createdAt);
    attach(*data, extra);
    d.reset(data);
}

// "String" and "image" become a Kind with no stored name; another type, say "video", becomes
// Kind::other with the name in the Extra. Clearing the name first keeps a stale one from holding
// the Extra alive.
void ClipboardItem::setType(Data &data, Extra &extra, const QString &type)
{
    extra.type.clear();
    if (type == kTypeText) {
        data.kind = Kind::text;
    } else if (type == kTypeImage) {
        data.kind = Kind::image;
    } else {
        data.kind = Kind::other;
        extra.type = type;
    }
}

void ClipboardItem::setCreatedAt(Data &data, Extra &extra, const QString &createdAt)
{
    data.createdAt = packTimeForm(QStringView(createdAt));
    // The time is kept in one place only: a packed value of 0 sends readers to the Extra's text.
    extra.createdAt = data.createdAt ? QString() : createdAt;
}

// Takes ownership of `extra`, which the caller must not use afterwards. On a copied Data this
// replaces the Extra shared with the source record, which keeps its own reference.
void ClipboardItem::attach(Data &data, Extra *extra)
{
    if (extra->isEmpty()) {
        delete extra;
        data.extra.reset();
    } else {
        data.extra.reset(extra);
    }
}

// A copy by value, since the Extra may be shared with other records and must not be changed in
// place.
ClipboardItem::Extra ClipboardItem::editableExtra() const
{
    return d->extra ? Extra(*d->extra) : Extra();
}

// A negative length asks for the whole text; the byte count then serves as the limit, as decoding
// never gives more code units than there were bytes.
QString ClipboardItem::textLeft(qsizetype length) const
{
    const QByteArray &utf8 = d->text;
    // Each code unit takes at most three bytes (a pair four), so the first
    // 3 * length bytes hold at least `length` of them, with the sequence cut
    // at the end taken whole.
    if (length < 0 || utf8.size() <= 3 * length)
        return QString::fromUtf8(utf8).left(length < 0 ? utf8.size() : length);
    // Example: one code unit of a lone emoji, bytes F0 9F 98 80. `end` starts at 3, `lead` walks
    // back over two continuation bytes to 1, the first byte F0 means four bytes, and `end` becomes
    // 4. Decoding gives a surrogate pair and left(1) keeps its first half, as text().left(1)
    // would; cut at 3, the sequence would decode to a replacement character.
    qsizetype end = 3 * length;
    qsizetype lead = end;
    while (lead > 0 && (uchar(utf8[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0 && uchar(utf8[lead - 1]) >= 0xC0) {
        const uchar first = uchar(utf8[lead - 1]);
        const qsizetype bytes = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        // qMax leaves `end` alone when the last sequence already ends there; qMin keeps it inside
        // the text.
        end = qMin(utf8.size(), qMax(end, lead - 1 + bytes));
    }
    return QString::fromUtf8(QByteArrayView(utf8).first(end)).left(length);
}

// Returned by value because a packed time is written out anew on each call.
QString ClipboardItem::createdAt() const
{
    return d->createdAt ? unpackTimeForm(d->createdAt) : (d->extra ? d->extra->createdAt : QString());
}

const QString &ClipboardItem::type() const
{
    switch (d->kind) {
    case Kind::text:
        return kTypeText;
    case Kind::image:
        return kTypeImage;
    case Kind::other:
        break;
    }
    // Kind::other without an Extra is a record whose type is the empty string.
    return d->extra ? d->extra->type : emptyString();
}

// The reference may point into the record's Extra, so it must not outlive the last record sharing
// that block.
const QStringList &ClipboardItem::tags() const
{
    static const QStringList none;
    return d->extra ? d->extra->tags : none;
}

const QString &ClipboardItem::ocrText() const
{
    return d->extra ? d->extra->ocrText : emptyString();
}

const QString &ClipboardItem::source() const
{
    return d->extra ? d->extra->source : emptyString();
}

int ClipboardItem::compareCreatedAt(const ClipboardItem &a, const ClipboardItem &b)
{
    // Comparing the numbers relies on packed times sorting as their texts do. If either is
    // unpacked, both are compared as text.
    if (a.d->createdAt && b.d->createdAt)
        return a.d->createdAt < b.d->createdAt ? -1 : (a.d->createdAt > b.d->createdAt ? 1 : 0);
    return QString::compare(a.createdAt(), b.createdAt());
}

ClipboardItem ClipboardItem::withPinned(bool pinned) const
{
    // Copying the Data shares the text bytes and the Extra, so this costs the same for a text of
    // any length.
    auto *copy = new Data(*d);
    copy->pinned = pinned;
    return ClipboardItem(copy);
}

ClipboardItem ClipboardItem::withTags(QStringList tags) const
{
    auto *copy = new Data(*d);
    auto *extra = new Extra(editableExtra());
    extra->tags = std::move(tags);
    // Removing the last tags can leave the Extra empty, and the copy then has none.
    attach(*copy, extra);
    return ClipboardItem(copy);
}

ClipboardItem ClipboardItem::withOcr(QString ocrText, bool ocrDone) const
{
    auto *copy = new Data(*d);
    auto *extra = new Extra(editableExtra());
    extra->ocrText = std::move(ocrText);
    attach(*copy, extra);
    // Kept in the Data, so a recognition that found no text can be marked done without an Extra.
    copy->ocrDone = ocrDone;
    return ClipboardItem(copy);
}

ClipboardItem ClipboardItem::withSource(QString source) const
{
    auto *copy = new Data(*d);
    auto *extra = new Extra(editableExtra());
    extra->source = std::move(source);
    attach(*copy, extra);
    return ClipboardItem(copy);
}

QByteArray ClipboardItem::toJsonUtf8() const
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("text");
    // Written from the stored bytes, which spares decoding and encoding a long text.
    writeUtf8(w, d->text);
    w.Key("createdAt");
    writeString(w, createdAt());
    w.Key("type");
    writeString(w, type());
    w.Key("pinned");
    w.Bool(d->pinned);
    w.Key("tags");
    w.StartArray();
    for (const QString &tag : tags())
        writeString(w, tag);
    w.EndArray();
    w.Key("ocrText");
    writeString(w, ocrText());
    w.Key("ocrDone");
    w.Bool(d->ocrDone);
    if (!source().isEmpty()) {
        w.Key("source");
        writeString(w, source());
    }
    w.EndObject();
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

QString ClipboardItem::toJsonString() const
{
    return QString::fromUtf8(toJsonUtf8());
}

// Only text and createdAt are required. The other members keep their defaults when absent, but one
// of the wrong type refuses the whole record, except for source.
std::optional<ClipboardItem> ClipboardItem::fromJsonUtf8(const QByteArray &json)
{
    rapidjson::Document doc;
    // The default flags also refuse anything but white space after the object.
    doc.Parse(json.constData(), static_cast<size_t>(json.size()));
    if (doc.HasParseError() || !doc.IsObject())
        return std::nullopt;

    // Owned here until the end, so that each early return frees the half-filled block; the Extra
    // stays on the stack for the same reason.
    auto data = std::make_unique<Data>();
    Extra extra;
    const rapidjson::Value *v = member(doc, "text");
    if (!v || !v->IsString())
        return std::nullopt;
    data->text = utf8Of(*v);
    data->textHash = RecordKey::hashOf(data->text);
    v = member(doc, "createdAt");
    if (!v || !v->IsString())
        return std::nullopt;
    // Packed straight from the JSON bytes; a QString is made only for a time that does not pack.
    data->createdAt = packTimeForm(QByteArrayView(v->GetString(), qsizetype(v->GetStringLength())));
    if (!data->createdAt)
        extra.createdAt = stringOf(*v);

    if ((v = member(doc, "type"))) {
        if (!v->IsString())
            return std::nullopt;
        setType(*data, extra, stringOf(*v));
    }
    if ((v = member(doc, "pinned"))) {
        if (!v->IsBool())
            return std::nullopt;
        data->pinned = v->GetBool();
    }
    if ((v = member(doc, "tags"))) {
        if (!v->IsArray())
            return std::nullopt;
        extra.tags.reserve(static_cast<qsizetype>(v->Size()));
        for (const auto &tag : v->GetArray()) {
            if (!tag.IsString())
                return std::nullopt;
            extra.tags.append(stringOf(tag));
        }
    }
    if ((v = member(doc, "ocrText"))) {
        if (!v->IsString())
            return std::nullopt;
        extra.ocrText = stringOf(*v);
    }
    if ((v = member(doc, "ocrDone"))) {
        if (!v->IsBool())
            return std::nullopt;
        data->ocrDone = v->GetBool();
    }
    // Added later: a value of another type is passed over, as an older
    // reader passes over the member.
    if ((v = member(doc, "source")) && v->IsString())
        extra.source = stringOf(*v);
    // Moved to the heap only now that nothing can be refused any more.
    attach(*data, new Extra(std::move(extra)));
    return ClipboardItem(data.release());
}

std::optional<ClipboardItem> ClipboardItem::fromJsonString(const QString &json)
{
    return fromJsonUtf8(json.toUtf8());
}

QString ClipboardItem::toString() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // One arg() call with all values replaces the markers in a single pass, so a "%2" inside the
    // copied text is left as it is.
    return QStringLiteral("ClipboardItem(text: %1, createdAt: %2, type: %3, pinned: %4, tags: [%5], "
                          "ocrText: %6, ocrDone: %7)")
        .arg(text(), createdAt(), type(), flag(d->pinned), tags().join(QStringLiteral(", ")), ocrText(),
            flag(d->ocrDone));
}

bool operator==(const ClipboardItem &a, const ClipboardItem &b)
{
    if (a.d == b.d)
        return true;
    // The hash goes first, so that different texts are mostly told apart without reading them;
    // equal hashes prove nothing, so the bytes are still compared. Tags, times and the rest go
    // through the getters, which cope with a missing Extra.
    return a.d->textHash == b.d->textHash && a.d->text == b.d->text && a.d->createdAt == b.d->createdAt
        && a.d->kind == b.d->kind && a.d->pinned == b.d->pinned && a.d->ocrDone == b.d->ocrDone && a.type() == b.type()
        && a.createdAt() == b.createdAt() && a.tags() == b.tags() && a.ocrText() == b.ocrText()
        && a.source() == b.source();
}

QSet<RecordKey> recordKeysOf(const QSet<QString> &texts)
{
    QSet<RecordKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.insert(RecordKey(text));
    return keys;
}

QSet<QString> textsOf(const QSet<RecordKey> &keys)
{
    QSet<QString> texts;
    texts.reserve(keys.size());
    for (const RecordKey &key : keys)
        texts.insert(key.text());
    return texts;
}

// Must use no field that operator== ignores, or equal records could hash differently. The text
// enters through its stored hash, so a long one is not read again.
size_t qHash(const ClipboardItem &item, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.key().hash());
    seed = combine(seed, item.createdAt());
    seed = combine(seed, item.type());
    seed = combine(seed, item.pinned());
    for (const QString &tag : item.tags())
        seed = combine(seed, tag);
    seed = combine(seed, item.ocrText());
    seed = combine(seed, item.ocrDone());
    seed = combine(seed, item.source());
    return seed;
}

} // namespace tavelo
