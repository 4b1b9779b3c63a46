#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;

namespace tavelo {

// Site icons of web-address cards, fetched from the favicon service
// ("/s2/favicons?domain=<host>&sz=32" on its base address). Each host is
// asked for once per run; a failed fetch is remembered, and the card shows
// the globe instead.
class FaviconCache : public QObject {
    Q_OBJECT
public:
    enum class Status { ready, pending, failed };

    // An empty base means the deployment's setting.
    explicit FaviconCache(QString baseUrl = {}, QObject *parent = nullptr);

    // The request address for a host.
    static QUrl requestUrl(const QString &baseUrl, const QString &host);

    // The icon when it has arrived; otherwise starts the fetch (once).
    Status icon(const QString &host, QImage *out);
    int requestCount() const { return m_requests; }

Q_SIGNALS:
    void iconReady(const QString &host);

private:
    QString m_baseUrl;
    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, QImage> m_icons;
    QSet<QString> m_failed;
    QSet<QString> m_pending;
    int m_requests = 0;
};

} // namespace tavelo
