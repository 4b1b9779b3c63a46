#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "instance_access.h"

class QLocalServer;
class QLocalSocket;

namespace tavelo {

// One process per data folder. The first process holds a lock and listens on
// a local socket, both named after the folder's canonical path, in a folder of
// this user alone (privateRuntimeFolder); a later process asks it to come to
// the front and then leaves, so two processes never capture into one history.
// The lock needs no write access to the data folder, so a read-only one is
// guarded too. The kernel drops the lock of a process that died, and the
// socket it left behind is replaced. Both ends of a connection check that the
// other runs as this user.
//
// The socket speaks the instance protocol (instance/instance_protocol.h): one
// request line in, the reply lines of the command handler out. The command
// line of `tavelo` talks to the running program the same way.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary, // this process owns the folder
        HandedOver, // the owner was asked to come to the front; this process should leave
        Unreachable, // another process owns the folder but did not answer in time
        NoPrivateFolder, // there is no folder of this user alone for the socket (problem())
    };

    explicit SingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override; // releases the folder

    // Claims the folder, or hands over to the process that holds it, waiting
    // at most `timeoutMs` for it to answer.
    Role claim(int timeoutMs = 10000);

    // The local socket of a data folder, in the folder of this user alone;
    // empty when there is none (`problem` then says why).
    static QString serverName(const QString &dataFolder, QString *problem = nullptr);
    // The socket's file name, the same in whichever folder it lives.
    static QString socketFileName(const QString &dataFolder);

    // Why claim() found no folder for the socket.
    QString problem() const { return m_runtime.problem; }

    // Answers one request line with the whole reply (the program's commands).
    using CommandHandler = std::function<QCoro::Task<QByteArray>(QByteArray)>;
    void setCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }

    // The longest request line taken (an `add` of a long text).
    static constexpr qint64 kMaxRequestBytes = 64 * 1024 * 1024;

private:
    bool tryLock();
    void listen();
    bool askToActivate(int timeoutMs) const;
    void serve(QLocalSocket *socket);
    QCoro::Task<> answer(QLocalSocket *socket, QByteArray request);
    static void writeInSteps(QLocalSocket *socket, QByteArray reply);

    QString m_folder;
    RuntimeFolder m_runtime;
    int m_lockFd = -1;
    int m_folderLockFd = -1; // the lock earlier versions hold, in the data folder
    QLocalServer *m_server = nullptr;
    CommandHandler m_handler;
};

} // namespace tavelo
