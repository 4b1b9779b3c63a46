#pragma once

#include <QWidget>

namespace tavelo {

// The window's content: a translucent background (blurred where the compositor
// offers blur-behind) with App's root view inside, filling it. Wherever App
// draws nothing, the background shows through.
class TranslucentContainer : public QWidget {
    Q_OBJECT
public:
    explicit TranslucentContainer(QWidget *parent = nullptr);

    // App's root view: a plain widget with a clear background, owned by the container.
    QWidget *uiViewController() const { return m_uiViewController; }
    // Whether the background is see-through (blur-behind was requested and a
    // compositor that offers it runs); otherwise it is painted opaque.
    bool blursBehind() const { return m_blursBehind; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void requestBlurBehind();

    QWidget *m_uiViewController = nullptr;
    bool m_blursBehind = false;
};

} // namespace tavelo
