#pragma once

// Tesseract and the libraries it pulls in (some thirty, several megabytes
// resident) are loaded only when the first image is recognised: the engine
// is the module libtavelo_ocr.so, which TextRecognizer loads on first use. A
// history without images never pays for it.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>

#include "text_recognizer.h"

#define TAVELO_OCR_EXPORT __attribute__((visibility("default")))

namespace tavelo {

// Recognises `rgb` (QImage::Format_RGB888), taken at `dpi`, on the calling
// thread with that thread's engine, which is kept for the next call.
// `tessdataPrefix` is the folder of the language data (empty: Tesseract's
// default); `cancel` stops the engine early. `rgb` is released once the engine
// has its own copy; `path` names the image in messages.
using RecognizeRgb = RecognitionOutcome (*)(
    QImage &rgb, int dpi, const QByteArray &tessdataPrefix, const std::atomic<bool> *cancel, const QString &path);

} // namespace tavelo

extern "C" {
// The module's one entry point, a RecognizeRgb.
TAVELO_OCR_EXPORT tavelo::RecognitionOutcome tavelo_ocr_recognize_rgb(
    QImage &rgb, int dpi, const QByteArray &tessdataPrefix, const std::atomic<bool> *cancel, const QString &path);
}
