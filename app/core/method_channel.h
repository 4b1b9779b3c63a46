#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavelo {

// An error reply: an upper-case code ("BAD_ARGS"), a message, details.
struct ChannelError {
    QString code;
    QString message;
    QVariant details;
};

// What a caller gets back from a method call.
struct ChannelResult {
    enum class Kind {
        Success, // value holds the result (may be null)
        Error, // error holds the error reply
        MissingImplementation, // no handler on the channel, or the not-implemented reply
    };
    Kind kind = Kind::MissingImplementation;
    QVariant value;
    ChannelError error;

    bool ok() const { return kind == Kind::Success; }
    bool missing() const { return kind == Kind::MissingImplementation; }

    static ChannelResult success(QVariant value = {}) { return { Kind::Success, std::move(value), {} }; }
    static ChannelResult failure(QString code, QString message, QVariant details = {})
    {
        return { Kind::Error, {}, { std::move(code), std::move(message), std::move(details) } };
    }
    static ChannelResult notImplemented() { return { Kind::MissingImplementation, {}, {} }; }
};

// The handler's side of one call: reply() once, at once or later; further
// replies are dropped. The caller hears of it in a later turn of the UI
// thread's event loop, whichever thread replied. A call whose reply objects
// are all dropped without a reply (or that never reached a handler because
// the registry went away) answers with the error "NO_REPLY", so a caller never
// waits forever.
class ChannelReply {
public:
    explicit ChannelReply(std::function<void(ChannelResult)> deliver);
    void reply(ChannelResult result) const;
    void success(QVariant value = {}) const { reply(ChannelResult::success(std::move(value))); }
    void error(QString code, QString message, QVariant details = {}) const
    {
        reply(ChannelResult::failure(std::move(code), std::move(message), std::move(details)));
    }
    void notImplemented() const { reply(ChannelResult::notImplemented()); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, ChannelReply reply)>;

// The in-process messenger between App and the host: named channels, each
// with at most one handler. Calls and replies always travel through the event
// loop, so neither side ever runs inside the other's call; arguments and
// results are values (QVariant maps), never references into the other side.
class ChannelRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setHandler(const QString &channel, MethodHandler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const { return m_handlers.contains(channel); }

    // Calls a method; the result arrives in a later turn of the event loop.
    QCoro::Task<ChannelResult> invokeMethod(QString channel, QString method, QVariant arguments = {});
    // The same with a callback, for code that does not await.
    void invokeMethod(const QString &channel, const QString &method, const QVariant &arguments, QObject *context,
        std::function<void(const ChannelResult &)> done);

private:
    QHash<QString, MethodHandler> m_handlers;
};

// The three channels between App and the host.
namespace channels {
inline const QString kPasteboard = QStringLiteral("morvane.tavelo/pasteboard");
inline const QString kAppearance = QStringLiteral("morvane.tavelo/appearance");
inline const QString kLaunchAtStartup = QStringLiteral("launch_at_startup");
} // namespace channels

} // namespace tavelo
