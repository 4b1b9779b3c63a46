#include "pasteboard_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

#include "channel_arguments.h"
#include "text_recognizer.h"

namespace tavelo {

namespace {

const QString kConcealedType = QStringLiteral("org.nspasteboard.ConcealedType");
const QString kTransientType = QStringLiteral("org.nspasteboard.TransientType");
const QString kKdePasswordHint = QStringLiteral("x-kde-passwordManagerHint");

void extractText(TextRecognizer &recognizer, const QVariant &arguments, const ChannelReply &reply)
{
    const std::optional<QString> path = stringArgument(arguments, QStringLiteral("path"));
    if (!path) {
        reply.error(QStringLiteral("BAD_ARGS"), QStringLiteral("path required"));
        return;
    }
    recognizer.recognize(*path, [reply](const RecognitionOutcome &outcome) {
        if (outcome.ok)
            reply.success(outcome.text);
        else
            reply.error(outcome.errorCode, outcome.errorMessage);
    });
}

bool clipboardIsConcealed()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && isConcealedClip(clipboard->mimeData(QClipboard::Clipboard));
}

} // namespace

bool isConcealedClip(const QMimeData *mime)
{
    if (!mime)
        return false;
    const QStringList formats = mime->formats();
    if (formats.contains(kConcealedType) || formats.contains(kTransientType))
        return true;
    // Only this marker has a value worth reading; fetching it is a round trip
    // to the clipboard's owner, so it is read only when offered.
    return formats.contains(kKdePasswordHint) && mime->data(kKdePasswordHint) == QByteArrayLiteral("secret");
}

MethodHandler pasteboardChannelHandler()
{
    auto recognizer = std::make_shared<TextRecognizer>();
    return [recognizer](const QString &method, const QVariant &arguments, ChannelReply reply) {
        if (method == QLatin1String("extractText"))
            extractText(*recognizer, arguments, reply);
        else if (method == QLatin1String("isConcealed"))
            reply.success(clipboardIsConcealed());
        else
            reply.notImplemented();
    };
}

} // namespace tavelo
