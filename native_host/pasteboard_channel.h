#pragma once

#include <QStringList>
#include <QVariantMap>

#include "core/method_channel.h"

class QMimeData;

namespace tavelo {

// The handler of "morvane.tavelo/pasteboard":
// "extractText" {"path": string} answers the text recognised in that image
// (lines joined with "\n"), or "BAD_ARGS" / "BAD_IMAGE" / "RESOURCE_LIMIT" /
// "VISION_ERROR" (see RecognitionOutcome);
// "isConcealed" {"formats": [string], "markers": {format: bytes}} answers
// whether the clip that offered those formats (and marker values) is marked
// secret or transient; without "formats" it answers for the clip the
// clipboard holds now (read through Qt, which waits for its owner). The handler owns its text recognizer; recognition
// replies arrive later, on the UI thread.
MethodHandler pasteboardChannelHandler();

// Whether a clip carries one of the markers by which password managers and
// other applications ask clipboard histories not to record it.
bool isConcealedClip(const QMimeData *mime);
bool isConcealedClip(const QStringList &formats, const QVariantMap &markers);

} // namespace tavelo
