#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

class QLabel;
class QPushButton;

namespace tavelo {

class AlertDialog;
class SnippetGridView;
class SnippetListModel;

// The "Snippets" page: a header with "New Snippet", then the saved snippets
// (newest first, under the search text) as a grid of cards, or an empty
// state that says whether the search or the list is empty. A click on a
// card or its "Copy" copies the snippet exactly as stored; "Delete" asks.
class SnippetsPage : public QWidget {
    Q_OBJECT
public:
    explicit SnippetsPage(ScreenContext context, QWidget *parent = nullptr);

    SnippetGridView *grid() const { return m_grid; }
    QPushButton *newSnippetButton() const { return m_newButton; }
    bool showsEmptyState() const;
    QString emptyText() const;

    // The empty state's line for the search text as typed.
    static QString emptyTextFor(const QString &search);

    void copySnippet(int row);
    AlertDialog *confirmDelete(int row);

private:
    void showList();

    ScreenContext m_context;
    SnippetListModel *m_model;
    QPushButton *m_newButton;
    QWidget *m_empty;
    QLabel *m_emptyText;
    SnippetGridView *m_grid;
};

} // namespace tavelo
