#pragma once

#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "services/feature_request_payload.h"

class QNetworkAccessManager;

namespace tavelo {

// How a send ended. The cause of a failure is not reported.
enum class SubmitResult { Ok, RateLimited, Failed };

struct FeatureRequestTimeouts {
    // From the start of the send until the server has accepted the connection.
    std::chrono::milliseconds connect { 10000 };
    // From the last byte of the request until the response has arrived.
    std::chrono::milliseconds response { 20000 };
};

// True for https, and for plain http only to this machine (127.0.0.0/8, ::1,
// localhost): the request carries the user's own words and address.
bool isAllowedFeatureRequestUrl(const QUrl &url);

// POSTs one JSON body and maps the status: 201 is Ok, 429 RateLimited,
// anything else, a refused address, a time-out or a transport error Failed.
// No redirect is followed; the response body is read and dropped.
QCoro::Task<SubmitResult> postFeatureRequest(
    QNetworkAccessManager &network, QUrl endpoint, QByteArray body, FeatureRequestTimeouts timeouts);

// Sends the user's feature requests to the server FEATURE_REQUEST_BASE_URL
// (the deployment setting) and keeps the one-minute pause after a send that
// succeeded, in memory for this run.
class FeatureRequestService {
public:
    FeatureRequestService() = delete;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kPause { 60 };

    static FeatureRequestPayloadResult buildPayload(const QString &text, const QString &email,
        const QList<FeatureRequestAttachment> &attachments, const QString &appVersion, const QString &osVersion)
    {
        return buildFeatureRequestPayload(text, email, attachments, appVersion, osVersion);
    }

    // Validates, then posts to endpoint(). Never fails: every problem is Failed.
    // Does not look at the pause; the caller does.
    static QCoro::Task<SubmitResult> submit(QString text, QString email, QList<FeatureRequestAttachment> attachments,
        QString appVersion, QString osVersion);

    // The time still to wait after the last successful send, or none.
    static std::optional<std::chrono::milliseconds> cooldownRemaining();

    // FEATURE_REQUEST_BASE_URL followed by "/api/v1/requests".
    static QUrl endpoint();

    static void setTimeouts(FeatureRequestTimeouts timeouts) { s_timeouts = timeouts; }
    // The clock of the pause (tests move it); the steady clock by default.
    static void setClock(Clock clock);
    // Forgets the last send, as a new run would.
    static void forgetLastSend() { s_lastSend.reset(); }

private:
    static QNetworkAccessManager &sharedNetwork();
    static std::chrono::steady_clock::time_point now();

    static inline FeatureRequestTimeouts s_timeouts;
    static inline Clock s_clock;
    static inline std::optional<std::chrono::steady_clock::time_point> s_lastSend;
};

} // namespace tavelo
