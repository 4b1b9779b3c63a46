/*
 * Callers append tasks to a queue under one mutex, and a single thread takes them from the front
 * and runs them.
 */
#include "core/serial_worker.h"

#include <future>

namespace tavelo {

SerialWorker::SerialWorker()
    : m_thread([this] { loop(); })
{
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialWorker::waitForIdle()
{
    // Shared because std::function needs a copyable callable, and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Posted from inside a task, this marker could never run, and the wait would not end.
    post([done] { done->set_value(); });
    finished.wait();
}

void SerialWorker::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping, and everything queued has run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run with the mutex released, so a task can itself post.
        task();
    }
}

} // namespace tavelo
