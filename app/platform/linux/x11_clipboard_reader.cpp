/*
 * Follows the owner of the X11 CLIPBOARD on a private thread and turns its changes into snapshots.
 * start prepares the display connection and the wake descriptor; the thread's run loop then waits
 * for an XFixes change, reads that clip with readClip and readInto through a series of transfers,
 * and calls deliver. Each wait for an owner's answer goes through waitFor, so a newer change, a
 * stop, a lost connection or a deadline can end a read midway. Other threads touch just the
 * fetching flag, the locked list of ignored programs and the wake descriptor.
 */
#include "platform/linux/x11_clipboard_reader.h"

#include <QHash>
#include <QMutex>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/ignored_programs.h"
#include "core/logging.h"
#include "platform/linux/clip_formats.h"
#include "platform/linux/x11_window_program.h"
#include "platform/linux/xcb_reply.h"

namespace tavelo {

namespace {

using Clock = std::chrono::steady_clock;

// One owner change reported by XFixes.
struct Change {
    // XCB_NONE stands for a clipboard without an owner, which readClip turns into an empty clip.
    xcb_window_t owner = XCB_NONE;
    // Sent along with each request for this clip, so that the request names the ownership reported
    // here and not whatever is current later.
    xcb_timestamp_t time = XCB_CURRENT_TIME;
};

// How a wait for the owner ended.
enum class Wait { Answered, TimedOut, Replaced, Stopped, Broken };

// What one transfer gave.
struct Transfer {
    // Broken is the starting value, so a transfer without a result counts as a failure and not as
    // an empty clip.
    enum Result { Ok, Refused, TimedOut, TooLarge, Replaced, Stopped, Broken } result = Broken;
    QByteArray data;
    // The type the property carried, which need not be the target asked for: INCR announces a
    // transfer in pieces.
    xcb_atom_t type = XCB_NONE;
};

// Targets that are requests rather than formats.
bool isMetaTarget(const QByteArray &name)
{
    // These names stand in the answer to TARGETS next to the real formats; readInto leaves them
    // out of everything it picks data from.
    static const QList<QByteArray> meta { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
        "INSERT_SELECTION", "INSERT_PROPERTY" };
    return meta.contains(name);
}

// The X11 names of a plain text, best first.
const QList<QByteArray> &textTargets()
{
    static const QList<QByteArray> names { "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT" };
    return names;
}

// Words the reason kept in clip.unreadable. Replaced and Stopped do not get here, since the failed
// helper in readInto returns before this call, so the default branch speaks for Broken.
QString transferProblem(Transfer::Result result, const QByteArray &target, qsizetype limit)
{
    switch (result) {
    case Transfer::TimedOut:
        return QStringLiteral("its owner did not send %1 in time").arg(QString::fromLatin1(target));
    case Transfer::TooLarge:
        // Whole MiB from 1 MiB up, bytes below: a limit of 256 << 20 reads as 256 MiB, while a
        // marker's 4096 would shift down to 0 MiB and is given in bytes.
        if (limit >= (1 << 20))
            return QStringLiteral("%1 is larger than %2 MiB").arg(QString::fromLatin1(target)).arg(limit >> 20);
        return QStringLiteral("%1 is larger than %2 bytes").arg(QString::fromLatin1(target)).arg(limit);
    case Transfer::Refused:
        return QStringLiteral("its owner refused to send %1").arg(QString::fromLatin1(target));
    default:
        return QStringLiteral("the connection to the X server failed");
    }
}

} // namespace

// The reader thread's connection and everything it does with it.
struct X11ClipboardReader::Connection {
    // Owned by this struct. start stores it before calling setUp, so a failed setUp closes it as
    // well.
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_NONE;
    // Receives the XFixes events for as long as the thread runs; the data goes to a separate
    // window for each clip.
    xcb_window_t listener = XCB_NONE;
    // The server picks the number at which an extension's events begin, so noteChange adds this to
    // the XFixes event code.
    uint8_t xfixesEvent = 0;
    xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, incr = XCB_NONE, property = XCB_NONE;
    // Filled by nameOf, so a format seen in an earlier clip costs no further round trip.
    QHash<xcb_atom_t, QByteArray> names;
    // Set by start before the thread exists, like ownClients and limits, and not changed
    // afterwards, so these need no lock.
    Deliver deliver;
    QList<Client> ownClients;
    X11ReadLimits limits;
    // Read twice per clip: before the owner is asked for anything and again before the text or
    // image. A data transfer that has begun runs on after a pause.
    std::atomic<bool> fetching { true };
    QMutex ignoredLock;
    QStringList ignored; // guarded by ignoredLock
    // An eventfd that belongs to X11ClipboardReader; the destructor below leaves it open.
    int wakeFd = -1;

    // Hands out a copy, so the lock is not held while the names are compared.
    QStringList ignoredPrograms()
    {
        QMutexLocker locker(&ignoredLock);
        return ignored;
    }

    std::optional<Change> next; // the newest change not yet read
    Change current; // the change being read
    // Set by readClip for the clip in hand; waitFor applies it on top of the deadline of the
    // single request.
    Clock::time_point clipDeadline;

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    xcb_atom_t atom(const char *name)
    {
        auto reply
            = ownReply(xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }

    bool setUp()
    {
        // xcb_connect returns an object even when it could not connect; the failure shows only
        // through this call.
        if (xcb_connection_has_error(c))
            return false;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!ext || !ext->present)
            return false;
        xfixesEvent = ext->first_event;
        // XFixes expects a client to state its version before it makes other requests.
        auto version = ownReply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        if (!version)
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        incr = atom("INCR");
        property = atom("_TAVELO_CLIP");
        listener = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, listener, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        // Reports changes from now on and not the present owner, so a clip already on the
        // clipboard at start is not read. The last two bits cover an owner that vanishes without a
        // successor.
        xcb_xfixes_select_selection_input(c, listener, clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        return !xcb_connection_has_error(c);
    }

    QByteArray nameOf(xcb_atom_t a)
    {
        // An atom keeps its name as long as the server runs, so entries do not go stale. A failed
        // lookup is kept as an empty name, which readInto skips.
        auto it = names.constFind(a);
        if (it != names.cend())
            return *it;
        auto reply = ownReply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
        QByteArray name;
        if (reply)
            name = QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        names.insert(a, name);
        return name;
    }

    // Notes an owner change; true when it is one.
    bool noteChange(const xcb_generic_event_t *event)
    {
        // The top bit marks an event sent by another client and is masked off, since it says
        // nothing about the kind of event.
        if ((event->response_type & 0x7f) != uint8_t(xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
            return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection != clipboard)
            return false;
        next = Change { notify->owner, notify->selection_timestamp };
        return true;
    }

    // Runs the connection's events until `match` takes one, the deadline
    // passes, the clipboard changes again or the reader is stopped.
    Wait waitFor(const std::function<bool(const xcb_generic_event_t *)> &match, Clock::time_point deadline)
    {
        // An empty match is the idle wait of run: it has no time-out, and only a change, a stop or
        // a broken connection ends it. Events that nothing takes are dropped here.
        for (;;) {
            // Empties xcb's own queue before polling: waiting for a reply elsewhere may already
            // have read events off the socket, and poll would not report those.
            while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
                auto event = ownReply(raw);
                // Checked before match, because an answer queued behind a change must not be taken
                // for the old clip.
                if (noteChange(event.get()))
                    return Wait::Replaced;
                if (match && match(event.get()))
                    return Wait::Answered;
            }
            if (xcb_connection_has_error(c))
                return Wait::Broken;
            // The earlier deadline holds. With 5.7 ms left the cast gives 5 and the poll below
            // waits 6, so it ends past the deadline instead of just short of it.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::min(deadline, clipDeadline) - Clock::now());
            if (match && left.count() <= 0)
                return Wait::TimedOut;
            pollfd fds[2] = { { xcb_get_file_descriptor(c), POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
            if (::poll(fds, 2, match ? int(left.count()) + 1 : -1) < 0 && errno != EINTR)
                return Wait::Broken;
            // The counter is not read back, so the descriptor stays ready and a later wait sees
            // the stop too.
            if (fds[1].revents & POLLIN)
                return Wait::Stopped;
        }
    }

    // The kind of trouble for the user: a time-out past the clip's own
    // deadline means the owner answered, but too slowly for the whole clip.
    ClipboardSnapshot::ReadProblem readProblemOf(Transfer::Result result) const
    {
        switch (result) {
        case Transfer::TimedOut:
            return Clock::now() >= clipDeadline ? ClipboardSnapshot::ReadProblem::TooSlow
                                                : ClipboardSnapshot::ReadProblem::NoAnswer;
        case Transfer::TooLarge:
            return ClipboardSnapshot::ReadProblem::TooLarge;
        default:
            return ClipboardSnapshot::ReadProblem::Other;
        }
    }

    static Transfer::Result resultOf(Wait wait)
    {
        switch (wait) {
        case Wait::Answered:
            return Transfer::Ok;
        case Wait::TimedOut:
            return Transfer::TimedOut;
        case Wait::Replaced:
            return Transfer::Replaced;
        case Wait::Stopped:
            return Transfer::Stopped;
        case Wait::Broken:
            return Transfer::Broken;
        }
        return Transfer::Broken;
    }

    // Reads and deletes the property on `window`, taking at most `limit` bytes.
    Transfer takeProperty(xcb_window_t window, qsizetype limit)
    {
        // The length goes out in units of four bytes, one more than the limit fills. For 4096 that
        // is 1025 units or 4100 bytes: a property of 4098 bytes comes whole and fails the length
        // check, and a longer one leaves bytes_after above zero.
        Transfer t;
        auto reply = ownReply(xcb_get_property_reply(c,
            xcb_get_property(c, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(limit / 4 + 1)),
            nullptr));
        if (!reply) {
            t.result = Transfer::Broken;
            return t;
        }
        t.type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->bytes_after > 0 || length > limit) {
            // The server deletes on reading only when nothing is left over, so a property that was
            // cut off has to be deleted separately.
            xcb_delete_property(c, window, property);
            t.result = Transfer::TooLarge;
            return t;
        }
        t.data = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        t.result = Transfer::Ok;
        return t;
    }

    // Asks the owner for `target` into a property of `window` and receives it.
    Transfer transfer(xcb_window_t window, xcb_atom_t target, qsizetype limit)
    {
        xcb_convert_selection(c, window, clipboard, target, property, current.time);
        xcb_flush(c);
        bool refused = false;
        const Wait answered = waitFor(
            [&](const xcb_generic_event_t *e) {
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                // An answer meant for the window of an earlier clip may still be queued; it must
                // not end this wait.
                const auto *n = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
                if (n->requestor != window)
                    return false;
                refused = n->property == XCB_NONE;
                return true;
            },
            Clock::now() + kRequestTimeout);
        Transfer t;
        if (answered != Wait::Answered) {
            t.result = resultOf(answered);
            return t;
        }
        if (refused) {
            t.result = Transfer::Refused;
            return t;
        }
        // Taking the property also deletes it, and in an INCR transfer that deletion tells the
        // owner to send the first piece.
        t = takeProperty(window, limit);
        if (t.result != Transfer::Ok || t.type != incr)
            return t;
        // The INCR property holds a lower bound of the size.
        if (t.data.size() >= 4 && qsizetype(*reinterpret_cast<const quint32 *>(t.data.constData())) > limit) {
            t.result = Transfer::TooLarge;
            return t;
        }
        // INCR: the owner now sends the data in pieces, each after we have
        // deleted the one before; an empty piece ends it.
        QByteArray data;
        for (;;) {
            // Each piece gets a fresh request time-out, while clipDeadline still bounds their sum.
            const Wait piece = waitFor(
                [&](const xcb_generic_event_t *e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    // Our own deletions raise the same event with another state; only a new value
                    // is a piece.
                    const auto *n = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                    return n->window == window && n->atom == property && n->state == XCB_PROPERTY_NEW_VALUE;
                },
                Clock::now() + kRequestTimeout);
            if (piece != Wait::Answered) {
                t.result = resultOf(piece);
                return t;
            }
            // Each piece may use what the earlier ones left of the limit. With 0 left an empty
            // piece still passes and ends the transfer, while a single byte more is TooLarge.
            Transfer part = takeProperty(window, limit - data.size());
            if (part.result != Transfer::Ok)
                return part;
            if (part.data.isEmpty())
                break;
            data += part.data;
        }
        t.data = std::move(data);
        return t;
    }

    // Reads the clip of `current` whole, or says why it could not.
    std::optional<ClipboardSnapshot> readClip()
    {
        ClipboardSnapshot clip;
        if (current.owner == XCB_NONE)
            return clip; // the owner went away: the clipboard is empty
        if (!fetching) {
            clip.withheld = ClipboardSnapshot::Withheld::WhilePaused;
            return clip;
        }
        clipDeadline = Clock::now() + kClipTimeout;
        // A window per clip: answers that come after a time-out go to a
        // window that no longer exists, not into the next clip.
        const xcb_window_t window = xcb_generate_id(c);
        // Without this mask the server would not report the pieces of an INCR transfer, and it
        // would run into its time-out.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        std::optional<ClipboardSnapshot> result = readInto(window, clip) ? std::optional(clip) : std::nullopt;
        // Reached on every outcome, so a clip that failed or was replaced leaves no window behind.
        xcb_destroy_window(c, window);
        xcb_flush(c);
        return result;
    }

    // False when the clip was replaced or the reader stopped meanwhile;
    // otherwise `clip` holds what was read or why it could not be.
    bool readInto(xcb_window_t window, ClipboardSnapshot &clip)
    {
        // False discards the clip, as its successor or the stop matters more. Other trouble is
        // written into the clip and gives true, so the clip is still delivered, with its reason.
        const auto failed = [&](Transfer::Result result, const QByteArray &target, qsizetype limit) {
            if (result == Transfer::Replaced || result == Transfer::Stopped)
                return false;
            clip.unreadable = transferProblem(result, target, limit);
            clip.readProblem = readProblemOf(result);
            return true;
        };
        // The owner is known from the X server alone, before anything is
        // asked of it: an ignored program is asked for nothing.
        const ClipOwner owner = ownerOfWindow(c, current.owner);
        clip.ownerProgram = owner.program;
        clip.ownerNames = owner.names;
        if (isIgnoredProgram(owner.names, ignoredPrograms())) {
            clip.withheld = ClipboardSnapshot::Withheld::IgnoredProgram;
            return true;
        }
        const Transfer offered = transfer(window, targets, kMaxTargetsBytes);
        if (offered.result == Transfer::Refused)
            return true; // offers nothing
        if (offered.result != Transfer::Ok)
            return failed(offered.result, "TARGETS", kMaxTargetsBytes);

        QHash<QByteArray, xcb_atom_t> atoms;
        QList<QByteArray> order; // as offered
        // The answer is a plain array of four-byte atoms; the division drops an incomplete tail,
        // so 10 bytes give 2 atoms.
        const auto *list = reinterpret_cast<const xcb_atom_t *>(offered.data.constData());
        for (qsizetype i = 0; i < offered.data.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            const QByteArray name = nameOf(list[i]);
            if (name.isEmpty() || isMetaTarget(name))
                continue;
            atoms.insert(name, list[i]);
            order.append(name);
            // Several targets can lead to one format, which is listed once. atoms and order keep
            // the owner's own names, as those are what it can be asked for.
            const QString format = clipFormatOf(name);
            if (!clip.formats.contains(format))
                clip.formats.append(format);
        }

        for (const QString &marker : kClipboardMarkerFormats) {
            const QByteArray name = marker.toLatin1();
            if (!atoms.contains(name))
                continue;
            const Transfer value = transfer(window, atoms.value(name), kMaxMarkerBytes);
            // A marker that cannot be read fails the whole clip, since the check for concealment
            // below would otherwise decide without its value.
            if (value.result != Transfer::Ok)
                return failed(value.result, name, kMaxMarkerBytes);
            clip.markers.insert(marker, value.data);
        }
        // A secret is not read into this process at all. Capture still asks
        // the host about these formats and markers, and drops the clip.
        if (isConcealedByFormats(clip.formats, clip.markers)) {
            clip.withheld = ClipboardSnapshot::Withheld::Concealed;
            return true;
        }
        if (!fetching) { // paused while the formats were read
            clip.withheld = ClipboardSnapshot::Withheld::WhilePaused;
            return true;
        }

        // The first name offered, in the order of textTargets, settles the clip: if it fails no
        // other is tried, and an image is looked for only when no text is offered. STRING together
        // with text/plain means text/plain is read.
        for (const QByteArray &name : textTargets()) {
            if (!atoms.contains(name))
                continue;
            const Transfer text = transfer(window, atoms.value(name), limits.textBytes);
            if (text.result != Transfer::Ok)
                return failed(text.result, name, limits.textBytes);
            clip.text = decodeText(text);
            return true;
        }
        return readImage(window, atoms, order, clip, failed);
    }

    QString decodeText(const Transfer &text)
    {
        // One closing zero byte is cut off: the four bytes of abc and a zero give three
        // characters.
        QByteArray bytes = text.data;
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        const QByteArray type = nameOf(text.type);
        if (type == "STRING" || type == "TEXT")
            return QString::fromLatin1(bytes);
        return QString::fromUtf8(bytes);
    }

    // Failed is the helper of readInto, passed on so that both record trouble alike. An offer
    // without an image to read counts as a finished clip.
    template <typename Failed>
    bool readImage(xcb_window_t window, const QHash<QByteArray, xcb_atom_t> &atoms, const QList<QByteArray> &order,
        ClipboardSnapshot &clip, const Failed &failed)
    {
        const QByteArray target = imageFormatToRead(order);
        if (target.isEmpty())
            return true;
        const Transfer image = transfer(window, atoms.value(target), limits.imageBytes);
        if (image.result != Transfer::Ok)
            return failed(image.result, target, limits.imageBytes);
        clip.png = imageAsPng(image.data, target);
        return true;
    }

    // The server gives each client a range of ids. With base 0x04200000 and mask 0x001fffff,
    // window 0x04200007 reduces to the base and is ours; 0x04400001 reduces to 0x04400000 and is
    // not. A zero mask matches nothing.
    bool isOwn(xcb_window_t owner) const
    {
        return owner != XCB_NONE && std::any_of(ownClients.cbegin(), ownClients.cend(), [&](const Client &client) {
            return client.idMask != 0 && (owner & ~client.idMask) == client.idBase;
        });
    }

    void run()
    {
        for (;;) {
            if (!next) {
                const Wait wait = waitFor({}, Clock::time_point::max());
                if (wait == Wait::Stopped || wait == Wait::Broken)
                    break;
                continue;
            }
            // Cleared before the read, so that a value found in next afterwards can only be a
            // newer change.
            current = *next;
            next.reset();
            if (isOwn(current.owner)) {
                deliver(ClipboardSnapshot(), true);
                continue;
            }
            // Nothing comes back for Replaced or Stopped. Replaced has filled next, so an empty
            // next means a stop.
            std::optional<ClipboardSnapshot> clip = readClip();
            if (clip)
                deliver(std::move(*clip), false);
            else if (!next) // stopped
                break;
            // Checked after delivery, so a clip cut off by the lost connection is still handed
            // over with its reason.
            if (xcb_connection_has_error(c)) {
                qCWarning(lcCapture) << "the clipboard reader lost its X11 connection";
                break;
            }
        }
    }
};

// The connection is filled in completely before the constructor starts the thread, which then uses
// most of it without a lock. On failure the unique_ptr closes the display connection.
std::unique_ptr<X11ClipboardReader> X11ClipboardReader::start(
    const QByteArray &display, QList<Client> ownClients, Deliver deliver, X11ReadLimits limits)
{
    auto connection = std::make_unique<Connection>();
    connection->c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (!connection->setUp())
        return nullptr;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return nullptr;
    connection->deliver = std::move(deliver);
    connection->ownClients = std::move(ownClients);
    connection->limits = limits;
    connection->wakeFd = wakeFd;
    return std::unique_ptr<X11ClipboardReader>(new X11ClipboardReader(std::move(connection), wakeFd));
}

X11ClipboardReader::X11ClipboardReader(std::unique_ptr<Connection> connection, int wakeFd)
    : m_connection(std::move(connection))
    , m_wakeFd(wakeFd)
{
    m_thread = std::thread([c = m_connection.get()] { c->run(); });
}

// Stores the flag without waking the thread: a clip passed over while fetching was off is not read
// when it comes on again.
void X11ClipboardReader::setFetching(bool fetching)
{
    m_connection->fetching = fetching;
}

void X11ClipboardReader::setIgnoredPrograms(const QStringList &names)
{
    QMutexLocker locker(&m_connection->ignoredLock);
    m_connection->ignored = names;
}

// The thread uses the connection and the descriptor until join returns, so neither may go before
// that. deliver can also be called until then, and what it refers to has to live that long.
X11ClipboardReader::~X11ClipboardReader()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    m_connection.reset();
    ::close(m_wakeFd);
}

} // namespace tavelo
