/*
 * Builds the help page: a scrollable column of short texts, a notice on clipboard capture where
 * there is one, and a button for requesting a feature. The constructor takes the texts from
 * helpTexts() in order, filled with the support address and privacy address of the current
 * Environment, and makes one label for each. Positions in that list matter, because labels are
 * named by number and the notice is inserted after a fixed one. The button's visibility follows a
 * flag in the shared app state for as long as the page is in use.
 */
#include "ui/shell/help_page.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "core/environment.h"
#include "core/system_clipboard.h"

namespace tavelo {

// Shortens an address for display. Removing the scheme leaves "//host/path", and dropping two
// characters gives "host/path". Text without both a scheme and a host, such as a bare host name or
// a mailto address, comes back unchanged, since it has no "//" to drop.
QString withoutScheme(const QString &url)
{
    const QUrl parsed(url);
    if (parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return url;
    return parsed.toString(QUrl::RemoveScheme).mid(2); // drop the "//" before the host
}

// Returns the nine texts in display order. Inserting or moving one before the fourth shifts the
// place of the capture notice, and any change of order renumbers the helpText object names.
QStringList helpTexts(const QString &supportEmail, const QString &privacyUrl)
{
    const QString mark = QStringLiteral("\u229B ");
    return {
        mark + QStringLiteral("To bring window to front use the following key combination: [control]+[shift]+[w]"),
        mark
            + QStringLiteral("Right click on the tray icon, and select Launch at Login, to make it start "
                             "automatically."),
        mark + QStringLiteral("Tavelo will work in the background and monitor texts you copy or screenshots you take."),
        mark
            + QStringLiteral("Press any container image/text, it will be copied to your clipboard, then paste it in "
                             "your desired location or app."),
        mark + QStringLiteral("Tavelo is still in development, please report any bugs or suggestions to: ")
            + supportEmail,
        mark
            + QStringLiteral("The app does not require any third party services or internet connection, you data "
                             "is secure, as no data what-so-ever is collected from the app."),
        mark
            + QStringLiteral("If your phone shares its clipboard with this computer (KDE Connect, GSConnect), the "
                             "texts you copy there are recorded here too. Not through us. [PRETTY COOL INDEED]."),
        mark + QStringLiteral("If you have any questions, please contact me at: ") + supportEmail,
        mark
            + QStringLiteral("Privacy: everything you copy stays on this computer. No accounts, no telemetry, no "
                             "tracking. The app only touches the network to check for updates (a plain request "
                             "with no personal data) and when you explicitly send a feature request. Full "
                             "details: ")
            + withoutScheme(privacyUrl),
    };
}

// Where the clipboard is followed only in part (Wayland without
// data-control), the user is told how to reach the window.
void HelpPage::addCaptureNotice(QWidget *area, QVBoxLayout *column)
{
    // An empty notice means there is nothing to explain, and no label is added, so the column
    // keeps no gap for it.
    const QString notice = m_context.state.clipboard().captureNotice();
    if (notice.isEmpty())
        return;
    // Carries the same mark as the help texts so that it reads as one of them, but has its own
    // object name and leaves their numbering untouched.
    auto *label = new QLabel(QStringLiteral("\u229B ") + notice, area);
    label->setObjectName(QStringLiteral("helpCaptureNotice"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
}

HelpPage::HelpPage(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("helpPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no sideways scrolling and a resizable area, long texts wrap to the page's width and
    // only the height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("macos_scaffold_content_area"));
    area->setMinimumWidth(300);
    scroll->setWidget(area);

    // One column, centred vertically, aligned to the leading edge.
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // Pairs with the stretch after the button: the two share the spare height equally, which
    // centres the column, and shrink to nothing when the content fills the page.
    column->addStretch(1);
    const Environment &env = Environment::current();
    int n = 0;
    for (const QString &text : helpTexts(env.supportEmail(), env.privacyUrl())) {
        auto *label = new QLabel(text, area);
        // The increment happens here, so names start at helpText1 and the test below sees the
        // number of the label just added.
        label->setObjectName(QStringLiteral("helpText%1").arg(++n));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label); // full width, so the text wraps at the column's edge
        if (n == 3) // after "Tavelo will work in the background...", which it qualifies
            addCaptureNotice(area, column);
    }
    m_requestFeature = new QPushButton(QStringLiteral("Request a feature…"), area);
    m_requestFeature->setObjectName(QStringLiteral("helpRequestFeatureButton"));
    m_requestFeature->setMinimumHeight(32);
    connect(m_requestFeature, &QPushButton::clicked, this, &HelpPage::requestFeatureClicked);
    column->addSpacing(6);
    column->addWidget(m_requestFeature, 0, Qt::AlignLeading);
    column->addStretch(1);

    // read() gives the button its state at construction and watch() passes on later changes, so
    // the button appears or goes without the page being rebuilt.
    Cell<bool> &flag = m_context.state.featureRequestsFlag;
    m_requestFeature->setVisible(flag.read());
    flag.watch(this, [this](bool on) { m_requestFeature->setVisible(on); });
}

} // namespace tavelo
