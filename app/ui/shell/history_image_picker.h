#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QStringList>

#include <functional>

namespace tavelo {

// The screenshots offered for a feature request: the history's image records
// in history order, at most `limit` of them.
QStringList historyImagePaths(const QList<class ClipboardItem> &history, int limit = 12);

// A screenshot of the history picker: the image file at `path` scaled to
// cover the tile (decoded off the UI thread at twice the tile's size), or a
// photo symbol when the file cannot be read. A selected tile has a blue
// border.
class HistoryThumb : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 72;

    HistoryThumb(const QString &path, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    bool hasImage() const { return !m_image.isNull(); }
    bool decodeFinished() const { return m_decoded; }
    QSize sizeHint() const override { return { kSize, kSize }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_image;
    bool m_decoded = false;
};

// The "Attach from history" sheet: the offered screenshots in a scrolling
// grid, selected by clicks in order, and "Cancel" and "Attach". "Attach"
// hands the selected paths, in the order they were selected, to `attach`.
class HistoryImagePicker : public QDialog {
    Q_OBJECT
public:
    HistoryImagePicker(const QStringList &paths, std::function<void(QStringList)> attach, QWidget *parent);

    const QStringList &selection() const { return m_selection; }
    QList<HistoryThumb *> thumbs() const { return m_thumbs; }

private:
    void toggle(HistoryThumb *thumb);

    QStringList m_selection;
    QList<HistoryThumb *> m_thumbs;
};

} // namespace tavelo
