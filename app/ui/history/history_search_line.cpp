/*
 * Shows the outcome of the current search as one line of text and hides itself when there is
 * nothing to say. The constructor reads the dark mode and the search once, then watches both, so
 * the label is right from the start and follows later changes.
 */
#include "ui/history/history_search_line.h"

#include "capture/app_state.h"
#include "ui/history/card_style.h"

namespace tavelo {

HistorySearchLine::HistorySearchLine(AppState &state, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("historySearchLine"));
    // The query is the user's text: never read as markup.
    setTextFormat(Qt::PlainText);
    // A long query is cut at the page's edge rather than widening the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setContentsMargins(14, 8, 14, 0);
    setFont(pixelFont(12, font()));
    applyColour(state.darkMode.read());
    state.darkMode.watch(this, [this](bool dark) { applyColour(dark); });
    showSearch(state.historySearch().read());
    state.historySearch().watch(this, [this](const HistorySearch &search) { showSearch(search); });
}

QString HistorySearchLine::textFor(const HistorySearch &search)
{
    // An empty text is the sign for showSearch to hide the label.
    if (search.query.isEmpty() || search.searched == 0)
        return {};
    // The query goes in by a single arg call, so a %1 typed in it stays as it is.
    if (search.foundNothing())
        return QStringLiteral("No matches for \"%1\" \u2014 showing all items").arg(search.query);
    return search.matches == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(search.matches);
}

void HistorySearchLine::showSearch(const HistorySearch &search)
{
    const QString text = textFor(search);
    setText(text);
    setVisible(!text.isEmpty());
}

void HistorySearchLine::applyColour(bool dark)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CardStyle::forAppearance(dark).muted);
    setPalette(pal);
}

} // namespace tavelo
