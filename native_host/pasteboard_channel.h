#pragma once

#include "core/method_channel.h"

class QMimeData;

namespace tavelo {

// The handler of "morvane.tavelo/pasteboard":
// "extractText" {"path": string} answers the text recognised in that image
// (lines joined with "\n"), or "BAD_ARGS" / "BAD_IMAGE" / "RESOURCE_LIMIT" /
// "VISION_ERROR" (see RecognitionOutcome);
// "isConcealed" answers whether the clipboard holds a clip marked secret or
// transient. The handler owns its text recognizer; recognition replies arrive
// later, on the UI thread.
MethodHandler pasteboardChannelHandler();

// Whether a clip carries one of the markers by which password managers and
// other applications ask clipboard histories not to record it.
bool isConcealedClip(const QMimeData *mime);

} // namespace tavelo
