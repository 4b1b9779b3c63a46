#include "ui/shell/keyboard_shortcuts.h"

#include <QShortcut>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "models/window_views.h"
#include "ui/common/window_manager.h"
#include "ui/shell/sidebar.h"

namespace tavelo {

KeyboardShortcuts::KeyboardShortcuts(ScreenContext context, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_child(child)
{
    setObjectName(QStringLiteral("keyboardShortcuts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);

    AppState &state = m_context.state;
    bindShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("focusSearchShortcut"), [this] { focusSearch(); });
    bindShortcut(QKeySequence(Qt::Key_Escape), QStringLiteral("escapeShortcut"), [this] { escape(); });
    // Ctrl and a view's position (1 for the first) for each view: the four
    // history views, then Tags, Snippets, Help and Settings, so that every
    // page is reached without the mouse.
    for (const WindowView &view : windowViews()) {
        const int index = view.index;
        const int number = index + 1;
        bindShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)),
            QStringLiteral("section%1Shortcut").arg(number), [&state, index] { navigateSidebar(state, index); });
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

void KeyboardShortcuts::focusSearch()
{
    // The field lives in the expanded sidebar: a hidden or collapsed one is
    // shown expanded for this run (the stored choice stays as it was), so
    // that what is typed is seen.
    AppState &state = m_context.state;
    if (!state.sidebarShown.read())
        state.sidebarShown.write(true);
    if (state.sidebarCollapsed.read())
        state.sidebarCollapsed.write(false);
    m_context.window.searchFocus().requestFocus();
}

void KeyboardShortcuts::unfocusSearch()
{
    SearchFieldFocus &focus = m_context.window.searchFocus();
    if (focus.hasFocus()) {
        focus.unfocus();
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
    if (m_context.window.searchFocus().hasFocus() && !state.searchQuery.read().isEmpty()) {
        state.searchQuery.write(QString());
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
