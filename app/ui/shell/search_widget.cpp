#include "ui/shell/search_widget.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "core/system_clipboard.h"
#include "history/copied_text.h"
#include "history/long_text_work.h"
#include "ui/common/icons.h"
#include "ui/common/window_manager.h"
#include "ui/shell/search_drop_down.h"

namespace tavelo {

SearchWidget::SearchWidget(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("searchWidget"));
    AppState &state = m_context.state;
    SearchFieldFocus &focus = m_context.window.searchFocus();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(SearchFieldFocus::kDebugLabel);
    m_field->setPlaceholderText(QStringLiteral("Search & tap to copy"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumHeight(28);
    m_field->addAction(QIcon(symbolIcon(QStringLiteral("magnifyingglass"), 14,
                           palette().color(QPalette::PlaceholderText), devicePixelRatioF())),
        QLineEdit::LeadingPosition);
    m_field->setText(state.searchQuery.read()); // the text outlives the field
    m_field->installEventFilter(this);
    layout->addWidget(m_field);

    // The field shows and edits the run's one search text, the query: every
    // change at once, as typed (no delay, trimming or case folding).
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_context.state.searchQuery.write(text);
        scheduleRefresh();
    });
    // Typing opens the list of matches; emptying the field closes it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { setDropDownOpen(!text.isEmpty()); });
    state.searchQuery.watch(this, [this](const QString &text) {
        if (m_field->text() != text)
            m_field->setText(text);
    });
    connect(&focus, &SearchFieldFocus::focusRequested, this, [this] {
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    });
    connect(&focus, &SearchFieldFocus::unfocusRequested, this, [this] {
        if (m_field->hasFocus())
            m_field->clearFocus();
    });

    m_model = new SearchSuggestionModel(this);
    m_dropDown = new SearchDropDown(m_model, this);
    m_dropDown->installEventFilter(this);
    connect(m_dropDown, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &SearchWidget::refreshDropDown);
    state.historyView().listen(this, [this](const ClipboardItems &) { scheduleRefresh(); });
}

bool SearchWidget::dropDownWanted() const
{
    return m_open && m_field->hasFocus() && !m_choosing;
}

void SearchWidget::setDropDownOpen(bool open)
{
    m_open = open;
    if (open) {
        scheduleRefresh();
    } else {
        m_refresh.stop();
        m_dropDown->hide();
    }
}

bool SearchWidget::isOwnPart(const QWidget *widget) const
{
    return widget == m_field || widget == m_dropDown || m_field->isAncestorOf(widget)
        || m_dropDown->isAncestorOf(widget);
}

void SearchWidget::scheduleRefresh()
{
    if (dropDownWanted())
        m_refresh.start();
}

void SearchWidget::refreshDropDown()
{
    m_refresh.stop();
    if (!dropDownWanted()) {
        m_dropDown->hide();
        return;
    }
    AppState &state = m_context.state;
    m_model->update(state.historyView().read(), m_field->text(), state.searchQuery.read());
    m_dropDown->showUnder(m_field);
}

namespace {

// The most of a match key the field shows before it is cleared: the start
// of a long text (searched for a moment, like the whole key would be).
constexpr qsizetype kFieldKeyLength = 1000;

// A long text is decoded (and trimmed) on the thread pool first.
QCoro::Task<> copyMatchKey(AppState &state, ClipboardItem item, bool trim)
{
    auto decode = [item, trim] {
        if (item.isText() && !trim)
            return std::pair(item.text(), item.textUtf8());
        const QString key = searchMatchKey(item);
        QString text = trim ? normalizeCopiedText(key) : key;
        QByteArray utf8 = text.toUtf8();
        return std::pair(std::move(text), std::move(utf8));
    };
    QCoro::Task<std::pair<QString, QByteArray>> decoding = runForLength(item.textUtf8().size(), std::move(decode));
    const auto [text, utf8] = co_await decoding;
    state.clipboard().setPreparedText(text, utf8); // the run's state outlives the field
}

} // namespace

void SearchWidget::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    AppState &state = m_context.state;
    const ClipboardItem item = m_model->itemAt(row);
    m_choosing = true;
    setDropDownOpen(false);
    m_field->setText(item.isImage() ? searchMatchKey(item) : item.textLeft(kFieldKeyLength));
    m_field->end(false);
    copyMatchKey(state, item, state.alwaysTrimCopiedText.read());
    m_field->clear();
    m_choosing = false;
}

bool SearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dropDown && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // While the list is up, every press in the application is seen here
        // first (the list floats over other widgets and holds no grab).
        const bool shown = event->type() == QEvent::Show;
        if (shown != m_watchingPresses) {
            m_watchingPresses = shown;
            if (shown)
                qApp->installEventFilter(this);
            else
                qApp->removeEventFilter(this);
        }
        return false;
    }
    if (watched != m_field) {
        // A press outside the list and the field closes the list and goes on
        // to its target (a sidebar entry is chosen with the same click).
        if (m_watchingPresses && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
            && !isOwnPart(static_cast<QWidget *>(watched)))
            setDropDownOpen(false);
        return QWidget::eventFilter(watched, event);
    }
    SearchFieldFocus &focus = m_context.window.searchFocus();
    switch (event->type()) {
    case QEvent::FocusIn:
        focus.setHasFocus(true); // the keyboard alone does not open the list
        break;
    case QEvent::FocusOut:
        focus.setHasFocus(false);
        setDropDownOpen(false);
        break;
    case QEvent::Hide:
        setDropDownOpen(false);
        break;
    case QEvent::ShortcutOverride: {
        // Escape closes an open drop-down before the window's shortcuts see it.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_dropDown->isVisible()) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_dropDown->isVisible()) {
            // Down asks for the list: the matches, or everything on an empty field.
            if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
                m_open = true;
                refreshDropDown();
                return true;
            }
            break;
        }
        switch (key->key()) {
        case Qt::Key_Down:
            m_dropDown->moveCurrent(1);
            return true;
        case Qt::Key_Up:
            m_dropDown->moveCurrent(-1);
            return true;
        case Qt::Key_PageDown:
            m_dropDown->moveCurrent(SearchDropDown::kVisibleRows);
            return true;
        case Qt::Key_PageUp:
            m_dropDown->moveCurrent(-SearchDropDown::kVisibleRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_dropDown->currentIndex().row());
            return true;
        case Qt::Key_Escape:
            setDropDownOpen(false);
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavelo
