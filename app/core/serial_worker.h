#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tavelo {

// One background thread that runs tasks strictly in the order they were
// posted. Unlike a thread pool it never runs a task on the waiting thread, so
// thread-bound resources (a database connection) stay on their thread.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker(); // runs what is queued, then joins
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    template <typename Fn> auto run(Fn fn) -> QFuture<std::invoke_result_t<Fn>>
    {
        using R = std::invoke_result_t<Fn>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, fn = std::move(fn)]() mutable {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                promise->addResult(fn());
            promise->finish();
        });
        return future;
    }

    // Blocks until every task posted before this call has run.
    void waitForIdle();

private:
    void post(std::function<void()> task);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tavelo
