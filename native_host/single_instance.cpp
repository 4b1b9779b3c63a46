#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "core/logging.h"
#include "instance/instance_protocol.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace tavelo {

namespace {
constexpr qint64 kMaxReply = 64 * 1024;
constexpr int kServeTimeoutMs = 5000;
constexpr int kRetryPauseMs = 100;
constexpr qsizetype kReadChunkBytes = 1024 * 1024; // the socket's buffer: the most one read brings
constexpr qsizetype kReplyStepBytes = 1024 * 1024; // a reply handed to the socket per step

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir(folder).absolutePath() : canonical;
}

QString instanceKey(const QString &canonical)
{
    const QByteArray key = QByteArray::number(::geteuid()) + '\n' + canonical.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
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
    if (m_folderLockFd >= 0)
        ::close(m_folderLockFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::socketFileName(const QString &dataFolder)
{
    return QStringLiteral("tavelo-") + instanceKey(canonicalFolder(dataFolder)) + QStringLiteral(".socket");
}

QString SingleInstance::serverName(const QString &dataFolder, QString *problem)
{
    const RuntimeFolder runtime = privateRuntimeFolder(dataFolder);
    if (problem)
        *problem = runtime.problem;
    if (runtime.path.isEmpty())
        return {};
    return runtime.path + QLatin1Char('/') + socketFileName(dataFolder);
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    m_runtime = privateRuntimeFolder(m_folder);
    if (m_runtime.path.isEmpty())
        return Role::NoPrivateFolder;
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
        // In the private folder, keyed like the socket: it needs no write
        // access to the data folder. Close-on-exec: programs this process
        // starts must not keep the folder locked.
        const QByteArray path = QFile::encodeName(
            m_runtime.path + QStringLiteral("/tavelo-") + instanceKey(m_folder) + QStringLiteral(".lock"));
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) {
            // Without a lock file nothing can be shared either; run unguarded.
            qCWarning(lcHost).noquote() << "cannot lock the data folder" << m_folder << ::strerror(errno);
            return true;
        }
    }
    if (m_folderLockFd < 0) {
        // Earlier versions lock "instance.lock" in the data folder; one of
        // them running on this folder must be found too. A lock is taken on
        // a file opened for reading as well, so a read-only folder that holds
        // the file still counts; one without it is guarded by the lock above.
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/instance.lock"));
        m_folderLockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_folderLockFd < 0)
            m_folderLockFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (m_folderLockFd >= 0 && ::flock(m_folderLockFd, LOCK_EX | LOCK_NB) != 0) {
        ::flock(m_lockFd, LOCK_UN);
        return false;
    }
    return true;
}

void SingleInstance::listen()
{
    const QString name = m_runtime.path + QLatin1Char('/') + socketFileName(m_folder);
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
    // Only this user reaches the folder; the check stands should a socket of
    // another user's process ever be found there all the same.
    uid_t peer = 0;
    if (!peerIsThisUser(socket->socketDescriptor(), &peer)) {
        qCWarning(lcHost) << "refused a connection from another user (uid" << peer << ")";
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that does not finish its request is not kept forever.
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timeout->start(kServeTimeoutMs);
    // The request line is gathered here as it arrives and only the bytes new
    // since the last time are searched for its end: asking the socket
    // whether a line is complete searches all it holds each time, which for
    // a request of tens of megabytes adds up to seconds of the UI thread. A
    // line that does not come in one read gets room for the longest request
    // at once (address space; only what arrives is touched), so it is never
    // copied to grow.
    socket->setReadBufferSize(kReadChunkBytes);
    auto line = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, timeout, line] {
        if (!timeout->isActive())
            return; // a request is being answered; anything after it is ignored
        timeout->start(kServeTimeoutMs); // only a client that stops sending is dropped
        const qsizetype searched = line->size();
        if (searched > 0 && line->capacity() <= kMaxRequestBytes)
            line->reserve(kMaxRequestBytes + 1 + kReadChunkBytes);
        // Read straight into the line (readAll would copy each piece twice).
        const qsizetype available = qsizetype(socket->bytesAvailable());
        line->resize(searched + available);
        line->resize(searched + qMax<qsizetype>(0, socket->read(line->data() + searched, available)));
        const qsizetype end = line->indexOf('\n', searched);
        if (end < 0) {
            if (line->size() > kMaxRequestBytes) {
                line->clear();
                socket->write(
                    encodeStatus(false, QStringLiteral("the request is too long"), QStringLiteral("TOO_LONG")));
                socket->disconnectFromServer();
                timeout->stop();
            }
            return;
        }
        timeout->stop();
        line->truncate(end + 1);
        answer(socket, std::move(*line));
    });
}

QCoro::Task<> SingleInstance::answer(QLocalSocket *socket, QByteArray request)
{
    QPointer<QLocalSocket> client(socket);
    QByteArray reply;
    if (m_handler)
        reply = co_await m_handler(std::move(request));
    else
        reply = encodeStatus(false, QStringLiteral("Tavelo is still starting"), QStringLiteral("NOT_READY"));
    if (!client)
        co_return;
    writeInSteps(client, std::move(reply));
}

// A long reply (a listed text of tens of megabytes) goes to the socket a
// piece at a time, as the client takes it: handed over whole, it would be
// copied into the socket's buffer at once, on the UI thread. The socket is
// closed once all of it has been handed over (and is then written out).
void SingleInstance::writeInSteps(QLocalSocket *socket, QByteArray reply)
{
    auto rest = std::make_shared<QByteArray>(std::move(reply));
    auto at = std::make_shared<qsizetype>(0);
    auto feed = [socket, rest, at] {
        if (*at > rest->size())
            return; // all handed over and closing
        while (*at < rest->size() && socket->bytesToWrite() < kReplyStepBytes) {
            const qsizetype step = qMin(kReplyStepBytes, rest->size() - *at);
            socket->write(rest->constData() + *at, step);
            *at += step;
        }
        if (*at == rest->size()) {
            *at = rest->size() + 1;
            socket->disconnectFromServer(); // after what was handed over has been written
        }
    };
    connect(socket, &QLocalSocket::bytesWritten, socket, feed);
    feed();
}

bool SingleInstance::askToActivate(int timeoutMs) const
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 1));
    QLocalSocket socket;
    socket.connectToServer(m_runtime.path + QLatin1Char('/') + socketFileName(m_folder));
    if (!socket.waitForConnected(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false; // not our own program: it is told nothing
    InstanceRequest activate;
    activate.command = QStringLiteral("activate");
    socket.write(encodeRequest(activate));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    const ReplyLine reply = decodeReplyLine(socket.readLine(kMaxReply));
    return reply.kind == ReplyLine::Kind::Status && reply.ok;
}

} // namespace tavelo
