#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "core/logging.h"

namespace tavelo {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kAcknowledged = QByteArrayLiteral("ok");
constexpr qint64 kMaxRequest = 64;
constexpr int kServeTimeoutMs = 5000;
constexpr int kRetryPauseMs = 100;

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir(folder).absolutePath() : canonical;
}
} // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(canonicalFolder(dataFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file before the lock is let go
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::serverName(const QString &dataFolder)
{
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + canonicalFolder(dataFolder).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    // The runtime directory belongs to the user alone (0700), so no one else
    // can reach or replace the socket.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/tavelo-") + QString::fromLatin1(hash) + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    if (tryLock()) {
        listen();
        return Role::Primary;
    }
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (askToActivate(static_cast<int>(deadline.remainingTime())))
            return Role::HandedOver;
        // The holder may have ended in the meantime.
        if (tryLock()) {
            listen();
            return Role::Primary;
        }
        QThread::msleep(kRetryPauseMs);
    } while (!deadline.hasExpired());
    return Role::Unreachable;
}

bool SingleInstance::tryLock()
{
    if (m_lockFd < 0) {
        QDir().mkpath(m_folder);
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/instance.lock"));
        // Close-on-exec: programs this process starts must not keep the folder locked.
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            // Without a lock file nothing can be shared either; run unguarded.
            qCWarning(lcHost).noquote() << "cannot lock the data folder" << m_folder << ::strerror(errno);
            return true;
        }
    }
    return ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    // Only the holder of the lock gets here, so a socket file that exists was
    // left by a process that died without removing it.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcHost).noquote() << "later starts cannot reach this one:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

void SingleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that says nothing is not kept forever.
    QTimer::singleShot(kServeTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequest)
                socket->abort();
            return;
        }
        const QByteArray request = socket->readLine(kMaxRequest).trimmed();
        if (request == kActivate) {
            socket->write(kAcknowledged + '\n');
            socket->flush();
            Q_EMIT activationRequested();
        }
        socket->disconnectFromServer();
    });
}

bool SingleInstance::askToActivate(int timeoutMs) const
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 1));
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))))
        return false;
    socket.write(kActivate + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return socket.readLine(kMaxRequest).trimmed() == kAcknowledged;
}

} // namespace tavelo
