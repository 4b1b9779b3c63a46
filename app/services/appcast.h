#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

namespace tavelo {

// One release announced by an update feed.
struct AppcastItem {
    QString title;
    QString version; // as the feed writes it ("1.10", "2.0.1")
    QUrl downloadUrl; // http(s) only; empty when the feed gives none we can offer
    QUrl releaseNotesUrl;

    QVersionNumber versionNumber() const { return QVersionNumber::fromString(version); }
};

// An update feed in the appcast form: an RSS document whose items carry the
// release's version in the Sparkle namespace (an element or an attribute of
// the enclosure) and its download in the enclosure.
struct Appcast {
    QList<AppcastItem> items; // only items with a readable version

    // The item with the highest version, if any.
    std::optional<AppcastItem> newest() const;
};

struct AppcastParseResult {
    std::optional<Appcast> feed; // empty when the document was refused
    QString error; // why it was refused
};

// Reads a feed. The document is untrusted: a document type declaration (and
// with it every entity definition) is refused, as is anything that is not
// well-formed XML with an <rss><channel> root. Links are resolved against
// `base` and kept only when they are http or https.
AppcastParseResult parseAppcast(const QByteArray &document, const QUrl &base = {});

// True when `candidate` is a later version than `current`, compared number by
// number (1.10 is later than 1.9; 1.2 and 1.2.0 are the same version).
bool isNewerVersion(const QVersionNumber &candidate, const QVersionNumber &current);

} // namespace tavelo
