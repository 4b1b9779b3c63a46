/*
 * Checks a feature request and writes it as JSON. Building comes first: it trims the text, applies
 * the limits and encodes the images, and returns either a payload or an error. Serializing then
 * writes the payload as it stands, without checking it again.
 */
#include "services/feature_request_payload.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tavelo {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter &w, const QString &s)
{
    // The length is passed along, so a NUL character inside the text is escaped and does not end
    // the string.
    const QByteArray utf8 = s.toUtf8();
    w.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()));
}

// For bytes that are already ASCII, such as Base64, which need no conversion to UTF-8.
void writeAscii(JsonWriter &w, const QByteArray &s)
{
    w.String(s.constData(), static_cast<rapidjson::SizeType>(s.size()));
}

FeatureRequestPayloadResult refused(const QString &why)
{
    return { std::nullopt, why };
}

} // namespace

bool isFeatureRequestImageType(const QString &mime)
{
    // The match is exact and case-sensitive: "image/PNG" is refused.
    return mime == QLatin1String("image/png") || mime == QLatin1String("image/jpeg");
}

QByteArray FeatureRequestPayload::toJsonUtf8() const
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("text");
    writeString(w, text);
    w.Key("app_version");
    writeString(w, appVersion);
    w.Key("os_version");
    writeString(w, osVersion);
    w.Key("images");
    w.StartArray();
    for (const Image &image : images) {
        w.StartObject();
        w.Key("name");
        writeString(w, image.name);
        w.Key("mime");
        writeString(w, image.mime);
        w.Key("data_b64");
        writeAscii(w, image.dataBase64);
        w.EndObject();
    }
    w.EndArray();
    if (!email.isEmpty()) {
        w.Key("email");
        writeString(w, email);
    }
    w.EndObject();
    // Copies the bytes out, because the buffer ends with this method.
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

FeatureRequestPayloadResult buildFeatureRequestPayload(const QString &text, const QString &email,
    const QList<FeatureRequestAttachment> &attachments, const QString &appVersion, const QString &osVersion)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refused(QStringLiteral("text: required"));
    // Exactly 5000 units pass. A character outside the basic plane, such as most emoji, counts as
    // two.
    if (trimmed.size() > kFeatureRequestMaxTextLength)
        return refused(QStringLiteral("text: too long"));
    if (attachments.size() > kFeatureRequestMaxImages)
        return refused(QStringLiteral("images: too many"));
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        // The index in the message starts at zero, so "images[1]: too large" means the second
        // image.
        if (!isFeatureRequestImageType(attachments[i].mime))
            return refused(QStringLiteral("images[%1]: mime not allowed").arg(i));
        if (attachments[i].bytes.size() > kFeatureRequestMaxImageBytes)
            return refused(QStringLiteral("images[%1]: too large").arg(i));
    }

    FeatureRequestPayload payload;
    payload.text = trimmed;
    payload.appVersion = appVersion;
    payload.osVersion = osVersion;
    // The size limit was checked on the raw bytes. Base64 adds a third: an image of 5,242,880
    // bytes becomes 6,990,508 characters.
    for (const FeatureRequestAttachment &a : attachments)
        payload.images.append({ a.name, a.mime, a.bytes.toBase64() });
    // An address of blanks alone becomes empty here, and toJsonUtf8() then leaves the member out.
    payload.email = email.trimmed();
    return { std::move(payload), {} };
}

} // namespace tavelo
