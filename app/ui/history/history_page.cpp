/*
 * Builds the history screen and keeps its entries current. One model and one image cache serve
 * both the grid and the expandable list, which sit in a stack where the layout setting picks the
 * visible one. A new shown list is parked in m_pending and handed to the model by a zero timer.
 * The caches, the model and the card delegate have to exist before the views, which take them by
 * reference.
 */
#include "ui/history/history_page.h"

#include <QFrame>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "history/history_store.h"
#include "ui/common/error_view.h"
#include "ui/history/bulk_action_bar.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_list_view.h"
#include "ui/history/history_search_line.h"
#include "ui/history/history_source.h"
#include "ui/history/history_toolbar.h"

namespace tavelo {

HistoryPage::HistoryPage(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("historyPage"));
    AppState &state = m_context.state;
    m_images = new DecodedImageCache(this);
    m_favicons = new FaviconCache(QString(), this);
    m_model = new HistoryListModel(this);
    m_card = new HistoryCardDelegate(state, *m_images, *m_favicons, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildGuarded([this] { return new HistoryToolbar(m_context); }));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // The bulk-action bar takes room only while something is selected.
    m_bulkBar = new BulkActionBar(state, this);
    layout->addWidget(m_bulkBar);
    // What the search found, above the entries (only while searching).
    m_searchLine = new HistorySearchLine(state, this);
    layout->addWidget(m_searchLine);

    m_entries = new QStackedWidget(this);
    m_entries->setObjectName(QStringLiteral("historyEntries"));
    m_grid = new HistoryGridView(state, *m_model, *m_card);
    m_expandable = new HistoryListView(state, *m_model, *m_images);
    m_entries->addWidget(m_grid);
    m_entries->addWidget(m_expandable);
    layout->addWidget(m_entries, 1);

    // Both views draw from this cache, so a decoded image is announced to each, shown or not.
    connect(m_images, &DecodedImageCache::imageReady, this, [this](const QString &path) {
        m_grid->refreshRecord(path);
        m_expandable->refreshRecord(path);
    });
    // The empty qOverload picks the update without arguments, which repaints the whole viewport;
    // the expandable list is given no favicons.
    connect(m_favicons, &FaviconCache::iconReady, m_grid->viewport(), qOverload<>(&QWidget::update));

    // The first list goes in directly, so the entries are there without waiting for the timer.
    m_model->setItems(shownHistory(state));
    m_apply.setSingleShot(true);
    m_apply.setInterval(0);
    connect(&m_apply, &QTimer::timeout, this, [this] { m_model->setItems(std::exchange(m_pending, {})); });
    // Starting a running timer restarts it, and each list replaces the pending one: three changes
    // in one turn end in one setItems call with the third.
    watchShownHistory(state, this, [this](const ClipboardItems &items) {
        m_pending = items;
        m_apply.start();
    });

    // The "Not saved" marks come and go with the store's trouble; the
    // highlighted words with the search, also when it finds the same records.
    auto redraw = [this] {
        // A setItems with equal records emits no signal, so these changes need a repaint of their
        // own.
        m_grid->viewport()->update();
        m_expandable->viewport()->update();
    };
    state.historyStore().notSaved.watch(this, [redraw](const QSet<QString> &) { redraw(); });
    state.historySearch().watch(this, [redraw](const HistorySearch &) { redraw(); });
    state.accentColor.watch(this, [redraw](AccentColor) { redraw(); });

    showLayout();
    state.desiredLayout.watch(this, [this](DesiredLayout) { showLayout(); });
}

HistoryPage::~HistoryPage() = default;

QWidget *HistoryPage::currentLayout() const
{
    return m_entries->currentWidget();
}

void HistoryPage::showLayout()
{
    const bool expandable = m_context.state.desiredLayout.read() == DesiredLayout::expandable;
    // The cast gives both branches a common type; the two view pointers have none of their own.
    m_entries->setCurrentWidget(expandable ? static_cast<QWidget *>(m_expandable) : m_grid);
}

} // namespace tavelo
