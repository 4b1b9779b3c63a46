#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tavelo {

class ChannelRegistry;

// What one recognition request came back with.
struct OcrResult {
    enum class Kind {
        Text, // the host recognised `text` (possibly empty)
        NoText, // the host answered with an error: no text for this image
        Unsupported, // the host has no text recognition
        Failed, // an answer the channel does not define (not a string)
        NotNow, // the host could not read the image this time (memory, a size limit)
        Unavailable, // the host's engine cannot be loaded (installation, language data): no image can be read
    };
    Kind kind = Kind::NoText;
    QString text; // the recognised text; for Unavailable, the host's reason

    // The text to store: the recognised text, or nothing.
    std::optional<QString> value() const { return kind == Kind::Text ? std::optional<QString>(text) : std::nullopt; }

    // Whether the answer settles the image for good (text or none); the
    // others leave its entry unprocessed, to be asked again at a later start.
    bool settled() const { return kind == Kind::Text || kind == Kind::NoText; }
};

// The client of the host's text recognition ("extractText" on the pasteboard
// channel). Keeps no state.
class OcrService {
public:
    // A string result as it is, a null result as the empty string, an error
    // reply as no text, except "RESOURCE_LIMIT" (the image could not be read
    // this time) as NotNow and "ENGINE_UNAVAILABLE" (nothing can be read
    // until the installation is repaired) as Unavailable; a missing
    // implementation and anything else are reported as such for the caller
    // to decide.
    static QCoro::Task<OcrResult> extractText(ChannelRegistry &channels, QString path);
};

} // namespace tavelo
