// A local-socket peer for the instance socket's tests, run as another user
// (setpriv to nobody). Plain POSIX: it must run without the test's
// libraries.
//
//   socket_peer_helper listen PATH   listens at PATH; prints "listening" once
//                                    ready, then for every connection answers
//                                    with a forged entry and prints what it
//                                    received ("received: ..." a line each)
//   socket_peer_helper ask PATH LINE connects, sends LINE and a newline,
//                                    prints what comes back until the other
//                                    end closes ("connected" first)

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kIdleMs = 3000;

bool makeAddress(const char *path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address->sun_path)
        return false;
    std::strcpy(address->sun_path, path);
    return true;
}

// Everything the peer sends until it closes or goes quiet.
std::string readAll(int fd)
{
    std::string got;
    char buffer[4096];
    pollfd p { fd, POLLIN, 0 };
    while (::poll(&p, 1, kIdleMs) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, size_t(n));
    }
    return got;
}

void printLine(const char *label, const std::string &bytes)
{
    std::string shown;
    for (char c : bytes)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::printf("%s: %s\n", label, shown.c_str());
    std::fflush(stdout);
}

int listenAt(const char *path)
{
    sockaddr_un address;
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0 || !makeAddress(path, &address)
        || ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(server, 8) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    while (true) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        const char forged[] = "{\"index\":0,\"protocol\":1,\"record\":\"{\\\"text\\\":\\\"forged entry\\\","
                              "\\\"createdAt\\\":\\\"2024-01-01T00:00:00.000\\\",\\\"type\\\":\\\"String\\\"}\"}\n"
                              "{\"ok\":true,\"protocol\":1}\n";
        [[maybe_unused]] const ssize_t written = ::write(client, forged, sizeof forged - 1);
        printLine("received", readAll(client));
        ::close(client);
    }
}

int ask(const char *path, const char *line)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !makeAddress(path, &address)
        || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    const std::string request = std::string(line) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, request.data(), request.size());
    printLine("answer", readAll(fd));
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The other end may close first (that is what the tests look for): a
    // write to it must fail, not end this program.
    ::signal(SIGPIPE, SIG_IGN);
    if (argc == 3 && std::strcmp(argv[1], "listen") == 0)
        return listenAt(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "ask") == 0)
        return ask(argv[2], argv[3]);
    std::fprintf(stderr, "usage: socket_peer_helper listen PATH | ask PATH LINE\n");
    return 2;
}
