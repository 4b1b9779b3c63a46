#include "history/search_text_index.h"

namespace tavelo {

const QList<QString> &SearchTextIndex::lowered(const ClipboardItems &items)
{
    if (m_built && items.isSharedWith(m_items) && items.size() == m_items.size())
        return m_lowered;

    QHash<const QChar *, Entry> byBuffer;
    byBuffer.reserve(items.size());
    QList<QString> lowered;
    lowered.reserve(items.size());
    for (const ClipboardItem &item : items) {
        const QString &text = m_searchable(item);
        const QChar *buffer = text.constData();
        auto known = m_byBuffer.constFind(buffer);
        Entry entry
            = known != m_byBuffer.cend() && known->size == text.size() ? *known : Entry { text.size(), text.toLower() };
        lowered.append(entry.lowered);
        byBuffer.insert(buffer, std::move(entry));
    }
    // The old list goes only now: until here it kept the old buffers alive.
    m_items = items;
    m_lowered = std::move(lowered);
    m_byBuffer = std::move(byBuffer);
    m_built = true;
    return m_lowered;
}

} // namespace tavelo
