#pragma once

#include <QHash>
#include <QString>

namespace tavelo {

// The ".env" file compiled into the program: VERSION and the deployment
// settings. Each key can be overridden by the environment variable
// TAVELO_<KEY>, so tests can point the addresses at loopback servers.
class Environment {
public:
    static inline const QString kVersion = QStringLiteral("VERSION");
    static inline const QString kFeatureRequestBaseUrl = QStringLiteral("FEATURE_REQUEST_BASE_URL");
    static inline const QString kSupportEmail = QStringLiteral("SUPPORT_EMAIL");
    static inline const QString kPrivacyUrl = QStringLiteral("PRIVACY_URL");
    static inline const QString kUpdateFeedUrl = QStringLiteral("UPDATE_FEED_URL");
    static inline const QString kFaviconBaseUrl = QStringLiteral("FAVICON_BASE_URL");

    // The compiled-in file with the process environment's overrides.
    static const Environment &current();
    // Reads "KEY=value" lines; blank lines and lines starting with # are skipped.
    static Environment parse(const QByteArray &text);

    QString value(const QString &key) const;

    QString version() const { return value(kVersion); }
    QString supportEmail() const { return value(kSupportEmail); }
    QString privacyUrl() const { return value(kPrivacyUrl); }
    QString updateFeedUrl() const { return value(kUpdateFeedUrl); }
    QString faviconBaseUrl() const { return value(kFaviconBaseUrl); }

private:
    QHash<QString, QString> m_values;
};

} // namespace tavelo
