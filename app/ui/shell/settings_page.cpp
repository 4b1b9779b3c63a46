/*
 * Builds the scrolling settings page, one section after another in a single column, with switches,
 * menus and colour swatches that act as views of cells in the application state. A control shows
 * its cell's value, watches the cell for changes made elsewhere and saves on a user's action, so
 * the page keeps no copy of a setting. The two menus that can shrink the history first count what
 * would go and ask before saving if that is above zero. Launch at login differs: its switch sends
 * an asynchronous request, then shows what the system reports.
 */
#include "ui/shell/settings_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "capture/app_state.h"
#include "core/environment.h"
#include "core/hot_key.h"
#include "core/ignored_programs.h"
#include "core/logging.h"
#include "core/system_clipboard.h"
#include "history/history_expiry.h"
#include "history/history_query.h"
#include "history/history_store.h"
#include "services/launch_at_login.h"
#include "services/update_checker.h"
#include "settings/feature_flags.h"
#include "ui/common/alert_dialog.h"
#include "ui/common/app_palette.h"
#include "ui/common/delete_data_dialog.h"
#include "ui/common/toggle_switch.h"
#include "ui/history/card_style.h"
#include "ui/shell/ignored_programs_dialog.h"

namespace tavelo {

namespace {

// The index of the entry closest to `value` (the first of two as close).
template <typename T, size_t N> int nearestEntry(const T (&entries)[N], T value)
{
    // The comparison is strict, so a later entry must be closer to win: with entries 100 and 200,
    // the value 150 is 50 from both and gives index 0. Values outside the table's range end at its
    // nearest end.
    int best = 0;
    for (int i = 1; i < int(N); ++i)
        if (std::abs(entries[i] - value) < std::abs(entries[best] - value))
            best = i;
    return best;
}

// For "AccentColor.blue" the dot is at index 11, so the text from 12 on is "blue". A name without
// a dot comes back whole, because indexOf gives -1 and mid then starts at 0.
QString accentName(AccentColor accent)
{
    const QString full = toString(accent); // "AccentColor.blue"
    return full.mid(full.indexOf(QLatin1Char('.')) + 1);
}

} // namespace

AccentSwatch::AccentSwatch(AppState &state, AccentColor accent, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_accent(accent)
{
    setObjectName(QStringLiteral("accent_") + accentName(accent));
    setToolTip(accentName(accent));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The ring depends on both cells: a new accent takes it from one swatch and gives it to
    // another, and dark mode changes its colour. Each swatch therefore repaints itself on either
    // change.
    m_state.accentColor.watch(this, [this](AccentColor) { update(); });
    m_state.darkMode.watch(this, [this](bool) { update(); });
}

bool AccentSwatch::hasRing() const
{
    // Read from the cell at each call rather than stored, so the swatches cannot disagree about
    // which one is chosen.
    return m_state.accentColor.read() == m_accent;
}

QColor AccentSwatch::ringColor() const
{
    if (!hasRing())
        return Qt::transparent;
    return m_state.darkMode.read() ? QColor(Qt::white) : QColor::fromRgba(0xFF1D1D1F);
}

void AccentSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is centred in whatever size the widget has: a diameter of 20 in a width of 30
    // starts at 5.
    const QRectF circle(
        QPointF(width() / 2.0 - kDiameter / 2.0, height() / 2.0 - kDiameter / 2.0), QSizeF(kDiameter, kDiameter));
    p.setPen(Qt::NoPen);
    p.setBrush(accentColorValue(m_accent));
    p.drawEllipse(circle);
    if (hasRing()) {
        p.setPen(QPen(ringColor(), kRingWidth));
        p.setBrush(Qt::NoBrush);
        // A pen is drawn half on each side of its outline, so half the ring's width plus 1 leaves
        // a gap of 1 around the filled circle. With a ring width of 2 the outline lies 2 outside
        // the circle and the ring covers 1 to 3.
        const qreal out = kRingWidth / 2 + 1;
        p.drawEllipse(circle.adjusted(-out, -out, out, out));
    }
}

SettingsPage::SettingsPage(ScreenContext context, QWidget *parent)
    : QScrollArea(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("settingsPage"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes it usable with the horizontal
    // scroll bar switched off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleSlimScrollBar(verticalScrollBar());
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("settingsContent"));
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(24, 24, 24, 24);
    // A hard minimum: otherwise the wrapped captions let the scroll area
    // squeeze the rows below their height instead of scrolling.
    outerLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // The column and its layout must exist before the first build call: the helpers make their
    // widgets as children of the column and append to the layout.
    m_column = new QWidget(outer);
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    m_column->setMaximumWidth(kMaxWidth);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    outerLayout->addWidget(m_column, 1);
    // The column has the only stretch factor and grows up to its maximum width; on a wider page
    // this spacer takes the remainder, which keeps the column at the left.
    outerLayout->addStretch(0);
    setWidget(outer);

    // The order of these calls is the order of the sections on the page, since each appends to the
    // same layout.
    buildAppearance();
    buildHistory();
    buildCapture();
    buildFeatures();
    buildHotkey();
    buildStartup();
    buildUpdates();
    buildData();
    // Takes the spare height when the page is taller than its content, so the rows stay together
    // at the top.
    m_layout->addStretch(1);
}

QString SettingsPage::formatCap(int value)
{
    // Matches a digit that is followed by one or more whole groups of three up to the end, and
    // puts a comma after it. The lookahead consumes nothing, so each digit is tested: 1000000
    // becomes "1,000,000", while 500 has no match and stays as it is.
    static const QRegularExpression groups(QStringLiteral("(\\d)(?=(\\d{3})+$)"));
    return QString::number(value).replace(groups, QStringLiteral("\\1,"));
}

int SettingsPage::nearestCardSize(double width)
{
    // The type is deduced from the table and the value together, so the table must hold doubles
    // like the width passed in.
    return nearestEntry(kCardWidths, width);
}

int SettingsPage::nearestCap(int cap)
{
    return nearestEntry(kHistoryCaps, cap);
}

QString SettingsPage::formatAge(int days)
{
    // 0 stands for no age limit. Ages without a case of their own fall through to a plain count,
    // such as "14 days".
    switch (days) {
    case 0:
        return QStringLiteral("Never");
    case 1:
        return QStringLiteral("1 day");
    case 7:
        return QStringLiteral("1 week");
    case 30:
        return QStringLiteral("1 month");
    case 90:
        return QStringLiteral("3 months");
    default:
        return QStringLiteral("%1 days").arg(days);
    }
}

int SettingsPage::nearestAge(int days)
{
    return nearestEntry(kForgetAfterDays, days);
}

QVBoxLayout *SettingsPage::section(const QString &title)
{
    // The returned layout is already in place between the heading and the closing space, so rows
    // added to it later still land in this section, even after the next one has been started.
    auto *heading = new QLabel(title, m_column);
    QFont font = heading->font();
    font.setPixelSize(15);
    font.setBold(true);
    heading->setFont(font);
    m_layout->addWidget(heading);
    m_layout->addSpacing(10);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    m_layout->addLayout(rows);
    m_layout->addSpacing(24);
    return rows;
}

QWidget *SettingsPage::row(QVBoxLayout *section, const QString &label, QWidget *control)
{
    auto *line = new QWidget(m_column);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, line);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    // The control may be null, which gives a row with a label only. Otherwise it moves from its
    // first parent to the line, and the line is returned so that a caller can name it.
    if (control) {
        control->setParent(line);
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    section->addWidget(line);
    return line;
}

QLabel *SettingsPage::caption(QVBoxLayout *section, const QString &text, const QString &id)
{
    auto *label = new QLabel(text, m_column);
    label->setObjectName(id);
    label->setWordWrap(true);
    // Some captions carry text that is not fixed here, such as the names of ignored programs.
    // Plain text keeps characters like < in them from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    section->addWidget(label);
    return label;
}

ToggleSwitch *SettingsPage::switchFor(const QString &id, Cell<bool> &cell, std::function<void(bool)> changed)
{
    auto *toggle = new ToggleSwitch(m_column);
    toggle->setObjectName(id);
    // The first value is shown before toggled is connected, so building the page does not call the
    // change handler. The handler decides what a change does; nothing is saved here.
    toggle->showValue(cell.read());
    cell.watch(toggle, [toggle](bool on) { toggle->showValue(on); });
    connect(toggle, &QAbstractButton::toggled, toggle, [changed = std::move(changed)](bool on) { changed(on); });
    return toggle;
}

QComboBox *SettingsPage::menu(const QString &id, const QStringList &entries)
{
    auto *box = new QComboBox(m_column);
    box->setObjectName(id);
    box->addItems(entries);
    // The box is made wide enough for its longest entry, so choosing another one does not change
    // the width of the control.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

void SettingsPage::buildAppearance()
{
    AppState &state = m_context.state;
    QVBoxLayout *rows = section(QStringLiteral("Appearance"));
    row(rows, QStringLiteral("Dark mode"),
        switchFor(QStringLiteral("darkModeSwitch"), state.darkMode,
            [&state](bool on) { state.darkMode.save(state.prefs(), on); }));

    auto *swatches = new QWidget(m_column);
    swatches->setObjectName(QStringLiteral("accentSwatches"));
    auto *swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(0);
    // The loop casts 0 up to the count to the enum, so the accent values must be numbered from 0
    // without gaps.
    for (int i = 0; i < kAccentColorCount; ++i) {
        const auto accent = static_cast<AccentColor>(i);
        auto *swatch = new AccentSwatch(state, accent, swatches);
        // A click only saves the accent. The ring moves through the watches in the swatches, the
        // same way as when the accent changes elsewhere.
        connect(swatch, &QAbstractButton::clicked, swatch,
            [&state, accent] { state.accentColor.save(state.prefs(), accent); });
        swatchRow->addWidget(swatch);
    }
    row(rows, QStringLiteral("Accent color"), swatches);

    // The labels are tied to kCardWidths by position alone: both must have the same length and run
    // in the same order, from small to large.
    QComboBox *size = menu(QStringLiteral("cardSizePopup"),
        { QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large") });
    size->setCurrentIndex(nearestCardSize(state.cardWidth.read()));
    state.cardWidth.watch(size, [size](double width) { size->setCurrentIndex(nearestCardSize(width)); });
    // QComboBox emits activated for a user's choice but not for setCurrentIndex. The watch above
    // can therefore move the menu without saving, and a stored width that lies between two entries
    // is shown as the nearer one but not overwritten.
    connect(size, &QComboBox::activated, size,
        [&state](int index) { state.cardWidth.save(state.prefs(), kCardWidths[index]); });
    row(rows, QStringLiteral("Card size"), size);
    caption(rows, QStringLiteral("Smaller cards fit more per row; larger cards show more of each clip."),
        QStringLiteral("cardSizeCaption"));
}

void SettingsPage::buildHistory()
{
    AppState &state = m_context.state;
    QVBoxLayout *rows = section(QStringLiteral("History"));
    QStringList entries;
    // Built from the table itself, so the index of a menu entry is also the index of its cap
    // below.
    for (int cap : kHistoryCaps)
        entries.append(formatCap(cap));
    QComboBox *cap = menu(QStringLiteral("maxUnpinnedPopup"), entries);
    cap->setCurrentIndex(nearestCap(state.maxUnpinned.read()));
    state.maxUnpinned.watch(cap, [cap](int value) { cap->setCurrentIndex(nearestCap(value)); });
    connect(cap, &QComboBox::activated, this, [this](int index) { chooseCap(kHistoryCaps[index]); });
    // Until the history is in, nobody can tell how many entries a lower cap
    // or a shorter age would delete, so the menus wait for it.
    HistoryStore &history = state.historyStore();
    const auto waitForHistory = [&history](QComboBox *menu) {
        if (history.loaded())
            return;
        menu->setEnabled(false);
        menu->setToolTip(QStringLiteral("Available once the history has loaded"));
        // The callback may run long after this function has returned, so it captures the menu
        // pointer by value and nothing else; the menu is also handed over as its context.
        history.whenLoaded(menu, [menu] {
            menu->setEnabled(true);
            menu->setToolTip(QString());
        });
    };
    waitForHistory(cap);
    row(rows, QStringLiteral("Keep unpinned items"), cap);
    caption(rows,
        QStringLiteral("Oldest unpinned items beyond this are deleted automatically. Pinned items are never "
                       "deleted."),
        QStringLiteral("maxUnpinnedCaption"));

    QStringList ages;
    for (int days : kForgetAfterDays)
        ages.append(formatAge(days));
    QComboBox *age = menu(QStringLiteral("forgetAfterPopup"), ages);
    age->setCurrentIndex(nearestAge(state.forgetUnpinnedAfterDays.read()));
    state.forgetUnpinnedAfterDays.watch(age, [age](int days) { age->setCurrentIndex(nearestAge(days)); });
    connect(age, &QComboBox::activated, this, [this](int index) { chooseAge(kForgetAfterDays[index]); });
    waitForHistory(age);
    row(rows, QStringLiteral("Forget unpinned items after"), age);
    caption(rows,
        QStringLiteral("Unpinned items older than this are deleted at start and every hour. Pinned items are never "
                       "deleted."),
        QStringLiteral("forgetAfterCaption"));
}

// Returns the confirmation dialog, or null when the cap was saved straight away.
AlertDialog *SettingsPage::chooseCap(int cap)
{
    // The history store follows the cap cell: the oldest unpinned entries
    // beyond it go at once, with their image files.
    AppState &state = m_context.state;
    const SidebarCounts counts = state.sidebarCounts().read();
    // Pinned entries do not count towards the cap. With 700 entries, 50 of them pinned, a cap of
    // 500 leaves 150 to delete. With 300 entries the result is -250, which saves without asking;
    // the question's text is still put together then, hence the std::max below.
    const int beyond = counts.all - counts.pinned - cap;
    return saveOrAskFirst({ .deleted = beyond,
        .question = QStringLiteral("Keep %1 items? %2 unpinned items will be deleted now.")
                        .arg(formatCap(cap), formatCap(std::max(beyond, 0))),
        .menu = QStringLiteral("maxUnpinnedPopup"),
        .dialog = QStringLiteral("maxUnpinnedDialog"),
        .save = [&state, cap] { state.maxUnpinned.save(state.prefs(), cap); },
        .storedEntry = [&state] { return nearestCap(state.maxUnpinned.read()); } });
}

AlertDialog *SettingsPage::chooseAge(int days)
{
    // The history forgets what is older at once, with its image files.
    AppState &state = m_context.state;
    int expired = 0;
    // An empty cutoff means nothing expires, so the count stays 0 and the choice is saved at once.
    // Both times are compared as strings, which relies on a shared format that sorts by time. An
    // entry made exactly at the cutoff is not counted.
    if (const QString cutoff = forgetCutoff(days); !cutoff.isEmpty())
        for (const ClipboardItem &item : state.historyStore().read())
            if (!item.pinned() && item.createdAt() < cutoff)
                ++expired;
    return saveOrAskFirst({ .deleted = expired,
        .question = QStringLiteral("Forget unpinned items older than %1? %2 unpinned items will be deleted now.")
                        .arg(formatAge(days), formatCap(expired)),
        .menu = QStringLiteral("forgetAfterPopup"),
        .dialog = QStringLiteral("forgetAfterDialog"),
        .save = [&state, days] { state.forgetUnpinnedAfterDays.save(state.prefs(), days); },
        .storedEntry = [&state] { return nearestAge(state.forgetUnpinnedAfterDays.read()); } });
}

// A choice that deletes entries at once asks first, and its menu goes back
// to the stored value unless the user says Delete.
AlertDialog *SettingsPage::saveOrAskFirst(const DeletingChoice &choice)
{
    // Zero or a negative number means the choice deletes nothing, so there is nothing to ask and
    // no dialog to return.
    if (choice.deleted <= 0) {
        choice.save();
        return nullptr;
    }
    // The menu is found by its object name, so the name in the choice must equal the one given
    // when the menu was built. The guarded pointer becomes null if the menu is destroyed before
    // the dialog is answered.
    QPointer<QComboBox> menu = findChild<QComboBox *>(choice.menu);
    AlertDialog *dialog = confirmDialog(this,
        { .title = choice.question,
            .confirmText = QStringLiteral("Delete"),
            .cancelText = QStringLiteral("Cancel"),
            .symbol = QStringLiteral("trash"),
            .confirmed = choice.save,
            .cancelled = [menu, storedEntry = choice.storedEntry] {
                // By now the menu already shows the refused entry. The stored value is read at the
                // moment of cancelling, so a change made while the dialog was open is respected,
                // and setCurrentIndex does not emit activated, so the question is not asked again.
                if (menu)
                    menu->setCurrentIndex(storedEntry());
            } });
    dialog->setObjectName(choice.dialog);
    return dialog;
}

void SettingsPage::buildCapture()
{
    AppState &state = m_context.state;
    QVBoxLayout *rows = section(QStringLiteral("Capture"));
    row(rows, QStringLiteral("Capture clipboard now"),
        switchFor(QStringLiteral("captureNowSwitch"), state.captureEnabled,
            [&state](bool on) { state.captureEnabled.save(state.prefs(), on); }));
    row(rows, QStringLiteral("Start with capture paused"),
        switchFor(QStringLiteral("startPausedSwitch"), state.startPaused,
            [&state](bool on) { state.startPaused.save(state.prefs(), on); }));

    auto *ignored = new QPushButton(QStringLiteral("Edit\u2026"), m_column);
    ignored->setObjectName(QStringLiteral("ignoredProgramsButton"));
    connect(ignored, &QPushButton::clicked, this, [this] {
        // open() returns at once, so the dialog has to live on the heap; it deletes itself when
        // closed, and each click makes a new one.
        auto *dialog = new IgnoredProgramsDialog(m_context.state, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    row(rows, QStringLiteral("Ignored programs"), ignored);
    QLabel *said = caption(rows, QString(), QStringLiteral("ignoredProgramsCaption"));
    // One function serves the first fill and later changes. Whether owners can be told comes
    // first, because without that the list does nothing, whatever it holds. This is asked again
    // only when the list's text changes.
    const auto tell = [&state, said](const QString &text) {
        const QStringList names = ignoredProgramsFromText(text);
        if (!state.clipboard().knowsOwners())
            said->setText(QStringLiteral("Tavelo cannot tell which program copied on this desktop, so this list "
                                         "has no effect here. Clips a password manager marks as secret are still "
                                         "never recorded."));
        else if (names.isEmpty())
            said->setText(QStringLiteral("Every program's copies are recorded."));
        else
            said->setText(QStringLiteral("Nothing copied from these programs is recorded: %1.")
                              .arg(names.join(QStringLiteral(", "))));
    };
    tell(state.ignoredPrograms.read());
    state.ignoredPrograms.watch(said, tell);
}

void SettingsPage::buildFeatures()
{
    AppState &state = m_context.state;
    QVBoxLayout *rows = section(QStringLiteral("Features"));
    for (const FeatureFlag &flag : kFeatureFlags()) {
        // The flag holds a pointer to a member of the state, so a new entry in the flag table gets
        // its switch and caption without a change here. The handler keeps a reference to the
        // setting inside the state, not to the flag.
        Setting<bool> &setting = state.*(flag.setting);
        row(rows, flag.title,
            switchFor(flag.switchId(), setting, [&state, &setting](bool on) { setting.save(state.prefs(), on); }));
        caption(rows, flag.description, QStringLiteral("flag_") + flag.key + QStringLiteral("Description"));
    }
}

void SettingsPage::buildHotkey()
{
    QVBoxLayout *rows = section(QStringLiteral("Hotkey"));
    auto *keys = new QLabel(HotKey().text(), m_column);
    keys->setObjectName(QStringLiteral("hotkeyDisplay"));
    keys->setContentsMargins(8, 3, 8, 3);
    // The selector names the label's object name, so the two must change together or the border is
    // lost.
    keys->setStyleSheet(QStringLiteral("QLabel#hotkeyDisplay { border: 1px solid palette(mid); border-radius: 6px; }"));
    row(rows, QStringLiteral("Show / hide window"), keys);
}

void SettingsPage::buildStartup()
{
    AppState &state = m_context.state;
    QVBoxLayout *rows = section(QStringLiteral("Startup"));
    // Kept in a member because setLaunchAtLogin has to set the switch again after its request.
    // Unlike the other switches, this one does not save on a toggle. The returned task may be
    // dropped: a QCoro task starts at once and runs on without its handle.
    m_launchAtLogin = switchFor(
        QStringLiteral("launchAtLoginSwitch"), state.launchAtLogin, [this](bool on) { setLaunchAtLogin(on); });
    row(rows, QStringLiteral("Launch at login"), m_launchAtLogin);
}

void SettingsPage::buildUpdates()
{
    QVBoxLayout *rows = section(QStringLiteral("Updates"));
    auto *check = new QPushButton(QStringLiteral("Check for Updates\u2026"), m_column);
    check->setObjectName(QStringLiteral("checkUpdatesButton"));
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, check, [] { UpdateChecker::checkInteractive(); });
    QWidget *line = row(rows, QStringLiteral("Version ") + Environment::current().version(), check);
    line->setObjectName(QStringLiteral("versionRow"));
}

void SettingsPage::buildData()
{
    QVBoxLayout *rows = section(QStringLiteral("Data"));
    auto *remove = new QPushButton(QStringLiteral("Delete items\u2026"), m_column);
    remove->setObjectName(QStringLiteral("deleteItemsButton"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, [this] { openDeleteDataDialog(m_context.state, this); });
    // Added without row(), since it has no label; the alignment keeps the button at its own width
    // instead of stretching it over the column.
    rows->addWidget(remove, 0, Qt::AlignLeft);
}

QCoro::Task<> SettingsPage::setLaunchAtLogin(bool enabled)
{
    // The switch ends up showing what the autostart entry says, whether the
    // request went through or not.
    QPointer<SettingsPage> self(this);
    // Taken before the first wait, because the page may be destroyed during one. The second
    // request then needs only the state, and members are used again only after the check of self.
    AppState &state = m_context.state;
    LaunchAtLogin helper(state.channels());
    const LaunchAtLogin::Outcome outcome = co_await helper.setEnabled(enabled);
    // A failure is only logged and does not end the function: the question that follows finds out
    // what really holds.
    if (!outcome.ok)
        qCDebug(lcUi).noquote() << "Launch at login could not be changed:" << outcome.error;
    const std::optional<bool> now = co_await LaunchAtLogin(state.channels()).isEnabled();
    if (!self)
        co_return;
    // Without an answer the cell keeps its value and the switch returns to it. If switching on
    // failed and the answer is false, the cell was false already, so the explicit showValue is
    // what turns the switch back.
    if (now)
        state.launchAtLogin.write(*now);
    m_launchAtLogin->showValue(state.launchAtLogin.read()); // also when the cell kept its value
}

QCoro::Task<> SettingsPage::refreshLaunchAtLogin()
{
    QPointer<SettingsPage> self(this);
    AppState &state = m_context.state;
    const std::optional<bool> now = co_await LaunchAtLogin(state.channels()).isEnabled();
    // The switch is not touched here; it follows through its watch on the cell. If the page has
    // gone or no answer came, the cell stays as it was.
    if (self && now)
        state.launchAtLogin.write(*now);
}

void SettingsPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Asked at each showing, since the autostart entry can be changed outside the application. The
    // page appears with the last known value and is corrected when the answer arrives.
    refreshLaunchAtLogin();
}

} // namespace tavelo
