/*
 * Moves clipboard bytes through non-blocking pipes: both loops go on until the pipe would block,
 * then return Waiting, with progress kept in the caller's objects for the next call. A thread
 * calls blockBrokenPipeSignal before its first writeSome, or SIGPIPE could end the process.
 */
#include "platform/linux/wayland_pipe_transfer.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace tavelo {

namespace {

sigset_t brokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// The SIGPIPE that a write to a closed pipe left pending on this thread.
void dropBrokenPipeSignal()
{
    const sigset_t set = brokenPipe();
    const timespec now { 0, 0 };
    // The zero timeout makes this a poll: it fails at once when no signal is pending.
    while (sigtimedwait(&set, nullptr, &now) > 0) { }
}

} // namespace

void blockBrokenPipeSignal()
{
    const sigset_t set = brokenPipe();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

PipeWriter::Result PipeWriter::writeSome(std::chrono::steady_clock::duration patience)
{
    for (;;) {
        if (written == data.size())
            return Result::Done;
        const ssize_t n
            = ::write(fd, data.constData() + written, size_t(std::min<qsizetype>(data.size() - written, 1 << 20)));
        if (n > 0) {
            written += n;
            // Only bytes that went through extend the deadline, so a stalled reader runs into it.
            deadline = std::chrono::steady_clock::now() + patience;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return Result::Waiting;
        dropBrokenPipeSignal(); // the reader has gone
        return Result::Failed;
    }
}

PipeRead readAvailable(int fd, qsizetype limit, QByteArray &data, bool &progressed)
{
    char buffer[64 << 10];
    progressed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return PipeRead::Ended;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? PipeRead::Waiting : PipeRead::Failed;
        }
        // Checked before appending: with a limit of 100 and 60 bytes held, 40 more fit, while 41
        // are refused whole.
        if (data.size() + n > limit)
            return PipeRead::TooLarge;
        data.append(buffer, n);
        progressed = true;
    }
}

} // namespace tavelo
