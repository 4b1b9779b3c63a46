/*
 * Picks image paths out of the history and lets the user choose some of them as tiles in a modal
 * sheet. historyImagePaths makes the list, the picker builds one checkable tile for each path, and
 * each tile starts its own background decode and repaints when the result arrives. A click flips
 * the tile's checked state first, then toggle brings the ordered selection into line with it.
 * Nothing leaves the sheet until "Attach", which closes it and passes the selection to the
 * callback; "Cancel" never calls it.
 */
#include "ui/shell/history_image_picker.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "models/clipboard_item.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icons.h"
#include "ui/history/decoded_image_cache.h"

namespace tavelo {

namespace {

// Written as 0xAARRGGBB: the leading FF makes the colour fully opaque.
const QColor kSelectedBlue = QColor::fromRgba(0xFF007AFF);

} // namespace

// Walks the history from its front and stops once `limit` paths are collected, so with 12 the
// records after the twelfth image are not looked at. For an image record, text() is used as the
// file path. A limit of 0 gives an empty list.
QStringList historyImagePaths(const QList<ClipboardItem> &history, int limit)
{
    QStringList paths;
    for (const ClipboardItem &item : history) {
        if (paths.size() >= limit)
            break;
        if (item.type() == QLatin1String("image"))
            paths.append(item.text());
    }
    return paths;
}

HistoryThumb::HistoryThumb(const QString &path, QWidget *parent)
    : QAbstractButton(parent)
    , m_path(path)
{
    setObjectName(QStringLiteral("historyThumb"));
    setFixedSize(kSize, kSize);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Only the file name is shown: "/tmp/a.png" gives "a.png". Without a slash lastIndexOf returns
    // -1, so mid(0) keeps the whole text.
    setToolTip(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    // The watcher is a child of the tile, so a tile destroyed before its decode ends takes the
    // watcher with it and the handler never runs. The handler is connected before setFuture, so a
    // decode that ends quickly is not missed.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        m_image = watcher->result();
        // Set for a failed decode too, where m_image stays null: this flag tells "still decoding"
        // from "no picture".
        m_decoded = true;
        watcher->deleteLater();
        update();
    });
    // Decoded as the cards decode (at the size needed, off the UI thread).
    const ImageRequest request { path, 0, QSize(2 * kSize, 2 * kSize), ImageFit::coverCentre, 0 };
    // The worker captures only its copy of the request, never the tile, because the tile may be
    // gone while the decode still runs.
    watcher->setFuture(QtConcurrent::run([request] { return decodeForCard(request); }));
}

void HistoryThumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The inset is half of the widest pen. The box runs from 1.5 to 70.5 in the 72-pixel tile, so
    // the 3-pixel selection border covers 0 to 72 and is not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    if (!m_image.isNull()) {
        // The clip must be undone before the border is drawn, as it would cut away the outer half
        // of the stroke.
        p.save();
        p.setClipPath(clip);
        p.drawImage(box, m_image);
        p.restore();
    } else {
        p.fillPath(clip, palette().color(QPalette::AlternateBase));
        drawSymbol(p, box, QStringLiteral("photo"), 24, palette().color(QPalette::PlaceholderText));
    }
    if (isChecked()) {
        p.setPen(QPen(kSelectedBlue, 3));
    } else {
        QColor grey(Qt::gray);
        grey.setAlphaF(0.4f);
        p.setPen(QPen(grey, 1));
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

HistoryImagePicker::HistoryImagePicker(
    const QStringList &paths, std::function<void(QStringList)> attach, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("historyImagePicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Attach from history"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Attach from history"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new QWidget;
    auto *flow = new FlowLayout(grid, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &path : paths) {
        auto *thumb = new HistoryThumb(path, grid);
        connect(thumb, &QAbstractButton::clicked, this, [this, thumb] { toggle(thumb); });
        flow->addWidget(thumb);
        m_thumbs.append(thumb);
    }
    scroll->setWidget(grid);
    const int columns = 4;
    // Four tiles and the three gaps between them: 4 * 72 + 3 * 8 = 312 pixels, with the scroll
    // bar's width added below so that it does not push out the fourth column. The 8 has to match
    // the spacing given to the FlowLayout.
    const int width = columns * HistoryThumb::kSize + (columns - 1) * 8;
    scroll->setFixedWidth(width + scroll->verticalScrollBar()->sizeHint().width());
    // Rounds up to whole rows: 5 paths give (5 + 3) / 4 = 2 rows, so 2 * 72 + 8 = 152 pixels. Four
    // rows need 312 and still fit; from five rows on the height stays at 320 and the grid scrolls.
    const int rows = (int(paths.size()) + columns - 1) / columns;
    scroll->setFixedHeight(qMin(320, rows * HistoryThumb::kSize + (rows - 1) * 8));
    layout->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("historyPickerCancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *ok = new QPushButton(QStringLiteral("Attach"), this);
    ok->setObjectName(QStringLiteral("historyPickerAttachButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this, attach = std::move(attach)] {
        // Copied before accept(), which closes the dialog and, through WA_DeleteOnClose, schedules
        // its deletion. The callback thus runs with the sheet already closed and does not depend
        // on its members.
        const QStringList chosen = m_selection;
        accept();
        attach(chosen);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// Appending on selection is what keeps the click order: selecting B, then A, then deselecting and
// reselecting B gives A, B.
void HistoryImagePicker::toggle(HistoryThumb *thumb)
{
    // The button has already flipped its own state.
    if (thumb->isChecked())
        m_selection.append(thumb->path());
    else
        m_selection.removeAll(thumb->path());
}

} // namespace tavelo
