#include "ui/shell/keyboard_shortcuts.h"

#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "history/app_state.h"
#include "ui/common/window_manager.h"

namespace tavelo {

void switchSection(AppState &state, int page, SortBy filter)
{
    state.historyFilter.write(filter);
    state.selectedTag.write(std::nullopt);
    state.viewIndex.write(page);
}

KeyboardShortcuts::KeyboardShortcuts(ScreenContext context, QWidget *child, QWidget *parent)
    : QWidget(parent), m_context(context), m_child(child)
{
    setObjectName(QStringLiteral("macosKeyboardShortcuts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);

    AppState &state = m_context.state;
    bindShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("focusSearchShortcut"), [this] { focusSearch(); });
    bindShortcut(QKeySequence(Qt::Key_Escape), QStringLiteral("escapeShortcut"), [this] { escape(); });
    const struct {
        Qt::Key key;
        SortBy filter;
    } sections[] = {{Qt::Key_1, SortBy::all}, {Qt::Key_2, SortBy::pinned}, {Qt::Key_3, SortBy::images},
                    {Qt::Key_4, SortBy::text}};
    for (int page = 0; page < 4; ++page) {
        const SortBy filter = sections[page].filter;
        bindShortcut(QKeySequence(Qt::CTRL | sections[page].key), QStringLiteral("section%1Shortcut").arg(page + 1),
              [&state, page, filter] { switchSection(state, page, filter); });
    }
}

QShortcut *KeyboardShortcuts::bindShortcut(const QKeySequence &keys, const QString &id, std::function<void()> action)
{
    // A shortcut matches its key sequence exactly, modifiers included, so a
    // combination with an extra modifier falls through to the focused widget.
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(id);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
    return shortcut;
}

QLineEdit *KeyboardShortcuts::searchField() const
{
    return window()->findChild<QLineEdit *>(kSearchFieldName);
}

void KeyboardShortcuts::focusSearch()
{
    QLineEdit *field = searchField();
    if (!field)
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void KeyboardShortcuts::unfocusSearch()
{
    QLineEdit *field = searchField();
    if (field && field->hasFocus()) {
        field->clearFocus();
        setFocus(Qt::OtherFocusReason); // the layer keeps the keyboard
    }
}

void KeyboardShortcuts::escape()
{
    AppState &state = m_context.state;
    if (!state.selectedItems.read().isEmpty()) {
        state.selectedItems.write({});
        state.selectionAnchor.write(std::nullopt);
        return;
    }
    QLineEdit *field = searchField();
    if (field && field->hasFocus() && !field->text().isEmpty()) {
        field->clear();
        unfocusSearch();
        return;
    }
    unfocusSearch();
    m_context.window.hide();
}

void KeyboardShortcuts::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Take the keyboard when first shown, unless something inside already has it.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        if (!window()->focusWidget())
            setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tavelo
