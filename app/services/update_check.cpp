/*
 * Downloads the update feed and compares its newest entry with the running version. The download
 * runs under one deadline and a size limit, and both end it through the same abort helper, which
 * keeps the reason. Only a complete 2xx body reaches evaluateAppcast(), which needs no network and
 * can be called alone with a document.
 */
#include "services/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace tavelo {

UpdateCheckResult evaluateAppcast(const QByteArray &document, const QUrl &feedUrl, const QString &currentVersion)
{
    // Reads the leading numbers, so "1.4-beta" counts as 1.4. Text without any, such as "dev", is
    // null and fails the check instead of passing as up to date.
    const QVersionNumber current = QVersionNumber::fromString(currentVersion);
    if (current.isNull())
        return UpdateCheckResult::failed(
            QStringLiteral("the running version \"%1\" is not a version number").arg(currentVersion), currentVersion);
    const AppcastParseResult parsed = parseAppcast(document, feedUrl);
    if (!parsed.feed)
        return UpdateCheckResult::failed(parsed.error, currentVersion);

    UpdateCheckResult result;
    result.currentVersion = currentVersion;
    // Stays so when the feed has no newest entry or when that entry is not newer than the running
    // version.
    result.kind = UpdateCheckResult::Kind::UpToDate;
    if (const auto newest = parsed.feed->newest(); newest && isNewerVersion(newest->versionNumber(), current)) {
        result.kind = UpdateCheckResult::Kind::UpdateAvailable;
        result.latest = *newest;
    }
    return result;
}

QCoro::Task<UpdateCheckResult> checkForUpdates(
    QNetworkAccessManager &network, QUrl feedUrl, QString currentVersion, UpdateCheckOptions options)
{
    const QString scheme = feedUrl.scheme().toLower();
    if (!feedUrl.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return UpdateCheckResult::failed(
            QStringLiteral("the update feed address is not an http(s) address"), currentVersion);

    QNetworkRequest request(feedUrl);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavelo/%1").arg(currentVersion));
    // A cached copy of the feed could hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QPointer<QNetworkReply> reply = network.get(request);
    // Why the reply was aborted by us, if it was.
    auto abortReason = std::make_shared<QString>();
    // The first reason wins. It is stored before abort(), which can finish the reply and resume
    // the coroutine at once.
    auto abortWith = [reply, abortReason](const QString &why) {
        if (reply && abortReason->isEmpty()) {
            *abortReason = why;
            reply->abort();
        }
    };

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply,
        [abortWith] { abortWith(QStringLiteral("the update server did not answer in time")); });
    // One deadline covers the whole exchange, redirects and body included; progress does not
    // extend it.
    deadline.start(options.timeout);

    const qint64 limit = options.maxFeedBytes;
    const QString tooLarge = QStringLiteral("the update feed is larger than %1 bytes").arg(limit);
    // Ends an oversized download as soon as its length is announced. The header may be missing, so
    // the next handler counts the bytes received.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortWith, limit, tooLarge] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > limit)
            abortWith(tooLarge);
    });
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [abortWith, limit, tooLarge](qint64 received, qint64) {
            // A feed of exactly the limit is still accepted.
            if (received > limit)
                abortWith(tooLarge);
        });

    co_await reply.get();
    deadline.stop();
    if (!reply)
        co_return UpdateCheckResult::failed(QStringLiteral("the request was cancelled"), currentVersion);
    // Deletion waits for the event loop, as the coroutine may be running inside a signal of this
    // reply.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> cleanup(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });

    // Comes before the error check, because an abort also sets a network error, whose general text
    // would hide the real reason.
    if (!abortReason->isEmpty())
        co_return UpdateCheckResult::failed(*abortReason, currentVersion);
    if (reply->error() != QNetworkReply::NoError)
        co_return UpdateCheckResult::failed(reply->errorString(), currentVersion);
    // A missing status converts to 0 and is refused with the others outside 200 to 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return UpdateCheckResult::failed(
            QStringLiteral("the update server answered with status %1").arg(status), currentVersion);
    const QByteArray body = reply->readAll();
    // Progress signals need not report every step, so the complete body is measured once more.
    if (body.size() > limit)
        co_return UpdateCheckResult::failed(tooLarge, currentVersion);
    // After redirects, url() is the address the feed finally came from, and the parser is given
    // that one instead of feedUrl.
    co_return evaluateAppcast(body, reply->url(), currentVersion);
}

} // namespace tavelo
