#include "ui/history/history_page.h"

#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "history/app_state.h"
#include "models/window_views.h"
#include "ui/common/error_view.h"
#include "ui/history/bulk_action_bar.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_list_view.h"
#include "ui/history/history_source.h"

namespace tavelo {

namespace {

// A stand-in for the toolbar: the title of the view (or tag) on show.
QWidget *placeholderToolbar(AppState &state)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("toolbarPlaceholder"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(3 + 6, 3, 3, 0);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("toolbarTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(15);
    title->setFont(font);
    title->setMinimumHeight(32);
    layout->addWidget(title);
    layout->addStretch(1);
    auto refresh = [&state, title] {
        const std::optional<QString> &tag = state.selectedTag.read();
        const std::optional<WindowView> view = windowView(state.viewIndex.read());
        title->setText(tag ? QStringLiteral("Tag: ") + *tag : view ? view->label : QString());
    };
    refresh();
    state.selectedTag.watch(title, [refresh](const std::optional<QString> &) { refresh(); });
    state.viewIndex.watch(title, [refresh](int) { refresh(); });
    return bar;
}

} // namespace

HistoryPage::HistoryPage(ScreenContext context, QWidget *parent) : QWidget(parent), m_context(context)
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
    layout->addWidget(buildGuarded([&state] { return placeholderToolbar(state); }));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // The bulk-action bar takes room only while something is selected.
    m_bulkBar = new BulkActionBar(state, this);
    layout->addWidget(m_bulkBar);

    m_entries = new QStackedWidget(this);
    m_entries->setObjectName(QStringLiteral("historyEntries"));
    m_grid = new HistoryGridView(state, *m_model, *m_card);
    m_expandable = new HistoryListView(state, *m_model, *m_images);
    m_entries->addWidget(m_grid);
    m_entries->addWidget(m_expandable);
    layout->addWidget(m_entries, 1);

    connect(m_images, &DecodedImageCache::imageReady, this, [this](const QString &path) {
        m_grid->refreshRecord(path);
        m_expandable->refreshRecord(path);
    });
    connect(m_favicons, &FaviconCache::iconReady, m_grid->viewport(), qOverload<>(&QWidget::update));

    m_model->setItems(shownHistory(state));
    m_apply.setSingleShot(true);
    m_apply.setInterval(0);
    connect(&m_apply, &QTimer::timeout, this, [this] { m_model->setItems(std::exchange(m_pending, {})); });
    watchShownHistory(state, this, [this](const ClipboardItems &items) {
        m_pending = items;
        m_apply.start();
    });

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
    m_entries->setCurrentWidget(expandable ? static_cast<QWidget *>(m_expandable) : m_grid);
}

} // namespace tavelo
