/*
 * Fetches small site icons over HTTP and keeps them in memory by host. A lookup tries the icons
 * held, then the hosts that failed, then those under way; a host found in none of them gets a
 * request. The reply takes the host out of the pending ones, files it as icon or failure and then
 * announces it, so a caller that was told "pending" can ask again and get a final answer.
 */
#include "ui/history/favicon_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "core/environment.h"

namespace tavelo {

namespace {
constexpr int kTimeoutMs = 10000;
constexpr qint64 kMaxIconBytes = 256 * 1024;
const QString kServicePath = QStringLiteral("/s2/favicons");
} // namespace

FaviconCache::FaviconCache(QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_baseUrl(baseUrl.isEmpty() ? Environment::current().faviconBaseUrl() : std::move(baseUrl))
{
}

QUrl FaviconCache::requestUrl(const QString &baseUrl, const QString &host)
{
    QUrl url(baseUrl);
    // The setting may name the service's host alone or its full address.
    QString path = url.path();
    // Trailing slashes go before the service path is added, so "/" becomes "/s2/favicons" and not
    // "//s2/favicons". A path that already ends in it stays as it is.
    if (!path.endsWith(kServicePath)) {
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        path += kServicePath;
    }
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), host);
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("32"));
    url.setQuery(query);
    return url;
}

FaviconCache::Status FaviconCache::icon(const QString &host, QImage *out)
{
    if (auto it = m_icons.constFind(host); it != m_icons.constEnd()) {
        if (out)
            *out = *it;
        return Status::ready;
    }
    if (m_failed.contains(host))
        return Status::failed;
    if (m_pending.contains(host))
        return Status::pending;

    const QUrl url = requestUrl(m_baseUrl, host);
    // A base without a scheme cannot be fetched; the host is filed as failed, so later lookups
    // stop early.
    if (!url.isValid() || url.scheme().isEmpty()) {
        m_failed.insert(host);
        return Status::failed;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_pending.insert(host);
    ++m_requests;
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, host] {
        reply->deleteLater();
        // The host leaves the pending set before the signal, so a slot that calls icon() at once
        // finds the final state.
        m_pending.remove(host);
        QImage image;
        // At most 256 KiB are decoded. Bytes that are no image leave it null, which counts as a
        // failure like a network error.
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->read(kMaxIconBytes));
        if (image.isNull())
            m_failed.insert(host);
        else
            m_icons.insert(host, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        Q_EMIT iconReady(host);
    });
    return Status::pending;
}

} // namespace tavelo
