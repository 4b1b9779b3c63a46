#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace tavelo {

class AppState;

// The bar over the entries while something is selected: "N selected", then
// "Pin N" (or "Unpin N" when every selected entry is pinned), "Tag N…",
// "Delete N" and the clear button. Hidden, and taking no room, while the
// selection is empty. Follows the selection and the store's whole list.
class BulkActionBar : public QWidget {
    Q_OBJECT
public:
    BulkActionBar(AppState &state, QWidget *parent = nullptr);

    QLabel *countLabel() const { return m_count; }
    QPushButton *pinButton() const { return m_pin; }
    QPushButton *tagButton() const { return m_tag; }
    QPushButton *deleteButton() const { return m_delete; }
    QToolButton *clearButton() const { return m_clear; }

private:
    void refresh();

    AppState &m_state;
    QLabel *m_count;
    QPushButton *m_pin;
    QPushButton *m_tag;
    QPushButton *m_delete;
    QToolButton *m_clear;
};

} // namespace tavelo
