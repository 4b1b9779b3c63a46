#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavelo {

// Readers for a channel call's argument map. They accept only the exact type,
// so a number never passes for a flag and a flag never passes for a path.

inline std::optional<QVariantMap> argumentMap(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    if (arguments.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = arguments.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return std::nullopt;
}

inline std::optional<bool> boolArgument(const QVariant &arguments, const QString &key)
{
    const auto map = argumentMap(arguments);
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

inline std::optional<QString> stringArgument(const QVariant &arguments, const QString &key)
{
    const auto map = argumentMap(arguments);
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace tavelo
