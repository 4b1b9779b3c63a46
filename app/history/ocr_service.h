#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tavelo {

class ChannelRegistry;

// What one recognition request came back with.
struct OcrResult {
    enum class Kind {
        Text,        // the host recognised `text` (possibly empty)
        NoText,      // the host answered with an error: no text for this image
        Unsupported, // the host has no text recognition
        Failed,      // an answer the channel does not define (not a string)
    };
    Kind kind = Kind::NoText;
    QString text;

    // The text to store: the recognised text, or nothing.
    std::optional<QString> value() const
    {
        return kind == Kind::Text ? std::optional<QString>(text) : std::nullopt;
    }
};

// The client of the host's text recognition ("extractText" on the pasteboard
// channel). Keeps no state.
class OcrService {
public:
    // A string result as it is, a null result as the empty string, an error
    // reply as no text; a missing implementation and anything else are
    // reported as such for the caller to decide.
    static QCoro::Task<OcrResult> extractText(ChannelRegistry &channels, QString path);
};

} // namespace tavelo
