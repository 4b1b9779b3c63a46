#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace tavelo {

// What one recognition gives: the text, or the code and message of an error
// reply: "BAD_IMAGE" (the file cannot be decoded), "RESOURCE_LIMIT" (not read
// this time: out of memory, or too large to decode within the memory allowed),
// "ENGINE_UNAVAILABLE" (Tesseract or its language data cannot be loaded: the
// installation is at fault, not the image), "VISION_ERROR" (the engine failed
// on this image).
struct RecognitionOutcome {
    bool ok = false;
    QString text;
    QString errorCode;
    QString errorMessage;

    static RecognitionOutcome success(QString text) { return { true, std::move(text), {}, {} }; }
    static RecognitionOutcome failure(QString code, QString message)
    {
        return { false, {}, std::move(code), std::move(message) };
    }
};

// Reads text out of image files with Tesseract (Arabic and English, the LSTM
// engine with its dictionaries, the whole image). The work runs on low-priority
// worker threads of its own; each result comes back on the thread that asked,
// so the UI thread only hands out work and takes results.
class TextRecognizer : public QObject {
    Q_OBJECT
public:
    explicit TextRecognizer(QObject *parent = nullptr);
    // Cancels the recognitions still running and waits for the workers; their
    // callbacks are dropped.
    ~TextRecognizer() override;

    // Starts recognising the image at `path`; `done` runs later on this
    // object's thread. Calls are independent and may overlap.
    void recognize(const QString &path, std::function<void(const RecognitionOutcome &)> done);

    // The recognition itself, run on the calling thread. `tessdataPrefix` is
    // the folder of the language data (empty: Tesseract's own default).
    // `cancel` stops the engine early when it turns true. Images whose longer
    // side exceeds what recognition needs are reduced first; the thread keeps
    // its engine but no buffer of the image afterwards.
    static RecognitionOutcome recognizeFile(
        const QString &path, const QByteArray &tessdataPrefix, const std::atomic<bool> *cancel = nullptr);

    // Hands memory the process has freed back to the system. The images and
    // the engine's page are released when a recognition ends, but the
    // allocator keeps freed memory for reuse: after one large image the
    // process would stay hundreds of megabytes bigger. Each recognition
    // started with recognize() ends with this.
    static void returnFreedMemory();

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tavelo
