// A clipboard owner written with plain xcb, for the tests and benchmarks of
// readers that must not wait on it. It takes the CLIPBOARD selection with one
// plain text (UTF8_STRING), prints "ready", and serves readers as told:
//
//   xcb_clipboard_owner [--text TEXT | --text-bytes N] [--never-answer | --targets-only]
//                       [--delay-ms MS] [--incr-chunk BYTES] [--announce-bytes N]
//                       [--format NAME=VALUE]... [--log-requests] [--wm-class NAME] [--wm-pid]
//                       [--process-name NAME]
//
//   --never-answer   ignores every request (a hung owner)
//   --targets-only   answers TARGETS, never the text
//   --delay-ms MS    waits MS milliseconds before each answer
//   --text-bytes N   offers a text of N bytes ("0123456789" repeated)
//   --incr-chunk B   sends a text larger than B bytes by INCR, B bytes a step
//   --announce-bytes N  gives N as the size when it starts an INCR transfer
//   --format N=V     also offers the format N with the value V (a marker)
//   --log-requests   prints "request TARGET" for each request, before answering
//   --wm-class NAME  names its window's program in WM_CLASS (instance and class NAME)
//   --wm-pid         puts its process id in its window's _NET_WM_PID
//   --process-name NAME  takes NAME as its process's name (/proc/PID/comm)
//
// It ends when another program takes the clipboard or it is killed.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

struct Options {
    std::string text = "from the xcb owner";
    bool neverAnswer = false;
    bool targetsOnly = false;
    int delayMs = 0;
    size_t incrChunk = 256 * 1024;
    long long announcedBytes = -1; // the true size
    std::vector<std::pair<std::string, std::string>> formats;
    bool logRequests = false;
    std::string wmClass; // none when empty
    bool wmPid = false;
};

// One INCR transfer in progress: the requestor's property and how far it got.
struct Incr {
    xcb_window_t requestor;
    xcb_atom_t property;
    size_t offset;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

std::string nameOf(xcb_connection_t *c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)))
                             : std::string();
    std::free(reply);
    return name;
}

void notify(xcb_connection_t *c, const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event {};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    xcb_send_event(c, false, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--never-answer") {
            options.neverAnswer = true;
        } else if (arg == "--targets-only") {
            options.targetsOnly = true;
        } else if (arg == "--text" && value) {
            options.text = value;
            ++i;
        } else if (arg == "--text-bytes" && value) {
            const size_t n = std::strtoull(value, nullptr, 10);
            options.text.resize(n);
            for (size_t k = 0; k < n; ++k)
                options.text[k] = char('0' + k % 10);
            ++i;
        } else if (arg == "--delay-ms" && value) {
            options.delayMs = std::atoi(value);
            ++i;
        } else if (arg == "--incr-chunk" && value) {
            options.incrChunk = std::strtoull(value, nullptr, 10);
            ++i;
        } else if (arg == "--announce-bytes" && value) {
            options.announcedBytes = std::strtoll(value, nullptr, 10);
            ++i;
        } else if (arg == "--format" && value && std::strchr(value, '=')) {
            const std::string format = value;
            const size_t eq = format.find('=');
            options.formats.emplace_back(format.substr(0, eq), format.substr(eq + 1));
            ++i;
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else if (arg == "--wm-class" && value) {
            options.wmClass = value;
            ++i;
        } else if (arg == "--wm-pid") {
            options.wmPid = true;
        } else if (arg == "--process-name" && value) {
            prctl(PR_SET_NAME, value, 0, 0, 0);
            ++i;
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t incr = intern(c, "INCR");
    std::map<xcb_atom_t, std::string> extra; // the --format values by target
    for (const auto &[name, value] : options.formats)
        extra[intern(c, name.c_str())] = value;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    if (!options.wmClass.empty()) {
        const std::string both = options.wmClass + '\0' + options.wmClass + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(both.size()), both.data());
    }
    if (options.wmPid) {
        const uint32_t pid = uint32_t(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<std::pair<xcb_window_t, xcb_atom_t>, Incr> transfers;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_CLEAR:
            return 0;
        case XCB_SELECTION_REQUEST: {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            if (options.logRequests) {
                std::printf("request %s\n", nameOf(c, request->target).c_str());
                std::fflush(stdout);
            }
            if (options.neverAnswer || (options.targetsOnly && request->target != targets))
                break;
            if (options.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMs));
            const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
            if (request->target == targets) {
                std::vector<xcb_atom_t> offered { targets, utf8 };
                for (const auto &format : extra)
                    offered.push_back(format.first);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                    uint32_t(offered.size()), offered.data());
                notify(c, request, property);
            } else if (extra.count(request->target)) {
                const std::string &value = extra[request->target];
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                    uint32_t(value.size()), value.data());
                notify(c, request, property);
            } else if (request->target == utf8 && options.text.size() > options.incrChunk) {
                // INCR: announce the size, then send a step after each deletion.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                const uint32_t size
                    = uint32_t(options.announcedBytes >= 0 ? options.announcedBytes : (long long)options.text.size());
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1, &size);
                transfers[{ request->requestor, property }] = Incr { request->requestor, property, 0 };
                notify(c, request, property);
            } else if (request->target == utf8) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, utf8, 8,
                    uint32_t(options.text.size()), options.text.data());
                notify(c, request, property);
            } else {
                notify(c, request, XCB_NONE);
            }
            xcb_flush(c);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->state != XCB_PROPERTY_DELETE)
                break;
            const auto it = transfers.find({ change->window, change->atom });
            if (it == transfers.end())
                break;
            Incr &t = it->second;
            const size_t step = std::min(options.incrChunk, options.text.size() - t.offset);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, utf8, 8, uint32_t(step),
                options.text.data() + t.offset);
            t.offset += step;
            if (step == 0) // the empty step that ends the transfer has been sent
                transfers.erase(it);
            xcb_flush(c);
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
