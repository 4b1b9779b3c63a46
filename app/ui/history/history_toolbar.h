#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

class QLabel;
class QMenu;

namespace tavelo {

class SymbolButton;

// The row above the history: the sidebar button, the way back to the tags
// (while a tag is chosen), the title (the view's label or "Tag: " and the
// tag), and on the right pause/resume capture, the "Sort
// by" menu (with the always-trim entry), the "Layout" menu, the theme, the
// data folder and the delete-data dialog. Each control writes its cell
// (and, for capture, trimming and theme, the stored key).
class HistoryToolbar : public QWidget {
    Q_OBJECT
public:
    explicit HistoryToolbar(ScreenContext context, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    SymbolButton *button(const QString &id) const;
    QMenu *sortMenu() const { return m_sortMenu; }
    QMenu *layoutMenu() const { return m_layoutMenu; }
    QMenu *pauseMenu() const { return m_pauseMenu; }

private:
    SymbolButton *addButton(const QString &id, const QString &symbol, int iconSize, const QString &toolTip);
    void refreshTitle();
    void refreshCapture();
    void refreshTheme();
    void openDataFolder();

    ScreenContext m_context;
    QLabel *m_title = nullptr;
    QMenu *m_sortMenu = nullptr;
    QMenu *m_layoutMenu = nullptr;
    QMenu *m_pauseMenu = nullptr;
    QAction *m_trimAction = nullptr;
};

} // namespace tavelo
