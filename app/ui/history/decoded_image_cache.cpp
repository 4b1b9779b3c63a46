/*
 * Decodes image files on a small thread pool and keeps the fitted results in a cache limited by
 * bytes. image() answers from the cache or queues the request; pump() moves the newest key from
 * the queue to a worker, and finish() files the result as cached or failed, announces it and pumps
 * again. The workers touch no member: finish() runs on the object's own thread, so the containers
 * need no lock as long as callers stay on that thread too.
 */
#include "ui/history/decoded_image_cache.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>

namespace tavelo {

namespace {

// Pixel bytes, which makes the cache's maximum cost a byte limit: 100 x 50 at 4 bytes per pixel
// costs 20000.
qint64 costOf(const QImage &image)
{
    return qMax<qint64>(1, image.sizeInBytes());
}
} // namespace

// Each field that changes the pixels takes part, so one file in two box sizes is two entries.
QString ImageRequest::key() const
{
    return QStringLiteral("%1|%2|%3x%4|%5|%6")
        .arg(path)
        .arg(decodeWidth)
        .arg(box.width())
        .arg(box.height())
        .arg(int(fit))
        .arg(cornerRadius);
}

QImage decodeForCard(const ImageRequest &request)
{
    if (!request.box.isValid() || request.box.isEmpty())
        return {};
    QImageReader reader(request.path);
    // Applies the orientation stored in the file during read(), so the fit below measures the
    // upright picture.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The reader scales while decoding: 2480 x 1000 at width 620 gives 620 x 250. When the file
    // does not tell its size, it is decoded in full.
    if (size.isValid() && !size.isEmpty() && request.decodeWidth > 0) {
        const qreal scale = qreal(request.decodeWidth) / size.width();
        reader.setScaledSize(QSize(request.decodeWidth, qMax(1, qRound(size.height() * scale))));
    } else if (size.isValid() && !size.isEmpty() && request.decodeWidth == 0) {
        // For a 400 x 400 box, 4000 x 3000 needs 400 x 300 to be contained and 533 x 400 to cover.
        const QSize needed = size.scaled(
            request.box, request.fit == ImageFit::contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        if (needed.width() < size.width())
            reader.setScaledSize(needed);
    }
    QImage decoded = reader.read();
    if (decoded.isNull())
        return {};

    const QSizeF source = decoded.size();
    const QSizeF box = request.box;
    const bool cover = request.fit != ImageFit::contain;
    // Covering takes the larger ratio, containing the smaller. For 600 x 400 in a box of 300 x
    // 100, cover gives 300 x 200, cropped from row 0 (top) or 50 (centre); contain gives 150 x
    // 100.
    const qreal scale = cover ? qMax(box.width() / source.width(), box.height() / source.height())
                              : qMin(box.width() / source.width(), box.height() / source.height());
    const QSize scaled(
        qMax(1, int(std::ceil(source.width() * scale))), qMax(1, int(std::ceil(source.height() * scale))));
    QImage fitted = decoded.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QSize outSize = scaled;
    QPoint offset(0, 0);
    if (cover) {
        outSize = request.box;
        offset = QPoint((scaled.width() - outSize.width()) / 2,
            request.fit == ImageFit::coverCentre ? (scaled.height() - outSize.height()) / 2 : 0);
    }

    QImage out(outSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    if (request.cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(outSize)), request.cornerRadius, request.cornerRadius);
        p.setClipPath(clip);
    }
    p.drawImage(QPoint(0, 0), fitted, QRect(offset, outSize));
    p.end();
    return out;
}

DecodedImageCache::DecodedImageCache(QObject *parent)
    : QObject(parent)
{
    m_cache.setMaxCost(kDefaultLimitBytes);
    m_pool.setMaxThreadCount(kWorkers);
    m_pool.setObjectName(QStringLiteral("card images"));
}

// Drops what is waiting and blocks until the running decodes end.
DecodedImageCache::~DecodedImageCache()
{
    m_queue.clear();
    m_queued.clear();
    m_pool.waitForDone();
}

DecodedImageCache::Status DecodedImageCache::image(const ImageRequest &request, QImage *out)
{
    const QString key = request.key();
    if (const QImage *hit = m_cache.object(key)) {
        if (out)
            *out = *hit;
        return Status::ready;
    }
    // A failure is remembered, so repainting a card does not open a broken file again.
    if (m_failed.contains(key))
        return Status::failed;
    if (!m_inFlight.contains(key)) {
        if (m_queued.contains(key)) {
            // Asked again: move it to the front of the line.
            m_queue.erase(std::find(m_queue.begin(), m_queue.end(), key));
        } else {
            m_queued.insert(key, request);
        }
        m_queue.push_back(key);
        // Drops the oldest from both containers, which must hold the same keys. A dropped request
        // gets no imageReady.
        while (int(m_queue.size()) > kMaxQueued) {
            m_queued.remove(m_queue.front());
            m_queue.pop_front();
        }
        pump();
    }
    return Status::pending;
}

// False means pending, failed or never asked for alike.
bool DecodedImageCache::peek(const ImageRequest &request, QImage *out) const
{
    const QImage *hit = m_cache.object(request.key());
    if (hit && out)
        *out = *hit;
    return hit != nullptr;
}

void DecodedImageCache::pump()
{
    while (m_running < kWorkers && !m_queue.empty()) {
        const QString key = m_queue.back();
        m_queue.pop_back();
        const ImageRequest request = m_queued.take(key);
        m_inFlight.insert(key);
        ++m_running;
        // The worker gets its own copy of the request; then(this) brings the result back through
        // this object's event loop.
        QtConcurrent::run(&m_pool, [request] {
            return decodeForCard(request);
        }).then(this, [this, key, path = request.path](QImage image) { finish(key, path, std::move(image)); });
    }
}

void DecodedImageCache::finish(const QString &key, const QString &path, QImage image)
{
    --m_running;
    m_inFlight.remove(key);
    if (image.isNull()) {
        // Bounds the set; after clearing, failed files are tried again when asked for.
        if (m_failed.size() > 10000)
            m_failed.clear();
        m_failed.insert(key);
    } else {
        // Taken before the move, which leaves `image` null.
        const qint64 cost = costOf(image);
        m_cache.insert(key, new QImage(std::move(image)), cost);
    }
    // Sent for failures too, and only after the result is filed, so a slot that calls image() gets
    // the final answer.
    Q_EMIT imageReady(path);
    pump();
}

void DecodedImageCache::waitForIdle()
{
    // The pool being done is not enough: finish() arrives as an event, and it may start further
    // decodes.
    while (pendingCount() > 0) {
        m_pool.waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace tavelo
