/*
 * Asks the host over the pasteboard channel for the text of one image and folds the reply into an
 * OcrResult. The reply's kind is sorted first, then the error code, then the type of the value.
 * Nothing is stored here: OcrQueue::drain decides from the result whether to store, ask again or
 * stop.
 */
#include "capture/ocr_service.h"

#include <QVariantMap>

#include "core/logging.h"
#include "core/method_channel.h"

namespace tavelo {

namespace {
const QString kExtractText = QStringLiteral("extractText");
const QString kPathKey = QStringLiteral("path");
const QString kResourceLimit = QStringLiteral("RESOURCE_LIMIT");
const QString kEngineUnavailable = QStringLiteral("ENGINE_UNAVAILABLE");
} // namespace

QCoro::Task<OcrResult> OcrService::extractText(ChannelRegistry &channels, QString path)
{
    QVariantMap arguments; // no braced list across co_await: g++ 12 rejects it
    arguments.insert(kPathKey, path);
    const ChannelResult reply = co_await channels.invokeMethod(channels::kPasteboard, kExtractText, arguments);
    switch (reply.kind) {
    case ChannelResult::Kind::MissingImplementation:
        co_return OcrResult { OcrResult::Kind::Unsupported, {} };
    case ChannelResult::Kind::Error:
        if (reply.error.code == kResourceLimit) {
            qCInfo(lcRecognition).noquote() << "not read this time:" << path << reply.error.message;
            co_return OcrResult { OcrResult::Kind::NotNow, {} };
        }
        // The host's message travels in `text`, which value() passes over for this kind; OcrQueue
        // logs it when it gives up.
        if (reply.error.code == kEngineUnavailable)
            co_return OcrResult { OcrResult::Kind::Unavailable, reply.error.message };
        qCInfo(lcRecognition).noquote() << "no text from" << path << reply.error.code << reply.error.message;
        co_return OcrResult { OcrResult::Kind::NoText, {} };
    case ChannelResult::Kind::Success:
        break;
    }
    // Tested before the type: a null reply settles the image with an empty text, while the last
    // return would leave its entry unprocessed.
    if (reply.value.isNull())
        co_return OcrResult { OcrResult::Kind::Text, QString() };
    if (reply.value.typeId() == QMetaType::QString)
        co_return OcrResult { OcrResult::Kind::Text, reply.value.toString() };
    co_return OcrResult { OcrResult::Kind::Failed, {} };
}

} // namespace tavelo
