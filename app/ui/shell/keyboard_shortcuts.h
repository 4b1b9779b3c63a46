#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

class QShortcut;

namespace tavelo {

// The keyboard layer around the window's content: Ctrl+F focuses the search
// field (through the run's search focus) with its text selected, Ctrl+1 to Ctrl+4 switch between the four
// history views, Ctrl+5 to Ctrl+8 open Tags, Snippets, Help and Settings, and Escape steps back: it clears the
// selection, else clears and leaves a focused search field that holds text, else hides the window. Each combination
// needs exactly its modifiers (Ctrl+Shift+1 does nothing); held keys repeat.
class KeyboardShortcuts : public QWidget {
    Q_OBJECT
public:
    KeyboardShortcuts(ScreenContext context, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

    void focusSearch();
    void escape();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QShortcut *bindShortcut(const QKeySequence &keys, const QString &id, std::function<void()> action);
    void unfocusSearch();

    ScreenContext m_context;
    QWidget *m_child;
    bool m_focusedOnce = false;
};

} // namespace tavelo
