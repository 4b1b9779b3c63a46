#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "services/feature_request_payload.h"

namespace tavelo {

// "png" is "image/png", "jpg" and "jpeg" are "image/jpeg" (in any case);
// anything else is no image type we send.
std::optional<QString> imageTypeForExtension(const QString &extension);

// The extension of a file name: the part after the last ".", lower-cased.
QString fileExtension(const QString &fileName);

// The outcome of offering candidate images to a request that holds `held`.
struct AttachmentIntake {
    QList<FeatureRequestAttachment> accepted; // in the order offered
    QStringList refusals; // one message per candidate left out
};

// Takes candidates in order while fewer than three are attached; each one is
// left out, with its reason, when there is no room, its type is not PNG or
// JPEG, or it is larger than the server accepts.
AttachmentIntake takeAttachments(qsizetype held, const QList<FeatureRequestAttachment> &candidates);

// The mail that replaces a failed send: to `address`, with the subject
// "Tavelo feature request" and the request (trimmed, at most 1500 characters)
// as its body, both percent-encoded.
QUrl featureRequestMailLink(const QString &address, const QString &requestText);
inline constexpr qsizetype kFeatureRequestMailBodyLimit = 1500;

} // namespace tavelo
