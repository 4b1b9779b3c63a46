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

bool isConcealedArguments(const QVariant &arguments)
{
    const QVariantMap map = arguments.toMap();
    if (!map.contains(QStringLiteral("formats"))) {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard && isConcealedClip(clipboard->mimeData(QClipboard::Clipboard));
    }
    return isConcealedClip(map.value(QStringLiteral("formats")).toStringList(),
                           map.value(QStringLiteral("markers")).toMap());
}

} // namespace

bool isConcealedClip(const QMimeData *mime)
{
    if (!mime)
        return false;
    const QStringList formats = mime->formats();
    // Only this marker has a value worth reading; fetching it is a round trip
    // to the clipboard's owner, so it is read only when offered.
    QVariantMap markers;
    if (formats.contains(kKdePasswordHint))
        markers.insert(kKdePasswordHint, mime->data(kKdePasswordHint));
    return isConcealedClip(formats, markers);
}

bool isConcealedClip(const QStringList &formats, const QVariantMap &markers)
{
    if (formats.contains(kConcealedType) || formats.contains(kTransientType))
        return true;
    return formats.contains(kKdePasswordHint)
        && markers.value(kKdePasswordHint).toByteArray() == QByteArrayLiteral("secret");
}

MethodHandler pasteboardChannelHandler()
{
    auto recognizer = std::make_shared<TextRecognizer>();
    return [recognizer](const QString &method, const QVariant &arguments, ChannelReply reply) {
        if (method == QLatin1String("extractText"))
            extractText(*recognizer, arguments, reply);
        else if (method == QLatin1String("isConcealed"))
            reply.success(isConcealedArguments(arguments));
        else
            reply.notImplemented();
    };
}

} // namespace tavelo
