/*
 * Answers one command line sent to the running instance with the bytes of a reply. The line is
 * decoded first, then carryOut runs the command against the window, the capture setting or the
 * history. Window and capture commands come before the wait for the stored history, so they work
 * while it is still loading; the others need the loaded list. A reply ends with one status line,
 * preceded by entry lines for `list` and `search`.
 */
#include "history/instance_commands.h"

#include <QPointer>

#include <QCoroFuture>
#include <QCoroSignal>

#include <algorithm>
#include <chrono>

#include "history/app_state.h"
#include "history/command_output.h"
#include "history/copy_item_to_clipboard.h"
#include "history/history_store.h"
#include "history/instance_protocol.h"

namespace tavelo {

namespace {

// Limits how long a command waits for a load attempt to end before it is answered with NOT_LOADED.
constexpr std::chrono::seconds kLoadTimeout { 30 };

QByteArray entries(const ListedEntries &listed)
{
    QByteArray out;
    for (const ListedEntry &entry : listed)
        out += encodeEntry(entry.index, entry.item);
    return out;
}

QByteArray done(const QString &message = {})
{
    return encodeStatus(true, message);
}

QByteArray failed(const QString &code, const QString &message)
{
    return encodeStatus(false, message, code);
}

// Indexes count from the newest, so with 3 entries the message names 0 as the newest and 2 as the
// oldest. An empty history has no such range and gets its own wording.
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

QCoro::Task<QByteArray> InstanceCommands::answer(QByteArray requestLine)
{
    const DecodedRequest decoded = decodeRequest(requestLine);
    if (!decoded.request) {
        // Protocol 0 means that no usable number was sent, as with text that is not JSON, and
        // counts as a bad request. Only a different, non-zero number is reported as a version
        // mismatch.
        const bool otherVersion = decoded.protocol != kInstanceProtocol && decoded.protocol != 0;
        co_return failed(
            otherVersion ? QStringLiteral("PROTOCOL_VERSION") : QStringLiteral("BAD_REQUEST"), decoded.error);
    }
    co_return co_await carryOut(*decoded.request);
}

// The stored history arrives shortly after start; a command that comes
// earlier (`tavelo show` then `tavelo list`) waits for it. While it cannot be
// loaded at all (a load failed and is tried again later), there is nothing to
// wait for: the answer says why at once.
QCoro::Task<QByteArray> InstanceCommands::whyHistoryNotLoaded()
{
    HistoryStore &store = m_state.historyStore();
    // Waits only while the outcome is open: neither loaded nor failed so far.
    if (!store.loaded() && store.loadFailure().isEmpty()) {
        QPointer<InstanceCommands> self(this);
        co_await qCoro(&store, &PersistedItemList::loadAttemptEnded, kLoadTimeout);
        if (!self)
            co_return QByteArray();
    }
    // An empty answer means that the history is loaded and the command may go on.
    if (store.loaded())
        co_return QByteArray();
    if (!store.loadFailure().isEmpty())
        co_return failed(QStringLiteral("NOT_LOADED"),
                         QStringLiteral("the history cannot be loaded: %1").arg(store.loadFailure()));
    // Reached when the wait ran out with the load still going.
    co_return failed(QStringLiteral("NOT_LOADED"), QStringLiteral("the history has not finished loading"));
}

// The request is taken by value: it then lives in the coroutine's frame, and `command`, a
// reference into it, stays valid across each co_await.
QCoro::Task<QByteArray> InstanceCommands::carryOut(InstanceRequest request)
{
    QPointer<InstanceCommands> self(this);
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
        const bool capture = command == QLatin1String("resume");
        const bool saved = co_await m_state.captureEnabled.save(m_state.prefs(), capture);
        // The object may have been destroyed while the save was awaited, so `self` is checked
        // before anything else is done.
        if (!self)
            co_return QByteArray();
        co_return saved ? done(capture ? QStringLiteral("Capture resumed") : QStringLiteral("Capture paused"))
                        : failed(QStringLiteral("NOT_SAVED"), QStringLiteral("the setting could not be saved"));
    }

    if (const QByteArray notLoaded = co_await whyHistoryNotLoaded(); !notLoaded.isEmpty())
        co_return notLoaded;
    HistoryStore &store = m_state.historyStore();
    // A copy from before the command runs. The changes below replace the store's list, while the
    // lookups and messages keep using this state.
    const ClipboardItems history = store.read();

    // With no matching entries the reply is just the status line.
    if (command == QLatin1String("list"))
        co_return entries(listEntries(history, request.view, request.limit)) + done();
    if (command == QLatin1String("search"))
        co_return entries(searchEntries(history, request.query)) + done();
    if (command == QLatin1String("add")) {
        if (request.text.isEmpty())
            co_return failed(QStringLiteral("EMPTY_TEXT"), QStringLiteral("an empty text is not added"));
        const QByteArray utf8 = request.text.toUtf8();
        // Worked out before the addition because addTextItem does not report whether it added
        // anything; afterwards the text would be found in either case.
        const bool known = std::any_of(
            history.cbegin(), history.cend(), [&](const ClipboardItem &item) { return item.hasTextUtf8(utf8); });
        store.addTextItem(request.text);
        co_return done(known ? QStringLiteral("Already in the history") : QStringLiteral("Added"));
    }

    if (command == QLatin1String("copy") || command == QLatin1String("delete") || command == QLatin1String("pin")) {
        // A request without an index decodes to -1 and is refused here too, as is any index when
        // the history is empty.
        if (request.index < 0 || request.index >= history.size())
            co_return noEntry(request.index, history.size());
        const ClipboardItem item = history.at(request.index);
        if (command == QLatin1String("copy")) {
            // As a click on its card: trimmed when "always trim" is on.
            const bool trim = m_state.alwaysTrimCopiedText.read();
            if (!copyItemToClipboard(m_state, item, trim))
                co_return failed(
                    QStringLiteral("CLIPBOARD_REFUSED"), QStringLiteral("the clipboard refused the entry"));
            // The wording follows the setting and the type of the entry, not whether the trim
            // changed the text.
            co_return done(
                trim && item.isText() ? QStringLiteral("Copied (trimmed)") : QStringLiteral("Copied to clipboard"));
        }
        if (command == QLatin1String("delete")) {
            // As the card's delete: an image's file goes with it.
            store.removeSingleItem(item.text());
            co_return done(QStringLiteral("Deleted"));
        }
        store.pinSingleItem(item.text());
        // `item` still has the state from before the toggle, so pinned() being true means that it
        // has just been unpinned.
        co_return done(item.pinned() ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    }
    co_return failed(QStringLiteral("UNKNOWN_COMMAND"), QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace tavelo
