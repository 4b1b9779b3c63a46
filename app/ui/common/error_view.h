#pragma once

#include <QWidget>

#include <functional>

namespace tavelo {

// What a part of a screen shows when building it failed: an error icon on a
// plain surface. The rest of the screen keeps working.
class ErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Builds one part of a screen; when the build throws, an ErrorView stands in.
QWidget *buildGuarded(const std::function<QWidget *()> &build, QWidget *parent = nullptr);

} // namespace tavelo
