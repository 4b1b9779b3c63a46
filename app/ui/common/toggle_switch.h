#pragma once

#include <QAbstractButton>

namespace tavelo {

// An on/off switch: a rounded track in the highlight colour when on (grey
// when off) with a round knob. A click toggles it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return { 36, 20 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Shows a value without telling the toggled/clicked listeners.
    void showValue(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tavelo
