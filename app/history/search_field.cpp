/*
 * Keeps the search text and announces it only when it differs.
 */
#include "history/search_field.h"

namespace tavelo {

void SearchFieldController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

} // namespace tavelo
