/*
 * Turns clipboard changes into history records. Each change is read at once into a queue, and the
 * host is asked whether the clip is concealed; the answer finds its clip by id and releases
 * finished clips from the front. Text then goes to the history store, while an image is written to
 * a file whose path is stored and queued for text recognition. Some time after the start, stored
 * images not yet recognised are queued as well.
 */
#include "clipboard_capture.h"

#include <QPointer>
#include <QTimer>

#include <QCoroFuture>

#include "app_state.h"
#include "clipboard_items_notifier.h"
#include "functions/captured_image_file.h"
#include "functions/time_form.h"
#include "ocr_queue.h"
#include "preference_keys.h"
#include "snippets_notifier.h"
#include "support/data_folder.h"
#include "support/method_channel.h"
#include "support/system_clipboard.h"

namespace tavelo {

ClipBoardSecondState::ClipBoardSecondState(AppState &state, QObject *parent) : QObject(parent), m_state(state) {}

ClipBoardSecondState::~ClipBoardSecondState()
{
    dispose();
}

void ClipBoardSecondState::initState()
{
    // Connecting only once keeps a repeated call from handling each change twice. Listening starts
    // before the load, and the history store merges clips that arrive while it runs.
    if (!m_listener)
        m_listener = connect(&m_state.clipboard(), &SystemClipboard::changed, this,
                             &ClipBoardSecondState::onClipboardChanged);
    m_state.clipboardNotifierProvider().getData();
    m_state.snippetsNotifierProvider().getData();
    QTimer::singleShot(kBackfillDelay, this, &ClipBoardSecondState::backfill);
}

void ClipBoardSecondState::dispose()
{
    disconnect(m_listener);
    m_listener = {};
}

void ClipBoardSecondState::onClipboardChanged()
{
    // With capture off the clipboard is not read and the host is not asked.
    if (!m_state.captureEnabledProvider.read()) {
        Q_EMIT clipHandled(CaptureOutcome::CaptureOff);
        return;
    }
    // Read now: by the time the host has answered, the clipboard may hold the
    // next clip. Text wins; the image is read only when no text is offered.
    Clip clip;
    clip.id = m_nextId++;
    clip.text = m_state.clipboard().text();
    if (!clip.text)
        clip.png = m_state.clipboard().imagePng();
    m_clips.push_back(std::move(clip));
    checkConcealed(m_clips.back().id);
}

QCoro::Task<ClipBoardSecondState::Concealment> ClipBoardSecondState::_isConcealedClip()
{
    const ChannelResult reply =
        co_await m_state.channels().invokeMethod(channels::kPasteboard, QStringLiteral("isConcealed"));
    switch (reply.kind) {
    case ChannelResult::Kind::MissingImplementation:
        co_return Concealment::NotConcealed; // capture works without the host's help
    case ChannelResult::Kind::Error:
        // A failed check is kept apart from a missing one: the clip might be concealed, so
        // record() drops it.
        co_return Concealment::Failed;
    case ChannelResult::Kind::Success:
        break;
    }
    co_return reply.value.toBool() ? Concealment::Concealed : Concealment::NotConcealed;
}

QCoro::Task<> ClipBoardSecondState::checkConcealed(quint64 id)
{
    QPointer<ClipBoardSecondState> self(this);
    const Concealment answer = co_await _isConcealedClip();
    if (!self)
        co_return;
    // The clip is looked up by id because the queue may have changed during the wait.
    for (Clip &clip : m_clips)
        if (clip.id == id)
            clip.concealment = answer;
    recordReadyClips();
}

void ClipBoardSecondState::recordReadyClips()
{
    QPointer<ClipBoardSecondState> self(this);
    // Clips are recorded in the order they were copied, whatever the order of the answers. If clip
    // 2 is answered before clip 1, nothing happens yet; the answer for clip 1 then records 1 and
    // 2, leaving 2 on top.
    while (!m_clips.empty() && m_clips.front().concealment != Concealment::Waiting) {
        const Clip clip = std::move(m_clips.front());
        // Taken out before it is recorded and announced, so a receiver that causes another pass
        // cannot record it twice.
        m_clips.pop_front();
        const CaptureOutcome outcome = record(clip);
        Q_EMIT clipHandled(outcome);
        if (!self) // a receiver may remove the component
            return;
    }
}

CaptureOutcome ClipBoardSecondState::record(const Clip &clip)
{
    if (clip.concealment == Concealment::Concealed)
        return CaptureOutcome::Concealed;
    if (clip.concealment == Concealment::Failed)
        return CaptureOutcome::CheckFailed;
    if (clip.text) {
        m_state.clipboardNotifierProvider().addTextItem(*clip.text);
        // The outcome says only that the text was handed over: the store ignores empty text and
        // text it already holds.
        return CaptureOutcome::TextHandedToStore;
    }
    if (!clip.png)
        return CaptureOutcome::NoContent;
    const std::optional<QString> path = writeCapturedImage(dataFolder(), timeFormNow(), *clip.png);
    if (!path)
        return CaptureOutcome::WriteFailed;
    // The file is written first, so a failed write leaves no record pointing at nothing. The
    // record goes in before the path is queued, since setOcrResult() changes only records already
    // in the list.
    m_state.clipboardNotifierProvider().addImageFromPath(*path);
    m_state.ocrQueueProvider().enqueue(*path);
    return CaptureOutcome::ImageRecorded;
}

void ClipBoardSecondState::backfill()
{
    // The timer is not cancelled by dispose(), so the cleared listener is what tells that capture
    // has stopped.
    if (!m_listener || !m_state.ocrEnabledFlagProvider.read()) // stopped meanwhile, or recognition off
        return;
    // A copy: enqueueing may start a run that changes the list.
    const ClipboardItems items = m_state.clipboardNotifierProvider().read();
    for (const ClipboardItem &item : items)
        if (item.isImage() && !item.ocrDone())
            m_state.ocrQueueProvider().enqueue(item.text());
}

QCoro::Task<> setCaptureEnabled(AppState &state, bool enabled)
{
    // The cell changes first, so capture follows the switch at once and does not wait for the
    // preference to be saved.
    state.captureEnabledProvider.write(enabled);
    co_await state.prefs().setBool(prefkeys::kCaptureEnabled, enabled);
}

} // namespace tavelo
