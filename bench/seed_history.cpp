// Fills a data folder with a history for screenshots and timings (every
// text distinct, as the history keeps them):
//
//   tavelo_seed --dir DIR [--texts N] [--images M] [--mixed | --lengths MIN-MAX]
//               [--texts-file FILE] [--light] [--image-size WxH]
//
// Writes N text records and M image records (PNG files drawn here, in DIR)
// under the history key of DIR's preference store, newest first, in the
// store's current layout (one row per record). --mixed makes the texts a mix
// of the card kinds (web addresses, colours, code, e-mail and phone numbers,
// long texts, tags, pins); --lengths makes plain sentences of MIN to MAX
// characters, their lengths spread evenly. --texts-file also writes the texts
// as a JSON array, newest first, for seeding another program with the same
// history. --light stores the light theme. Above 5000 records the cap is
// raised to keep them all.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include <chrono>
#include <cstdio>

#include "core/data_folder.h"
#include "core/preference_store.h"
#include "models/clipboard_item.h"
#include "models/time_form.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"

using namespace tavelo;

namespace {

const char *const kWords[] = { "clipboard", "history", "window", "grid", "card", "copy", "paste", "image", "text",
    "search", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "lorem", "ipsum", "dolor", "sit", "amet",
    "tavelo", "release", "notes", "meeting", "agenda", "budget" };

QString sentence(int seed, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(QString::fromLatin1(kWords[(seed * 7 + i * 13) % int(std::size(kWords))]));
    QString s = out.join(QLatin1Char(' '));
    s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

// A sentence of exactly `length` characters (at least its number's), distinct
// for each i.
QString sentenceOfLength(int i, int length)
{
    QString s = QStringLiteral("%1 ").arg(i);
    for (int word = 0; s.size() < length; ++word)
        s += QString::fromLatin1(kWords[(i * 7 + word * 13) % int(std::size(kWords))]) + QLatin1Char(' ');
    s.truncate(qMax(length, int(QString::number(i).size())));
    s[s.size() - 1] = QLatin1Char('.');
    return s;
}

QString mixedText(int i)
{
    switch (i % 10) {
    case 0:
        return QStringLiteral("https://www.example%1.com/articles/%2").arg(i % 7).arg(i);
    case 1:
        return QStringLiteral("#%1").arg(
            QString::number((i * 1531) & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')));
    case 2:
        return QStringLiteral("for (int i = 0; i < %1; ++i) {\n    total += values[i];\n}\nreturn total;").arg(i);
    case 3:
        return QStringLiteral("person%1@example.org").arg(i);
    case 4:
        return QStringLiteral("+1 (555) %1-%2").arg(100 + i / 10000).arg(i % 10000, 4, 10, QLatin1Char('0'));
    case 5:
        return sentence(i, 60) + QStringLiteral(" (%1)\n\n").arg(i) + sentence(i + 1, 40);
    case 6:
        return QStringLiteral("\n\n  ") + sentence(i, 8) + QStringLiteral(" (%1)  \n").arg(i);
    case 7:
        return QStringLiteral(
            "def handler(event):\n    if event.ok:\n        return event.value\n    raise ValueError(%1)")
            .arg(i);
    default:
        return sentence(i, 5 + i % 20) + QStringLiteral(" #%1").arg(i);
    }
}

QImage drawImage(int i, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv((i * 47) % 360, 120, 230);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 6; ++k) {
        p.setBrush(QColor::fromHsv((i * 47 + k * 50) % 360, 160, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(size.width() * (0.15 + 0.14 * k), size.height() * (0.3 + 0.08 * (k % 3))),
            size.width() * 0.12, size.width() * 0.12);
    }
    QFont font;
    font.setPixelSize(size.height() / 8);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect().adjusted(20, 0, -20, -20), Qt::AlignBottom | Qt::AlignLeft,
        QStringLiteral("Screenshot %1").arg(i));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the drawn images
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("dir"), QStringLiteral("Data folder."), QStringLiteral("dir") });
    parser.addOption(
        { QStringLiteral("texts"), QStringLiteral("Text records."), QStringLiteral("n"), QStringLiteral("30") });
    parser.addOption(
        { QStringLiteral("images"), QStringLiteral("Image records."), QStringLiteral("n"), QStringLiteral("6") });
    parser.addOption({ QStringLiteral("image-size"), QStringLiteral("Drawn image size."), QStringLiteral("WxH"),
        QStringLiteral("1200x800") });
    parser.addOption({ QStringLiteral("mixed"), QStringLiteral("Mix the card kinds.") });
    parser.addOption({ QStringLiteral("lengths"), QStringLiteral("Plain texts of MIN to MAX characters."),
        QStringLiteral("min-max") });
    parser.addOption({ QStringLiteral("texts-file"), QStringLiteral("Also write the texts, as a JSON array."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("light"), QStringLiteral("Store the light theme.") });
    parser.process(app);
    if (!parser.isSet(QStringLiteral("dir"))) {
        std::fprintf(stderr, "--dir is required\n");
        return 2;
    }
    const QString dir = QDir(parser.value(QStringLiteral("dir"))).absolutePath();
    QDir().mkpath(dir);
    qputenv("TAVELO_DATA_DIR", dir.toUtf8());
    const int texts = parser.value(QStringLiteral("texts")).toInt();
    const int images = parser.value(QStringLiteral("images")).toInt();
    const bool mixed = parser.isSet(QStringLiteral("mixed"));
    const QStringList dims = parser.value(QStringLiteral("image-size")).split(QLatin1Char('x'));
    const QSize imageSize(dims.value(0).toInt(), dims.value(1).toInt());
    const QStringList lengths = parser.value(QStringLiteral("lengths")).split(QLatin1Char('-'));
    const int minLength = lengths.value(0).toInt();
    const int lengthSpread = qMax(1, lengths.value(1).toInt() - minLength + 1);

    // Newest first; one record a minute, images spread among the texts.
    const int total = texts + images;
    const auto now = std::chrono::system_clock::now();
    QList<ClipboardItem> stored;
    stored.reserve(total);
    QJsonArray textsOut;
    int textIndex = 0, imageIndex = 0;
    for (int i = 0; i < total; ++i) {
        const QString createdAt = timeForm(now - std::chrono::minutes(i));
        const bool image = imageIndex < images && (textIndex >= texts || i % qMax(1, total / qMax(1, images)) == 1);
        if (image) {
            const QString path = dir + QLatin1Char('/') + createdAt + QStringLiteral(".png");
            drawImage(imageIndex, imageSize).save(path, "PNG");
            stored.append(ClipboardItem(path, createdAt, ClipboardItem::kTypeImage, imageIndex % 5 == 0));
            ++imageIndex;
        } else {
            const QString text = mixed ? mixedText(textIndex)
                : minLength > 0        ? sentenceOfLength(textIndex, minLength + (textIndex * 7919) % lengthSpread)
                                : sentence(textIndex, 6 + textIndex % 30) + QStringLiteral(" (%1)").arg(textIndex);
            QStringList tags;
            if (mixed && textIndex % 4 == 0)
                tags = { QStringLiteral("work") };
            if (mixed && textIndex % 8 == 0)
                tags.append(QStringLiteral("ideas"));
            stored.append(ClipboardItem(text, createdAt, ClipboardItem::kTypeText, mixed && textIndex % 9 == 3, tags));
            textsOut.append(text);
            ++textIndex;
        }
    }

    PreferenceStore prefs(preferenceStorePath());
    const auto textOf = [](const QByteArray &json) {
        const std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(json);
        return item ? item->text() : QString();
    };
    const bool written = prefs
                             .editRecordList(prefkeys::kHistory, textOf,
                                 [&stored](RecordListEditor &editor) {
                                     if (!editor.clear())
                                         return false;
                                     for (const ClipboardItem &item : stored)
                                         if (!editor.append(item.text(), item.toJsonUtf8()))
                                             return false;
                                     return true;
                                 })
                             .result();
    if (!written) {
        std::fprintf(stderr, "could not write the history\n");
        return 1;
    }
    if (parser.isSet(QStringLiteral("texts-file"))) {
        QFile out(parser.value(QStringLiteral("texts-file")));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(textsOut).toJson(QJsonDocument::Compact)) < 0) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    AppSettings settings;
    // The cap keeps every seeded record (the default keeps 5000 unpinned).
    if (total > settings.maxUnpinned.defaultValue())
        settings.maxUnpinned.save(prefs, total).waitForFinished();
    if (parser.isSet(QStringLiteral("light")))
        settings.darkMode.save(prefs, false).waitForFinished();
    prefs.waitForIdle();
    std::printf("%s: %d texts, %d images\n", qPrintable(dir), textIndex, imageIndex);
    return 0;
}
