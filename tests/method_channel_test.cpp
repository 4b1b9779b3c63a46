/*
 * Checks the contract between callers and handlers of a channel: which results reach the caller,
 * how often, in which turn of the event loop and on which thread. Calls go in through either a
 * callback or an awaited task; the handler runs from the event loop later and answers through a
 * ChannelReply it may copy, keep or move to another thread. The callback tests gather results in a
 * shared Received and wait on its count, then often drain the loop to show that nothing more
 * follows. Several tests destroy the context, the registry or the reply midway to pin down what
 * the caller still hears.
 */
#include <QCoroTask>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "core/method_channel.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Collects the results a callback caller receives.
struct Received {
    // Counts deliveries, so that a missing one and a doubled one can both be told from the single
    // one expected.
    int count = 0;
    ChannelResult last;
    Qt::HANDLE thread = nullptr;
};

// The callback holds its own share of `received`, so a late delivery still has a valid place to
// write. With a `context`, the delivery depends on that object being alive; nullptr sets no such
// tie.
void callInto(ChannelRegistry &registry, const QString &method, const QVariant &arguments, QObject *context,
    std::shared_ptr<Received> received)
{
    registry.invokeMethod(kChannel, method, arguments, context, [received](const ChannelResult &r) {
        ++received->count;
        received->last = r;
        received->thread = QThread::currentThreadId();
    });
}

// Drains whatever is queued so that late, duplicate deliveries would show.
void settle()
{
    // Several rounds are needed because handling one event may queue the next: the handler runs in
    // one turn and its reply is delivered in a later one.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Each case compares every field of the result, so the fields that do not belong to its kind must
// stay empty: an error has no value, and a success has no code, message or details.
TEST(MethodChannel, ReplyKindsReachTheCaller)
{
    ChannelRegistry registry;
    registry.setHandler(kChannel, [](const QString &method, const QVariant &, ChannelReply reply) {
        if (method == QLatin1String("value"))
            reply.success(QVariantMap { { QStringLiteral("n"), 7 } });
        else if (method == QLatin1String("null"))
            reply.success();
        else if (method == QLatin1String("error"))
            reply.error(QStringLiteral("BAD_ARGS"), QStringLiteral("path required"), 3);
        else
            reply.notImplemented();
    });

    struct Case {
        // The method name picks the handler's branch; "other" matches none of them and falls
        // through to notImplemented().
        const char *method;
        ChannelResult::Kind kind;
        QVariant value;
        QString code;
        QString message;
        QVariant details;
    };
    const Case cases[] = {
        { "value", ChannelResult::Kind::Success, QVariantMap { { QStringLiteral("n"), 7 } }, {}, {}, {} },
        { "null", ChannelResult::Kind::Success, QVariant(), {}, {}, {} },
        { "error", ChannelResult::Kind::Error, QVariant(), QStringLiteral("BAD_ARGS"), QStringLiteral("path required"),
            3 },
        { "other", ChannelResult::Kind::MissingImplementation, QVariant(), {}, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const ChannelResult r = await(registry.invokeMethod(kChannel, QString::fromLatin1(c.method)));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.error.code, c.code);
        EXPECT_EQ(r.error.message, c.message);
        EXPECT_EQ(r.error.details, c.details);
    }
}

// Missing is a kind of its own, so a caller can tell "nobody handles this" from "the handler
// failed". Both make ok() false, but only the first makes missing() true.
TEST(MethodChannel, ChannelWithoutHandlerIsMissingNotAnError)
{
    ChannelRegistry registry;
    const ChannelResult none = await(registry.invokeMethod(QStringLiteral("nobody/listens"), QStringLiteral("x")));
    EXPECT_TRUE(none.missing());
    EXPECT_FALSE(none.ok());

    registry.setHandler(kChannel, [](const QString &, const QVariant &, ChannelReply reply) {
        reply.error(QStringLiteral("VISION_ERROR"), QStringLiteral("failed"));
    });
    const ChannelResult error = await(registry.invokeMethod(kChannel, QStringLiteral("x")));
    EXPECT_EQ(error.kind, ChannelResult::Kind::Error);
    EXPECT_FALSE(error.missing());

    // Once removed, the channel behaves as if it had never had a handler.
    registry.removeHandler(kChannel);
    EXPECT_TRUE(await(registry.invokeMethod(kChannel, QStringLiteral("x"))).missing());
}

TEST(MethodChannel, OnlyTheFirstReplyCounts)
{
    ChannelRegistry registry;
    registry.setHandler(kChannel, [](const QString &, const QVariant &, ChannelReply reply) {
        // The copy shares its answered state with the original, so an error sent through it after
        // the success is dropped just like a second reply on the same object.
        ChannelReply copy = reply;
        reply.success(1);
        copy.error(QStringLiteral("LATE"), QStringLiteral("second reply"));
        reply.notImplemented();
    });
    auto received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), {}, nullptr, received);
    // The wait takes any count above 0, so a doubled delivery shows up as a wrong count below and
    // not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return received->count > 0; }));
    settle();
    EXPECT_EQ(received->count, 1);
    EXPECT_TRUE(received->last.ok());
    EXPECT_EQ(received->last.value, QVariant(1));
}

TEST(MethodChannel, HandlerAndReplyRunInLaterTurns)
{
    ChannelRegistry registry;
    // Set by the handler alone, so it tells whether the handler has run yet, apart from whether
    // the caller has its answer.
    bool handled = false;
    registry.setHandler(kChannel, [&](const QString &, const QVariant &, ChannelReply reply) {
        handled = true;
        reply.success(QStringLiteral("at once"));
    });
    auto received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), {}, nullptr, received);
    EXPECT_FALSE(handled) << "the handler ran inside the caller's call";
    ASSERT_TRUE(waitUntil([&] { return handled; }));
    // The handler replied synchronously, yet the caller hears of it later.
    EXPECT_EQ(received->count, 0);
    ASSERT_TRUE(waitUntil([&] { return received->count == 1; }));
    EXPECT_EQ(received->last.value.toString(), QStringLiteral("at once"));
}

TEST(MethodChannel, DeferredReplyArrives)
{
    ChannelRegistry registry;
    registry.setHandler(kChannel, [](const QString &, const QVariant &arguments, ChannelReply reply) {
        // The handler returns long before the timer fires, so the lambda takes copies. Its copy of
        // the reply keeps the call open; without one the caller would get NO_REPLY.
        QTimer::singleShot(50, [reply, arguments] { reply.success(arguments); });
    });
    const ChannelResult r = await(registry.invokeMethod(kChannel, QStringLiteral("echo"), QStringLiteral("later")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.toString(), QStringLiteral("later"));
}

TEST(MethodChannel, ArgumentsAreCopiedAtTheCall)
{
    ChannelRegistry registry;
    QVariant seen;
    registry.setHandler(kChannel, [&](const QString &, const QVariant &arguments, ChannelReply reply) {
        seen = arguments;
        reply.success();
    });
    QVariantMap arguments { { QStringLiteral("path"), QStringLiteral("/a.png") } };
    auto received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), arguments, nullptr, received);
    // Changed after the call but before the event loop has run the handler, which must still see
    // "/a.png".
    arguments.insert(QStringLiteral("path"), QStringLiteral("/changed.png"));
    ASSERT_TRUE(waitUntil([&] { return received->count == 1; }));
    EXPECT_EQ(seen.toMap().value(QStringLiteral("path")).toString(), QStringLiteral("/a.png"));
}

TEST(MethodChannel, DroppedReplyAnswersNoReply)
{
    ChannelRegistry registry;
    // The unnamed reply dies when the handler returns. With no copy left to answer, the caller
    // gets an error with the code NO_REPLY and does not wait for ever.
    registry.setHandler(kChannel, [](const QString &, const QVariant &, ChannelReply) {});
    const ChannelResult r = await(registry.invokeMethod(kChannel, QStringLiteral("x")));
    EXPECT_EQ(r.kind, ChannelResult::Kind::Error);
    EXPECT_EQ(r.error.code, QStringLiteral("NO_REPLY"));
}

TEST(MethodChannel, GoneCallerContextGetsNothing)
{
    ChannelRegistry registry;
    // Keeps the call open after the handler has returned, so the test decides when the reply
    // comes.
    std::optional<ChannelReply> held;
    registry.setHandler(kChannel, [&](const QString &, const QVariant &, ChannelReply reply) { held = reply; });
    auto context = std::make_unique<QObject>();
    auto received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), {}, context.get(), received);
    ASSERT_TRUE(waitUntil([&] { return held.has_value(); }));
    // The context goes before the reply is given, so the success below has nobody to reach.
    context.reset();
    held->success(1);
    // Letting go of the last copy must not produce a NO_REPLY delivery either.
    held.reset();
    settle();
    EXPECT_EQ(received->count, 0);

    // Gone between the reply and its delivery: still nothing.
    context = std::make_unique<QObject>();
    registry.setHandler(kChannel, [](const QString &, const QVariant &, ChannelReply reply) { reply.success(2); });
    callInto(registry, QStringLiteral("x"), {}, context.get(), received);
    QCoreApplication::processEvents(); // the handler replies; delivery is queued
    // The reply has been given by now but not delivered, so the context must be checked again at
    // delivery and not just when the reply is made.
    context.reset();
    settle();
    EXPECT_EQ(received->count, 0);
}

// A registry that goes away with calls still queued answers them instead of
// leaving the callers waiting (or awaiting a future that never gets a value).
TEST(MethodChannel, RegistryDestroyedWithPendingCallsAnswersThem)
{
    auto registry = std::make_unique<ChannelRegistry>();
    registry->setHandler(kChannel, [](const QString &, const QVariant &, ChannelReply reply) { reply.success(); });
    auto received = std::make_shared<Received>();
    callInto(*registry, QStringLiteral("x"), {}, nullptr, received);
    // The task starts running at the call, so this request is queued before the registry goes,
    // though it is awaited only afterwards.
    QCoro::Task<ChannelResult> pending = registry->invokeMethod(kChannel, QStringLiteral("y"));
    // The event loop has not run since the calls, so the handler has seen neither of them. Both
    // must end in NO_REPLY, not in the success it would have given.
    registry.reset();
    const ChannelResult awaited = await(std::move(pending));
    EXPECT_EQ(awaited.kind, ChannelResult::Kind::Error);
    EXPECT_EQ(awaited.error.code, QStringLiteral("NO_REPLY"));
    ASSERT_TRUE(waitUntil([&] { return received->count == 1; }));
    EXPECT_EQ(received->last.error.code, QStringLiteral("NO_REPLY"));
}

// A handler that finishes on another thread still answers on the caller's thread.
TEST(MethodChannel, ReplyFromAWorkerThreadArrivesOnTheUiThread)
{
    ChannelRegistry registry;
    std::thread worker;
    registry.setHandler(kChannel, [&](const QString &, const QVariant &, ChannelReply reply) {
        worker = std::thread([reply] { reply.success(QStringLiteral("from worker")); });
    });
    auto received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), {}, nullptr, received);
    // The outcome is kept and asserted only after the join. A failed ASSERT here would leave the
    // test with the thread still joinable, and destroying such a std::thread ends the process.
    const bool arrived = waitUntil([&] { return received->count == 1; });
    // If the handler never ran, no thread was started and there is nothing to join.
    if (worker.joinable())
        worker.join();
    ASSERT_TRUE(arrived);
    // The callback must run on the thread of this test, although success() was called on the
    // worker.
    EXPECT_EQ(received->thread, QThread::currentThreadId());
    EXPECT_EQ(received->last.value.toString(), QStringLiteral("from worker"));

    // Dropped on the worker without a reply: the caller still hears NO_REPLY.
    registry.setHandler(kChannel, [&](const QString &, const QVariant &, ChannelReply reply) {
        // The reply is moved, not copied, so that its last owner is the local on the worker and it
        // is destroyed there. The lambda is mutable because a captured value can only be moved
        // from when it is not const.
        worker = std::thread([reply = std::move(reply)]() mutable { ChannelReply dropped = std::move(reply); });
    });
    // A fresh Received starts at 0; the old one already has a count of 1 and would end the wait at
    // once.
    received = std::make_shared<Received>();
    callInto(registry, QStringLiteral("x"), {}, nullptr, received);
    const bool dropped = waitUntil([&] { return received->count == 1; });
    if (worker.joinable())
        worker.join();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(received->last.error.code, QStringLiteral("NO_REPLY"));
    EXPECT_EQ(received->thread, QThread::currentThreadId());
}
