#include "capture/ocr_queue.h"

#include <QPointer>

#include <QCoroTimer>

#include "capture/app_state.h"
#include "capture/ocr_service.h"
#include "core/logging.h"
#include "history/history_store.h"

namespace tavelo {

OcrQueue::OcrQueue(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

void OcrQueue::enqueue(const QString &path)
{
    if (!m_state.ocrEnabledFlag.read() || m_unsupported)
        return;
    if (m_pending.contains(path))
        return;
    m_pending.append(path);
    publish();
    if (!m_draining)
        drain(); // runs up to its first wait right here, then on its own
}

QCoro::Task<> OcrQueue::drain()
{
    QPointer<OcrQueue> self(this);
    m_draining = true;
    while (!m_pending.isEmpty()) {
        if (!m_state.ocrEnabledFlag.read()) {
            m_pending.clear();
            break;
        }
        const QString path = m_pending.takeFirst();
        const OcrResult result = co_await OcrService::extractText(m_state.channels(), path);
        if (!self)
            co_return;
        if (result.kind == OcrResult::Kind::Unsupported || result.kind == OcrResult::Kind::Unavailable) {
            // Nothing is wrong with the images: they stay unprocessed, and
            // the next start (with the installation repaired) asks again.
            if (result.kind == OcrResult::Kind::Unavailable)
                qCWarning(lcRecognition).noquote() << "text recognition is not available (" << result.text
                                                   << "); images are left unprocessed for the next start";
            m_unsupported = true;
            m_pending.clear();
            break;
        }
        if (result.kind == OcrResult::Kind::NotNow) {
            // Asked again after the others; refused twice, the image is
            // settled without text rather than asked at every start.
            if (!m_askedAgain.contains(path)) {
                m_askedAgain.insert(path);
                if (!m_pending.contains(path))
                    m_pending.append(path);
            } else {
                qCInfo(lcRecognition).noquote() << "refused again, left without text:" << path;
                m_state.historyStore().setOcrResult(path, std::nullopt);
            }
        }
        // An answer outside the channel's contract says nothing lasting about
        // the image: the entry stays unprocessed and the next start retries it.
        if (result.settled())
            m_state.historyStore().setOcrResult(path, result.value());
        ++m_done;
        publish();
        co_await QCoro::sleepFor(kPause);
        if (!self)
            co_return;
    }
    finishRun();
}

void OcrQueue::finishRun()
{
    m_draining = false;
    m_done = 0;
    m_state.ocrProgress.write(std::nullopt);
}

void OcrQueue::publish()
{
    if (!m_pending.isEmpty() || m_draining)
        m_state.ocrProgress.write(OcrProgress { m_done, m_done + int(m_pending.size()) });
    else
        m_state.ocrProgress.write(std::nullopt);
}

} // namespace tavelo
