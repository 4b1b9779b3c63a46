#pragma once

#include <QTimer>
#include <QWidget>

#include "models/clipboard_item.h"
#include "ui/common/screen_context.h"

class QStackedWidget;

namespace tavelo {

class BulkActionBar;
class DecodedImageCache;
class FaviconCache;
class HistoryGridView;
class HistoryListModel;
class HistoryListView;
class HistoryCardDelegate;
class HistorySearchLine;

// The screen of the four history views: the toolbar, a divider, the bulk
// bar (only while something is selected), the search's line (only while
// searching) and the entries, as a grid of
// cards or as the expandable list. Only the entries follow the shown list
// and the layout setting.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(ScreenContext context, QWidget *parent = nullptr);
    ~HistoryPage() override;

    HistoryListModel &model() const { return *m_model; }
    HistoryGridView *grid() const { return m_grid; }
    HistoryListView *expandableList() const { return m_expandable; }
    QWidget *currentLayout() const;
    DecodedImageCache &images() const { return *m_images; }
    HistoryCardDelegate &card() const { return *m_card; }
    BulkActionBar *bulkBar() const { return m_bulkBar; }
    HistorySearchLine *searchLine() const { return m_searchLine; }

private:
    void showLayout();

    ScreenContext m_context;
    DecodedImageCache *m_images = nullptr;
    FaviconCache *m_favicons = nullptr;
    HistoryListModel *m_model = nullptr;
    HistoryCardDelegate *m_card = nullptr;
    BulkActionBar *m_bulkBar = nullptr;
    HistorySearchLine *m_searchLine = nullptr;
    QStackedWidget *m_entries = nullptr;
    HistoryGridView *m_grid = nullptr;
    HistoryListView *m_expandable = nullptr;
    ClipboardItems m_pending;
    QTimer m_apply; // several list changes in one turn reach the views once
};

} // namespace tavelo
