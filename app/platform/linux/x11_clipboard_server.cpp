/*
 * Holds the X11 CLIPBOARD for clips this program offers and answers paste requests on a thread
 * with its own display connection. offer queues the formats under a mutex, wakes the thread
 * through an eventfd and waits for the result; run takes the selection with a server time stamp
 * and serves requests through handle, answer and convert, sending large data in steps that the
 * requestor paces. The queue, the stop flag, the atomic owned flag and the wake descriptor are
 * what the threads share. On destruction run may first let a clipboard manager save the clip.
 */
#include "platform/linux/x11_clipboard_server.h"

#include <QHash>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "core/logging.h"
#include "platform/linux/xcb_reply.h"

namespace tavelo {

namespace {

using Clock = std::chrono::steady_clock;

// How long a clipboard manager may take to save the clip at exit.
constexpr auto kHandoverTimeout = std::chrono::seconds(3);

// How long taking the selection may wait for the X server.
constexpr auto kOwnershipTimeout = std::chrono::seconds(2);

int millisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return int(std::clamp<long long>(left + 1, 0, 60000));
}

} // namespace

// Apart from the part marked as shared, the fields are set before the thread starts and belong to
// it from then on, which is why they have no lock.
struct X11ClipboardServer::Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, timestamp = XCB_NONE, multiple = XCB_NONE, incr = XCB_NONE,
               text = XCB_NONE, utf8String = XCB_NONE, timeProperty = XCB_NONE, clipboardManager = XCB_NONE,
               saveTargets = XCB_NONE;
    // The most data put into one property. setUp lowers it where the server takes smaller
    // requests; their length counts units of four bytes, so a maximum of 65535 allows 262140 - 64
    // = 262076 bytes.
    qsizetype chunkBytes = kChunkBytes;
    int wakeFd = -1;

    // Shared with the calling threads.
    struct OfferRequest {
        QList<ClipFormat> formats;
        // Has to be fulfilled exactly once, as offer waits on it: run does so after take, on a
        // stop, or when it ends.
        std::promise<bool> taken;
    };
    std::mutex mutex; // guards `requests` and `stopping`
    std::deque<OfferRequest> requests;
    // Set by the destructor or at the end of run; from then on offer refuses at once instead of
    // queueing.
    bool stopping = false;
    // Written by the thread alone; atomic so that owns can read it without the mutex.
    std::atomic<bool> owned { false };

    // The thread's own.
    struct Served {
        // The type written with the data. It differs from the target for TEXT, which is answered
        // as UTF8_STRING.
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
    };
    QHash<xcb_atom_t, Served> served; // the offered clip's formats
    QList<xcb_atom_t> order; // as offered
    // The answer to TIMESTAMP, and the measure by which an outdated SelectionClear is told from a
    // current one.
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    // A paste too large for one property, sent in INCR steps.
    struct Transfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        // Shares the bytes with served through QByteArray's reference count, so a paste under way
        // finishes with its own clip after a new one is offered or the selection is lost.
        QByteArray data;
        qsizetype sent = 0;
        // When the last step was written, or the transfer began; dropStalledTransfers measures
        // from here.
        Clock::time_point lastStep;
    };
    std::vector<Transfer> transfers;
    std::deque<XcbReply<xcb_generic_event_t>> held; // read while waiting for a time stamp
    // At exit, while a clipboard manager saves the clip (SAVE_TARGETS).
    std::optional<Clock::time_point> handoverDeadline;
    // Keeps it to one request to the manager, since the stop branch of run is passed again on each
    // turn of the loop.
    bool handoverAsked = false;
    QHash<QByteArray, xcb_atom_t> atoms;
    // Once set, the thread leaves the connection alone but stays to refuse offers until it is
    // stopped.
    bool broken = false;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // The atoms of these names, interned in one round trip.
    QList<xcb_atom_t> atomsOf(const QList<QByteArray> &names)
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const QByteArray &name : names)
            if (!atoms.contains(name))
                cookies.push_back(xcb_intern_atom(c, false, uint16_t(name.size()), name.constData()));
        auto cookie = cookies.begin();
        QList<xcb_atom_t> out;
        for (const QByteArray &name : names) {
            if (!atoms.contains(name)) {
                auto reply = ownReply(xcb_intern_atom_reply(c, *cookie++, nullptr));
                // A failed reply is remembered as XCB_NONE: setUp gives up on one, and take leaves
                // that format out.
                atoms.insert(name, reply ? reply->atom : xcb_atom_t(XCB_NONE));
            }
            out.append(atoms.value(name));
        }
        return out;
    }

    bool setUp()
    {
        if (xcb_connection_has_error(c))
            return false;
        // The indexes below follow the order of this list, so a name added or moved here has to be
        // changed there too.
        const QList<xcb_atom_t> named = atomsOf({ "CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR", "TEXT",
            "UTF8_STRING", "_TAVELO_TIME", "CLIPBOARD_MANAGER", "SAVE_TARGETS" });
        if (named.contains(XCB_NONE))
            return false;
        clipboard = named[0];
        targets = named[1];
        timestamp = named[2];
        multiple = named[3];
        incr = named[4];
        text = named[5];
        utf8String = named[6];
        timeProperty = named[7];
        clipboardManager = named[8];
        saveTargets = named[9];
        // Room for the request's own header in each step.
        chunkBytes = std::min<qsizetype>(kChunkBytes, qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        window = xcb_generate_id(c);
        // Lets serverTime see the change it makes to a property of this window.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        xcb_flush(c);
        return wakeFd >= 0 && !xcb_connection_has_error(c);
    }

    // Called after the shared state has changed and the mutex is released. Several wakes before
    // the thread reads the counter add up and count as one.
    void wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    // A time stamp from the server (ICCCM: never CurrentTime for taking a
    // selection): the time of a change to a property of our own window.
    std::optional<xcb_timestamp_t> serverTime()
    {
        // Appending zero elements leaves the value as it is but still raises a PropertyNotify, and
        // that event carries the server's time.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, timeProperty, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(c);
        const Clock::time_point deadline = Clock::now() + kOwnershipTimeout;
        for (;;) {
            while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
                auto event = ownReply(raw);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                    if (change->window == window && change->atom == timeProperty)
                        return change->time;
                }
                held.push_back(std::move(event)); // answered once the selection is taken
            }
            if (xcb_connection_has_error(c) || Clock::now() >= deadline)
                return std::nullopt;
            pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
            if (::poll(&fd, 1, millisecondsUntil(deadline)) < 0 && errno != EINTR)
                return std::nullopt;
        }
    }

    bool take(const QList<ClipFormat> &formats)
    {
        // Fails before anything is touched, so without a time stamp the earlier clip stays owned
        // and served.
        const std::optional<xcb_timestamp_t> time = serverTime();
        if (!time)
            return false;
        QList<QByteArray> names;
        for (const ClipFormat &format : formats)
            names.append(format.first);
        const QList<xcb_atom_t> targetAtoms = atomsOf(names);
        xcb_set_selection_owner(c, window, clipboard, *time);
        // Setting the owner has no reply, and the server ignores it when the time stamp is older
        // than the last change, so the owner is asked back to learn the outcome.
        auto reply = ownReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
        // Cleared whichever way the answer went, because the old formats must not be served for
        // the new clip.
        served.clear();
        order.clear();
        if (!reply || reply->owner != window) {
            owned = false;
            return false;
        }
        // The first entry for an atom wins; later duplicates are dropped, as are names without an
        // atom. An empty list still takes the clipboard and offers just the targets that convert
        // adds.
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const xcb_atom_t target = targetAtoms[i];
            if (target == XCB_NONE || served.contains(target))
                continue;
            // TEXT lets the owner choose the encoding: UTF-8.
            served.insert(target, Served { target == text ? utf8String : target, formats[i].second });
            order.append(target);
        }
        ownedSince = *time;
        owned = true;
        return true;
    }

    // count is in elements of the given format and not always in bytes: 10 bytes of text are 10 at
    // format 8, while 3 atoms are 3 at format 32.
    void setProperty(
        xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, uint8_t format, qsizetype count, const void *data)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, format, uint32_t(count), data);
    }

    // Writes `target` of the clip to the requestor's property; false when
    // it is not offered.
    bool convert(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target)
    {
        if (target == targets) {
            // The targets answered without clip data come first, then the clip's formats in the
            // order they were offered.
            std::vector<xcb_atom_t> list { targets, timestamp, multiple };
            list.insert(list.end(), order.cbegin(), order.cend());
            setProperty(requestor, property, XCB_ATOM_ATOM, 32, qsizetype(list.size()), list.data());
            return true;
        }
        if (target == timestamp) {
            setProperty(requestor, property, XCB_ATOM_INTEGER, 32, 1, &ownedSince);
            return true;
        }
        const auto it = served.constFind(target);
        if (it == served.cend())
            return false;
        // Data of exactly chunkBytes still goes in one property; one byte more needs INCR.
        if (it->data.size() <= chunkBytes) {
            setProperty(requestor, property, it->type, 8, it->data.size(), it->data.constData());
            return true;
        }
        // INCR (ICCCM 2.7.2): the size first; each deletion of the property
        // by the requestor asks for the next step, an empty one ends it.
        dropTransfer(requestor, property);
        // Has to be asked for before the property is written, or a quick requestor's deletion
        // could go unseen and the transfer would stall. The structure bit reports the destruction
        // of the window.
        const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &watch);
        // Capped to the 32 bits the property has; for a larger clip it is then still a valid lower
        // bound.
        const uint32_t size = uint32_t(std::min<qsizetype>(it->data.size(), UINT32_MAX));
        setProperty(requestor, property, incr, 32, 1, &size);
        transfers.push_back(Transfer { requestor, property, it->type, it->data, 0, Clock::now() });
        return true;
    }

    // MULTIPLE: the requestor's property holds pairs of target and property;
    // each is converted, and a pair that cannot be gets no property.
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property)
    {
        // The length counts units of four bytes, so up to 512 pairs are taken.
        auto reply = ownReply(xcb_get_property_reply(
            c, xcb_get_property(c, false, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!reply || reply->format != 32)
            return false;
        const auto *value = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        // Rounds down to whole pairs: 28 bytes are 7 atoms, of which 6 are kept.
        std::vector<xcb_atom_t> pairs(value, value + xcb_get_property_value_length(reply.get()) / 4 / 2 * 2);
        for (size_t i = 0; i < pairs.size(); i += 2)
            if (pairs[i + 1] == XCB_NONE || !convert(requestor, pairs[i + 1], pairs[i]))
                pairs[i + 1] = XCB_NONE;
        // Written back over the request, because that is where the requestor looks for the pairs
        // that failed.
        setProperty(requestor, property, reply->type, 32, qsizetype(pairs.size()), pairs.data());
        return true;
    }

    // A refused request is answered too, with no property named, or the requestor would wait in
    // vain. The data is written before the notification, since the requestor may read the property
    // as soon as that arrives.
    void answer(const xcb_selection_request_event_t &request)
    {
        // Obsolete requestors name no property: the target is the property.
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        bool done = false;
        // A request can still arrive after the selection has been lost; it is refused here.
        if (owned && request.selection == clipboard && request.owner == window)
            done = request.target == multiple ? convertMultiple(request.requestor, property)
                                              : convert(request.requestor, property, request.target);
        xcb_selection_notify_event_t notify {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = done ? property : xcb_atom_t(XCB_NONE);
        xcb_send_event(c, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    }

    // This connection has one event mask per window, so it is cleared only after the last transfer
    // to that window; otherwise the others would see no more deletions.
    void stopWatching(xcb_window_t requestor)
    {
        const bool stillUsed = std::any_of(
            transfers.cbegin(), transfers.cend(), [&](const Transfer &t) { return t.requestor == requestor; });
        if (stillUsed)
            return;
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &none);
    }

    // For a requestor that asks again into the same property: with the old entry left in, step
    // would find that one first and go on sending its data.
    void dropTransfer(xcb_window_t requestor, xcb_atom_t property)
    {
        std::erase_if(transfers, [&](const Transfer &t) { return t.requestor == requestor && t.property == property; });
    }

    // The requestor took the last step: the next one (empty at the end).
    void step(xcb_window_t requestor, xcb_atom_t property)
    {
        const auto it = std::find_if(transfers.begin(), transfers.end(),
            [&](const Transfer &t) { return t.requestor == requestor && t.property == property; });
        // Deletions that ask for nothing end here, such as that of a property sent in one go to a
        // watched window.
        if (it == transfers.end())
            return;
        // With chunkBytes at 100000, a clip of 250000 bytes goes out as 100000, 100000 and 50000.
        // The deletion after that gives size 0: the empty property ends the transfer, and the
        // entry is dropped below.
        const qsizetype size = std::min(chunkBytes, it->data.size() - it->sent);
        setProperty(requestor, property, it->type, 8, size, it->data.constData() + it->sent);
        it->sent += size;
        it->lastStep = Clock::now();
        if (size == 0) {
            transfers.erase(it);
            stopWatching(requestor);
        }
    }

    void handle(const xcb_generic_event_t *event)
    {
        // Type 0 is an X11 error, for instance about a requestor's window that is already gone; it
        // falls through to the default and is ignored.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            // Another program took the clipboard (a clear older than our
            // latest taking is not about the clip we hold now).
            const auto *clear = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
            if (clear->selection == clipboard && clear->owner == window && clear->time >= ownedSince) {
                owned = false;
                served.clear();
                order.clear();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            // Our own writes to a watched window come back as new values; reacting to those would
            // overwrite steps that have not been read.
            if (change->state == XCB_PROPERTY_DELETE)
                step(change->window, change->atom);
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            // The clipboard manager has saved the clip (or refused): done.
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            // During a stop, run takes the missing deadline as the end of the handover.
            if (notify->requestor == window && notify->selection == clipboardManager)
                handoverDeadline.reset();
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            // The window no longer exists, so unlike elsewhere there is no event mask to clear.
            std::erase_if(transfers, [&](const Transfer &t) { return t.requestor == destroyed->window; });
            break;
        }
        default:
            break;
        }
    }

    void dropStalledTransfers()
    {
        const Clock::time_point now = Clock::now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (now - it->lastStep < kStalledTransferTimeout) {
                ++it;
                continue;
            }
            qCWarning(lcCapture) << "a program stopped taking a pasted clip; giving it up";
            // Copied first, as the erase invalidates the entry. stopWatching comes after it, so
            // that it no longer counts this transfer.
            const xcb_window_t requestor = it->requestor;
            it = transfers.erase(it);
            stopWatching(requestor);
        }
    }

    int pollTimeout() const
    {
        // With the connection lost nothing is left to time, and the wake descriptor alone ends the
        // wait.
        if (broken)
            return -1;
        // The earliest of the handover deadline and the moments at which transfers count as
        // stalled; with neither, -1 waits without a limit.
        std::optional<Clock::time_point> first = handoverDeadline;
        for (const Transfer &t : transfers)
            first = std::min(first.value_or(Clock::time_point::max()), t.lastStep + kStalledTransferTimeout);
        return first ? millisecondsUntil(*first) : -1;
    }

    // At exit, with the clip still ours: asks the clipboard manager, if the
    // session has one, to save it (freedesktop's ClipboardManager: convert
    // CLIPBOARD_MANAGER to SAVE_TARGETS; it then asks us for the formats it
    // keeps and answers when done), so that what was copied back outlives
    // this program. False when there is no manager to wait for.
    bool startHandover()
    {
        if (broken || !owned)
            return false;
        auto manager
            = ownReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboardManager), nullptr));
        if (!manager || manager->owner == XCB_NONE)
            return false;
        xcb_convert_selection(c, window, clipboardManager, saveTargets, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(c);
        // The manager fetches the formats through ordinary paste requests, so run has to keep
        // serving until its answer or this deadline.
        handoverDeadline = Clock::now() + kHandoverTimeout;
        return true;
    }

    void run()
    {
        // Each turn handles events first, then a stop, then offers, and sleeps only when none of
        // these sends it round again.
        for (;;) {
            // serverTime set these aside, so they are older than what is still in xcb's queue and
            // go first.
            while (!held.empty()) {
                const XcbReply<xcb_generic_event_t> event = std::move(held.front());
                held.pop_front();
                handle(event.get());
            }
            // Empties xcb's own queue before the poll further down: reading a reply in take or
            // convertMultiple can bring in events that the socket no longer shows as pending.
            while (!broken) {
                xcb_generic_event_t *raw = xcb_poll_for_event(c);
                if (!raw)
                    break;
                handle(ownReply(raw).get());
            }
            if (!broken && xcb_connection_has_error(c)) {
                qCWarning(lcCapture) << "the clipboard server lost its X11 connection";
                broken = true;
                owned = false;
                transfers.clear();
            }
            std::deque<OfferRequest> offers;
            bool stop = false;
            {
                // Held just for the swap: take can wait seconds for the server, and offer needs
                // the same mutex to queue.
                const std::lock_guard lock(mutex);
                stop = stopping;
                offers.swap(requests);
            }
            if (stop) {
                for (OfferRequest &offer : offers)
                    offer.taken.set_value(false);
                offers.clear();
                // Served on while the manager saves the clip, then ended.
                if (!handoverAsked) {
                    handoverAsked = true;
                    if (startHandover())
                        continue;
                }
                // Ends at once when there was no manager to ask; otherwise the loop goes on until
                // the answer clears the deadline, the deadline passes or the connection breaks.
                if (!handoverDeadline || Clock::now() >= *handoverDeadline || broken)
                    break;
            }
            if (!offers.empty()) {
                // Queued clips are taken in turn, so the last one taken stays on the clipboard,
                // and each caller learns the outcome of its own.
                for (OfferRequest &offer : offers)
                    offer.taken.set_value(!broken && take(offer.formats));
                continue; // events read meanwhile come first
            }
            dropStalledTransfers();
            // Answers and steps written above may still sit in xcb's buffer, and a sleeping thread
            // would not send them.
            if (!broken)
                xcb_flush(c);
            // poll skips a negative descriptor, so a dead connection does not keep waking the
            // loop.
            pollfd fds[2] = { { wakeFd, POLLIN, 0 }, { broken ? -1 : xcb_get_file_descriptor(c), POLLIN, 0 } };
            if (::poll(fds, 2, pollTimeout()) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                // Reading sets the counter back to zero; left as it is, it would make poll return
                // at once on every turn.
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
            }
        }
        owned = false;
        // Refuses what was queued after the last swap under the same lock that sets stopping, so
        // no offer can slip in behind and leave its caller waiting for a thread that has ended.
        const std::lock_guard lock(mutex);
        stopping = true;
        for (OfferRequest &offer : requests)
            offer.taken.set_value(false);
        requests.clear();
    }
};

// Gives null when the server cannot be reached or setUp fails; the destructor of Connection then
// releases what was already opened.
std::unique_ptr<X11ClipboardServer> X11ClipboardServer::start(const QByteArray &display)
{
    auto connection = std::make_unique<Connection>();
    connection->c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (!connection->setUp())
        return nullptr;
    return std::unique_ptr<X11ClipboardServer>(new X11ClipboardServer(std::move(connection)));
}

X11ClipboardServer::X11ClipboardServer(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
    m_thread = std::thread([c = m_connection.get()] { c->run(); });
}

// Can block for about kHandoverTimeout while a clipboard manager saves the clip. The connection is
// freed after this body, once the thread is joined, and closing it ends our hold on the clipboard.
X11ClipboardServer::~X11ClipboardServer()
{
    {
        const std::lock_guard lock(m_connection->mutex);
        m_connection->stopping = true;
    }
    m_connection->wake();
    m_thread.join();
}

// The windows of this connection take their ids from this range, by which the reader knows our
// clips. The setup data is fixed once connected, so it can be read beside the running thread.
X11ClipboardReader::Client X11ClipboardServer::client() const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection->c);
    return { setup->resource_id_base, setup->resource_id_mask };
}

// Blocks the caller until the thread has taken the clip or refused it, for about 3 s at the
// longest: the 2 s that serverTime may wait and one more for the rest.
bool X11ClipboardServer::offer(QList<ClipFormat> formats)
{
    std::future<bool> taken;
    {
        const std::lock_guard lock(m_connection->mutex);
        if (m_connection->stopping)
            return false;
        m_connection->requests.push_back({ std::move(formats), {} });
        // Fetched while the lock is held: after that the thread may swap the queue away, and
        // back() would no longer be this request.
        taken = m_connection->requests.back().taken.get_future();
    }
    m_connection->wake();
    // Giving up does not withdraw the request, so the thread may still take this clip after false
    // was returned.
    if (taken.wait_for(kOwnershipTimeout + std::chrono::seconds(1)) != std::future_status::ready)
        return false;
    return taken.get();
}

// True only for the moment of the call, as another program can take the clipboard at any time.
bool X11ClipboardServer::owns() const
{
    return m_connection->owned;
}

} // namespace tavelo
