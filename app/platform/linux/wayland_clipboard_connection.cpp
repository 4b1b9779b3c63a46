/*
 * Follows and sets the Wayland clipboard on a connection and a thread of its own. start runs setUp
 * on the calling thread and starts the new one only if a data-control device was obtained; run
 * then waits in step for events, and selectionChanged leaves the newest offer in next for readClip
 * to read. Reading an owner's pipe, writing to other programs and setting selections all go
 * through step, so one slow program does not stall the rest. While the thread runs, others touch
 * only the atomics, the queue under its mutex and wakeFd.
 */
#include "platform/linux/wayland_clipboard_connection.h"

#include <QHash>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include "core/logging.h"
#include "platform/linux/clip_formats.h"
#include "platform/linux/wayland_data_control_binding.h"
#include "platform/linux/wayland_pipe_transfer.h"

namespace tavelo {

namespace {

using Clock = std::chrono::steady_clock;

// The MIME names of a plain text, best first.
const QList<QByteArray> &textFormats()
{
    static const QList<QByteArray> names { "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT" };
    return names;
}

// What one read through a pipe gave.
struct Transfer {
    // Replaced, Stopped and Broken end a read without a clip; TimedOut, TooLarge and NoPipe are
    // delivered with a text from transferProblem.
    enum Result { Ok, TimedOut, TooLarge, NoPipe, Replaced, Stopped, Broken } result = Broken;
    QByteArray data;
};

QString transferProblem(Transfer::Result result, const QByteArray &mimeType, qsizetype limit)
{
    switch (result) {
    case Transfer::TimedOut:
        return QStringLiteral("its owner did not send %1 in time").arg(QString::fromUtf8(mimeType));
    case Transfer::TooLarge:
        return QStringLiteral("%1 is larger than %2 MiB").arg(QString::fromUtf8(mimeType)).arg(limit >> 20);
    case Transfer::NoPipe:
        return QStringLiteral("no pipe could be opened to read %1").arg(QString::fromUtf8(mimeType));
    default:
        return QStringLiteral("the connection to the Wayland compositor failed");
    }
}

int millisecondsUntil(Clock::time_point deadline)
{
    // The result is a timeout for poll, where -1 waits without limit.
    if (deadline == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // duration_cast rounds down, so 1 ms is added: with 2.4 ms left poll waits 3 ms, not 2, which
    // would wake it before the deadline. The cap keeps the value inside an int; a longer wait
    // takes several passes.
    return left <= 0 ? 0 : int(std::min<long long>(left + 1, 60000));
}

// How one pass of the event loop ended.
enum class Step { Events, InputReady, TimedOut, Stopped, Broken };

} // namespace

// The thread's connection and everything it does with it.
struct WaylandClipboardConnection::Connection final : DataControlEvents {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    std::unique_ptr<DataControlBinding> binding;
    wl_proxy *device = nullptr;
    Deliver deliver;
    int wakeFd = -1;

    // Globals seen at the start.
    uint32_t seatName = 0;
    QHash<QByteArray, uint32_t> managers;

    std::mutex mutex; // guards `queued`
    std::vector<QList<Format>> queued; // selections asked for, not yet set
    std::atomic<bool> stopping { false };
    std::atomic<bool> alive { true };
    std::atomic<bool> fetching { true }; // false: clips are passed on unread
    bool finished = false; // the device was withdrawn

    QHash<wl_proxy *, QList<QByteArray>> offers; // announced offers and their formats
    std::optional<wl_proxy *> next; // the newest selection not yet read (null: empty)
    QHash<wl_proxy *, QList<Format>> sources; // this program's live clips
    std::vector<PipeWriter> outgoing;
    Clock::time_point clipDeadline = Clock::time_point::max();

    // Runs after the thread was joined or after a failed setUp, so any of the pointers may still
    // be null. The protocol objects are destroyed before the connection they belong to.
    ~Connection()
    {
        for (const PipeWriter &out : outgoing)
            ::close(out.fd);
        if (display && binding) {
            for (auto it = offers.cbegin(); it != offers.cend(); ++it)
                binding->destroyOffer(it.key());
            for (auto it = sources.cbegin(); it != sources.cend(); ++it)
                binding->destroySource(it.key());
            if (device)
                binding->destroyDevice(device);
            binding.reset();
        }
        if (display) {
            if (seat)
                wl_proxy_destroy(reinterpret_cast<wl_proxy *>(seat));
            if (registry)
                wl_registry_destroy(registry);
            wl_display_disconnect(display);
        }
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // DataControlEvents
    void offerAnnounced(wl_proxy *offer) override { offers.insert(offer, {}); }
    void offerFormat(wl_proxy *offer, const char *mimeType) override
    {
        auto it = offers.find(offer);
        // The cap bounds what one offer can make this program store. Formats beyond it, or for an
        // offer no longer known, are ignored.
        if (it != offers.end() && it->size() < 1000)
            it->append(QByteArray(mimeType));
    }
    void selectionChanged(wl_proxy *offer) override
    {
        // run takes an offer out of next before reading it, so only unread ones are dropped here:
        // if A and then B arrive, A is destroyed and B stays. A null offer is stored too and means
        // an empty clipboard, while an empty optional means nothing new.
        if (next && *next && *next != offer)
            dropOffer(*next); // replaced before it was read
        next = offer;
    }
    void primarySelectionChanged(wl_proxy *offer) override
    {
        // The primary selection is not followed, but its offer is still an object that has to be
        // destroyed.
        if (offer)
            dropOffer(offer);
    }
    void deviceFinished() override { finished = true; }
    void sendRequested(wl_proxy *source, const char *mimeType, int fd) override
    {
        const QByteArray wanted(mimeType);
        for (const Format &format : sources.value(source)) {
            if (format.first != wanted)
                continue;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            // Only queued here: step polls the pipe and serveOutgoing writes when the reader has
            // room. The descriptor is non-blocking so that a slow reader cannot hold the thread.
            outgoing.push_back(PipeWriter { fd, format.second, 0, Clock::now() + kClipTimeout });
            return;
        }
        ::close(fd); // not a format of this clip: the reader gets nothing
    }
    void sourceCancelled(wl_proxy *source) override
    {
        // This clip is no longer the selection. Transfers already in outgoing go on, since
        // serveOutgoing does not look at sources.
        binding->destroySource(source);
        sources.remove(source);
    }

    void dropOffer(wl_proxy *offer)
    {
        binding->destroyOffer(offer);
        offers.remove(offer);
    }

    static void onGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t)
    {
        auto *self = static_cast<Connection *>(data);
        const QByteArray found(interface);
        // The first seat announced is the one used; 0 stands for none seen yet.
        if (found == wl_seat_interface.name && self->seatName == 0)
            self->seatName = name;
        for (std::string_view manager : kDataControlManagers)
            if (found == QByteArray(manager.data(), qsizetype(manager.size())))
                self->managers.insert(found, name);
    }
    static void onGlobalRemove(void *, wl_registry *, uint32_t) { }
    // libwayland keeps the pointer to the listener, so the listener has to outlive the registry.
    static constexpr wl_registry_listener kRegistryListener { &onGlobal, &onGlobalRemove };

    Found setUp()
    {
        display = wl_display_connect(nullptr);
        if (!display)
            return Found::NoCompositor;
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        // The round trip ends once the compositor has handled the registry request, so its globals
        // have been announced by then.
        if (wl_display_roundtrip(display) < 0)
            return Found::NoCompositor;
        // When the compositor offers several managers, the order of kDataControlManagers decides:
        // the loop stops at the first one found.
        for (std::string_view manager : kDataControlManagers) {
            const auto it = managers.constFind(QByteArray(manager.data(), qsizetype(manager.size())));
            if (it == managers.cend() || seatName == 0)
                continue;
            binding = createDataControlBinding(manager, *this);
            binding->bind(registry, *it);
            break;
        }
        if (!binding)
            return Found::NoDataControl;
        seat = static_cast<wl_seat *>(wl_registry_bind(registry, seatName, &wl_seat_interface, 1));
        device = binding->getDevice(seat);
        // The device reports the present selection at once; that clip was
        // copied before this program started, so it is not taken.
        if (wl_display_roundtrip(display) < 0 || finished)
            return Found::NoDataControl;
        if (next && *next)
            dropOffer(*next);
        // Cleared also when the clipboard was reported empty, or run would deliver that as a
        // change.
        next.reset();
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return wakeFd < 0 ? Found::NoCompositor : Found::DataControl;
    }

    Step broken()
    {
        alive = false;
        return Step::Broken;
    }

    // One pass of the event loop: sends what is pending, waits until the
    // compositor, a reader of ours, the UI thread or `input` (when not -1)
    // has something or `deadline` passes, and handles what came.
    Step step(int input, Clock::time_point deadline)
    {
        if (stopping)
            return Step::Stopped;
        // This call fails while events are queued; they are handled first, as poll would not wake
        // for them. Once it succeeds, each way out has to go through wl_display_read_events or
        // wl_display_cancel_read.
        if (wl_display_prepare_read(display) != 0) // events are queued already
            return wl_display_dispatch_pending(display) < 0 ? broken() : Step::Events;
        const bool flushLater = wl_display_flush(display) < 0;
        // EAGAIN means that the socket is full: the rest stays buffered, and POLLOUT below wakes
        // the loop when it can go out.
        if (flushLater && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return broken();
        }
        std::vector<pollfd> fds;
        // The places are fixed: 0 is the compositor, 1 wakeFd, 2 input, and from 3 on come the
        // writers in the order of outgoing. The indexes below and in serveOutgoing rely on this.
        fds.push_back({ wl_display_get_fd(display), short(POLLIN | (flushLater ? POLLOUT : 0)), 0 });
        fds.push_back({ wakeFd, POLLIN, 0 });
        fds.push_back({ input, POLLIN, 0 }); // poll ignores a negative fd
        Clock::time_point wake = deadline;
        for (const PipeWriter &out : outgoing) {
            fds.push_back({ out.fd, POLLOUT, 0 });
            wake = std::min(wake, out.deadline);
        }
        if (::poll(fds.data(), nfds_t(fds.size()), millisecondsUntil(wake)) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return broken();
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0)
                return broken();
        } else {
            wl_display_cancel_read(display);
            if (fds[0].revents & (POLLERR | POLLHUP))
                return broken();
        }
        if (wl_display_dispatch_pending(display) < 0)
            return broken();
        // The dispatch above may have added writers through sendRequested, so the count is taken
        // from fds: five entries mean that two writers were polled.
        serveOutgoing(fds, fds.size() - 3);
        if (fds[1].revents & POLLIN) {
            // Reading sets the eventfd's counter back to zero. Several writes may have merged into
            // one wake-up, which is why the whole queue is taken.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
            if (stopping)
                return Step::Stopped;
            setQueuedSelections();
        }
        if (finished)
            return broken();
        // Any event counts, including POLLHUP, by which a pipe shows that its writer has closed.
        if (input >= 0 && fds[2].revents)
            return Step::InputReady;
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
            return Step::TimedOut;
        return Step::Events;
    }

    // Writes to the readers polled (the first `polled` of `outgoing`; those
    // asked for meanwhile come next time), and gives up on stalled ones.
    void serveOutgoing(const std::vector<pollfd> &fds, size_t polled)
    {
        const Clock::time_point now = Clock::now();
        std::vector<PipeWriter> kept;
        for (size_t i = 0; i < outgoing.size(); ++i) {
            PipeWriter &out = outgoing[i];
            bool done = now >= out.deadline; // a reader that stopped reading
            // The test of i comes before the index: a writer added since the poll has no entry,
            // and fds[3 + i] would lie past the end.
            if (!done && i < polled && (fds[3 + i].revents & (POLLOUT | POLLERR | POLLHUP)))
                done = out.writeSome(kClipTimeout) != PipeWriter::Result::Waiting;
            if (done)
                ::close(out.fd);
            else
                kept.push_back(std::move(out));
        }
        outgoing = std::move(kept);
    }

    void setQueuedSelections()
    {
        std::vector<QList<Format>> clips;
        {
            const std::lock_guard lock(mutex);
            // Swapped out so that the lock is held only briefly and a caller of setSelection does
            // not wait for the Wayland calls below.
            clips.swap(queued);
        }
        for (QList<Format> &formats : clips) {
            wl_proxy *source = binding->createSource();
            // The formats have to be offered before setSelection; the protocol does not allow
            // adding them afterwards. Storing the source last is early enough, since requests for
            // its data are dispatched later on this same thread. With several clips queued, the
            // last becomes the selection.
            for (const Format &format : formats)
                binding->offer(source, format.first.constData());
            binding->setSelection(device, source);
            sources.insert(source, std::move(formats));
        }
    }

    // Asks for the offer's data in `mimeType` and reads it through a pipe.
    Transfer receive(wl_proxy *offer, const QByteArray &mimeType, qsizetype limit)
    {
        Transfer t;
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            t.result = Transfer::NoPipe;
            return t;
        }
        // The request leaves with the next flush, in step. Our own write end has to be closed
        // before the reading, or the pipe would never report its end.
        binding->receive(offer, mimeType.constData(), pipe[1]);
        ::close(pipe[1]); // the request carries its own copy
        t.result = readPipe(pipe[0], limit, t.data);
        ::close(pipe[0]);
        return t;
    }

    // A clip replaced while it is read is still read to its end: the
    // compositor forwards a read only while the clip's owner holds it, so
    // what comes whole is that clip's. A read that ends empty or stalls
    // after the replacement means the owner let go: the clip is dropped.
    Transfer::Result readPipe(int fd, qsizetype limit, QByteArray &data)
    {
        // Two limits apply: this one starts again whenever bytes arrive and catches an owner that
        // falls silent, while clipDeadline stays put and bounds the whole clip, markers included.
        Clock::time_point deadline = Clock::now() + kRequestTimeout;
        for (;;) {
            // Waiting through step keeps the writers served. If the offer is this program's own
            // clip, this same thread has to write what it reads here, and a blocking read would
            // never end.
            const Step s = step(fd, std::min(deadline, clipDeadline));
            switch (s) {
            case Step::Stopped:
                return Transfer::Stopped;
            case Step::Broken:
                return Transfer::Broken;
            case Step::TimedOut:
                return next ? Transfer::Replaced : Transfer::TimedOut;
            case Step::Events:
                continue;
            case Step::InputReady:
                break;
            }
            bool progressed = false;
            switch (readAvailable(fd, limit, data, progressed)) {
            case PipeRead::Ended:
                return next && data.isEmpty() ? Transfer::Replaced : Transfer::Ok;
            case PipeRead::TooLarge:
                return Transfer::TooLarge;
            case PipeRead::Failed:
                return Transfer::Broken;
            case PipeRead::Waiting:
                break;
            }
            if (progressed)
                deadline = Clock::now() + kRequestTimeout;
        }
    }

    // Reads the clip of `offer` whole, or says why it could not; nothing
    // when it was replaced meanwhile or the connection ended.
    std::optional<ClipboardSnapshot> readClip(wl_proxy *offer)
    {
        ClipboardSnapshot clip;
        // A copy, because the reads below dispatch events that can change offers.
        const QList<QByteArray> mimeTypes = offers.value(offer);
        for (const QByteArray &mimeType : mimeTypes) {
            const QString format = clipFormatOf(mimeType);
            if (!clip.formats.contains(format))
                clip.formats.append(format);
        }
        // Tested before any pipe is opened: a paused clip is passed on with its format names only.
        if (!fetching) {
            clip.withheld = ClipboardSnapshot::Withheld::WhilePaused;
            return clip;
        }
        clipDeadline = Clock::now() + kClipTimeout;
        // Turns a failed read into readClip's result. A replaced, stopped or broken read says
        // nothing about the clip and gives no snapshot. A timeout counts as TooSlow once the time
        // for the whole clip is used up, and as NoAnswer when the owner was silent for
        // kRequestTimeout before that.
        const auto failed = [&](Transfer::Result result, const QByteArray &mimeType,
                                qsizetype limit) -> std::optional<ClipboardSnapshot> {
            if (result == Transfer::Replaced || result == Transfer::Stopped || result == Transfer::Broken)
                return std::nullopt;
            clip.unreadable = transferProblem(result, mimeType, limit);
            // Data control does not say which program offered a clip.
            if (result == Transfer::TooLarge)
                clip.readProblem = ClipboardSnapshot::ReadProblem::TooLarge;
            else if (result == Transfer::TimedOut)
                clip.readProblem = Clock::now() >= clipDeadline ? ClipboardSnapshot::ReadProblem::TooSlow
                                                                : ClipboardSnapshot::ReadProblem::NoAnswer;
            return clip;
        };

        // The markers are read before the content, since their values can show the clip to be
        // concealed. If one cannot be read, the function returns, so content is not fetched
        // without that check.
        for (const QString &marker : kClipboardMarkerFormats) {
            const QByteArray name = marker.toUtf8();
            if (!mimeTypes.contains(name))
                continue;
            const Transfer value = receive(offer, name, kMaxMarkerBytes);
            if (value.result != Transfer::Ok)
                return failed(value.result, name, kMaxMarkerBytes);
            clip.markers.insert(marker, value.data);
        }
        if (isConcealedByFormats(clip.formats, clip.markers)) {
            clip.withheld = ClipboardSnapshot::Withheld::Concealed; // a secret is never read in
            return clip;
        }
        // Tested again because reading the markers takes time, and setFetching may have been
        // called from another thread meanwhile.
        if (!fetching) {
            clip.withheld = ClipboardSnapshot::Withheld::WhilePaused;
            return clip;
        }

        // Only the first of these names that is offered gets read; a failure does not fall back to
        // the next. A clip that offers a text never reaches the image part below.
        for (const QByteArray &name : textFormats()) {
            if (!mimeTypes.contains(name))
                continue;
            Transfer text = receive(offer, name, kMaxTextBytes);
            if (text.result != Transfer::Ok)
                return failed(text.result, name, kMaxTextBytes);
            // One closing NUL byte is not part of the text: four bytes "abc" and NUL become "abc".
            if (text.data.endsWith('\0'))
                text.data.chop(1);
            clip.text = QString::fromUtf8(text.data);
            return clip;
        }

        const QByteArray image = imageFormatToRead(mimeTypes);
        if (image.isEmpty())
            return clip;
        const Transfer data = receive(offer, image, kMaxImageBytes);
        if (data.result != Transfer::Ok)
            return failed(data.result, image, kMaxImageBytes);
        clip.png = imageAsPng(data.data, image);
        return clip;
    }

    void run()
    {
        // Needed before any writing: a write to a pipe whose reader has gone raises SIGPIPE, which
        // by default ends the process.
        blockBrokenPipeSignal();
        for (;;) {
            if (!next) {
                const Step s = step(-1, Clock::time_point::max());
                if (s == Step::Stopped || s == Step::Broken)
                    break;
                continue;
            }
            wl_proxy *offer = *next;
            // Emptied before the read, so that a value found in next during it means a newer
            // selection; readPipe depends on this.
            next.reset();
            if (!offer) { // the owner went away: the clipboard is empty
                deliver(ClipboardSnapshot());
                continue;
            }
            std::optional<ClipboardSnapshot> clip = readClip(offer);
            clipDeadline = Clock::time_point::max();
            dropOffer(offer);
            // deliver is called on this thread, not on the one that called start. Without a clip
            // but with next set, the clip was replaced and the loop goes on to the newer one.
            if (clip)
                deliver(std::move(*clip));
            else if (!next) // stopped, or the connection ended
                break;
        }
        // A stop asked for by the destructor leaves alive true, so it logs nothing.
        if (!alive)
            qCWarning(lcCapture).noquote() << lossNotice();
    }

    QString lossNotice() const
    {
        const QString stopped = QStringLiteral("capture and copy-back through its clipboard have stopped");
        if (finished)
            return QStringLiteral("the Wayland compositor withdrew its seat's clipboard: ") + stopped;
        const int error = wl_display_get_error(display);
        return QStringLiteral("the Wayland compositor went away (%1): ")
                   .arg(error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("connection closed"))
            + stopped;
    }
};

WaylandClipboardConnection::WaylandClipboardConnection(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
    // The thread holds a plain pointer, which stays valid because the destructor joins the thread
    // before m_connection is released.
    m_thread = std::thread([c = m_connection.get()] { c->run(); });
}

std::unique_ptr<WaylandClipboardConnection> WaylandClipboardConnection::start(Deliver deliver, Found *found)
{
    auto connection = std::make_unique<Connection>();
    // Blocks the caller for the round trips to the compositor. On failure the Connection's
    // destructor releases whatever was set up.
    const Found what = connection->setUp();
    if (found)
        *found = what;
    if (what != Found::DataControl)
        return nullptr;
    // Stored before the thread starts, so run can use it without a lock.
    connection->deliver = std::move(deliver);
    return std::unique_ptr<WaylandClipboardConnection>(new WaylandClipboardConnection(std::move(connection)));
}

WaylandClipboardConnection::~WaylandClipboardConnection()
{
    // Set before the write, so the thread sees it when the write wakes it. join then waits for run
    // to return, including a deliver call in progress.
    m_connection->stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_connection->wakeFd, &one, sizeof one);
    m_thread.join();
}

void WaylandClipboardConnection::setFetching(bool fetching)
{
    // Takes effect at readClip's next test; a text or image already being read is still delivered.
    m_connection->fetching = fetching;
}

bool WaylandClipboardConnection::setSelection(QList<Format> formats)
{
    if (!m_connection->alive)
        return false;
    {
        const std::lock_guard lock(m_connection->mutex);
        m_connection->queued.push_back(std::move(formats));
    }
    // Written after the queue was filled, as the thread takes the queue once this wakes it. True
    // means that the clip was handed over, not that the compositor has it yet.
    const uint64_t one = 1;
    return ::write(m_connection->wakeFd, &one, sizeof one) == sizeof one;
}

} // namespace tavelo
