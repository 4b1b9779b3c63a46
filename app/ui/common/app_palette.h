#pragma once

#include <QColor>
#include <QPalette>

#include "models/enums.h"

namespace tavelo {

// The swatch colour of each accent colour.
QColor accentColorValue(AccentColor accent);

// The application's light or dark palette, with the accent colour as the
// highlight (selections, default buttons, focus, links).
QPalette appPalette(bool dark, AccentColor accent);

} // namespace tavelo
