#pragma once

#include <QTimer>
#include <QWidget>

#include "models/clipboard_item.h"
#include "platforms/macos/screen_context.h"

class QStackedWidget;

namespace tavelo {

class DecodedImageCache;
class FaviconCache;
class Gridview;
class HistoryListModel;
class MkAllItems;
class SingleClipboardItemWidget;

// The screen of the four history views: the toolbar, a divider, the bulk
// bar (only while something is selected) and the entries, as a grid of
// cards or as the expandable list. Only the entries follow the shown list
// and the layout setting.
class AllClipboardItems : public QWidget {
    Q_OBJECT
public:
    explicit AllClipboardItems(ScreenContext context, QWidget *parent = nullptr);
    ~AllClipboardItems() override;

    HistoryListModel &model() const { return *m_model; }
    Gridview *grid() const { return m_grid; }
    MkAllItems *expandableList() const { return m_expandable; }
    QWidget *currentLayout() const;
    DecodedImageCache &images() const { return *m_images; }
    SingleClipboardItemWidget &card() const { return *m_card; }

private:
    void _showLayout();

    ScreenContext m_context;
    DecodedImageCache *m_images = nullptr;
    FaviconCache *m_favicons = nullptr;
    HistoryListModel *m_model = nullptr;
    SingleClipboardItemWidget *m_card = nullptr;
    QStackedWidget *m_entries = nullptr;
    Gridview *m_grid = nullptr;
    MkAllItems *m_expandable = nullptr;
    ClipboardItems m_pending;
    QTimer m_apply; // several list changes in one turn reach the views once
};

} // namespace tavelo
