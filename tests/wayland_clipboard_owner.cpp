// A clipboard owner on Wayland written with plain libwayland: it makes one
// clip of several formats the selection through the data-control manager
// (as password managers and browsers offer several formats at once, which
// wl-copy cannot), prints "ready" once the compositor has it, serves it until
// another client takes the selection, then exits.
//
//   wayland_clipboard_owner [--hang] [--log-requests] TYPE VALUE|@FILE [TYPE VALUE|@FILE ...]
//   wayland_clipboard_owner --serve-lines
//
// --hang: answers no request (keeps each pipe open, writes nothing).
// --log-requests: prints each format asked for, one a line, after "ready".
// --serve-lines: makes each line read from standard input a new text clip
// (text/plain;charset=utf-8) and prints, once the compositor has it, the
// monotonic time in nanoseconds taken just before the clip was set.

#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

// Passed as user data to the listeners, so it has to live as long as events are dispatched. The
// registry callback fills in seat and manager, main the formats and flags, and the source
// callbacks read or set the rest.
struct Owner {
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    std::map<std::string, std::string> formats;
    bool hang = false;
    bool logRequests = false;
    // Ends the dispatch loop in main; the line mode does not look at it.
    bool cancelled = false;
    // Pipes left open by --hang, kept so that main can close them at the end.
    std::vector<int> held;
};

long long monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The LL suffix makes the product 64 bits wide: 3 s are already 3000000000 ns, more than a
    // signed 32-bit number holds.
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *owner = static_cast<Owner *>(data);
    // With several seats the first one announced is kept.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !owner->seat)
        owner->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        owner->manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
// Empty but needed, because libwayland calls the listener entry for each event it delivers.
void onGlobalRemove(void *, wl_registry *, uint32_t) { }
const wl_registry_listener kRegistry { onGlobal, onGlobalRemove };

void onSend(void *data, zwlr_data_control_source_v1 *, const char *mimeType, int32_t fd)
{
    auto *owner = static_cast<Owner *>(data);
    if (owner->logRequests) {
        std::printf("%s\n", mimeType);
        // Output to a pipe is buffered in blocks, so without the flush a waiting parent process
        // would not see the line.
        std::fflush(stdout);
    }
    if (owner->hang) {
        owner->held.push_back(fd);
        return;
    }
    // The lookup adds an empty entry for an unknown type, so such a request gets no bytes and a
    // closed pipe.
    const std::string &bytes = owner->formats[mimeType];
    size_t done = 0;
    // A pipe can take fewer bytes than offered, so writing goes on from where it stopped. An error
    // such as a reader that went away ends this request only.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
}
// Comes when another source replaces this one. Destroying it here also frees the previous clip
// each time the line mode sets a new one.
void onCancelled(void *data, zwlr_data_control_source_v1 *source)
{
    static_cast<Owner *>(data)->cancelled = true;
    zwlr_data_control_source_v1_destroy(source);
}
const zwlr_data_control_source_v1_listener kSource { onSend, onCancelled };

void ignoreOffer(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
{
    // The compositor creates an offer object for each announced selection, the program's own
    // included; unless destroyed they would pile up.
    zwlr_data_control_offer_v1_destroy(offer);
}
void ignoreSelection(void *, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *) { }
void ignoreFinished(void *, zwlr_data_control_device_v1 *) { }
const zwlr_data_control_device_v1_listener kDevice { ignoreOffer, ignoreSelection, ignoreFinished, ignoreSelection };

// One clip per line of standard input, until it ends.
int serveLinesFrom(wl_display *display, Owner &owner, zwlr_data_control_device_v1 *device)
{
    // Bytes that have no newline yet. A line may be spread over several reads; a last line without
    // a newline makes no clip.
    std::string pending;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        // Requests are only queued on the client side, so they must be sent before poll() sleeps,
        // possibly for a long time.
        wl_display_flush(display);
        pollfd fds[2] = { { wl_display_get_fd(display), POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) < 0)
            return 1;
        // A closed pipe may report only POLLHUP; read() then returns 0 and ends the program
        // normally.
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return 0;
        pending.append(buffer, size_t(n));
        // One read can hold several lines: "a\nb\nc" sets two clips and keeps "c" for later. Each
        // line is erased after its clip is set.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            // All sources share this entry, so a late request to an older source gets the newest
            // text.
            owner.formats["text/plain;charset=utf-8"] = pending.substr(0, end);
            zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
            zwlr_data_control_source_v1_add_listener(source, &kSource, &owner);
            zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
            const long long before = monotonicNanoseconds();
            zwlr_data_control_device_v1_set_selection(device, source);
            // Returns once the compositor has handled the new selection, so the time printed next
            // also says that the clip is in place.
            wl_display_roundtrip(display);
            std::printf("%lld\n", before);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that closes its pipe early would otherwise kill the process; now write() returns an
    // error and onSend() stops.
    std::signal(SIGPIPE, SIG_IGN);
    Owner owner;
    // Keeps the types in the order given, which the sorted map would lose.
    std::vector<std::string> order;
    bool serveLines = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--serve-lines") {
            serveLines = true;
            continue;
        }
        if (arg == "--log-requests") {
            owner.logRequests = true;
            continue;
        }
        if (arg == "--hang") {
            owner.hang = true;
            continue;
        }
        // Anything but an option is a TYPE and takes the next argument as its value, even one that
        // looks like an option.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: no value\n", arg.c_str());
            return 2;
        }
        std::string value = argv[++i];
        if (!value.empty() && value[0] == '@') {
            std::ifstream file(value.substr(1), std::ios::binary);
            // A file that cannot be opened leaves an empty value, and the type is offered all the
            // same.
            value.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        order.push_back(arg);
        owner.formats[arg] = value;
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland compositor\n");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &owner);
    // The globals are announced during this round trip, so seat and manager can be checked only
    // after it.
    wl_display_roundtrip(display);
    if (!owner.seat || !owner.manager) {
        std::fprintf(stderr, "no seat or no data-control manager\n");
        return 1;
    }
    zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(owner.manager, owner.seat);
    zwlr_data_control_device_v1_add_listener(device, &kDevice, &owner);
    if (serveLines)
        return serveLinesFrom(display, owner, device);
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
    zwlr_data_control_source_v1_add_listener(source, &kSource, &owner);
    // The protocol wants the types offered before the source becomes the selection.
    for (const std::string &type : order)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    // Serves requests through onSend() until the selection is taken over or the connection fails;
    // the exit code is 0 in both cases.
    while (!owner.cancelled && wl_display_dispatch(display) >= 0) { }
    for (int fd : owner.held)
        ::close(fd);
    wl_display_disconnect(display);
    return 0;
}
