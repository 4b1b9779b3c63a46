// How long a program's UI thread goes without answering, seen from outside:
// it sends _NET_WM_PING to a window of each program, one ping at a time per
// window, a new one as soon as the last came back (or every INTERVAL ms), and
// reports per window the longest time a ping stayed unanswered.
//
//   ui_stall_probe SECONDS INTERVAL_MS WINDOW...
//
// Prints one line per window: "WINDOW pings=N longest_ms=X median_ms=Y".
// A program answers the ping from its event loop (Qt does so on the UI
// thread), so the longest wait is the longest stall of that loop. No window
// manager is needed: the answers go to the root window, which the probe
// watches for StructureNotify.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    xcb_window_t window = XCB_NONE;
    uint32_t serial = 0; // the stamp of the ping in flight
    std::optional<Clock::time_point> sent; // when it left
    std::vector<double> roundTrips; // ms
    double longest = 0;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: ui_stall_probe SECONDS INTERVAL_MS WINDOW...\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int intervalMs = std::atoi(argv[2]);
    std::vector<Target> targets;
    for (int i = 3; i < argc; ++i) {
        Target t;
        t.window = uint32_t(std::strtoul(argv[i], nullptr, 0));
        targets.push_back(t);
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = intern(c, "_NET_WM_PING");
    // Qt sends its answers to the root with StructureNotify|SubstructureRedirect.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    uint32_t nextSerial = 1;
    const auto send = [&](Target &t) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = t.window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = t.serial = nextSerial++; // stands in for the timestamp; echoed back
        event.data.data32[2] = t.window;
        xcb_send_event(c, false, t.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        t.sent = Clock::now();
    };

    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    std::map<xcb_window_t, Clock::time_point> lastSent;
    while (Clock::now() < end) {
        for (Target &t : targets) {
            if (!t.sent && (!lastSent.count(t.window) || msSince(lastSent[t.window]) >= intervalMs)) {
                send(t);
                lastSent[t.window] = *t.sent;
            }
        }
        xcb_flush(c);
        pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
        ::poll(&fd, 1, 1);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (reply->type == protocols && reply->data.data32[0] == ping) {
                    for (Target &t : targets) {
                        if (t.sent && reply->data.data32[2] == t.window && reply->data.data32[1] == t.serial) {
                            const double ms = msSince(*t.sent);
                            t.roundTrips.push_back(ms);
                            t.longest = std::max(t.longest, ms);
                            t.sent.reset();
                        }
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            return 1;
    }
    for (Target &t : targets) {
        if (t.sent) // still waiting at the end: a stall at least this long
            t.longest = std::max(t.longest, msSince(*t.sent));
        std::sort(t.roundTrips.begin(), t.roundTrips.end());
        const double median = t.roundTrips.empty() ? 0 : t.roundTrips[t.roundTrips.size() / 2];
        std::printf(
            "0x%x pings=%zu longest_ms=%.1f median_ms=%.2f\n", t.window, t.roundTrips.size(), t.longest, median);
    }
    xcb_disconnect(c);
    return 0;
}
