/*
 * Routes pasteboard calls by method name and answers each through its ChannelReply. Text
 * extraction passes the reply on to the recognizer's callback, while the concealment check answers
 * before the handler returns. A clip described by live mime data and one described in the call's
 * arguments are both reduced to format names plus marker bytes, so isConcealedByFormats decides
 * for both.
 */
#include "pasteboard_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

#include "channel_arguments.h"
#include "core/clipboard_snapshot.h"
#include "text_recognizer.h"

namespace tavelo {

namespace {

void extractText(TextRecognizer &recognizer, const QVariant &arguments, const ChannelReply &reply)
{
    const std::optional<QString> path = stringArgument(arguments, QStringLiteral("path"));
    if (!path) {
        reply.error(QStringLiteral("BAD_ARGS"), QStringLiteral("path required"));
        return;
    }
    // The callback holds its own copy of the reply, because it can run after this function has
    // returned.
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
    // The key's presence decides, not its content: an empty "formats" list describes a clip
    // without formats and does not fall back to the clipboard.
    if (!map.contains(QStringLiteral("formats"))) {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard && isConcealedClip(clipboard->mimeData(QClipboard::Clipboard));
    }
    return isConcealedClip(
        map.value(QStringLiteral("formats")).toStringList(), map.value(QStringLiteral("markers")).toMap());
}

} // namespace

bool isConcealedClip(const QMimeData *mime)
{
    // No mime data counts as not concealed, the same answer as for a missing clipboard.
    if (!mime)
        return false;
    const QStringList formats = mime->formats();
    // Only the markers have values worth reading; fetching one is a round
    // trip to the clipboard's owner, so it is read only when offered.
    QHash<QString, QByteArray> markers;
    for (const QString &marker : kClipboardMarkerFormats)
        if (formats.contains(marker))
            markers.insert(marker, mime->data(marker));
    return isConcealedByFormats(formats, markers);
}

// The same rule as the clipboard readers', which leave such clips unread.
bool isConcealedClip(const QStringList &formats, const QVariantMap &markers)
{
    QHash<QString, QByteArray> values;
    for (auto it = markers.cbegin(); it != markers.cend(); ++it)
        values.insert(it.key(), it.value().toByteArray());
    return isConcealedByFormats(formats, values);
}

MethodHandler pasteboardChannelHandler()
{
    // Shared ownership lets copies of the returned handler use one recognizer, which lives as long
    // as the last of them.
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
