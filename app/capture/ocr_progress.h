#pragma once

namespace tavelo {

// Progress of a text-recognition run: images finished, and finished plus waiting.
struct OcrProgress {
    int done = 0;
    int total = 0;
    friend bool operator==(const OcrProgress &, const OcrProgress &) = default;
};

} // namespace tavelo
