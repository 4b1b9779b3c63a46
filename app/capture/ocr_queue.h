#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <chrono>

namespace tavelo {

class AppState;

// Sends image files one at a time to the host's text recognition and writes
// each result into the history store, publishing progress in
// AppState::ocrProgress. One queue per run (AppState::ocrQueue).
//
// The flag ocrEnabledFlag is read at every enqueue and before every
// image; when the host turns out to have no recognition at all, or its
// engine cannot be loaded, the queue accepts nothing more for the rest of the
// run and the images stay unprocessed for the next start. An image the host
// could not read this time (memory, too large) is asked again once, at the
// end of the run; refused again, it is done without text, so it is not
// queued at every start.
class OcrQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause { 150 };

    explicit OcrQueue(AppState &state, QObject *parent = nullptr);

    // Queues an image path unless the flag is off, recognition is missing, or
    // the path is already waiting. Starts the run when none is going.
    void enqueue(const QString &path);

    const QStringList &pending() const { return m_pending; }
    bool draining() const { return m_draining; }
    // Recognition is not to be had in this run (no recognition, no engine).
    bool unsupported() const { return m_unsupported; }

private:
    QCoro::Task<> drain();
    void publish();
    void finishRun();

    AppState &m_state;
    QStringList m_pending;
    QSet<QString> m_askedAgain; // refused once for the moment and queued again
    bool m_draining = false;
    bool m_unsupported = false;
    int m_done = 0;
};

} // namespace tavelo
