/*
 * Lets the user write a request, attach images and send it, with e-mail as the way out after a
 * failed send. Edits of the text or the address run refresh(), which derives the counter, the hint
 * and the enabled buttons from the fields and m_sending, then refits the height. Images from disk
 * and from the history are read into candidates that meet in addAttachments(), where m_attachments
 * and m_thumbnails are kept in step by index. The file dialog, the history picker and the send
 * finish after the calling method has returned, so their continuations check a QPointer to the
 * sheet first.
 */
#include "ui/shell/feature_request_sheet.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSysInfo>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "core/environment.h"
#include "history/history_store.h"
#include "services/feature_request_attachments.h"
#include "services/feature_request_service.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icons.h"
#include "ui/common/spinner.h"
#include "ui/shell/history_image_picker.h"

namespace tavelo {

namespace {

const QColor kSystemRed = QColor::fromRgb(0xFF, 0x3B, 0x30);
const QColor kSystemOrange = QColor::fromRgb(0xFF, 0x95, 0x00);
constexpr int kHistoryOffered = 12;

// Plain text format keeps markup characters in the text from being interpreted. The colour comes
// from a palette role rather than a fixed value, so it follows the theme.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A fixed colour, or none for the palette's secondary text colour (which
// follows the theme).
void setTextColor(QLabel *label, const std::optional<QColor> &color)
{
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    // Going back to no colour needs only the role: a WindowText colour set earlier stays in the
    // label's palette but is no longer the one drawn.
    label->setForegroundRole(color ? QPalette::WindowText : QPalette::PlaceholderText);
}

// The picture of an attachment at twice its tile's size, cropped to a square.
QImage attachmentThumbnail(const QByteArray &bytes, int side)
{
    // Bytes that do not decode give a null image, which AttachmentThumb draws as a placeholder.
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    // Expanding makes the shorter edge equal to `side` and lets the longer one run over, and the
    // copy then cuts the overrun equally from both ends. For side 112, a 400 × 200 picture becomes
    // 224 × 112 and is cropped from x = (224 - 112) / 2 = 56.
    image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// One attached image, 56 × 56 with rounded corners, and its round remove
// button over the top-right corner.
class AttachmentThumb : public QWidget {
public:
    static constexpr int kSize = 56;

    AttachmentThumb(QImage image, std::function<void()> remove, QWidget *parent)
        : QWidget(parent)
        , m_image(std::move(image))
    {
        setObjectName(QStringLiteral("attachmentThumb"));
        setFixedSize(kSize + 6, kSize + 6); // room for the button's overhang
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("removeAttachmentButton"));
        button->setToolTip(QStringLiteral("Remove"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(18, 18);
        // The widget is 62 wide, so the button covers x 44 to 62 and y 0 to 18. The picture covers
        // x 0 to 56 and y 6 to 62, which leaves the button hanging over its corner by 6 on both
        // sides.
        button->move(width() - 18, 0);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        button->setIcon(QIcon(removeIcon()));
        button->setIconSize(QSize(18, 18));
        // The handler may lead to this thumb being taken out of the row while the button is still
        // emitting clicked; rebuildThumbs() allows for that.
        connect(button, &QPushButton::clicked, this, std::move(remove));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 6, kSize, kSize);
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        // An attachment whose picture could not be decoded still gets a tile, so it stays visible
        // and can be removed.
        if (m_image.isNull()) {
            p.fillPath(clip, palette().color(QPalette::AlternateBase));
            drawSymbol(p, box, QStringLiteral("photo"), 20, palette().color(QPalette::PlaceholderText));
        } else {
            p.setClipPath(clip);
            // The image is scaled into the box as it is drawn. At 112 pixels for a 56 wide tile,
            // it has one image pixel for each screen pixel on a display with a ratio of 2.
            p.drawImage(box, m_image);
        }
    }

private:
    // A filled circle with a cross cut out of it.
    QPixmap removeIcon() const
    {
        // The pixmap is allocated in device pixels but drawn in logical ones: at a ratio of 2 it
        // holds 36 × 36 pixels, while the coordinates below still run from 0 to 18.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(QSize(18, 18) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40, 230));
        p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(12, 12));
        p.drawLine(QPointF(12, 6), QPointF(6, 12));
        return pixmap;
    }

    QImage m_image;
};

// Default for m_pickFiles. It returns as soon as the dialog is open; filesSelected is emitted only
// on acceptance, so `done` is not called when the user cancels.
void pickWithFileDialog(QWidget *parent, std::function<void(QStringList)> done)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Choose images"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Both spellings are listed because name filters can be case-sensitive, and capital extensions
    // would then not be offered.
    dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)"));
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done](const QStringList &paths) { done(paths); });
    dialog->open();
}

QString appVersion()
{
    const QString version = Environment::current().version();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

} // namespace

// The dialog is parented to the top-level window of `parent`, which is the window that window
// modality then blocks. The file picker starts as the desktop dialog and can be replaced through
// setFilePicker() before chooseFiles() runs.
FeatureRequestSheet::FeatureRequestSheet(ScreenContext context, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr)
    , m_context(context)
    , m_pickFiles(pickWithFileDialog)
{
    setObjectName(QStringLiteral("featureRequestSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Request a feature"));
    setMaximumWidth(kWidth);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Created without a parent because setWidget() makes the scroll area its owner.
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Request a feature"), body);
    title->setObjectName(QStringLiteral("requestTitle"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    column->addWidget(title);
    // Negative spacing takes back part of the column's spacing of 10, so the note sits close under
    // the title.
    column->addSpacing(-6);
    column->addWidget(secondaryLabel(QStringLiteral("Bug reports welcome too."), body));

    m_text = new QPlainTextEdit(body);
    m_text->setObjectName(QStringLiteral("requestTextField"));
    m_text->setPlaceholderText(QStringLiteral("What should Tavelo do better?"));
    // Tab moves on to the e-mail field instead of putting a tab character in the text.
    m_text->setTabChangesFocus(true);
    column->addWidget(m_text);

    m_counter = secondaryLabel(QString(), body);
    m_counter->setObjectName(QStringLiteral("requestCounter"));
    m_counter->setWordWrap(false);
    column->addWidget(m_counter, 0, Qt::AlignRight);

    m_email = new QLineEdit(body);
    m_email->setObjectName(QStringLiteral("requestEmailField"));
    m_email->setPlaceholderText(QStringLiteral("Email — optional, only if you want a reply"));
    column->addWidget(m_email);
    auto *emailNote = secondaryLabel(QStringLiteral("Optional. Used only to reply to you, never shared, deleted on "
                                                    "request — email ")
            + Environment::current().supportEmail() + QLatin1Char('.'),
        body);
    emailNote->setObjectName(QStringLiteral("requestEmailNote"));
    column->addWidget(emailNote);
    m_emailHint = new QLabel(QStringLiteral("That doesn't look like an email — you can still send."), body);
    m_emailHint->setObjectName(QStringLiteral("requestEmailHint"));
    m_emailHint->setWordWrap(true);
    setTextColor(m_emailHint, kSystemOrange);
    column->addWidget(m_emailHint);

    column->addSpacing(4);
    column->addWidget(secondaryLabel(QStringLiteral("Attach up to 3 images (PNG/JPG, 5 MB each)"), body));
    auto *attachRow = new QHBoxLayout;
    m_attachFile = new QPushButton(QStringLiteral("Choose file…"), body);
    m_attachFile->setObjectName(QStringLiteral("attachFileButton"));
    // Push buttons in a QDialog are auto-default and would take over Return when focused.
    // Switching that off here and on the other side buttons leaves Send as the one default button.
    m_attachFile->setAutoDefault(false);
    connect(m_attachFile, &QPushButton::clicked, this, &FeatureRequestSheet::chooseFiles);
    m_attachHistory = new QPushButton(QStringLiteral("From history…"), body);
    m_attachHistory->setObjectName(QStringLiteral("attachHistoryButton"));
    m_attachHistory->setAutoDefault(false);
    connect(m_attachHistory, &QPushButton::clicked, this, &FeatureRequestSheet::pickFromHistory);
    attachRow->addWidget(m_attachFile);
    attachRow->addWidget(m_attachHistory);
    attachRow->addStretch(1);
    column->addLayout(attachRow);

    m_thumbs = new QWidget(body);
    m_thumbs->setObjectName(QStringLiteral("requestAttachments"));
    auto *flow = new FlowLayout(m_thumbs, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_thumbs);

    column->addSpacing(8);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *promise
        = secondaryLabel(QStringLiteral("Sent to the developer's own server (EU). No account, no tracking."), body);
    promise->setObjectName(QStringLiteral("requestServerNote"));
    footer->addWidget(promise, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), body);
    m_cancel->setObjectName(QStringLiteral("cancelRequestButton"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &FeatureRequestSheet::reject);
    m_send = new QPushButton(QStringLiteral("Send"), body);
    m_send->setObjectName(QStringLiteral("submitRequestButton"));
    m_send->setDefault(true);
    m_send->setMinimumWidth(72);
    // The lambda drops the returned task. QCoro runs the coroutine at once up to its first
    // suspension, and letting go of the task does not cancel it.
    connect(m_send, &QPushButton::clicked, this, [this] { submit(); });
    // A child of the button, outside any layout, so setSending() has to place it by hand.
    m_sendSpinner = new Spinner(14, m_send);
    m_sendSpinner->hide();
    footer->addWidget(m_cancel, 0, Qt::AlignBottom);
    footer->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(footer);

    m_emailInstead = new QPushButton(QStringLiteral("Email instead"), body);
    m_emailInstead->setObjectName(QStringLiteral("emailInsteadButton"));
    m_emailInstead->setAutoDefault(false);
    m_emailInstead->hide();
    connect(m_emailInstead, &QPushButton::clicked, this, &FeatureRequestSheet::emailInstead);
    column->addWidget(m_emailInstead, 0, Qt::AlignRight);
    column->addStretch(1);

    connect(m_text, &QPlainTextEdit::textChanged, this, &FeatureRequestSheet::refresh);
    connect(m_email, &QLineEdit::textChanged, this, &FeatureRequestSheet::refresh);
    // Must be set before rebuildThumbs(), whose call to fitHeight() uses m_column without a null
    // check. refresh() does test it.
    m_column = column;
    rebuildThumbs();
    refresh();
    m_text->setFocus();
}

void FeatureRequestSheet::fitHeight()
{
    // As high as the content, within the screen; beyond that it scrolls.
    const int width = kWidth;
    // Wrapped labels and the thumbnail flow get taller as they get narrower, so the height is
    // asked for at the sheet's fixed width. The plain size hint serves only when nothing in the
    // column depends on width.
    int height = m_column->hasHeightForWidth() ? m_column->heightForWidth(width) : m_column->sizeHint().height();
    // The parent's screen is preferred, as the sheet itself may not have been shown yet. With 1000
    // available, the height stops at 920.
    if (const QScreen *screen = (parentWidget() ? parentWidget()->screen() : this->screen()))
        height = qMin(height, screen->availableGeometry().height() - 80);
    resize(width, height);
}

void FeatureRequestSheet::refresh()
{
    // The limit is tested on the text as typed, which is also what submit() hands over. The
    // counter and the test for emptiness use the trimmed length, so a text of spaces alone shows 0
    // and leaves Send disabled.
    const QString typed = m_text->toPlainText();
    const qsizetype trimmedLength = typed.trimmed().size();
    const bool overLimit = typed.size() > kFeatureRequestMaxTextLength;
    m_counter->setText(QStringLiteral("%1 / %2").arg(trimmedLength).arg(kFeatureRequestMaxTextLength));
    setTextColor(m_counter, overLimit ? std::optional(kSystemRed) : std::nullopt);
    m_send->setEnabled(!m_sending && trimmedLength > 0 && !overLimit);
    m_cancel->setEnabled(!m_sending);

    const QString email = m_email->text().trimmed();
    // A missing @ only shows the hint; it has no part in enabling Send.
    m_emailHint->setVisible(!email.isEmpty() && !email.contains(QLatin1Char('@')));

    // Both sources close together once the maximum is reached, and open again when
    // removeAttachment() makes room.
    const bool room = m_attachments.size() < kFeatureRequestMaxImages;
    m_attachFile->setEnabled(room);
    m_attachHistory->setEnabled(room);

    // Up to eight lines high, growing with the text from three.
    const int lines = qBound(3, int(m_text->document()->size().height()), 8);
    const QMargins margins = m_text->contentsMargins();
    // The document of a QPlainTextEdit reports its height in lines, not pixels, hence the
    // multiplication by the line spacing. One typed line counts as 3 and twelve count as 8; past
    // that the field scrolls.
    const int textHeight = lines * m_text->fontMetrics().lineSpacing() + 2 * int(m_text->document()->documentMargin())
        + margins.top() + margins.bottom() + 2 * m_text->frameWidth();
    if (textHeight != m_text->height())
        m_text->setFixedHeight(textHeight);
    if (m_column)
        fitHeight(); // the text, the hint and the attachments change the height
}

void FeatureRequestSheet::rebuildThumbs()
{
    // The row is rebuilt from nothing after each change because a thumb's handler captures its
    // index. After removing 1 of 0, 1, 2, the former 2 must answer to 1.
    QLayout *flow = m_thumbs->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Possibly inside the handler of the thumb's own remove button: unhook
        // it now, delete it once that handler has returned.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() passes the layout item to the caller, and deleting it does not delete the
        // widget it held.
        delete item;
    }
    for (int i = 0; i < m_attachments.size(); ++i)
        flow->addWidget(new AttachmentThumb(
            m_thumbnails.value(i), [this, i] { removeAttachment(i); }, m_thumbs));
    m_thumbs->setVisible(!m_attachments.isEmpty());
    fitHeight();
}

void FeatureRequestSheet::addAttachments(const QList<FeatureRequestAttachment> &candidates)
{
    // The number already attached goes in with the candidates, so the intake can judge them
    // against the space left. One call may yield both accepted images and refusals; each refusal
    // becomes its own toast.
    const AttachmentIntake intake = takeAttachments(m_attachments.size(), candidates);
    for (const QString &refusal : intake.refusals)
        m_context.state.showToast(refusal);
    if (intake.accepted.isEmpty())
        return;
    // Both lists grow in the same order, so position i means the same image in each.
    // removeAttachment() relies on this.
    m_attachments.append(intake.accepted);
    for (const FeatureRequestAttachment &added : intake.accepted)
        m_thumbnails.append(attachmentThumbnail(added.bytes, 2 * AttachmentThumb::kSize));
    rebuildThumbs();
    refresh();
}

void FeatureRequestSheet::removeAttachment(int position)
{
    if (position < 0 || position >= m_attachments.size())
        return;
    m_attachments.removeAt(position);
    m_thumbnails.removeAt(position);
    rebuildThumbs();
    refresh();
}

void FeatureRequestSheet::chooseFiles()
{
    // The picker may answer long after this method has returned, by which time the sheet may be
    // gone.
    QPointer<FeatureRequestSheet> self(this);
    m_pickFiles(this, [self](const QStringList &paths) {
        if (self)
            self->attachFiles(paths);
    });
}

void FeatureRequestSheet::attachFiles(const QStringList &paths)
{
    QList<FeatureRequestAttachment> candidates;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // The type is taken from the file name's extension; the content is not examined here.
        const std::optional<QString> mime = imageTypeForExtension(fileExtension(info.fileName()));
        if (!mime)
            continue; // the dialog offered only images; anything else is dropped quietly
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Larger files are refused by size, so reading one byte more is enough to tell.
        QByteArray content = file.read(kFeatureRequestMaxImageBytes + 1);
        // A file that is empty, or whose read returns nothing, is dropped without a message, like
        // one that cannot be opened.
        if (content.isEmpty())
            continue;
        candidates.append({ info.fileName(), *mime, std::move(content) });
    }
    addAttachments(candidates);
}

void FeatureRequestSheet::pickFromHistory()
{
    const QStringList paths = historyImagePaths(m_context.state.historyStore().read(), kHistoryOffered);
    if (paths.isEmpty()) {
        m_context.state.showToast(QStringLiteral("No screenshots in your history yet."));
        return;
    }
    QPointer<FeatureRequestSheet> self(this);
    // m_picker is a QPointer, so historyPicker() returns null by itself once the picker has been
    // deleted.
    m_picker = new HistoryImagePicker(
        paths,
        [self](const QStringList &chosen) {
            if (self)
                self->attachHistoryPaths(chosen);
        },
        this);
    m_picker->show();
}

void FeatureRequestSheet::attachHistoryPaths(const QStringList &paths)
{
    QList<FeatureRequestAttachment> made;
    int missing = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Counted rather than reported at once, so several missing files lead to a single
            // toast and the readable ones are still attached.
            ++missing;
            continue;
        }
        // The name is what follows the last slash: in "/a/b/shot.png" that slash is at 4, so the
        // name starts at 5. With no slash, lastIndexOf() gives -1 and the whole path is used. The
        // type is set to PNG whatever the extension.
        made.append({ path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), QStringLiteral("image/png"),
            file.read(kFeatureRequestMaxImageBytes + 1) });
    }
    if (missing > 0)
        m_context.state.showToast(QStringLiteral("Some images are no longer on disk — skipped."));
    addAttachments(made);
}

void FeatureRequestSheet::setSending(bool sending)
{
    // Set before refresh() at the end, which reads it to disable Send and Cancel during the send
    // and to enable them again afterwards.
    m_sending = sending;
    m_send->setText(sending ? QString() : QStringLiteral("Send"));
    // Centred from the button's current size each time, as no layout keeps the spinner in place.
    if (sending)
        m_sendSpinner->move(
            (m_send->width() - m_sendSpinner->width()) / 2, (m_send->height() - m_sendSpinner->height()) / 2);
    m_sendSpinner->setVisible(sending);
    refresh();
}

QCoro::Task<> FeatureRequestSheet::submit()
{
    // Covers calls that do not come from the button: a second send while one is running, or a text
    // that refresh() has ruled out.
    if (m_sending || !m_send->isEnabled())
        co_return;
    if (const auto wait = FeatureRequestService::cooldownRemaining()) {
        // The cast cuts off fractions, so 12.9 seconds left reads as 12s.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*wait).count();
        m_context.state.showToast(QStringLiteral("Just sent one — please wait %1s before sending again.").arg(seconds));
        co_return;
    }
    setSending(true);
    AppState &state = m_context.state; // outlives the sheet
    QPointer<FeatureRequestSheet> self(this);
    const SubmitResult result = co_await FeatureRequestService::submit(
        m_text->toPlainText(), m_email->text(), m_attachments, appVersion(), QSysInfo::prettyProductName());
    // The sheet may have been deleted or hidden during the wait. `self` has to be tested before
    // any member is touched, and in both cases the result is dropped without a toast.
    if (!self || !self->isVisible())
        co_return;
    setSending(false);
    switch (result) {
    case SubmitResult::Ok:
        done(QDialog::Accepted);
        state.showToast(QStringLiteral("Thanks — request sent!"));
        break;
    case SubmitResult::RateLimited:
        state.showToast(QStringLiteral("Too many requests right now — try again in a minute."));
        break;
    case SubmitResult::Failed:
        // Shown before fitHeight() so that the new height includes it. It stays visible for later
        // attempts, and the text and attachments are kept for another try.
        m_emailInstead->show();
        fitHeight();
        state.showToast(QStringLiteral("Couldn't send — you can email instead."));
        break;
    }
}

void FeatureRequestSheet::emailInstead()
{
    // Only the support address and the text go into the link; the attachments are not passed. The
    // sheet stays open.
    QDesktopServices::openUrl(featureRequestMailLink(Environment::current().supportEmail(), m_text->toPlainText()));
}

void FeatureRequestSheet::reject()
{
    // Escape and the window's close button reach this too, since QDialog sends both through
    // reject(). A successful submit() uses done() instead and is not held back.
    if (!m_sending)
        QDialog::reject();
}

FeatureRequestSheet *openFeatureRequestSheet(ScreenContext context, QWidget *parent)
{
    auto *sheet = new FeatureRequestSheet(context, parent);
    // Deletion on close is set here, not in the constructor, so a sheet constructed directly stays
    // with its creator or parent.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return sheet;
}

} // namespace tavelo
