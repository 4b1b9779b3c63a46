#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tavelo::testing {

// A small HTTP server on 127.0.0.1 inside the test process. It reads one
// request per connection and answers as its mode says.
class LoopbackHttpServer : public QObject {
public:
    enum class Mode {
        Respond, // status and body below
        Silent, // accepts the connection and never answers
        Hangup, // closes the connection without an answer
    };

    explicit LoopbackHttpServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    QUrl url(const QString &path = QStringLiteral("/appcast.xml")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void respond(int status, QByteArray body, QByteArray contentType = "application/rss+xml")
    {
        m_mode = Mode::Respond;
        m_status = status;
        m_body = std::move(body);
        m_contentType = std::move(contentType);
    }
    void setMode(Mode mode) { m_mode = mode; }
    // Without Content-Length the body's end is the connection's end.
    void announceLength(bool announce) { m_announceLength = announce; }

    // Request lines received so far ("GET /appcast.xml HTTP/1.1").
    const QList<QByteArray> &requests() const { return m_requests; }
    // The whole requests received so far: head and body (the body as long as
    // its Content-Length says; the answer waits for all of it).
    const QList<QByteArray> &rawRequests() const { return m_rawRequests; }
    int connections() const { return m_connections; }
    quint16 port() const { return m_server.serverPort(); }

private:
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        if (buffer.size() < headEnd + 4 + announcedLength(buffer.left(headEnd)))
            return;
        m_requests.append(buffer.left(buffer.indexOf("\r\n")));
        m_rawRequests.append(buffer);
        buffer.clear();
        switch (m_mode) {
        case Mode::Silent:
            return;
        case Mode::Hangup:
            socket->disconnectFromHost();
            return;
        case Mode::Respond:
            break;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: " + m_contentType;
        if (m_announceLength)
            head += "\r\nContent-Length: " + QByteArray::number(m_body.size());
        head += "\r\nConnection: close\r\n\r\n";
        socket->write(head + m_body);
        socket->disconnectFromHost();
    }

    static qsizetype announcedLength(const QByteArray &head)
    {
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                return trimmed.mid(15).trimmed().toLongLong();
        }
        return 0;
    }

    QTcpServer m_server;
    Mode m_mode = Mode::Respond;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    bool m_announceLength = true;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_rawRequests;
    int m_connections = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tavelo::testing
