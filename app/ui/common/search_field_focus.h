#pragma once

#include <QObject>
#include <QString>

namespace tavelo {

// The search field's keyboard focus, for the whole run: others ask for it
// (Ctrl+F) or take it away (Escape); the field does it and reports back.
class SearchFieldFocus : public QObject {
    Q_OBJECT
public:
    static inline const QString kDebugLabel = QStringLiteral("sidebarSearchField");

    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    // Called by the field when it gains or loses the keyboard.
    void setHasFocus(bool focused) { m_hasFocus = focused; }

    // Asks the field, if one is shown, to take the keyboard with its text selected.
    void requestFocus() { Q_EMIT focusRequested(); }
    // Asks the field to give the keyboard back.
    void unfocus() { Q_EMIT unfocusRequested(); }

Q_SIGNALS:
    void focusRequested();
    void unfocusRequested();

private:
    bool m_hasFocus = false;
};

} // namespace tavelo
