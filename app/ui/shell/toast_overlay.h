#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "core/toast_presenter.h"

namespace tavelo {

// Short messages over the window ("Copied to clipboard"): a pill near the
// bottom edge that stays a moment and fades out. A new message replaces the
// one on show. The overlay covers its parent and lets every click through.
class ToastOverlay : public QWidget, public ToastPresenter {
    Q_OBJECT
public:
    static constexpr int kShowMs = 1800;
    static constexpr int kFadeMs = 350;

    explicit ToastOverlay(QWidget *parent);

    void showToast(const QString &text) override;
    // The message on show, empty when none.
    QString currentText() const { return m_opacity > 0 ? m_text : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_opacity = 0;
    QTimer m_hold;
    QVariantAnimation m_fade;
};

} // namespace tavelo
