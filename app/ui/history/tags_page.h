#pragma once

#include <QList>
#include <QScrollArea>
#include <QWidget>

#include "history/history_query.h"
#include "ui/common/screen_context.h"

class QLabel;

namespace tavelo {

class AppState;

// One tag with the number of entries that carry it, in the card look; the
// selected tag (the one the history is narrowed to) has the accent border.
// A click narrows the all-items view to the tag and shows it.
class TagCard : public QWidget {
    Q_OBJECT
public:
    TagCard(AppState &state, TagCount tag, QWidget *parent = nullptr);

    const TagCount &tag() const { return m_tag; }
    // "1 item" or "N items".
    static QString countLabel(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open();

    AppState &m_state;
    TagCount m_tag;
};

// The "Tags" page: every tag in use as a card, in a grid of cells at most
// 310 wide (1.35 times as wide as high), or "No tags yet" when there is none.
class TagsPage : public QWidget {
    Q_OBJECT
public:
    explicit TagsPage(ScreenContext context, QWidget *parent = nullptr);

    static constexpr int kMaxCellWidth = 310;
    static constexpr double kCellAspect = 1.35;

    QList<TagCard *> cards() const { return m_cards; }
    bool showsEmptyState() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild(const TagCounts &counts);
    void layoutCards();

    ScreenContext m_context;
    QWidget *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QList<TagCard *> m_cards;
};

} // namespace tavelo
