#include "text_recognizer.h"

#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <dlfcn.h>
#include <malloc.h>

#include <cerrno>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/logging.h"
#include "ocr_engine.h"

namespace tavelo {

namespace {

// Used when the image does not say its resolution: screenshots are made for the screen.
constexpr int kScreenDpi = 96;

RecognitionOutcome unreadable(const QString &path)
{
    return RecognitionOutcome::failure(QStringLiteral("BAD_IMAGE"), QStringLiteral("unreadable: ") + path);
}

RecognitionOutcome visionError(const QString &message)
{
    return RecognitionOutcome::failure(QStringLiteral("VISION_ERROR"), message);
}

RecognitionOutcome engineUnavailable(const QString &message)
{
    return RecognitionOutcome::failure(QStringLiteral("ENGINE_UNAVAILABLE"), message);
}

// The image could not be read this time (memory, a size limit); asking again
// later may succeed.
RecognitionOutcome resourceLimit(const QString &path, const QString &why)
{
    return RecognitionOutcome::failure(QStringLiteral("RESOURCE_LIMIT"), why + QStringLiteral(": ") + path);
}

// The longer side an image is recognised at. A screenshot of a 4K or 5K
// screen (3840 or 5120 wide) is read as it is; larger images are reduced to
// this. Tried on an 8000 x 6000 image: reduced to 5120, text drawn 16 px high
// (a 4K screen at 100 %) comes out 10 px high and reads; reduced to 4096, only
// text from 20 px up reads, and 12 px text is lost at either size. Tesseract
// needs text about 10 px high; more pixels cost time and memory, not accuracy.
constexpr int kMaxRecognitionSide = 5120;

// The most memory one decode of an image at its full size may take, for
// images the decoder cannot reduce while reading (see decodesReduced). Full
// decodes run one at a time, so this is the budget of the whole process; a
// larger image is refused rather than read.
constexpr qint64 kFullDecodeBudgetBytes = qint64(512) << 20;

qint64 imageBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
}

// Qt's PNG reader reduces 8-bit colour images row by row when a scaled size
// is set, holding only the reduced image; every other kind (palette, grey,
// 16-bit, interlaced) is decoded at its full size and scaled afterwards. The
// interlace flag is not among the reader's options, so it is read from the
// header (byte 28: after the signature, the IHDR chunk's length and type,
// width, height, depth, colour type, compression and filter).
bool decodesReduced(QImageReader &reader, const QString &path)
{
    const QImage::Format format = reader.imageFormat();
    if (reader.format() != "png" || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(29);
    return head.size() == 29 && head.mid(12, 4) == "IHDR" && head.at(28) == 0;
}

// QImageReader's allocation limit (128 MiB unless set) is one setting for the
// whole process, and it counts every image at 32 bits per pixel at least,
// whatever the decoder allocates. While an image of a known size is decoded
// here (its real cost checked against the budget before), the limit is raised
// to what that decode counts as, and set back afterwards; the decodes take
// turns, so no decode sees the limit set back under it. Other readers
// meanwhile only find the limit higher.
class DecodeAllowance {
public:
    DecodeAllowance(QSize size, QImage::Format format)
        : m_lock(&s_mutex)
    {
        const qint64 bytes = qMax(imageBytes(size, format), imageBytes(size, QImage::Format_ARGB32));
        const int neededMb = int(qMin<qint64>(bytes >> 20, std::numeric_limits<int>::max() - 1)) + 1;
        m_previousMb = QImageReader::allocationLimit();
        if (m_previousMb != 0 && m_previousMb < neededMb) {
            QImageReader::setAllocationLimit(neededMb);
            m_raisedMb = neededMb;
        }
    }
    ~DecodeAllowance()
    {
        if (m_raisedMb != 0 && QImageReader::allocationLimit() == m_raisedMb)
            QImageReader::setAllocationLimit(m_previousMb);
    }
    DecodeAllowance(const DecodeAllowance &) = delete;
    DecodeAllowance &operator=(const DecodeAllowance &) = delete;

private:
    static inline QMutex s_mutex;
    QMutexLocker<QMutex> m_lock;
    int m_previousMb = 0;
    int m_raisedMb = 0;
};

// Whether an image of this size and format can be had from the allocator at
// all: a decode that failed although it could is a bad file, not a lack of
// memory. The pages are never touched, so this costs no memory.
bool canAllocate(QSize size, QImage::Format format)
{
    return !QImage(size, format == QImage::Format_Invalid ? QImage::Format_ARGB32 : format).isNull();
}

// `image` reduced to `target` by averaging the source pixels that fall on each
// target pixel, one source row at a time, so besides the result only one row
// in 32 bits is held (QImage::scaled would first convert a 1-bit or palette
// image to 32 bits at its full size). Null on cancel or without memory.
QImage reduceByAveraging(const QImage &image, QSize target, const std::atomic<bool> *cancel)
{
    const int w = image.width();
    const int h = image.height();
    const int tw = target.width();
    const int th = target.height();
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    std::vector<int> column(w);
    std::vector<quint32> perColumn(tw, 0);
    for (int x = 0; x < w; ++x) {
        column[x] = int(qint64(x) * tw / w);
        ++perColumn[column[x]];
    }
    std::vector<quint64> sums(std::size_t(tw) * 4, 0);
    int rowsInBand = 0;
    int band = 0;
    for (int y = 0; y < h; ++y) {
        if (cancel && (y & 255) == 0 && cancel->load())
            return {};
        const QImage row = image.copy(0, y, w, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (row.isNull())
            return {};
        const auto *pixels = reinterpret_cast<const QRgb *>(row.constScanLine(0));
        for (int x = 0; x < w; ++x) {
            quint64 *sum = &sums[std::size_t(column[x]) * 4];
            sum[0] += qRed(pixels[x]);
            sum[1] += qGreen(pixels[x]);
            sum[2] += qBlue(pixels[x]);
            sum[3] += qAlpha(pixels[x]);
        }
        ++rowsInBand;
        const bool bandEnds = y + 1 == h || int(qint64(y + 1) * th / h) != band;
        if (!bandEnds)
            continue;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(band));
        for (int tx = 0; tx < tw; ++tx) {
            const quint64 n = quint64(perColumn[tx]) * rowsInBand;
            const quint64 *sum = &sums[std::size_t(tx) * 4];
            line[tx] = n ? qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n)) : 0;
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsInBand = 0;
        ++band;
    }
    out.setDotsPerMeterX(int(qint64(image.dotsPerMeterX()) * tw / w));
    out.setDotsPerMeterY(int(qint64(image.dotsPerMeterY()) * th / h));
    return out;
}

// The image at `path`, its longer side at most kMaxRecognitionSide; or the
// reason there is none (the outcome's code).
struct LoadedImage {
    QImage image;
    std::optional<RecognitionOutcome> failure;
};

LoadedImage loadForRecognition(const QString &path, const std::atomic<bool> *cancel)
{
    QImageReader reader(path);
    const QSize size = reader.size(); // from the header; nothing decoded yet
    if (!size.isValid() || size.isEmpty())
        return { {}, unreadable(path) };
    const QSize target = qMax(size.width(), size.height()) > kMaxRecognitionSide
        ? size.scaled(kMaxRecognitionSide, kMaxRecognitionSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
        : size;
    const QImage::Format format = reader.imageFormat();
    const bool reducedWhileReading = target != size && decodesReduced(reader, path);
    const QSize decodedSize = reducedWhileReading ? target : size;
    qint64 decodeBytes = imageBytes(decodedSize, format);
    if (!reducedWhileReading && target != size)
        decodeBytes += imageBytes(target, QImage::Format_ARGB32_Premultiplied);
    if (decodeBytes > kFullDecodeBudgetBytes) {
        qCInfo(lcRecognition).noquote() << "skipping" << path << size << "- reading it would take"
                                        << (decodeBytes >> 20) << "MiB";
        const QString why = QStringLiteral("too large to read (%1 x %2)").arg(size.width()).arg(size.height());
        return { {}, resourceLimit(path, why) };
    }
    if (target != size) {
        qCInfo(lcRecognition).noquote() << "reading" << path << size << "at" << target
                                        << (reducedWhileReading ? "while decoding" : "after a full decode");
    }

    // Held until a full-size image is reduced, so one at a time is in memory.
    const DecodeAllowance allowance(decodedSize, format);
    if (reducedWhileReading)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        if (!canAllocate(decodedSize, format))
            return { {}, resourceLimit(path, QStringLiteral("out of memory")) };
        return { {}, unreadable(path) };
    }
    if (image.size() != target) {
        image = reduceByAveraging(image, target, cancel);
        if (image.isNull()) {
            if (cancel && cancel->load())
                return { {}, visionError(QStringLiteral("cancelled")) };
            return { {}, resourceLimit(path, QStringLiteral("out of memory")) };
        }
    }
    return { std::move(image), std::nullopt };
}

// Worker threads run at a lower priority than the UI. QThread's LowPriority has
// no effect under Linux's normal scheduler, so the thread's nice value is raised
// as well (threads the engine starts inherit it).
void lowerThisThreadsPriority()
{
    constexpr int kNice = 10;
    const id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current < kNice)
        ::setpriority(PRIO_PROCESS, thread, kNice);
}

// The image as 24-bit RGB, transparent parts over white (as it would be seen).
QImage toRgb(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
    painter.end();
    return rgb;
}

int sourceDpi(const QImage &image)
{
    const int dpi = qRound(image.dotsPerMeterX() * 0.0254);
    return dpi >= 70 && dpi <= 1200 ? dpi : kScreenDpi;
}

// The engine's module (ocr_engine.h), loaded once, on first use: from the
// folder of the code that loads it (the window module's, installed or built),
// else from where the build put it (programs that link the host directly).
RecognizeRgb loadEngine(QString *error)
{
    static std::once_flag once;
    static RecognizeRgb recognizeRgb = nullptr;
    static QString failure;
    std::call_once(once, [] {
        QStringList candidates;
        Dl_info self {};
        if (::dladdr(reinterpret_cast<void *>(&loadEngine), &self) && self.dli_fname) {
            const QString object = QFile::decodeName(self.dli_fname);
            candidates.append(
                object.left(object.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("libtavelo_ocr.so"));
        }
        candidates.append(QStringLiteral(TAVELO_OCR_MODULE_BUILT_AT));
        for (const QString &path : std::as_const(candidates)) {
            if (!QFile::exists(path))
                continue;
            void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                failure = QStringLiteral("Tesseract could not be loaded: ") + QString::fromLocal8Bit(::dlerror());
                return;
            }
            recognizeRgb = reinterpret_cast<RecognizeRgb>(::dlsym(module, "tavelo_ocr_recognize_rgb"));
            if (!recognizeRgb)
                failure = QStringLiteral("Tesseract could not be loaded: ") + QString::fromLocal8Bit(::dlerror());
            return;
        }
        failure = QStringLiteral("Tesseract could not be loaded: libtavelo_ocr.so is missing");
    });
    if (!recognizeRgb)
        *error = failure;
    return recognizeRgb;
}

} // namespace

TextRecognizer::TextRecognizer(QObject *parent)
    : QObject(parent)
{
    m_pool.setThreadPriority(QThread::LowPriority);
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

TextRecognizer::~TextRecognizer()
{
    m_cancel->store(true);
    m_pool.clear(); // what has not started yet never will
    m_pool.waitForDone();
}

void TextRecognizer::recognize(const QString &path, std::function<void(const RecognitionOutcome &)> done)
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    auto cancel = m_cancel;
    QFuture<RecognitionOutcome> future = QtConcurrent::run(&m_pool, [path, prefix, cancel] {
        lowerThisThreadsPriority();
        const RecognitionOutcome outcome = recognizeFile(path, prefix, cancel.get());
        returnFreedMemory();
        return outcome;
    });
    // The watcher lives on this object's thread, so `done` runs there; if this
    // object goes first, the watcher and `done` go with it.
    auto *watcher = new QFutureWatcher<RecognitionOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            done(watcher->result());
    });
    watcher->setFuture(future);
}

RecognitionOutcome TextRecognizer::recognizeFile(
    const QString &path, const QByteArray &tessdataPrefix, const std::atomic<bool> *cancel)
{
    if (cancel && cancel->load())
        return visionError(QStringLiteral("cancelled"));
    LoadedImage loaded = loadForRecognition(path, cancel);
    if (loaded.failure)
        return *loaded.failure;
    const int dpi = sourceDpi(loaded.image);
    QImage rgb = toRgb(loaded.image);
    loaded.image = QImage();
    if (rgb.isNull())
        return resourceLimit(path, QStringLiteral("out of memory"));

    QString error;
    const RecognizeRgb recognizeRgb = loadEngine(&error);
    if (!recognizeRgb)
        return engineUnavailable(error);
    return recognizeRgb(rgb, dpi, tessdataPrefix, cancel, path);
}

void TextRecognizer::returnFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace tavelo
