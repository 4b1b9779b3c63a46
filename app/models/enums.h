#pragma once

#include <QString>

namespace tavelo {

// Serves as the sort order (newest, oldest, pinned, images, text; all = no
// sorting) and as the view filter (all, pinned, images, text).
enum class SortBy { newest, oldest, pinned, images, text, all };
enum class DesiredLayout { expandable, grid };
enum class ItemsToDelete { text, images, pinned };
enum class AccentColor { blue, purple, pink, red, orange, yellow, green, graphite };

inline constexpr int kAccentColorCount = 8;

// "SortBy.newest" and so on, for diagnostics.
QString toString(SortBy value);
QString toString(DesiredLayout value);
QString toString(ItemsToDelete value);
QString toString(AccentColor value);

} // namespace tavelo
