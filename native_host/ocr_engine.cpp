#include "ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <exception>
#include <memory>
#include <new>

namespace tavelo {

namespace {

const char kLanguages[] = "ara+eng";

RecognitionOutcome visionError(const QString &message)
{
    return RecognitionOutcome::failure(QStringLiteral("VISION_ERROR"), message);
}

// The engine or its language data cannot be loaded: no image can be read
// until the installation is repaired.
RecognitionOutcome engineUnavailable(const QString &message)
{
    return RecognitionOutcome::failure(QStringLiteral("ENGINE_UNAVAILABLE"), message);
}

RecognitionOutcome outOfMemory(const QString &path)
{
    return RecognitionOutcome::failure(QStringLiteral("RESOURCE_LIMIT"), QStringLiteral("out of memory: ") + path);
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

} // namespace tavelo

tavelo::RecognitionOutcome tavelo_ocr_recognize_rgb(
    QImage &rgb, int dpi, const QByteArray &tessdataPrefix, const std::atomic<bool> *cancel, const QString &path)
{
    using namespace tavelo;
    runEngineLoopsSerially();
    try {
        QString error;
        tesseract::TessBaseAPI *api = engineFor(tessdataPrefix, &error);
        if (!api)
            return engineUnavailable(error);
        api->SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
        rgb = QImage(); // the engine has its own copy
        api->SetSourceResolution(dpi);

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
        // The engine stays loaded for the next image, but nothing of this one.
        api->Clear();
        return RecognitionOutcome::success(lines.join(QLatin1Char('\n')));
    } catch (const std::bad_alloc &) {
        t_engine.api.reset();
        return outOfMemory(path);
    } catch (const std::exception &e) {
        t_engine.api.reset();
        return visionError(QString::fromLocal8Bit(e.what()));
    }
}
