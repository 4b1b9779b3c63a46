#pragma once

#include <QFrame>

class QLabel;

namespace tavelo {

class AppState;
class SymbolButton;

// A bar over the pages that says what is wrong with saving (new copies not
// being saved: why and where; an unreadable data file moved aside: where
// to), drawn from the storage notice cell. Hidden while there is none; a
// notice that can be closed has a close button.
class StorageNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit StorageNoticeBar(AppState &state, QWidget *parent = nullptr);

    QString text() const;
    SymbolButton *closeButton() const { return m_close; }

private:
    void showNotice();

    AppState &m_state;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    SymbolButton *m_close = nullptr;
};

} // namespace tavelo
