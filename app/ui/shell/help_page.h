#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/common/screen_context.h"

class QPushButton;
class QVBoxLayout;

namespace tavelo {

// The help page's hints, in order. The support address and the privacy page
// (shown without its scheme) are the deployment's.
QStringList helpTexts(const QString &supportEmail, const QString &privacyUrl);

// "https://example.com/privacy" -> "example.com/privacy".
QString withoutScheme(const QString &url);

// The help page: the hints (with the clipboard's notice, where it is
// followed only in part) and, while the feature-request flag is on, the
// "Request a feature…" button.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    explicit HelpPage(ScreenContext context, QWidget *parent = nullptr);

    QPushButton *requestFeatureButton() const { return m_requestFeature; }

Q_SIGNALS:
    // The user asked for the feature-request sheet.
    void requestFeatureClicked();

private:
    void addCaptureNotice(QWidget *area, QVBoxLayout *column);

    ScreenContext m_context;
    QPushButton *m_requestFeature = nullptr;
};

} // namespace tavelo
