#pragma once

#include <QString>
#include <QUuid>

#include <Qt>

namespace tavelo {

// A system-wide key combination. The key is meant by its position on the
// keyboard: Qt::Key_W is the key that carries W on a US layout, whatever the
// layout in use prints on it.
struct HotKey {
    Qt::Key key = Qt::Key_W;
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // "Ctrl+Shift+W", for messages.
    QString text() const;
};

enum class HotKeyRegistration {
    Registered, // the combination now reaches us from every application
    Taken, // another program holds it
    Unsupported, // this desktop offers no way to register it
    Failed, // refused for another reason
};

} // namespace tavelo
