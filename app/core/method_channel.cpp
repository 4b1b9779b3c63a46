#include "core/method_channel.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <atomic>

namespace tavelo {

struct ChannelReply::State {
    std::function<void(ChannelResult)> deliver;
    std::atomic<bool> replied = false;

    ~State()
    {
        if (!replied.exchange(true) && deliver)
            deliver(
                ChannelResult::failure(QStringLiteral("NO_REPLY"), QStringLiteral("the call ended without a reply")));
    }
};

ChannelReply::ChannelReply(std::function<void(ChannelResult)> deliver)
    : m_state(std::make_shared<State>())
{
    m_state->deliver = std::move(deliver);
}

void ChannelReply::reply(ChannelResult result) const
{
    if (m_state->replied.exchange(true))
        return; // exactly once: later replies are dropped
    m_state->deliver(std::move(result));
}

void ChannelRegistry::setHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void ChannelRegistry::removeHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

void ChannelRegistry::invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
    QObject *context, std::function<void(const ChannelResult &)> done)
{
    QPointer<QObject> guard(context);
    auto deliver = [guard, hasContext = context != nullptr, done = std::move(done)](ChannelResult result) {
        // Always in a later turn of the UI thread's event loop (whichever thread
        // replied), and never to a gone caller.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, hasContext, done, result = std::move(result)] {
                if (hasContext && !guard)
                    return;
                done(result);
            },
            Qt::QueuedConnection);
    };
    // The reply object exists from the start, so a call that never reaches a
    // handler (the registry went away first) still gets its one answer.
    ChannelReply reply(std::move(deliver));
    // The handler runs in a later turn too, on a copy of the arguments.
    QTimer::singleShot(0, this, [this, channel, method, arguments, reply] {
        const auto it = m_handlers.constFind(channel);
        if (it == m_handlers.constEnd()) {
            reply.notImplemented();
            return;
        }
        const MethodHandler handler = it.value(); // the handler may replace itself
        handler(method, arguments, reply);
    });
}

QCoro::Task<ChannelResult> ChannelRegistry::invokeMethod(QString channel, QString method, QVariant arguments)
{
    auto promise = std::make_shared<QPromise<ChannelResult>>();
    QFuture<ChannelResult> future = promise->future();
    promise->start();
    invokeMethod(channel, method, arguments, nullptr, [promise](const ChannelResult &r) {
        promise->addResult(r);
        promise->finish();
    });
    co_return co_await future;
}

} // namespace tavelo
