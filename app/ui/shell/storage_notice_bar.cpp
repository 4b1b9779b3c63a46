/*
 * Shows the current storage notice as a tinted bar. Two cells feed it, the notice and the dark
 * appearance, and a change of either runs showNotice, which sets colours, text, close button and
 * visibility afresh. The close button only passes the request to AppState; the bar itself hides
 * nothing until the notice cell says so.
 */
#include "ui/shell/storage_notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "capture/app_state.h"
#include "ui/common/symbol_button.h"

namespace tavelo {

namespace {

constexpr int kIconSide = 18;
const QColor kAmber(0xFF, 0x9F, 0x0A);

// An amber circle with an exclamation mark.
QPixmap warningIcon(qreal dpr)
{
    // The pixmap is sized in device pixels and then told its ratio, so the drawing below can use
    // logical units from 0 to 18. At a ratio of 1.5 it holds 27 by 27 pixels.
    QPixmap pixmap(QSize(kIconSide, kIconSide) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so the corners outside the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawEllipse(QRectF(0, 0, kIconSide, kIconSide));
    p.setBrush(Qt::white);
    const qreal mid = kIconSide / 2.0;
    // With the middle at 9, the stroke covers 7.75 to 10.25 across and 3.5 to 11 down; the dot
    // below covers 12 to 15, which leaves a gap of one unit.
    p.drawRoundedRect(QRectF(mid - 1.25, 3.5, 2.5, 7.5), 1.25, 1.25);
    p.drawEllipse(QPointF(mid, kIconSide - 4.5), 1.5, 1.5);
    return pixmap;
}

} // namespace

StorageNoticeBar::StorageNoticeBar(AppState &state, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("storageNotice"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setPixmap(warningIcon(devicePixelRatioF()));
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("storageNoticeText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse); // the path can be copied
    // Keeps a path or message containing angle brackets or ampersands from being read as rich
    // text.
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text, 1);
    m_close = new SymbolButton(QStringLiteral("xmark"), 12, this);
    m_close->setObjectName(QStringLiteral("storageNoticeClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    layout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, [this] { m_state.closeStorageNotice(); });

    showNotice();
    m_state.storageNotice().watch(this, [this](const StorageNotice &) { showNotice(); });
    // The colours are written into the style sheet as fixed values, so a change of appearance has
    // to build it again.
    m_state.darkMode.watch(this, [this](bool) { showNotice(); });
}

QString StorageNoticeBar::text() const
{
    return m_text->text();
}

void StorageNoticeBar::showNotice()
{
    const StorageNotice &notice = m_state.storageNotice().read();
    const bool dark = m_state.darkMode.read();
    // A warm tint of the amber in either appearance, with a thin amber edge.
    setStyleSheet(QStringLiteral("#storageNotice { background: %1; border-bottom: 1px solid %2; }"
                                 "#storageNoticeText { color: %3; }")
                      .arg(dark ? QStringLiteral("#3D3112") : QStringLiteral("#FFF3D6"),
                          dark ? QStringLiteral("#6B5520") : QStringLiteral("#F2D08A"),
                          dark ? QStringLiteral("#F5E3B8") : QStringLiteral("#4D3400")));
    m_text->setText(notice.text);
    m_close->setVisible(notice.closable);
    setVisible(notice.kind != StorageNotice::Kind::none);
}

} // namespace tavelo
