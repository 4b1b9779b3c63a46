#pragma once

#include <QByteArray>

#include <chrono>

namespace tavelo {

// The pipes of Wayland clipboard transfers, read and written without
// blocking by a thread that polls them beside its compositor connection.

// Writing to a pipe whose reader has gone raises SIGPIPE in the writing
// thread; after this, the calling thread gets EPIPE instead.
void blockBrokenPipeSignal();

// Data this program serves to another program's pipe, written as the pipe
// takes it.
struct PipeWriter {
    enum class Result { Waiting, Done, Failed };

    int fd = -1; // non-blocking, owned (closed by the caller when done)
    QByteArray data;
    qsizetype written = 0;
    std::chrono::steady_clock::time_point deadline; // given up when no byte goes through by then

    // Writes what the pipe takes now.
    Result writeSome(std::chrono::steady_clock::duration patience);
};

// What reading what a non-blocking pipe holds now gave.
enum class PipeRead {
    Waiting, // all read; the writer has not finished
    Ended, // the writer closed its end: `data` is whole
    TooLarge, // more than the limit
    Failed,
};

// Appends what `fd` holds now to `data`, taking at most `limit` bytes in all;
// `progressed` tells whether anything came.
PipeRead readAvailable(int fd, qsizetype limit, QByteArray &data, bool &progressed);

} // namespace tavelo
