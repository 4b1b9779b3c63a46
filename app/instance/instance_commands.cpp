/*
 * Answers one request line from the instance socket with a complete reply. answer decodes the line
 * and hands the request to carryOut, which acts on the window, the capture pause or the history
 * store and builds the status. Commands that need the history first go through
 * whyHistoryNotLoaded. Long work runs through runForLength on values the jobs own, while the
 * window and stores are used from the coroutine itself. A QPointer tells a resumed coroutine
 * whether this object still exists.
 */
#include "instance/instance_commands.h"

#include <QPointer>

#include <QCoroFuture>
#include <QCoroSignal>

#include <chrono>

#include "capture/app_state.h"
#include "capture/capture_pause.h"
#include "capture/copy_item_to_clipboard.h"
#include "history/history_store.h"
#include "history/long_text_work.h"
#include "instance/command_output.h"
#include "instance/instance_protocol.h"
#include "models/time_form.h"

namespace tavelo {

namespace {

// The longest a command waits for the first load; after that it is answered with NOT_LOADED.
constexpr std::chrono::seconds kLoadTimeout { 30 };

// An estimate of the work, handed to runForLength as its length; it does not have to match the
// size of the reply.
qsizetype textBytes(const ClipboardItems &records)
{
    qsizetype bytes = 0;
    for (const ClipboardItem &record : records)
        bytes += record.textUtf8().size() + record.ocrText().size();
    return bytes;
}

qsizetype textBytes(const ListedEntries &entries)
{
    qsizetype bytes = 0;
    for (const ListedEntry &entry : entries)
        bytes += entry.item.textUtf8().size() + entry.item.ocrText().size();
    return bytes;
}

QByteArray done(const QString &message = {})
{
    return encodeStatus(true, message);
}

QByteArray failed(const QString &code, const QString &message)
{
    return encodeStatus(false, message, code);
}

// An empty history gets its own wording, as count - 1 would name -1 as the oldest entry. With 5
// entries, a request for 7 is told that the oldest is 4.
QByteArray noEntry(qsizetype index, qsizetype count)
{
    return failed(QStringLiteral("NO_SUCH_ENTRY"),
        count == 0 ? QStringLiteral("there is no entry %1: the history is empty").arg(index)
                   : QStringLiteral("there is no entry %1: the newest is 0, the oldest %2").arg(index).arg(count - 1));
}

} // namespace

InstanceCommands::InstanceCommands(AppState &state, InstanceWindow &window, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_window(window)
{
}

// The request line is taken by value, so its bytes belong to the coroutine and do not depend on
// the caller's buffer while it is suspended.
QCoro::Task<QByteArray> InstanceCommands::answer(QByteArray requestLine)
{
    // A request may carry a text of tens of megabytes (add): it is read on
    // the thread pool, as are long replies below.
    QPointer<InstanceCommands> self(this);
    // Read before the line is moved into the job, which leaves requestLine without its contents.
    const qsizetype length = requestLine.size();
    auto decode = [line = std::move(requestLine)]() mutable { return decodeRequest(std::move(line)); };
    QCoro::Task<DecodedRequest> decoding = runForLength(length, std::move(decode));
    const DecodedRequest decoded = co_await decoding;
    if (!self)
        co_return QByteArray();
    if (!decoded.request) {
        // Protocol 0 means that no usable version was read, so it counts as a bad request. A
        // sender giving 2 while this side speaks 1 gets PROTOCOL_VERSION; a sender giving 1 with
        // an unknown view gets BAD_REQUEST.
        const bool otherVersion = decoded.protocol != kInstanceProtocol && decoded.protocol != 0;
        co_return failed(
            otherVersion ? QStringLiteral("PROTOCOL_VERSION") : QStringLiteral("BAD_REQUEST"), decoded.error);
    }
    QCoro::Task<QByteArray> reply = carryOut(*decoded.request);
    co_return co_await reply;
}

// The stored history arrives shortly after start; a command that comes
// earlier (`tavelo show` then `tavelo list`) waits for it. While it cannot be
// loaded at all (a load failed and is tried again later), there is nothing to
// wait for: the answer says why at once.
QCoro::Task<QByteArray> InstanceCommands::whyHistoryNotLoaded()
{
    HistoryStore &store = m_state.historyStore();
    if (!store.loaded() && store.loadFailure().isEmpty()) {
        QPointer<InstanceCommands> self(this);
        // The result of the wait is not used: whether the signal came or the time ran out, the
        // store is asked again below.
        co_await qCoro(&store, &PersistedItemList::loadEnded, kLoadTimeout);
        if (!self)
            co_return QByteArray();
    }
    if (store.loaded())
        co_return QByteArray();
    if (!store.loadFailure().isEmpty())
        co_return failed(
            QStringLiteral("NOT_LOADED"), QStringLiteral("the history cannot be loaded: %1").arg(store.loadFailure()));
    // Reached when the wait ended with neither a loaded history nor a recorded failure, as after a
    // timeout.
    co_return failed(QStringLiteral("NOT_LOADED"), QStringLiteral("the history has not finished loading"));
}

// Window and pause commands come first because they need no history and so work while it is still
// loading. The commands after them share one load check and one copy of the history.
QCoro::Task<QByteArray> InstanceCommands::carryOut(InstanceRequest request)
{
    QPointer<InstanceCommands> self(this);
    // Refers to the coroutine's own copy of the request, so the name stays valid across the awaits
    // and after the text is moved out.
    const QString &command = request.command;
    if (command == QLatin1String("activate")) {
        m_window.bringToFront();
        co_return done();
    }
    if (command == QLatin1String("show")) {
        m_window.showNextToPointer();
        co_return done();
    }
    if (command == QLatin1String("hide")) {
        m_window.hide();
        co_return done();
    }
    if (command == QLatin1String("toggle")) {
        if (m_window.isInFront())
            m_window.hide();
        else
            m_window.showNextToPointer();
        co_return done();
    }
    if (command == QLatin1String("pause") || command == QLatin1String("resume")) {
        CapturePause &pause = m_state.capturePause();
        const bool resume = command == QLatin1String("resume");
        // The decoder gives -1 seconds when the member is absent or out of range; such a pause
        // lasts until it is resumed.
        const bool timed = !resume && request.seconds > 0;
        QCoro::Task<bool> saving = resume ? pause.resume()
            : timed                       ? pause.pauseFor(std::chrono::seconds(request.seconds))
                                          : pause.pauseUntilResumed();
        const bool saved = co_await saving;
        if (!self)
            co_return QByteArray();
        if (!saved)
            co_return failed(QStringLiteral("NOT_SAVED"), QStringLiteral("the setting could not be saved"));
        if (resume)
            co_return done(QStringLiteral("Capture resumed"));
        // The end is read back from the pause rather than computed from the request, and the plain
        // message is used if there is none.
        const auto end = pause.pausedUntil();
        co_return done(timed && end ? QStringLiteral("Capture paused until %1").arg(pauseEndText(*end))
                                    : QStringLiteral("Capture paused"));
    }

    if (const QByteArray notLoaded = co_await whyHistoryNotLoaded(); !notLoaded.isEmpty())
        co_return notLoaded;
    HistoryStore &store = m_state.historyStore();
    // The index is checked and looked up in this same list, so the bounds tested are those of the
    // list the item is taken from.
    const ClipboardItems history = store.read();

    // Records are immutable and share their data: the thread pool may read them.
    if (command == QLatin1String("list") || command == QLatin1String("search")) {
        const bool search = command == QLatin1String("search");
        // Filtering a list is done here, while a search, which has to read the texts, is left to
        // the job below.
        const ListedEntries listed = search ? ListedEntries() : listEntries(history, request.view, request.limit);
        // A search reads every text; a list writes the entries it lists.
        const qsizetype bytes = search ? textBytes(history) : textBytes(listed);
        // The job captures copies and uses neither `this` nor `request`, so the reply can be
        // finished without the object.
        auto write = [history, listed, search, query = request.query] {
            // The status line comes last and is written even when nothing was found, so an empty
            // result is still a complete, successful reply.
            return encodeEntries(search ? searchEntries(history, query) : listed) + done();
        };
        QCoro::Task<QByteArray> writing = runForLength(bytes, std::move(write));
        co_return co_await writing;
    }
    if (command == QLatin1String("add")) {
        if (request.text.isEmpty())
            co_return failed(QStringLiteral("EMPTY_TEXT"), QStringLiteral("an empty text is not added"));
        // The record (its hash) is made off the UI thread too; the store then
        // only compares hashes.
        const qsizetype size = request.text.size();
        // The stamp is taken here, when the request is carried out, not when the pool gets round
        // to the job.
        auto makeRecord = [text = std::move(request.text), stamp = timeFormNow()]() mutable {
            return ClipboardItem(RecordKey(std::move(text)), stamp);
        };
        QCoro::Task<ClipboardItem> making = runForLength(size, std::move(makeRecord));
        const ClipboardItem record = co_await making;
        if (!self)
            co_return QByteArray();
        // A text the store did not add is still answered with an ok status; only the message
        // differs.
        const bool added = m_state.historyStore().addTextRecord(record);
        co_return done(added ? QStringLiteral("Added") : QStringLiteral("Already in the history"));
    }

    if (command == QLatin1String("copy") || command == QLatin1String("delete") || command == QLatin1String("pin")) {
        // A request without an index arrives as -1 and is refused here too. With 5 entries, 0 to 4
        // pass.
        if (request.index < 0 || request.index >= history.size())
            co_return noEntry(request.index, history.size());
        const ClipboardItem item = history.at(request.index);
        if (command == QLatin1String("copy")) {
            // As a click on its card: trimmed when "always trim" is on.
            const bool trim = m_state.alwaysTrimCopiedText.read();
            QCoro::Task<bool> copying = copyItemToClipboard(m_state, item, trim);
            const bool copied = co_await copying;
            if (!self)
                co_return QByteArray();
            if (!copied)
                co_return failed(
                    QStringLiteral("CLIPBOARD_REFUSED"), QStringLiteral("the clipboard refused the entry"));
            // "Trimmed" reports the setting for a text entry, even if there was nothing to trim;
            // an image gets the plain message.
            co_return done(
                trim && item.isText() ? QStringLiteral("Copied (trimmed)") : QStringLiteral("Copied to clipboard"));
        }
        if (command == QLatin1String("delete")) {
            // As the card's delete: an image's file goes with it.
            store.removeSingleItem(item.key());
            co_return done(QStringLiteral("Deleted"));
        }
        store.pinSingleItem(item.key());
        // `item` was copied before the change, so it still holds the old state: an entry that was
        // pinned has now been unpinned.
        co_return done(item.pinned() ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    }
    // An unknown name passes the load check first, so until the history is in it is answered with
    // NOT_LOADED instead.
    co_return failed(QStringLiteral("UNKNOWN_COMMAND"), QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace tavelo
