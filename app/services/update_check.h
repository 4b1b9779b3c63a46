#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

#include "services/appcast.h"

class QNetworkAccessManager;

namespace tavelo {

struct UpdateCheckOptions {
    // The whole fetch, connection to last byte; a server that stalls ends here.
    std::chrono::milliseconds timeout { 15000 };
    // Larger feeds are refused; release notes belong behind a link.
    qint64 maxFeedBytes = 2 * 1024 * 1024;
};

struct UpdateCheckResult {
    enum class Kind { UpdateAvailable, UpToDate, Failed };
    Kind kind = Kind::Failed;
    AppcastItem latest; // the newest release (UpdateAvailable)
    QString currentVersion; // the running version
    QString error; // why the check failed (Failed)

    static UpdateCheckResult failed(QString why, QString current = {})
    {
        UpdateCheckResult r;
        r.error = std::move(why);
        r.currentVersion = std::move(current);
        return r;
    }
};

// Compares a fetched feed with the running version.
UpdateCheckResult evaluateAppcast(const QByteArray &document, const QUrl &feedUrl, const QString &currentVersion);

// Fetches the feed over http(s) and compares it with the running version.
// Every failure (no answer in time, an HTTP error, too large, unreadable)
// becomes a Failed result; the call always completes.
QCoro::Task<UpdateCheckResult> checkForUpdates(
    QNetworkAccessManager &network, QUrl feedUrl, QString currentVersion, UpdateCheckOptions options = {});

} // namespace tavelo
