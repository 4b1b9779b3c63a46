#pragma once

#include <QWidget>

namespace tavelo {

// A page of the content area that is not built yet: its title, centred.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &id, const QString &title, QWidget *parent = nullptr);
};

} // namespace tavelo
