#pragma once

#include <QStringList>

#include "models/clipboard_item.h"

// Small helpers for tests that check lists of records.
namespace tavelo::testing {

// A text record with a fixed time.
inline ClipboardItem text(const QString &t, bool pinned = false)
{
    return ClipboardItem(t, QStringLiteral("2024-01-01T00:00:00.000"), ClipboardItem::kTypeText, pinned);
}

inline QStringList texts(const ClipboardItems &items)
{
    QStringList out;
    for (const ClipboardItem &item : items)
        out.append(item.text());
    return out;
}

// The records' stored form, as a list key holds them.
inline QStringList jsonOf(const ClipboardItems &items)
{
    QStringList out;
    for (const ClipboardItem &item : items)
        out.append(item.toJsonString());
    return out;
}

} // namespace tavelo::testing
