#pragma once

#include <QTimer>
#include <QWidget>

namespace tavelo {

// A small spinning progress indicator: an arc that turns while the widget is
// shown (the timer runs only then).
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget *parent = nullptr);

    bool spinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace tavelo
