#include "ui/shell/search_drop_down.h"

#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace tavelo {

namespace {

// Enough of a long text to fill one line.
constexpr int kLabelChars = 300;

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), SearchDropDown::kRowHeight);
    }
};

} // namespace

void SearchSuggestionModel::update(const ClipboardItems &shown, const QString &typed, const QString &searchedFor)
{
    beginResetModel();
    m_items = shown;
    m_rows = typed == searchedFor ? m_filter.filterSearched(shown, typed) : m_filter.filter(shown, typed);
    endResetModel();
}

int SearchSuggestionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SearchSuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ClipboardItem &item = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // One line: line breaks and tabs shown as blanks.
        QString label = searchSuggestionLabel(item, kLabelChars);
        for (QChar &c : label)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        return label;
    }
    case kMatchKeyRole:
        return searchMatchKey(item);
    case kCreatedAtRole:
        return item.createdAt();
    default:
        return {};
    }
}

SearchDropDown::SearchDropDown(SearchSuggestionModel *model, QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("searchDropDown"));
    // A floating list that never takes the keyboard: the field keeps it and
    // steers the list.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setMouseTracking(true);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
}

void SearchDropDown::showUnder(QWidget *field)
{
    const int rows = model()->rowCount();
    if (rows == 0) {
        hide();
        return;
    }
    setCurrentIndex(model()->index(0, 0));
    scrollToTop();
    const int frame = 2 * frameWidth();
    const int height = qMin(rows, kVisibleRows) * kRowHeight + frame;
    const int width = qMax(field->width(), kMinWidth);
    QPoint at = field->mapToGlobal(QPoint(0, field->height() + 2));
    if (const QScreen *screen = field->screen()) {
        const QRect free = screen->availableGeometry();
        if (at.y() + height > free.bottom()) // no room below: above the field
            at.setY(field->mapToGlobal(QPoint(0, 0)).y() - height - 2);
        at.setX(qMin(at.x(), free.right() - width));
    }
    setGeometry(QRect(at, QSize(width, height)));
    if (!isVisible())
        show();
}

void SearchDropDown::moveCurrent(int step)
{
    const int rows = model()->rowCount();
    if (rows == 0)
        return;
    const int row = qBound(0, currentIndex().row() + step, rows - 1);
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
}

} // namespace tavelo
