/*
 * Turns clipboard changes into history records. A change is read at once into a queued clip, the
 * host is then asked whether the content is concealed, and its answer releases clips from the
 * front of the queue, so records are made in the order of copying even when answers overtake each
 * other. Text goes to the history store; an image is checked, written into the data folder, then
 * handed to the store and to the recognition queue. A clip taken from the queue is reported by
 * clipHandled with its outcome.
 */
#include "history/clipboard_capture.h"

#include <QPointer>
#include <QTimer>

#include <QCoroFuture>

#include "core/data_folder.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "core/system_clipboard.h"
#include "history/app_state.h"
#include "history/captured_image_file.h"
#include "history/history_store.h"
#include "history/ocr_queue.h"
#include "history/snippet_store.h"
#include "models/png_check.h"
#include "models/time_form.h"

namespace tavelo {

ClipboardCapture::ClipboardCapture(AppState &state, QObject *parent) : QObject(parent), m_state(state) {}

ClipboardCapture::~ClipboardCapture()
{
    dispose();
}

void ClipboardCapture::initState()
{
    // The guard makes a repeated call harmless: a second connection would queue the same change
    // twice. After dispose() has emptied the handle, a new call connects again.
    if (!m_listener)
        m_listener = connect(&m_state.clipboard(), &SystemClipboard::changed, this,
                             &ClipboardCapture::onClipboardChanged);
    m_state.historyStore().getData();
    m_state.snippetStore().getData();
    QTimer::singleShot(kBackfillDelay, this, &ClipboardCapture::backfill);
}

void ClipboardCapture::dispose()
{
    // Only the change signal is cut. Clips already queued are still recorded when their answers
    // arrive, as long as the object lives.
    disconnect(m_listener);
    m_listener = {};
}

void ClipboardCapture::onClipboardChanged()
{
    if (!m_state.captureEnabled.read()) {
        Q_EMIT clipHandled(CaptureOutcome::CaptureOff);
        return;
    }
    // Read now: by the time the host has answered, the clipboard may hold the
    // next clip. Text wins; the image is read only when no text is offered.
    Clip clip;
    // The id finds the clip again after the wait; its place in the queue may have shifted by then.
    clip.id = m_nextId++;
    clip.text = m_state.clipboard().text();
    if (!clip.text)
        clip.png = m_state.clipboard().imagePng();
    m_clips.push_back(std::move(clip));
    // The clip must be in the queue before the question is asked: the coroutine starts running at
    // once and, given an immediate answer, looks for the clip there.
    checkConcealed(m_clips.back().id);
}

QCoro::Task<ClipboardCapture::Concealment> ClipboardCapture::askIsConcealed()
{
    const ChannelResult reply =
        co_await m_state.channels().invokeMethod(channels::kPasteboard, QStringLiteral("isConcealed"));
    switch (reply.kind) {
    case ChannelResult::Kind::MissingImplementation:
        co_return Concealment::NotConcealed; // capture works without the host's help
    case ChannelResult::Kind::Error:
        co_return Concealment::Failed;
    case ChannelResult::Kind::Success:
        break;
    }
    co_return reply.value.toBool() ? Concealment::Concealed : Concealment::NotConcealed;
}

QCoro::Task<> ClipboardCapture::checkConcealed(quint64 id)
{
    // The object may be destroyed during the wait, so no member is touched after it until this
    // guard has been checked.
    QPointer<ClipboardCapture> self(this);
    const Concealment answer = co_await askIsConcealed();
    if (!self)
        co_return;
    for (Clip &clip : m_clips)
        if (clip.id == id)
            clip.concealment = answer;
    recordReadyClips();
}

void ClipboardCapture::recordReadyClips()
{
    QPointer<ClipboardCapture> self(this);
    // A clip still waiting holds back those behind it: if clip 2 is answered before clip 1,
    // nothing is recorded until clip 1's answer comes, which then releases both in order.
    while (!m_clips.empty() && m_clips.front().concealment != Concealment::Waiting) {
        // Taken out before it is recorded, so that a nested call, for instance from a receiver of
        // clipHandled, cannot meet the same clip again.
        const Clip clip = std::move(m_clips.front());
        m_clips.pop_front();
        const CaptureOutcome outcome = record(clip);
        Q_EMIT clipHandled(outcome);
        if (!self) // a receiver may remove the component
            return;
    }
}

CaptureOutcome ClipboardCapture::record(const Clip &clip)
{
    if (clip.concealment == Concealment::Concealed)
        return CaptureOutcome::Concealed;
    if (clip.concealment == Concealment::Failed) {
        qCInfo(lcCapture) << "the concealed check failed; the clip was not recorded";
        return CaptureOutcome::CheckFailed;
    }
    if (clip.text) {
        m_state.historyStore().addTextItem(*clip.text);
        return CaptureOutcome::TextHandedToStore;
    }
    if (!clip.png)
        return CaptureOutcome::NoContent;
    if (!isCompletePng(*clip.png)) {
        qCInfo(lcCapture) << "the image on offer is not a whole PNG file (" << clip.png->size()
                          << "bytes); nothing recorded";
        return CaptureOutcome::InvalidImage;
    }
    QFileDevice::FileError error = QFileDevice::NoError;
    const std::optional<QString> path = writeCapturedImage(dataFolder(), timeFormNow(), *clip.png, &error);
    if (!path) {
        qCWarning(lcCapture).noquote() << "the copied image could not be written into" << dataFolder();
        // Only a full disk is told to the user, and once in this object's life; other write
        // failures go to the log alone.
        if (error == QFileDevice::ResourceError && !m_toldDiskFull) {
            m_toldDiskFull = true;
            m_state.showToast(QStringLiteral("The disk is full: copied images are not saved"));
        }
        return CaptureOutcome::WriteFailed;
    }
    m_state.historyStore().addImageFromPath(*path);
    m_state.ocrQueue().enqueue(*path);
    return CaptureOutcome::ImageRecorded;
}

void ClipboardCapture::backfill()
{
    if (!m_listener || !m_state.ocrEnabledFlag.read()) // stopped meanwhile, or recognition off
        return;
    // A copy: enqueueing may start a run that changes the list.
    const ClipboardItems items = m_state.historyStore().read();
    for (const ClipboardItem &item : items)
        if (item.isImage() && !item.ocrDone())
            m_state.ocrQueue().enqueue(item.text());
}

} // namespace tavelo
