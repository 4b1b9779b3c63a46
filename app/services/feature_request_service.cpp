/*
 * Sends a feature request as one POST under separate connection and response limits, and reduces
 * the outcome to three values. A submit builds the payload, posts it through a shared network
 * manager and, on success, records the time from which the pause is counted. The limits, the clock
 * and the time of the last send are static, so they are shared by the whole process.
 */
#include "services/feature_request_service.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

#include "core/environment.h"

namespace tavelo {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal IP address parses here; another host name gives a null address and is not
    // looked up.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAllowedFeatureRequestUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QCoro::Task<SubmitResult> postFeatureRequest(
    QNetworkAccessManager &network, QUrl endpoint, QByteArray body, FeatureRequestTimeouts timeouts)
{
    if (!isAllowedFeatureRequestUrl(endpoint))
        co_return SubmitResult::Failed;

    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    // The body must not be re-sent to wherever a redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A stalled upload or download ends after the response limit without progress.
    request.setTransferTimeout(static_cast<int>(timeouts.response.count()));
    if (endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }

    // Turns null if the reply is destroyed while the coroutine waits, which is checked after the
    // await.
    QPointer<QNetworkReply> reply = network.post(request, body);
    // Shared between the copies of the lambda and the code after the await, which uses it to tell
    // a time-out from a reply that ended by itself.
    auto aborted = std::make_shared<bool>(false);
    auto abort = [reply, aborted] {
        if (reply && !*aborted) {
            *aborted = true;
            // The flag is set before this call because abort() can emit the finished signal at
            // once and so resume the coroutine.
            reply->abort();
        }
    };

    // The connection limit runs until the server has taken the first bytes;
    // the response limit from the request's last byte until the answer.
    QTimer connectLimit;
    connectLimit.setSingleShot(true);
    QTimer responseLimit;
    responseLimit.setSingleShot(true);
    // With the default limits, a request that connects within 10 seconds and is fully sent at
    // second 5 has until second 25 to be answered.
    QObject::connect(&connectLimit, &QTimer::timeout, reply, abort);
    QObject::connect(&responseLimit, &QTimer::timeout, reply, abort);
    // The timers live in the coroutine's frame, so these pointers stay valid while it is
    // suspended.
    QTimer *connectTimer = &connectLimit;
    QTimer *responseTimer = &responseLimit;
    auto connected = [connectTimer] { connectTimer->stop(); };
    QObject::connect(reply, &QNetworkReply::encrypted, &connectLimit, connected);
    // A progress report with zero bytes sent proves no connection, so it leaves the limit running.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &connectLimit, [connectTimer](qint64 sent, qint64) {
        if (sent > 0)
            connectTimer->stop();
    });
    // Covers a reply whose headers arrive without one of the earlier signals.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectLimit, connected);
    QObject::connect(reply, &QNetworkReply::requestSent, &responseLimit, [connectTimer, responseTimer, timeouts] {
        connectTimer->stop();
        responseTimer->start(timeouts.response);
    });
    connectLimit.start(timeouts.connect);

    co_await reply.get();
    // Both timers stop before the result is read, so neither can fire on a finished reply.
    connectLimit.stop();
    responseLimit.stop();
    if (!reply)
        co_return SubmitResult::Failed;
    // The coroutine may be resumed from inside one of the reply's own signals, so the reply is
    // deleted later from the event loop, on every return below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> cleanup(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });
    if (reply->isOpen())
        reply->readAll(); // never interpreted
    // Comes before the status check: a reply cut off after its headers may already carry a 201.
    if (*aborted)
        co_return SubmitResult::Failed;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status no response arrived, as after a refused connection or a TLS error.
    if (!status.isValid())
        co_return SubmitResult::Failed;
    switch (status.toInt()) {
    case 201:
        co_return SubmitResult::Ok;
    case 429:
        co_return SubmitResult::RateLimited;
    default:
        co_return SubmitResult::Failed;
    }
}

QUrl FeatureRequestService::endpoint()
{
    QString base = Environment::current().value(Environment::kFeatureRequestBaseUrl).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/api/v1/requests"), QUrl::StrictMode);
}

void FeatureRequestService::setClock(Clock clock)
{
    s_clock = std::move(clock);
}

std::chrono::steady_clock::time_point FeatureRequestService::now()
{
    return s_clock ? s_clock() : std::chrono::steady_clock::now();
}

QNetworkAccessManager &FeatureRequestService::sharedNetwork()
{
    // Lives as long as the application object; made on first use, on the UI thread.
    static QPointer<QNetworkAccessManager> network;
    // The pointer clears itself when the application object deletes the manager, so a later
    // application object gets a new one.
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QCoro::Task<SubmitResult> FeatureRequestService::submit(
    QString text, QString email, QList<FeatureRequestAttachment> attachments, QString appVersion, QString osVersion)
{
    const FeatureRequestPayloadResult built = buildPayload(text, email, attachments, appVersion, osVersion);
    // The payload's error text is dropped here; a caller that wants to show it calls
    // buildPayload() itself.
    if (!built.payload)
        co_return SubmitResult::Failed;
    const SubmitResult result
        = co_await postFeatureRequest(sharedNetwork(), endpoint(), built.payload->toJsonUtf8(), s_timeouts);
    // Only a success starts the pause. After RateLimited or Failed, an earlier time, if there is
    // one, stays as it was.
    if (result == SubmitResult::Ok)
        s_lastSend = now();
    co_return result;
}

std::optional<std::chrono::milliseconds> FeatureRequestService::cooldownRemaining()
{
    if (!s_lastSend)
        return std::nullopt;
    // Rounded down to whole milliseconds, so the rest is at least 1 ms when one is returned: 12.5
    // seconds after a send it is 47,500 ms.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - *s_lastSend);
    if (elapsed >= kPause)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(kPause) - elapsed;
}

} // namespace tavelo
