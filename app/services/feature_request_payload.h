#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavelo {

// One image attached to a feature request: its file name, "image/png" or
// "image/jpeg", and the file's content, unencoded.
struct FeatureRequestAttachment {
    QString name;
    QString mime;
    QByteArray bytes;

    bool operator==(const FeatureRequestAttachment &) const = default;
};

// The server's limits; the request sheet enforces the same ones.
inline constexpr qsizetype kFeatureRequestMaxTextLength = 5000; // UTF-16 units, after trimming
inline constexpr qsizetype kFeatureRequestMaxImages = 3;
inline constexpr qsizetype kFeatureRequestMaxImageBytes = 5 * 1024 * 1024;

bool isFeatureRequestImageType(const QString &mime);

// One feature request as the server receives it.
struct FeatureRequestPayload {
    struct Image {
        QString name;
        QString mime;
        QByteArray dataBase64; // standard alphabet, with padding
    };

    QString text; // trimmed
    QString appVersion;
    QString osVersion;
    QList<Image> images;
    QString email; // trimmed; empty: the member is left out

    // One JSON object, UTF-8: "text", "app_version", "os_version", "images"
    // (each "name", "mime", "data_b64"), then "email" when there is one.
    QByteArray toJsonUtf8() const;
};

struct FeatureRequestPayloadResult {
    std::optional<FeatureRequestPayload> payload; // empty when refused
    QString error; // why, as "text: required"
};

// Checks a request against the limits, in a fixed order (the text, the number
// of images, then each image's type and size in turn) and builds the payload.
// The first failed check gives the error.
FeatureRequestPayloadResult buildFeatureRequestPayload(const QString &text, const QString &email,
    const QList<FeatureRequestAttachment> &attachments, const QString &appVersion, const QString &osVersion);

} // namespace tavelo
