/*
 * Builds the texts and the table behind the feature flag rows. The table ties each row's key and
 * wording to a pointer to an AppSettings member, not to an object, so one table serves whichever
 * AppSettings instance a caller applies it to. The two description builders run while the table is
 * made, with addresses taken from the current environment.
 */
#include "settings/feature_flags.h"

#include <QUrl>

#include "core/environment.h"

namespace tavelo {

QString FeatureFlag::storedKey() const
{
    // Equals the key of the setting itself only while `key` is spelled as in the featureFlag call
    // in AppSettings, so a rename has to be made in both places.
    return kFeatureFlagKeyPrefix + key;
}

QString FeatureFlag::switchId() const
{
    return QStringLiteral("flag_") + key + QStringLiteral("Switch");
}

QString faviconsFlagDescription(const QString &faviconBaseUrl)
{
    const QUrl url(faviconBaseUrl);
    QString shortForm = url.host();
    // Section 0 is the empty text before the leading slash, so section 1 is the first real
    // segment: host "icons.example" with path "/a/b" is shown as "icons.example/a".
    const QString firstSegment = url.path().section(QLatin1Char('/'), 1, 1);
    if (!firstSegment.isEmpty())
        shortForm += QLatin1Char('/') + firstSegment;
    return QStringLiteral("Fetches site icons from Google (") + shortForm
        + QStringLiteral("). A third party can see which domains you copy.");
}

QString updateCheckFlagDescription(const QString &updateFeedUrl)
{
    return QStringLiteral("Contacts ") + QUrl(updateFeedUrl).host()
        + QStringLiteral(" once at launch. Manual \"Check for Updates…\" always works.");
}

const QList<FeatureFlag> &kFeatureFlags()
{
    // Filled on the first call and kept for the run, so the descriptions hold the addresses of
    // that moment even if the environment changes later.
    static const QList<FeatureFlag> flags = [] {
        const Environment &env = Environment::current();
        using S = AppSettings;
        return QList<FeatureFlag> {
            { QStringLiteral("ocrEnabled"), QStringLiteral("Image text recognition (OCR)"),
                QStringLiteral("Extracts searchable text from images using on-device Tesseract. Heavy compute; "
                               "never leaves your computer."),
                &S::ocrEnabledFlag },
            { QStringLiteral("smartTypeDetection"), QStringLiteral("Smart type detection"),
                QStringLiteral("Detects URLs, colors, and code in copied text to render richer cards. Local only."),
                &S::smartTypeDetectionFlag },
            { QStringLiteral("urlFavicons"), QStringLiteral("Website icons on URL cards"),
                faviconsFlagDescription(env.faviconBaseUrl()), &S::urlFaviconsFlag },
            { QStringLiteral("updateCheck"), QStringLiteral("Check for updates at launch"),
                updateCheckFlagDescription(env.updateFeedUrl()), &S::updateCheckFlag },
            { QStringLiteral("dragOut"), QStringLiteral("Drag items out"),
                QStringLiteral("Drag cards into other apps as text or files."), &S::dragOutFlag },
            { QStringLiteral("featureRequests"), QStringLiteral("Feature requests"),
                QStringLiteral("Lets you send feature requests to the developer (only when you press Send)."),
                &S::featureRequestsFlag },
        };
    }();
    return flags;
}

} // namespace tavelo
