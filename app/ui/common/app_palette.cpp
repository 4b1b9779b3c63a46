/*
 * Turns the dark flag and the accent choice into a complete QPalette. One table of greys is picked
 * for the theme and copied into the colour roles, the accent fills the highlight and link roles,
 * and the disabled state is adjusted last. Both functions depend only on their arguments, so a
 * theme or accent change means building a new palette.
 */
#include "ui/common/app_palette.h"

namespace tavelo {

QColor accentColorValue(AccentColor accent)
{
    switch (accent) {
    case AccentColor::blue:
        // The values are 0xAARRGGBB with full alpha: 0xFF0058E0 is opaque with red 0, green 88 and
        // blue 224.
        return QColor::fromRgba(0xFF0058E0);
    case AccentColor::purple:
        return QColor::fromRgba(0xFF832C86);
    case AccentColor::pink:
        return QColor::fromRgba(0xFFD42D7E);
    case AccentColor::red:
        return QColor::fromRgba(0xFFCB2D2B);
    case AccentColor::orange:
        return QColor::fromRgba(0xFFC65200);
    case AccentColor::yellow:
        return QColor::fromRgba(0xFFCE9A02);
    case AccentColor::green:
        return QColor::fromRgba(0xFF38921E);
    case AccentColor::graphite:
        return QColor::fromRgba(0xFF646464);
    }
    // Reached only by a value outside the enumerators, which then gets the same colour as blue.
    // With no default label in the switch, compilers that check enum switches can report an accent
    // added without a colour.
    return QColor::fromRgba(0xFF0058E0);
}

QPalette appPalette(bool dark, AccentColor accent)
{
    const QColor accentColor = accentColorValue(accent);
    struct Colors {
        QColor window, windowText, base, alternateBase, text, button, buttonText, light, midlight, mid, darkShade,
            shadow, placeholder, toolTipBase, toolTipText, disabledText;
    };
    // Both lists are matched to the fields by position: the sixth entry, 3A3A3E in dark and FBFBFD
    // in light, is the button colour. A new field needs its value at the same place in both lists,
    // and swapped entries would still compile, as they are all QColor.
    const Colors c = dark
        ? Colors { QColor(0x26, 0x26, 0x2A), QColor(0xF2, 0xF2, 0xF7), QColor(0x1E, 0x1E, 0x22),
              QColor(0x2A, 0x2A, 0x2E), QColor(0xF2, 0xF2, 0xF7), QColor(0x3A, 0x3A, 0x3E), QColor(0xF2, 0xF2, 0xF7),
              QColor(0x55, 0x55, 0x5A), QColor(0x48, 0x48, 0x4D), QColor(0x3A, 0x3A, 0x3E), QColor(0x16, 0x16, 0x19),
              QColor(0, 0, 0), QColor(0x98, 0x98, 0x9E), QColor(0x2C, 0x2C, 0x30), QColor(0xF2, 0xF2, 0xF7),
              QColor(0x6E, 0x6E, 0x73) }
        : Colors { QColor(0xF5, 0xF5, 0xF7), QColor(0x1D, 0x1D, 0x1F), QColor(0xFF, 0xFF, 0xFF),
              QColor(0xF2, 0xF2, 0xF4), QColor(0x1D, 0x1D, 0x1F), QColor(0xFB, 0xFB, 0xFD), QColor(0x1D, 0x1D, 0x1F),
              QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xEE, 0xF0), QColor(0xC7, 0xC7, 0xCC), QColor(0xA0, 0xA0, 0xA6),
              QColor(0x60, 0x60, 0x66), QColor(0x8E, 0x8E, 0x93), QColor(0xFF, 0xFF, 0xFF), QColor(0x1D, 0x1D, 0x1F),
              QColor(0xAE, 0xAE, 0xB2) };
    QPalette p;
    // Without a colour group, setColor() writes the active, inactive and disabled groups together.
    // The disabled overrides further down must therefore come after these calls, or they would be
    // overwritten.
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.windowText);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.buttonText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, c.light);
    p.setColor(QPalette::Midlight, c.midlight);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.darkShade);
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    p.setColor(QPalette::ToolTipBase, c.toolTipBase);
    p.setColor(QPalette::ToolTipText, c.toolTipText);
    p.setColor(QPalette::Highlight, accentColor);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accentColor);
    // A factor of 120 divides the HSV brightness by 1.2, so the blue accent's 224 becomes about
    // 187.
    p.setColor(QPalette::LinkVisited, accentColor.darker(120));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, c.disabledText);
    // A selection in a disabled widget turns grey instead of keeping the accent.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return p;
}

} // namespace tavelo
