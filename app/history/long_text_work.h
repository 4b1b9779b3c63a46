#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>

#include <QCoroFuture>
#include <QCoroTask>

#include <type_traits>
#include <utility>

namespace tavelo {

// Texts at least this long (UTF-8 bytes or UTF-16 code units) are encoded,
// decoded, hashed, trimmed and serialised on the thread pool: on the UI
// thread a text of tens of megabytes would hold the window for a second.
// Below it the work is done at once, as it always was (at most a few
// milliseconds).
inline constexpr qsizetype kLongTextLength = 256 * 1024;

// Runs `work` (a callable that only touches values it owns or shares
// read-only, such as copies of records and strings) on the thread pool when
// `length` is at least kLongTextLength, else at once; its result comes
// through the task either way.
//
// Callers keep the task in a variable and then co_await it: GCC 12 destroys
// a temporary of a co_await expression twice when the awaited task finishes
// without suspending (here: a short text).
template <typename Work> QCoro::Task<std::invoke_result_t<Work>> runForLength(qsizetype length, Work work)
{
    if (length < kLongTextLength)
        co_return work();
    QFuture<std::invoke_result_t<Work>> future = QtConcurrent::run(std::move(work));
    co_await future;
    co_return future.result();
}

} // namespace tavelo
