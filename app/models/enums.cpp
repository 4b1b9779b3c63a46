/*
 * Builds diagnostic names by using an enumerator's numeric value as an index into a table of
 * words. Only position links the two, so a table has to follow the declaration order of its enum,
 * and an enumerator added in the middle needs its word at the same place.
 */
#include "models/enums.h"

#include <array>

namespace tavelo {

namespace {
template <size_t N> QString name(const char *type, const std::array<const char *, N> &values, int index)
{
    // at() throws std::out_of_range for a number cast from outside the enum. SortBy::pinned is 2
    // and gives "SortBy.pinned".
    return QLatin1String(type) + QLatin1Char('.') + QLatin1String(values.at(static_cast<size_t>(index)));
}
} // namespace

QString toString(SortBy value)
{
    static constexpr std::array<const char *, 6> names { "newest", "oldest", "pinned", "images", "text", "all" };
    return name("SortBy", names, static_cast<int>(value));
}

QString toString(DesiredLayout value)
{
    static constexpr std::array<const char *, 2> names { "expandable", "grid" };
    return name("DesiredLayout", names, static_cast<int>(value));
}

QString toString(ItemsToDelete value)
{
    static constexpr std::array<const char *, 3> names { "text", "images", "pinned" };
    return name("ItemsToDelete", names, static_cast<int>(value));
}

QString toString(AccentColor value)
{
    static constexpr std::array<const char *, 8> names { "blue", "purple", "pink", "red", "orange", "yellow", "green",
        "graphite" };
    return name("AccentColor", names, static_cast<int>(value));
}

} // namespace tavelo
