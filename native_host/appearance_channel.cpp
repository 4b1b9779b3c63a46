/*
 * Turns a brightness call on a method channel into a look for one window. The handler reads the
 * flag, and applyAppearance sets a palette built from one of two fixed colour tables, then writes
 * the matching theme word as a window property. Nothing is remembered between calls, so each valid
 * call rebuilds and reapplies the whole look.
 */
#include "appearance_channel.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "channel_arguments.h"
#include "x11_window_properties.h"

namespace tavelo {

namespace {

// Both tables below fill these fields by position, so a reordered or inserted field must be
// matched in each of them.
struct PaletteColors {
    QColor window, windowText, base, alternateBase, button, text, disabledText, highlight, link, placeholder;
};

const PaletteColors kLight { QColor(0xef, 0xef, 0xef), QColor(0x1d, 0x1d, 0x1f), QColor(0xff, 0xff, 0xff),
    QColor(0xf5, 0xf5, 0xf7), QColor(0xf2, 0xf2, 0xf2), QColor(0x1d, 0x1d, 0x1f), QColor(0x9e, 0x9e, 0xa3),
    QColor(0x30, 0x7f, 0xe0), QColor(0x1a, 0x6b, 0xd0), QColor(0x8e, 0x8e, 0x93) };
const PaletteColors kDark { QColor(0x2b, 0x2b, 0x2d), QColor(0xf2, 0xf2, 0xf7), QColor(0x1e, 0x1e, 0x20),
    QColor(0x26, 0x26, 0x28), QColor(0x3a, 0x3a, 0x3c), QColor(0xf2, 0xf2, 0xf7), QColor(0x6e, 0x6e, 0x73),
    QColor(0x2f, 0x74, 0xd0), QColor(0x5a, 0xa2, 0xff), QColor(0x8e, 0x8e, 0x93) };

} // namespace

QPalette appearancePalette(bool dark)
{
    const PaletteColors &c = dark ? kDark : kLight;
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.windowText);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::ToolTipBase, c.base);
    palette.setColor(QPalette::ToolTipText, c.text);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c.link);
    palette.setColor(QPalette::PlaceholderText, c.placeholder);
    // The bevel shades scale the button colour's brightness: the dark button's 60 becomes 78 at
    // lighter(130), while the light one's 242 passes 255 at both 130 and 115, so Light and
    // Midlight are both white there.
    palette.setColor(QPalette::Light, c.button.lighter(130));
    palette.setColor(QPalette::Midlight, c.button.lighter(115));
    palette.setColor(QPalette::Mid, c.button.darker(130));
    palette.setColor(QPalette::Dark, c.button.darker(160));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Must come after the calls above: setColor without a group writes all groups, Disabled
    // included, and would overwrite these.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, c.disabledText);
    return palette;
}

void applyAppearance(QWidget *window, bool dark)
{
    if (!window)
        return;
    // The content inherits the window's palette unless it sets roles of its own.
    window->setPalette(appearancePalette(dark));
    x11::setUtf8Property(window, "_GTK_THEME_VARIANT", dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light"));
}

MethodHandler appearanceChannelHandler(QWidget *window)
{
    // A QPointer turns null when the widget is destroyed, so a handler that outlives the window
    // skips the change.
    QPointer<QWidget> weakWindow(window);
    return [weakWindow](const QString &method, const QVariant &arguments, ChannelReply reply) {
        if (method != QLatin1String("setBrightness")) {
            reply.notImplemented();
            return;
        }
        const std::optional<bool> dark = boolArgument(arguments, QStringLiteral("dark"));
        if (dark && weakWindow)
            applyAppearance(weakWindow, *dark);
        // Also reached when nothing was applied: {"dark": 1} holds a number, not a bool, so it
        // yields no flag but still succeeds.
        reply.success();
    };
}

} // namespace tavelo
