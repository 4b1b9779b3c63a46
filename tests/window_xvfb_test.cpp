#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>

#include "core/data_folder.h"
#include "core/preference_store.h"
#include "models/clipboard_item.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"
#include "test_support.h"
#include "ui/history/card_layout.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The real `tavelo` under the test's X server, with outside clients only: a
// text copied with xclip shows up as a card in the grid (read off the screen
// with Tesseract), and a click on that card puts it back on the clipboard.
// Started with --no-drag-out, a press, move and release on a card is a click.
// A card's copy button, found on the window's picture, copies the card.

namespace {

constexpr int kTimeoutMs = 90000;

struct WordBox {
    QString word;
    QRect box;
};

// The words on the window as Tesseract reads them, in window coordinates.
QList<WordBox> wordsOnWindow(const QString &windowId, const QString &folder)
{
    const QString shot = folder + QStringLiteral("/window.png");
    const QString large = folder + QStringLiteral("/window-large.png");
    if (runClient(QStringLiteral("import"), { QStringLiteral("-window"), windowId, shot }).exitCode != 0)
        return {};
    // Three times larger and grey: small interface text reads far better.
    constexpr int kScale = 3;
    const QImage image(shot);
    if (image.isNull())
        return {};
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                      .scaled(image.size() * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    grey.setColorSpace(QColorSpace()); // the screen's RGB profile does not fit a grey file
    if (!grey.save(large))
        return {};
    const ClientResult tsv
        = runClient(QStringLiteral("tesseract"), { large, QStringLiteral("-"), QStringLiteral("tsv") });
    QList<WordBox> words;
    for (const QByteArray &line : tsv.out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 12 || f[0] != "5")
            continue;
        const QRect box(f[6].toInt() / kScale, f[7].toInt() / kScale, f[8].toInt() / kScale, f[9].toInt() / kScale);
        words.append({ QString::fromUtf8(f[11]).trimmed(), box });
    }
    return words;
}

std::optional<QRect> findWord(const QList<WordBox> &words, const QString &needle)
{
    for (const WordBox &w : words)
        if (w.word.contains(needle, Qt::CaseInsensitive))
            return w.box;
    return std::nullopt;
}

void copyWithXclip(const QByteArray &text)
{
    const ClientResult r
        = runClient(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, text);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

QString clipboardText()
{
    return QString::fromUtf8(runClient(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                 .out);
}

// The real program in the light appearance (dark text on white cards reads
// best) on the stored `history` (records, newest first; empty by default);
// its window's id in `windowId`.
void startTavelo(QProcess &tavelo, const TempFolder &data, const TempFolder &scratch, QString *windowId,
    const ClipboardItems &history = {})
{
    qputenv("TAVELO_DATA_DIR", data.dir.path().toUtf8());
    {
        PreferenceStore prefs(preferenceStorePath());
        AppSettings().darkMode.save(prefs, false).waitForFinished();
        if (!history.isEmpty()) {
            QStringList records;
            for (const ClipboardItem &item : history)
                records.append(item.toJsonString());
            prefs.setStringList(prefkeys::kHistory, records).waitForFinished();
        }
    }
    qunsetenv("TAVELO_DATA_DIR");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVELO_DATA_DIR"), data.dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.path(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tavelo.setProcessEnvironment(env);
    tavelo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // xdotool moves the real mouse over the cards: no drags in this run.
    tavelo.start(QStringLiteral(TAVELO_BINARY), { QStringLiteral("--no-drag-out") });
    ASSERT_TRUE(tavelo.waitForStarted(kTimeoutMs));

    const ClientResult search = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Tavelo$") },
        {}, kTimeoutMs);
    ASSERT_EQ(search.exitCode, 0);
    *windowId = QString::fromUtf8(search.out).split(QLatin1Char('\n')).value(0).trimmed();
    ASSERT_FALSE(windowId->isEmpty());
}

} // namespace

TEST(WindowXvfb, CopiedTextBecomesACardAndAClickCopiesItBack)
{
    TempFolder data;
    TempFolder scratch;
    QProcess tavelo;
    QString windowId;
    startTavelo(tavelo, data, scratch, &windowId);
    if (HasFatalFailure())
        return;

    // Two copies from outside: the first one's card is then the second in the grid.
    copyWithXclip("Marzipan Ribbonfish");
    QList<WordBox> words;
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Ribbonfish")).has_value();
        },
        kTimeoutMs));
    copyWithXclip("Bluebottle Harmonica");
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Harmonica")) && findWord(words, QStringLiteral("Ribbonfish"));
        },
        kTimeoutMs));
    ASSERT_EQ(clipboardText(), QStringLiteral("Bluebottle Harmonica"));

    // A click on the first copy's card puts it back on the clipboard.
    const QRect word = *findWord(words, QStringLiteral("Ribbonfish"));
    const QPoint at = word.center();
    const ClientResult click = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_EQ(click.exitCode, 0) << click.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Marzipan Ribbonfish"); }, kTimeoutMs))
        << clipboardText().toStdString();

    // Started with --no-drag-out: a press, a move past the drag distance and
    // a release on one card make a click, never a drag.
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Harmonica")) && findWord(words, QStringLiteral("Ribbonfish"));
        },
        kTimeoutMs));
    const QPoint from = findWord(words, QStringLiteral("Harmonica"))->center();
    const ClientResult pressMoveRelease = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(from.x()),
            QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
            QStringLiteral("--window"), windowId, QString::number(from.x() - 20), QString::number(from.y()),
            QStringLiteral("mouseup"), QStringLiteral("1") });
    ASSERT_EQ(pressMoveRelease.exitCode, 0) << pressMoveRelease.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Bluebottle Harmonica"); }, kTimeoutMs))
        << clipboardText().toStdString();

    tavelo.terminate();
    EXPECT_TRUE(tavelo.waitForFinished(kTimeoutMs));
}

namespace {

bool nearWhite(QRgb c)
{
    return qRed(c) > 0xF6 && qGreen(c) > 0xF6 && qBlue(c) > 0xF6;
}

// The centre of the copy button of the plain-text card whose one line of
// text lies in `word`, read off the window's picture: below the word the
// first drawn pixel is the divider above the footer; just above the divider
// (under the pin button, beside no text) the first drawn pixel right of the
// word is the card's border. The action row of a plain text (delete, copy,
// snippet, tags, open) ends at the inner right edge.
std::optional<QPoint> copyButtonOf(const QImage &shot, const QRect &word)
{
    int divider = -1;
    for (int row = word.bottom() + 4; row < shot.height(); ++row)
        if (!nearWhite(shot.pixel(word.left() + 2, row))) {
            divider = row;
            break;
        }
    if (divider < 0)
        return std::nullopt;
    int border = -1;
    for (int x = word.right() + 4; x < shot.width(); ++x)
        if (!nearWhite(shot.pixel(x, divider - 4))) {
            border = x;
            break;
        }
    if (border < 0)
        return std::nullopt;
    const qreal innerRight = border + 1 - kCardPaddingRight;
    const ClipboardItem plain(QStringLiteral("x"), QString());
    const CardActionRow row = cardActions(plain, PlainTextContent {});
    qreal right = innerRight;
    for (qsizetype i = row.size() - 1; i >= 0; --i) {
        const qreal left = right - row[i]->width();
        if (row[i]->part == CardPart::copyButton)
            return QPoint(qRound((left + right) / 2), qRound(divider + 1 + kFooterHeight / 2));
        right = left;
    }
    return std::nullopt;
}

} // namespace

// The copy button on a card, pressed with the real mouse: the card's text
// goes to the clipboard, and the press is no click on the card (the
// selection made before stays, as the bulk bar's "1 selected" shows).
TEST(WindowXvfb, CopyButtonOfACardCopiesItsText)
{
    TempFolder data;
    TempFolder scratch;
    QProcess tavelo;
    QString windowId;
    startTavelo(tavelo, data, scratch, &windowId);
    if (HasFatalFailure())
        return;

    copyWithXclip("Marzipan Ribbonfish");
    copyWithXclip("Bluebottle Harmonica");
    QList<WordBox> words;
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Harmonica")) && findWord(words, QStringLiteral("Ribbonfish"));
        },
        kTimeoutMs));

    // Ctrl-click selects the other card.
    const QPoint other = findWord(words, QStringLiteral("Harmonica"))->center();
    ASSERT_EQ(runClient(QStringLiteral("xdotool"),
                  { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(other.x()),
                      QString::number(other.y()), QStringLiteral("keydown"), QStringLiteral("ctrl"),
                      QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl") })
                  .exitCode,
        0);
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("selected")).has_value();
        },
        kTimeoutMs));
    ASSERT_EQ(clipboardText(), QStringLiteral("Bluebottle Harmonica"));

    const QImage shot(scratch.path(QStringLiteral("window.png")));
    const std::optional<QPoint> button = copyButtonOf(shot, *findWord(words, QStringLiteral("Ribbonfish")));
    ASSERT_TRUE(button.has_value());
    const ClientResult click = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(button->x()),
            QString::number(button->y()), QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_EQ(click.exitCode, 0) << click.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Marzipan Ribbonfish"); }, kTimeoutMs))
        << clipboardText().toStdString();
    // The selection stays (the bulk bar shows again once the copy's toast
    // that covers it has gone).
    EXPECT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("selected")).has_value();
        },
        kTimeoutMs));

    tavelo.terminate();
    EXPECT_TRUE(tavelo.waitForFinished(kTimeoutMs));
}

// Typing into the search field narrows the grid and opens the drop-down of
// matches; Enter copies the first match and empties the field again.
TEST(WindowXvfb, TypedSearchNarrowsTheGridAndEnterCopiesTheMatch)
{
    TempFolder data;
    TempFolder scratch;
    QProcess tavelo;
    QString windowId;
    startTavelo(tavelo, data, scratch, &windowId,
        { ClipboardItem(QStringLiteral("Bluebottle Harmonica"), QStringLiteral("2024-03-05T10:00:02.000")),
            ClipboardItem(QStringLiteral("Marzipan Ribbonfish"), QStringLiteral("2024-03-05T10:00:01.000")) });
    if (HasFatalFailure())
        return;
    QList<WordBox> words;
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Harmonica")) && findWord(words, QStringLiteral("Ribbonfish"));
        },
        kTimeoutMs));

    // Into the search field with a real click, then typed key by key.
    const std::optional<QRect> placeholder = findWord(words, QStringLiteral("Search"));
    ASSERT_TRUE(placeholder.has_value());
    const QPoint at = placeholder->center();
    ASSERT_EQ(runClient(QStringLiteral("xdotool"),
                  { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
                      QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") })
                  .exitCode,
        0);
    ASSERT_EQ(runClient(QStringLiteral("xdotool"),
                  { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("ribbon") })
                  .exitCode,
        0);
    // The grid (and the drop-down over it) keep only the match.
    EXPECT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Ribbonfish")) && !findWord(words, QStringLiteral("Harmonica"));
        },
        kTimeoutMs));

    ASSERT_EQ(runClient(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Return") }).exitCode, 0);
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("Marzipan Ribbonfish"); }, kTimeoutMs))
        << clipboardText().toStdString();
    // The field is empty again: the whole history is back.
    EXPECT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Harmonica")) && findWord(words, QStringLiteral("Ribbonfish"));
        },
        kTimeoutMs));

    tavelo.terminate();
    EXPECT_TRUE(tavelo.waitForFinished(kTimeoutMs));
}

// The settings page opened from the sidebar, its dark-mode switch clicked
// with the real mouse; after SIGTERM the stored theme says dark.
TEST(WindowXvfb, DarkModeSwitchOnTheSettingsPageIsStored)
{
    TempFolder data;
    TempFolder scratch;
    QProcess tavelo;
    QString windowId;
    startTavelo(tavelo, data, scratch, &windowId);
    if (HasFatalFailure())
        return;
    const auto clickAt = [&](QPoint at) {
        const ClientResult click = runClient(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") });
        ASSERT_EQ(click.exitCode, 0) << click.err.toStdString();
    };

    QList<WordBox> words;
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            return findWord(words, QStringLiteral("Settings")).has_value();
        },
        kTimeoutMs));
    clickAt(findWord(words, QStringLiteral("Settings"))->center());
    std::optional<QRect> mode;
    ASSERT_TRUE(waitUntil(
        [&] {
            words = wordsOnWindow(windowId, scratch.dir.path());
            mode = findWord(words, QStringLiteral("mode"));
            return findWord(words, QStringLiteral("Appearance")).has_value() && mode.has_value();
        },
        kTimeoutMs));

    // The switch is the first thing right of the row's label.
    const QImage shot(scratch.path(QStringLiteral("window.png")));
    const int y = mode->center().y();
    const int from = mode->right() + 12;
    const QColor background = shot.pixelColor(from, y);
    std::optional<QPoint> track;
    for (int x = from; x < shot.width() && !track; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                + std::abs(c.blue() - background.blue())
            > 60)
            track = QPoint(x + 10, y);
    }
    ASSERT_TRUE(track.has_value());
    clickAt(*track);
    // The window turns dark: its background near the switch darkens.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (runClient(QStringLiteral("import"),
                    { QStringLiteral("-window"), windowId, scratch.path(QStringLiteral("after.png")) })
                    .exitCode
                != 0)
                return false;
            return QImage(scratch.path(QStringLiteral("after.png"))).pixelColor(from, y).lightness() < 100;
        },
        kTimeoutMs));

    tavelo.terminate(); // SIGTERM
    ASSERT_TRUE(tavelo.waitForFinished(kTimeoutMs));
    qputenv("TAVELO_DATA_DIR", data.dir.path().toUtf8());
    PreferenceStore prefs(preferenceStorePath());
    qunsetenv("TAVELO_DATA_DIR");
    EXPECT_EQ(prefs.value(QStringLiteral("tavleotheme")).result(), PrefValue(true));
}
