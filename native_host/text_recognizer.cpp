#include "text_recognizer.h"

#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <cerrno>
#include <exception>
#include <sys/resource.h>
#include <unistd.h>

namespace tavelo {

namespace {

const char kLanguages[] = "ara+eng";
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

// Tesseract's OpenMP loops ask for more threads than this machine class has
// cores; their spinning threads compete with the UI thread and make one
// recognition several times slower. Each recognition runs on one thread instead
// (the pool still runs several recognitions side by side). The setting belongs
// to the calling thread, so every thread that recognises makes it once.
void runEngineLoopsSerially()
{
    thread_local const bool serial = [] {
        omp_set_max_active_levels(0);
        return true;
    }();
    Q_UNUSED(serial);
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

// Loading the language models takes longer than reading a typical screenshot,
// so each worker thread keeps its engine between calls. The engine is not safe
// to share between threads; each call clears its image and results.
struct ThreadEngine {
    QByteArray prefix;
    std::unique_ptr<tesseract::TessBaseAPI> api;
};
thread_local ThreadEngine t_engine;

tesseract::TessBaseAPI *engineFor(const QByteArray &prefix, QString *error)
{
    if (t_engine.api && t_engine.prefix == prefix)
        return t_engine.api.get();
    t_engine.api.reset();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The data folder is passed in rather than left to the engine's own lookup,
    // so the environment is read once, on the thread that asked.
    const char *datapath = prefix.isEmpty() ? nullptr : prefix.constData();
    if (api->Init(datapath, kLanguages, tesseract::OEM_LSTM_ONLY) != 0) {
        const QString where
            = prefix.isEmpty() ? QStringLiteral("the default tessdata folder") : QString::fromLocal8Bit(prefix);
        *error = QStringLiteral("Tesseract couldn't load the languages '%1' from %2")
                     .arg(QLatin1String(kLanguages), where);
        return nullptr;
    }
    // The whole image with automatic layout analysis, so columns and separate
    // blocks come out in reading order.
    api->SetPageSegMode(tesseract::PSM_AUTO);
    t_engine.prefix = prefix;
    t_engine.api = std::move(api);
    return t_engine.api.get();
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

bool cancelRequested(void *flag, int)
{
    return static_cast<const std::atomic<bool> *>(flag)->load();
}

QStringList recognizedLines(tesseract::TessBaseAPI &api)
{
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    do {
        std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!utf8)
            continue;
        const QString line = QString::fromUtf8(utf8.get()).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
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
        return recognizeFile(path, prefix, cancel.get());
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
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return unreadable(path);
    const QImage rgb = toRgb(image);
    if (rgb.isNull())
        return unreadable(path);

    runEngineLoopsSerially();
    try {
        QString error;
        tesseract::TessBaseAPI *api = engineFor(tessdataPrefix, &error);
        if (!api)
            return visionError(error);
        api->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
        api->SetSourceResolution(sourceDpi(image));

        tesseract::ETEXT_DESC monitor;
        if (cancel) {
            monitor.cancel = &cancelRequested;
            monitor.cancel_this = const_cast<std::atomic<bool> *>(cancel);
        }
        if (api->Recognize(&monitor) != 0) {
            t_engine.api.reset(); // start the next call from a fresh engine
            return visionError(QStringLiteral("Tesseract could not recognise the image"));
        }
        const QStringList lines = recognizedLines(*api);
        api->Clear();
        return RecognitionOutcome::success(lines.join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        t_engine.api.reset();
        return visionError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tavelo
