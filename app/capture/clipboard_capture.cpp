#include "capture/clipboard_capture.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <QCoroFuture>

#include "capture/app_state.h"
#include "capture/captured_image_file.h"
#include "capture/ocr_queue.h"
#include "core/data_folder.h"
#include "core/ignored_programs.h"
#include "core/logging.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "core/system_clipboard.h"
#include "history/history_store.h"
#include "history/long_text_work.h"
#include "history/snippet_store.h"
#include "models/png_check.h"
#include "models/time_form.h"

namespace tavelo {

ClipboardCapture::ClipboardCapture(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // While capture is off the reader need not read what is copied.
    m_state.captureEnabled.watch(this, [this](const bool &on) {
        if (m_settingsRead)
            m_state.clipboard().setFetching(on);
    });
    // The list applies from the start (its default too): a reader that can
    // tell the owner asks an ignored program for nothing.
    m_state.ignoredPrograms.watch(
        this, [this](const QString &text) { m_state.clipboard().setIgnoredPrograms(ignoredProgramsFromText(text)); });
    m_state.clipboard().setIgnoredPrograms(ignoredProgramsFromText(m_state.ignoredPrograms.read()));
    m_state.settingsLoaded.watch(this, [this](const bool &loaded) {
        if (loaded && !m_settingsRead)
            settingsRead();
    });
    m_backfillTimer = new QTimer(this);
    m_backfillTimer->setSingleShot(true);
    connect(m_backfillTimer, &QTimer::timeout, this,
        [this] { m_state.historyStore().whenLoaded(this, [this] { backfill(); }); });
}

ClipboardCapture::~ClipboardCapture()
{
    dispose();
}

void ClipboardCapture::initState()
{
    ++m_starts;
    if (!m_settingsRead && m_state.settingsLoaded.read())
        settingsRead();
    if (!m_listener)
        m_listener
            = connect(&m_state.clipboard(), &SystemClipboard::changed, this, &ClipboardCapture::onClipboardChanged);
    // The stores load once the saved settings are in (settingsRead), so the
    // history's cap holds its stored value before any record can be added.
    m_loadWanted = true;
    if (m_settingsRead)
        loadStores();
    m_backfillTimer->start(m_backfillDelay);
}

void ClipboardCapture::loadStores()
{
    m_state.historyStore().getData();
    m_state.snippetStore().getData();
}

void ClipboardCapture::dispose()
{
    disconnect(m_listener);
    m_listener = {};
}

void ClipboardCapture::settingsRead()
{
    m_settingsRead = true;
    m_state.clipboard().setFetching(m_state.captureEnabled.read());
    if (m_loadWanted)
        loadStores();
    const std::vector<ClipboardSnapshot> held = std::exchange(m_heldClips, {});
    for (const ClipboardSnapshot &snapshot : held)
        onClipboardChanged(snapshot);
}

void ClipboardCapture::onClipboardChanged(const ClipboardSnapshot &snapshot)
{
    if (!m_settingsRead) {
        m_heldClips.push_back(snapshot);
        return;
    }
    if (!snapshot.ownerProgram.isEmpty()) {
        QStringList recent = m_state.recentCopyingPrograms.read();
        recent.removeAll(snapshot.ownerProgram);
        recent.prepend(snapshot.ownerProgram);
        m_state.recentCopyingPrograms.write(recent.mid(0, AppState::kRecentProgramsKept));
    }
    // A change the reader saw while capture was off comes without its data,
    // even if capture is back on by the time it arrives: it is not recorded.
    if (!m_state.captureEnabled.read() || snapshot.withheld == ClipboardSnapshot::Withheld::WhilePaused) {
        finish(snapshot, CaptureOutcome::CaptureOff);
        return;
    }
    if (snapshot.withheld == ClipboardSnapshot::Withheld::IgnoredProgram
        || isIgnoredProgram(snapshot.ownerNames, ignoredProgramsFromText(m_state.ignoredPrograms.read()))) {
        finish(snapshot, CaptureOutcome::IgnoredProgram);
        return;
    }
    Clip clip;
    clip.id = m_nextId++;
    clip.snapshot = snapshot;
    const bool readable = snapshot.readable();
    if (!readable) // nothing to ask about; it keeps its place in the line
        clip.concealment = Concealment::NotConcealed;
    m_clips.push_back(std::move(clip));
    if (!readable) {
        recordReadyClips();
        return;
    }
    // The host judges this clip by the formats it offered, not by whatever
    // the clipboard holds by the time the question arrives.
    QVariantMap markers;
    for (auto it = snapshot.markers.cbegin(); it != snapshot.markers.cend(); ++it)
        markers.insert(it.key(), it.value());
    checkConcealed(m_clips.back().id,
        QVariantMap { { QStringLiteral("formats"), snapshot.formats }, { QStringLiteral("markers"), markers } });
}

QCoro::Task<ClipboardCapture::Concealment> ClipboardCapture::askIsConcealed(QVariantMap arguments)
{
    const ChannelResult reply
        = co_await m_state.channels().invokeMethod(channels::kPasteboard, QStringLiteral("isConcealed"), arguments);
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

QCoro::Task<> ClipboardCapture::checkConcealed(quint64 id, QVariantMap arguments)
{
    QPointer<ClipboardCapture> self(this);
    const Concealment answer = co_await askIsConcealed(std::move(arguments));
    if (!self)
        co_return;
    for (Clip &clip : m_clips)
        if (clip.id == id)
            clip.concealment = answer;
    recordReadyClips();
}

QCoro::Task<> ClipboardCapture::recordReadyClips()
{
    if (m_recording) // the pass under way takes these clips too, in order
        co_return;
    m_recording = true;
    QPointer<ClipboardCapture> self(this);
    while (!m_clips.empty() && m_clips.front().concealment != Concealment::Waiting) {
        const Clip clip = std::move(m_clips.front());
        m_clips.pop_front();
        std::optional<CaptureOutcome> outcome = settle(clip);
        if (!outcome) {
            QCoro::Task<CaptureOutcome> recording = clip.snapshot.text
                ? recordLongText(*clip.snapshot.text, clip.snapshot.ownerProgram)
                : recordImage(*clip.snapshot.png, clip.snapshot.ownerProgram);
            const CaptureOutcome recorded = co_await recording;
            if (!self)
                co_return;
            outcome = recorded;
        }
        finish(clip.snapshot, *outcome);
        if (!self) // a receiver may remove the component
            co_return;
    }
    m_recording = false;
}

std::optional<CaptureOutcome> ClipboardCapture::settle(const Clip &clip)
{
    const ClipboardSnapshot &snapshot = clip.snapshot;
    if (!snapshot.readable()) {
        qCInfo(lcCapture).noquote() << "a clip could not be read:" << snapshot.unreadable;
        return CaptureOutcome::Unreadable;
    }
    // The reader left the data of a clip its formats mark concealed unread;
    // the host, asked about the same formats, agrees unless it cannot answer.
    if (clip.concealment == Concealment::Concealed || snapshot.withheld == ClipboardSnapshot::Withheld::Concealed)
        return CaptureOutcome::Concealed;
    if (clip.concealment == Concealment::Failed) {
        qCInfo(lcCapture) << "the concealed check failed; the clip was not recorded";
        return CaptureOutcome::CheckFailed;
    }
    // Text wins; the image counts only when no text is offered.
    if (snapshot.text) {
        if (snapshot.text->size() >= kLongTextLength)
            return std::nullopt; // recordLongText
        m_state.historyStore().addTextItem(*snapshot.text, snapshot.ownerProgram);
        return CaptureOutcome::TextHandedToStore;
    }
    if (!snapshot.png)
        return CaptureOutcome::NoContent;
    return std::nullopt; // an image: recordImage
}

namespace {

// Why a dropped clip is worth a word to the user; nothing for clips left out
// on purpose (capture off, concealed) or for rare failures the log tells of.
std::optional<QString> dropReason(const ClipboardSnapshot &snapshot, CaptureOutcome outcome)
{
    using Problem = ClipboardSnapshot::ReadProblem;
    if (outcome == CaptureOutcome::InvalidImage)
        return QStringLiteral("its image could not be read");
    if (outcome != CaptureOutcome::Unreadable)
        return std::nullopt;
    const auto seconds = [](std::chrono::milliseconds limit) {
        return QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    };
    switch (snapshot.readProblem) {
    case Problem::NoAnswer:
        return QStringLiteral("the program did not answer in %1 s").arg(seconds(kClipboardAnswerTimeout));
    case Problem::TooSlow:
        return QStringLiteral("the program took more than %1 s to send it").arg(seconds(kClipboardClipTimeout));
    case Problem::TooLarge:
        return QStringLiteral("it is larger than the size limit");
    case Problem::Other:
        break;
    }
    return std::nullopt;
}

} // namespace

void ClipboardCapture::finish(const ClipboardSnapshot &snapshot, CaptureOutcome outcome)
{
    tellOfDrop(snapshot, outcome);
    Q_EMIT clipHandled(outcome);
}

void ClipboardCapture::tellOfDrop(const ClipboardSnapshot &snapshot, CaptureOutcome outcome)
{
    // One toast a spell: a hung or flooding program drops clip after clip,
    // and one word says it. Any other clip ends the spell.
    const std::optional<QString> reason = dropReason(snapshot, outcome);
    if (!reason) {
        m_dropSpell.reset();
        return;
    }
    const DropSpell spell { *reason, snapshot.ownerProgram };
    if (m_dropSpell == spell)
        return;
    m_dropSpell = spell;
    const QString from = snapshot.ownerProgram.isEmpty() ? QStringLiteral("another program") : snapshot.ownerProgram;
    m_state.showToast(QStringLiteral("A clip from %1 was not recorded: %2").arg(from, *reason));
}

namespace {

struct WrittenImage {
    PngFault fault = PngFault::None;
    std::optional<QString> path;
    QFileDevice::FileError error = QFileDevice::NoError;
};

// The check decodes the image data and the write waits for the disk; for a
// large image either would hold the UI thread for a long moment.
QFuture<WrittenImage> checkAndWriteImage(const QByteArray &png, const QString &folder, const QString &stamp)
{
    return QtConcurrent::run([png, folder, stamp] {
        WrittenImage w;
        w.fault = findPngFault(png);
        if (w.fault == PngFault::None)
            w.path = writeCapturedImage(folder, stamp, png, &w.error);
        return w;
    });
}

} // namespace

QCoro::Task<CaptureOutcome> ClipboardCapture::recordLongText(QString text, QString source)
{
    // The record (the text as UTF-8 and its hash) is made on the thread
    // pool; the store then takes it without touching the text again.
    AppState &state = m_state; // the run's: it outlives this component
    const qsizetype length = text.size();
    auto makeRecord = [text = std::move(text), stamp = timeFormNow(), source = std::move(source)] {
        return ClipboardItem(text, stamp).withSource(source);
    };
    QCoro::Task<ClipboardItem> making = runForLength(length, std::move(makeRecord));
    const ClipboardItem record = co_await making;
    state.historyStore().addTextRecord(record);
    co_return CaptureOutcome::TextHandedToStore;
}

QCoro::Task<CaptureOutcome> ClipboardCapture::recordImage(QByteArray png, QString source)
{
    const QString folder = dataFolder();
    const QString stamp = timeFormNow(); // the capture time names the file
    const qsizetype size = png.size();
    QPointer<ClipboardCapture> self(this);
    QFuture<WrittenImage> future = checkAndWriteImage(png, folder, stamp);
    co_await future;
    const WrittenImage written = future.result();
    if (!self) { // stopped meanwhile: the file belongs to no entry
        if (written.path)
            QFile::remove(*written.path);
        co_return CaptureOutcome::WriteFailed;
    }
    if (written.fault != PngFault::None) {
        // A card of an image that does not decode would stay blank.
        qCInfo(lcCapture) << "the image on offer"
                          << (written.fault == PngFault::NotWholeFile
                                     ? "is not a whole PNG file"
                                     : "is a PNG file whose image data does not decode")
                          << "(" << size << "bytes); nothing recorded";
        co_return CaptureOutcome::InvalidImage;
    }
    if (!written.path) {
        qCWarning(lcCapture).noquote() << "the copied image could not be written into" << folder;
        if (written.error == QFileDevice::ResourceError && !m_toldDiskFull) {
            m_toldDiskFull = true;
            m_state.showToast(QStringLiteral("The disk is full: copied images are not saved"));
        }
        co_return CaptureOutcome::WriteFailed;
    }
    m_state.historyStore().addImageFromPath(*written.path, source);
    m_state.ocrQueue().enqueue(*written.path);
    co_return CaptureOutcome::ImageRecorded;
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
