#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include "core/clipboard_snapshot.h"

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace tavelo {

class AppState;

// How the handling of one clipboard change ended.
enum class CaptureOutcome {
    TextHandedToStore, // the text went to addTextItem (which drops empty and known texts)
    ImageRecorded, // a PNG file was written and recorded
    CaptureOff, // capture was switched off: the clip was not read
    Concealed, // the owner marked the clip concealed or transient
    IgnoredProgram, // copied by a program on the ignored list: not read
    CheckFailed, // the concealed check failed: nothing recorded
    NoContent, // neither text nor an image on offer
    WriteFailed, // the image file could not be written: nothing recorded
    InvalidImage, // the "image/png" on offer is not a whole PNG file, or its image data does not
                  // decode: nothing recorded
    Unreadable, // the clip could not be read (its owner did not answer in time, too large)
};

// Clipboard capture: turns every change of the system clipboard into a
// history entry, a text as a text entry, an image as a PNG file in the data
// folder plus an image entry. It also loads the history and snippet stores
// and, 2 s after it starts (once the history is in), queues the images not
// yet recognised. A run has one: AppState makes it, the run starts it, and
// the window's capture component only restarts it.
//
// Clips copied before the saved settings are in (settingsLoaded) wait for
// them, so "start paused" holds from the first moment.
//
// Order: each clip arrives read in full (ClipboardSnapshot), in the order of
// the changes, and the host is asked at once whether that clip, by the
// formats it offered, is concealed. The clips then wait in a first-in
// first-out line and are recorded strictly in the order of their changes,
// each once its own answer is in, however the answers arrive. An image is
// checked and written on a worker thread while the line waits for it.
//
// While capture is off it tells the clipboard not to fetch clips' data
// (SystemClipboard::setFetching); changes still arrive, and are not recorded.
//
// A clip dropped because its owner did not answer in time, because it is
// over the size limit or because its image cannot be read is told to the
// user in a toast, once for a run of such drops of one kind from one program.
class ClipboardCapture : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBackfillDelay { 2000 };

    explicit ClipboardCapture(AppState &state, QObject *parent = nullptr);
    ~ClipboardCapture() override; // stops listening

    // Listens to the clipboard, loads both stores, schedules the backfill.
    void initState();
    // The start's steps again on the same capture (the window's capture
    // component, each time it is built): clips under way are kept.
    void restart() { initState(); }
    // How many times it was started; whoever started it last may stop it.
    quint64 starts() const { return m_starts; }
    // Stops listening; clips already read are still recorded.
    void dispose();
    // How long after a start the backfill waits (tests shorten it), and
    // whether it is still waiting.
    void setBackfillDelay(std::chrono::milliseconds delay) { m_backfillDelay = delay; }
    bool backfillScheduled() const { return m_backfillTimer->isActive(); }
    // Handles one change of the clipboard: the new clip as it was read.
    void onClipboardChanged(const tavelo::ClipboardSnapshot &snapshot);

    bool listening() const { return bool(m_listener); }

Q_SIGNALS:
    // The handling of one change has ended (recorded or not).
    void clipHandled(tavelo::CaptureOutcome outcome);

private:
    enum class Concealment { Waiting, NotConcealed, Concealed, Failed };
    struct Clip {
        quint64 id = 0;
        ClipboardSnapshot snapshot;
        Concealment concealment = Concealment::Waiting;
    };

    QCoro::Task<Concealment> askIsConcealed(QVariantMap arguments);
    QCoro::Task<> checkConcealed(quint64 id, QVariantMap arguments);
    QCoro::Task<> recordReadyClips();
    // The outcome of a clip that needs no file; nothing for an image to write.
    std::optional<CaptureOutcome> settle(const Clip &clip);
    // Makes the record of a long text off the UI thread, then adds it.
    QCoro::Task<CaptureOutcome> recordLongText(QString text, QString source);
    // Checks and writes the image off the UI thread, then records it.
    QCoro::Task<CaptureOutcome> recordImage(QByteArray png, QString source);
    // Tells the user of a clip dropped for a reason they can act on (once a
    // spell), then announces the outcome.
    void finish(const ClipboardSnapshot &snapshot, CaptureOutcome outcome);
    void tellOfDrop(const ClipboardSnapshot &snapshot, CaptureOutcome outcome);
    void backfill();
    // The saved capture settings are in their cells: clips held until now
    // are handled.
    void settingsRead();
    void loadStores();

    AppState &m_state;
    QMetaObject::Connection m_listener;
    std::deque<Clip> m_clips; // read, oldest first, waiting for their answers
    quint64 m_nextId = 1;
    bool m_settingsRead = false;
    bool m_loadWanted = false; // started: the stores load once the settings are in
    quint64 m_starts = 0;
    std::vector<ClipboardSnapshot> m_heldClips; // copied before the settings were read
    bool m_recording = false; // a pass of recordReadyClips is under way
    bool m_toldDiskFull = false; // the user hears of a full disk once
    std::chrono::milliseconds m_backfillDelay = kBackfillDelay;
    QTimer *m_backfillTimer = nullptr;
    // The reason and program of the drops told of, while they go on.
    struct DropSpell {
        QString reason;
        QString program;
        bool operator==(const DropSpell &) const = default;
    };
    std::optional<DropSpell> m_dropSpell;
};

} // namespace tavelo
