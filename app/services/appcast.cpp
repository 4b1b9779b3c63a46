/*
 * Turns an RSS update feed into a list of releases and finds the highest version among them.
 * parseAppcast() walks the XML once, using element depth to know where it is, and gathers an
 * item's raw fields in ItemFields. At the item's end tag toItem() picks a version and resolves the
 * links, and items without a readable version are dropped. A refusal returns a reason and no feed,
 * whereas a channel without items is accepted and makes newest() return nullopt.
 */
#include "services/appcast.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace tavelo {

namespace {

// Compared as an exact string with the resolved namespace, so the prefix a feed chooses does not
// matter.
const QString kSparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// A link from the feed, resolved and kept only when it can be opened safely.
QUrl webLink(const QString &text, const QUrl &base)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || text.trimmed().isEmpty())
        return {};
    // A relative link such as "app.zip" takes its scheme and host from the base. Without a valid
    // base it keeps no scheme and is dropped below.
    if (url.isRelative() && base.isValid())
        url = base.resolved(url);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}

// A version the feed writes: numbers with dots, optionally followed by a
// pre-release or build suffix ("2.0.1", "2.1-beta").
bool readableVersion(const QString &text)
{
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
    if (number.isNull())
        return false;
    // suffix is the index where number parsing stopped: 3 in "2.1-beta", at the '-', which is
    // accepted, while "2.0rc1" stops at the 'r' and is not. The size test comes first because at()
    // needs a valid index.
    return suffix == text.size() || text.at(suffix) == QLatin1Char('-') || text.at(suffix) == QLatin1Char('+');
}

struct ItemFields {
    QString title;
    QString version;
    QString shortVersion;
    QString link;
    QString enclosureUrl;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QString releaseNotes;
};

// Our VERSION is the release number users see, so the feed's display version
// is compared when it gives one, and its build version otherwise.
std::optional<AppcastItem> toItem(const ItemFields &f, const QUrl &base)
{
    // A child element wins over the enclosure attribute of the same meaning.
    const QString shortVersion = !f.shortVersion.isEmpty() ? f.shortVersion : f.enclosureShortVersion;
    const QString version = !f.version.isEmpty() ? f.version : f.enclosureVersion;
    QString chosen;
    // A display version without a leading number does not lose the item: "Spring" with build
    // version "2100" gives "2100".
    if (readableVersion(shortVersion))
        chosen = shortVersion;
    else if (readableVersion(version))
        chosen = version;
    else
        return std::nullopt;
    AppcastItem item;
    item.title = f.title;
    item.version = chosen;
    item.downloadUrl = webLink(f.enclosureUrl, base);
    // Falls back to the item's link both when the enclosure has no address and when webLink()
    // rejected it.
    if (item.downloadUrl.isEmpty())
        item.downloadUrl = webLink(f.link, base);
    item.releaseNotesUrl = webLink(f.releaseNotes, base);
    return item;
}

AppcastParseResult refused(const QString &why)
{
    return { std::nullopt, why };
}

} // namespace

std::optional<AppcastItem> Appcast::newest() const
{
    if (items.isEmpty())
        return std::nullopt;
    // Only the numbers count here, so "2.1-beta" and "2.1" tie; max_element returns the first of
    // equals, which leaves ties to feed order.
    return *std::max_element(items.begin(), items.end(), [](const AppcastItem &a, const AppcastItem &b) {
        return QVersionNumber::compare(a.versionNumber().normalized(), b.versionNumber().normalized()) < 0;
    });
}

bool isNewerVersion(const QVersionNumber &candidate, const QVersionNumber &current)
{
    // normalized() drops trailing zeros; without it compare() would rank 1.2.0 above 1.2.
    return QVersionNumber::compare(candidate.normalized(), current.normalized()) > 0;
}

AppcastParseResult parseAppcast(const QByteArray &document, const QUrl &base)
{
    QXmlStreamReader xml(document);
    Appcast feed;
    int itemsSeen = 0;
    bool sawChannel = false;

    // Where we are: 0 outside <rss>, 1 inside <rss>, 2 inside <channel>, 3 inside <item>.
    int level = 0;
    // In a plain feed rss is at 1, channel at 2, item at 3 and the item's fields at 4. Each start
    // element adds one and each end element takes one away, including the ends that
    // readElementText() consumes.
    int depth = 0; // element depth, to find the ends of rss/channel/item
    int rssDepth = 0, channelDepth = 0, itemDepth = 0;
    ItemFields fields;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            return refused(QStringLiteral("the feed declares a document type"));
        // XML's predefined entities are resolved by the reader and do not arrive here.
        case QXmlStreamReader::EntityReference:
            return refused(QStringLiteral("the feed uses an undeclared entity"));
        case QXmlStreamReader::StartElement: {
            ++depth;
            // Both are views into the reader and hold only until it reads on, so each branch below
            // finishes its tests before reading text.
            const auto name = xml.name();
            const auto ns = xml.namespaceUri();
            if (depth == 1) {
                if (name != QLatin1String("rss"))
                    return refused(QStringLiteral("the document is not an RSS feed"));
                level = 1;
                rssDepth = depth;
            } else if (level == 1 && depth == rssDepth + 1 && name == QLatin1String("channel") && ns.isEmpty()) {
                level = 2;
                sawChannel = true;
                channelDepth = depth;
            } else if (level == 2 && depth == channelDepth + 1 && name == QLatin1String("item") && ns.isEmpty()) {
                level = 3;
                itemDepth = depth;
                // Cleared so that a field absent from this item does not keep the previous item's
                // value.
                fields = {};
                // Counts items that toItem() later drops as well, which lets the final check tell
                // an empty channel from one with no usable version.
                ++itemsSeen;
            } else if (level == 3 && depth == itemDepth + 1) {
                // Only attributes are read, so the end tag still arrives through the loop and
                // depth needs no correction here. A later enclosure in the same item replaces all
                // three values.
                if (ns.isEmpty() && name == QLatin1String("enclosure")) {
                    const QXmlStreamAttributes attrs = xml.attributes();
                    fields.enclosureUrl = attrs.value(QLatin1String("url")).toString();
                    fields.enclosureVersion = attrs.value(kSparkleNs, QLatin1String("version")).toString().trimmed();
                    fields.enclosureShortVersion
                        = attrs.value(kSparkleNs, QLatin1String("shortVersionString")).toString().trimmed();
                } else if (ns.isEmpty() && name == QLatin1String("title")) {
                    fields.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth; // readElementText consumed the end element
                } else if (ns.isEmpty() && name == QLatin1String("link")) {
                    fields.link = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    --depth;
                } else if (ns == kSparkleNs && name == QLatin1String("version")) {
                    fields.version = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    --depth;
                } else if (ns == kSparkleNs && name == QLatin1String("shortVersionString")) {
                    fields.shortVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    --depth;
                } else if (ns == kSparkleNs && name == QLatin1String("releaseNotesLink")) {
                    fields.releaseNotes = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    --depth;
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // depth is lowered only after these tests, so it still belongs to the element being
            // closed.
            if (level == 3 && depth == itemDepth) {
                if (auto item = toItem(fields, base))
                    feed.items.append(*item);
                level = 2;
            } else if (level == 2 && depth == channelDepth) {
                level = 1;
            } else if (level == 1 && depth == rssDepth) {
                level = 0;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // An error also ends the loop, so items gathered before it are discarded along with the
    // document.
    if (xml.hasError())
        return refused(QStringLiteral("the feed is not well-formed XML: %1").arg(xml.errorString()));
    if (!sawChannel)
        return refused(QStringLiteral("the feed has no channel"));
    if (itemsSeen > 0 && feed.items.isEmpty())
        return refused(QStringLiteral("no item of the feed names a version"));
    return { feed, {} };
}

} // namespace tavelo
