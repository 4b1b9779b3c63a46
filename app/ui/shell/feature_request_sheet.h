#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>

#include <QCoroTask>

#include <functional>

#include "services/feature_request_payload.h"
#include "ui/common/screen_context.h"
#include "ui/shell/history_image_picker.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tavelo {

class Spinner;

// The sheet in which the user writes a feature request or bug report, leaves
// an address for a reply, attaches up to three PNG or JPEG images (from disk
// or from the history's screenshots) and sends it; after a failed send it
// offers the request as an e-mail instead. Every opening starts empty.
class FeatureRequestSheet : public QDialog {
    Q_OBJECT
public:
    // Shows the desktop's file dialog and hands the chosen paths to `done`
    // (nothing when cancelled).
    using FilePicker = std::function<void(QWidget *parent, std::function<void(QStringList)> done)>;

    explicit FeatureRequestSheet(ScreenContext context, QWidget *parent = nullptr);

    // Where "Choose file…" gets its files (the desktop's file dialog by default).
    void setFilePicker(FilePicker picker) { m_pickFiles = std::move(picker); }

    const QList<FeatureRequestAttachment> &attachments() const { return m_attachments; }
    bool isSending() const { return m_sending; }
    // The history picker on show, if any.
    HistoryImagePicker *historyPicker() const { return m_picker; }

    // The actions behind the buttons.
    void chooseFiles();
    void pickFromHistory();
    void addAttachments(const QList<FeatureRequestAttachment> &candidates);
    void removeAttachment(int position);
    QCoro::Task<> submit();
    void emailInstead();

    void reject() override; // not while sending

private:
    void refresh();
    void rebuildThumbs();
    void attachFiles(const QStringList &paths);
    void attachHistoryPaths(const QStringList &paths);
    void setSending(bool sending);
    void fitHeight();

    static constexpr int kWidth = 460;

    ScreenContext m_context;
    FilePicker m_pickFiles;
    QList<FeatureRequestAttachment> m_attachments;
    QList<QImage> m_thumbnails; // decoded once per attachment, not at every rebuild
    bool m_sending = false;

    QPlainTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailHint = nullptr;
    QPushButton *m_attachFile = nullptr;
    QPushButton *m_attachHistory = nullptr;
    QWidget *m_thumbs = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    Spinner *m_sendSpinner = nullptr;
    QPushButton *m_emailInstead = nullptr;
    QPointer<HistoryImagePicker> m_picker;
    QVBoxLayout *m_column = nullptr;
};

// Opens a new sheet over the window of `parent`.
FeatureRequestSheet *openFeatureRequestSheet(ScreenContext context, QWidget *parent);

} // namespace tavelo
