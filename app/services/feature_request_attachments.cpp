/*
 * Sorts offered images into accepted ones and refusal messages, and builds the mail link that
 * stands in for a send. The count, type and size rules use the payload's own limits, so what is
 * accepted here also passes the payload's image checks.
 */
#include "services/feature_request_attachments.h"

namespace tavelo {

std::optional<QString> imageTypeForExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    return std::nullopt;
}

QString fileExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "Photo.old.PNG" gives "png"; a name without a dot, or ending in one, gives an empty string.
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

AttachmentIntake takeAttachments(qsizetype held, const QList<FeatureRequestAttachment> &candidates)
{
    AttachmentIntake intake;
    for (const FeatureRequestAttachment &candidate : candidates) {
        const QString quoted = QLatin1Char('"') + candidate.name + QLatin1Char('"');
        // Images accepted earlier in this call count too: with two held and two valid ones
        // offered, the first fills the request and the second is refused.
        if (held + intake.accepted.size() >= kFeatureRequestMaxImages)
            intake.refusals.append(QStringLiteral("Up to 3 images — ") + quoted + QStringLiteral(" skipped."));
        else if (!isFeatureRequestImageType(candidate.mime))
            intake.refusals.append(quoted + QStringLiteral(" isn't a PNG or JPG — skipped."));
        else if (candidate.bytes.size() <= kFeatureRequestMaxImageBytes)
            intake.accepted.append(candidate);
        else
            intake.refusals.append(quoted + QStringLiteral(" is over 5 MB — skipped."));
    }
    return intake;
}

QUrl featureRequestMailLink(const QString &address, const QString &requestText)
{
    QString body = requestText.trimmed();
    if (body.size() > kFeatureRequestMailBodyLimit) {
        body.truncate(kFeatureRequestMailBodyLimit);
        // The limit counts UTF-16 units, so the cut can split a surrogate pair; dropping the first
        // half leaves 1499 units.
        if (body.back().isHighSurrogate())
            body.chop(1); // never half a character
    }
    // Encoding turns "&" and "=" in the request into escapes, so they cannot start another mail
    // field.
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
        + QUrl::toPercentEncoding(QStringLiteral("Tavelo feature request")) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

} // namespace tavelo
