#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>

#include <deque>

namespace tavelo {

// How a decoded image fills its box.
enum class ImageFit {
    coverTop, // fills the box, cropped, aligned to the top centre
    coverCentre, // fills the box, cropped, centred
    contain, // fits inside the box, not cropped
};

// One image as a card (or any other view of an entry's image) draws it: the
// file decoded at `decodeWidth` pixels wide (0: at the size the box needs,
// never larger than the file), then fitted to `box` (device pixels) with
// rounded corners.
struct ImageRequest {
    QString path;
    int decodeWidth = 620;
    QSize box;
    ImageFit fit = ImageFit::coverTop;
    qreal cornerRadius = 0; // device pixels

    QString key() const;
};

// Decodes and fits one image; a null image when the file is missing or
// cannot be decoded. Runs on any thread.
QImage decodeForCard(const ImageRequest &request);

// The decoded images of the cards, limited in bytes. Images are decoded off
// the UI thread, newest request first (the cards just scrolled into view);
// a finished image is announced with imageReady(path).
class DecodedImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultLimitBytes = 33554432; // 32 MiB

    enum class Status { ready, pending, failed };

    explicit DecodedImageCache(QObject *parent = nullptr);
    ~DecodedImageCache() override;

    // The image when it is ready; otherwise asks for it (once) and says why not.
    Status image(const ImageRequest &request, QImage *out);
    // The image when it is ready, without asking for it.
    bool peek(const ImageRequest &request, QImage *out) const;

    qint64 limit() const { return m_cache.maxCost(); }
    qint64 usedBytes() const { return m_cache.totalCost(); }
    int pendingCount() const { return int(m_queue.size()) + m_running; }
    // Waits until every asked-for image is decoded (tests, benchmarks).
    void waitForIdle();

Q_SIGNALS:
    void imageReady(const QString &path);

private:
    void pump();
    void finish(const QString &key, const QString &path, QImage image);

    static constexpr int kMaxQueued = 64; // older requests are dropped, re-asked when painted again
    static constexpr int kWorkers = 2;

    QCache<QString, QImage> m_cache;
    QSet<QString> m_failed;
    QHash<QString, ImageRequest> m_queued;
    std::deque<QString> m_queue; // newest at the back
    QSet<QString> m_inFlight;
    int m_running = 0;
    QThreadPool m_pool;
};

} // namespace tavelo
