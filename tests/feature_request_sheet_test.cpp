/*
 * Works the sheet through its widgets, found by object name, and reads the outcome from labels,
 * toasts and the requests a local server received. SheetFixture prepares server, clock and
 * environment, then opens a sheet, so its tests start with one on screen. SheetEntries builds the
 * home screen instead and opens sheets from there. Sending runs in the event loop, so tests click,
 * wait with waitUntil() and then look, and a sheet that has closed shows as a null pointer.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "loopback_http_server.h"
#include "services/feature_request_service.h"
#include "ui/shell/feature_request_sheet.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/sidebar.h"
#include "window_test_support.h"

using namespace tavelo;
using namespace tavelo::testing;
using namespace std::chrono_literals;

// The feature-request sheet on a real window: the counter and Send, the
// e-mail hint, attaching from disk and from the history, sending to a server
// on 127.0.0.1, the pause after a send and the mail instead.

// Records what the desktop was asked to open, instead of a mail program.
class OpenedMailLinks : public QObject {
    Q_OBJECT
public:
    // The handler holds for the whole process and calls open() by its name, which is why open()
    // has to be a slot.
    OpenedMailLinks() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~OpenedMailLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

struct SheetFixture : WindowFixture {
    LoopbackHttpServer server;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
    // Turns null by itself when the sheet is deleted; the tests take that as "closed".
    QPointer<FeatureRequestSheet> sheet;
    QStringList picked; // what the file dialog "chooses"

    SheetFixture()
    {
        qputenv("TAVELO_FEATURE_REQUEST_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
        // Has to be set before open(), as the sheet shows the support address in its e-mail note.
        qputenv("TAVELO_SUPPORT_EMAIL", "support@test.example");
        FeatureRequestService::setClock([this] { return clock; });
        FeatureRequestService::forgetLastSend();
        FeatureRequestService::setTimeouts({});
        showWindow(900, 700);
        open();
    }
    ~SheetFixture() override
    {
        // Goes first, while the clock lambda, the window and the state it was opened with still
        // exist. Does nothing when the sheet has already closed.
        delete sheet;
        FeatureRequestService::setClock({});
        FeatureRequestService::forgetLastSend();
        FeatureRequestService::setTimeouts({});
        qunsetenv("TAVELO_FEATURE_REQUEST_BASE_URL");
        qunsetenv("TAVELO_SUPPORT_EMAIL");
    }

    void open()
    {
        sheet = openFeatureRequestSheet(ScreenContext { state, windowManager }, window.get());
        // The picker answers within the click and reads "picked" at that moment, so a test fills
        // it before clicking.
        sheet->setFilePicker([this](QWidget *, std::function<void(QStringList)> done) { done(picked); });
    }
    template <typename T> T *find(const char *name) const { return sheet->findChild<T *>(QString::fromLatin1(name)); }
    QPlainTextEdit *text() const { return find<QPlainTextEdit>("requestTextField"); }
    QLineEdit *email() const { return find<QLineEdit>("requestEmailField"); }
    QLabel *counter() const { return find<QLabel>("requestCounter"); }
    QPushButton *send() const { return find<QPushButton>("submitRequestButton"); }
    QPushButton *button(const char *name) const { return find<QPushButton>(name); }
    QColor counterColor() const { return counter()->palette().color(counter()->foregroundRole()); }

    // A file in the test's folder with `size` bytes (a real PNG when size is 0).
    QString file(const QString &name, qsizetype size = 0)
    {
        const QString path = folder.path(name);
        if (size == 0) {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // Written as PNG whatever the name says; the mime the tests expect follows the
            // extension, not the content.
            image.save(path, "PNG");
        } else {
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray(size, 'x'));
        }
        return path;
    }
    QStringList attachedNames() const
    {
        QStringList names;
        for (const FeatureRequestAttachment &a : sheet->attachments())
            names << a.name + QLatin1Char(' ') + a.mime;
        return names;
    }
    void sendAndWait()
    {
        send()->click();
        // A success deletes the sheet, so the pointer is checked before isSending(). A failed
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isSending(); }, 10000));
    }
};

} // namespace

TEST_F(SheetFixture, CounterAndSendFollowTheText)
{
    const QColor secondary = counterColor();
    // The counter shows the trimmed length, but the limit goes by what was typed: 4999 letters and
    // two blanks show as 4999 and are 5001 characters, so Send is off and the counter red. The
    // sheet is stricter here than buildPayload(), which trims first.
    const struct {
        const char *name;
        QString typed;
        const char *counter;
        bool canSend;
        bool red;
    } cases[] = {
        { "empty", QString(), "0 / 5000", false, false },
        { "blanks", QStringLiteral("  \n\t "), "0 / 5000", false, false },
        { "one character", QStringLiteral(" a "), "1 / 5000", true, false },
        { "5000", QString(5000, u'a'), "5000 / 5000", true, false },
        { "5001", QString(5001, u'a'), "5001 / 5000", false, true },
        { "trailing blanks over the limit", QString(4999, u'a') + QStringLiteral("  "), "4999 / 5000", false, true },
    };
    for (const auto &c : cases) {
        text()->setPlainText(c.typed);
        EXPECT_EQ(counter()->text(), QString::fromLatin1(c.counter)) << c.name;
        EXPECT_EQ(send()->isEnabled(), c.canSend) << c.name;
        EXPECT_EQ(counterColor(), c.red ? QColor(0xFF, 0x3B, 0x30) : secondary) << c.name;
    }
    EXPECT_EQ(text()->placeholderText(), QStringLiteral("What should Tavelo do better?"));
    EXPECT_EQ(email()->placeholderText(), QStringLiteral("Email — optional, only if you want a reply"));
    EXPECT_EQ(find<QLabel>("requestEmailNote")->text(),
        QStringLiteral("Optional. Used only to reply to you, never shared, deleted on request — email "
                       "support@test.example."));
}

TEST_F(SheetFixture, EmailHintWarnsButDoesNotBlock)
{
    QLabel *hint = find<QLabel>("requestEmailHint");
    text()->setPlainText(QStringLiteral("Add a dark mode"));
    // A blank field is fine, as the address is optional, and "me@home" passes without a dot once
    // its blanks are trimmed.
    for (const auto &[typed, shown] :
        { std::pair { "", false }, { "   ", false }, { "me at home", true }, { " me@home ", false } }) {
        email()->setText(QString::fromLatin1(typed));
        EXPECT_EQ(hint->isVisibleTo(sheet), shown) << typed;
        EXPECT_TRUE(send()->isEnabled()) << typed;
    }
    EXPECT_EQ(hint->text(), QStringLiteral("That doesn't look like an email — you can still send."));
}

TEST_F(SheetFixture, ChosenFilesAreCheckedAndTheRestToasted)
{
    picked = { file(QStringLiteral("first.png")) };
    button("attachFileButton")->click();
    ASSERT_EQ(attachedNames(), QStringList { QStringLiteral("first.png image/png") });

    // Dropped silently: another extension, an unreadable path. Toasted: too large, and beyond three.
    picked = { file(QStringLiteral("anim.gif"), 10), folder.path(QStringLiteral("gone.png")),
        file(QStringLiteral("big.png"), 5242881), file(QStringLiteral("SHOT.PNG")),
        file(QStringLiteral("exact.jpeg"), 5242880), file(QStringLiteral("four.jpg")),
        file(QStringLiteral("five.png")) };
    // first.png holds one place, so two are left. The gif, the missing file and big.png take none;
    // SHOT.PNG, matched despite its capitals, and exact.jpeg with exactly 5242880 bytes fill them,
    // and the last two come too late.
    button("attachFileButton")->click();
    EXPECT_EQ(attachedNames(),
        (QStringList { QStringLiteral("first.png image/png"), QStringLiteral("SHOT.PNG image/png"),
            QStringLiteral("exact.jpeg image/jpeg") }));
    EXPECT_EQ(toasts.shown,
        (QStringList { QStringLiteral("\"big.png\" is over 5 MB — skipped."),
            QStringLiteral("Up to 3 images — \"four.jpg\" skipped."),
            QStringLiteral("Up to 3 images — \"five.png\" skipped.") }));
    EXPECT_EQ(sheet->findChildren<QWidget *>(QStringLiteral("attachmentThumb")).size(), 3);
    EXPECT_FALSE(button("attachFileButton")->isEnabled());
    EXPECT_FALSE(button("attachHistoryButton")->isEnabled());

    // The remove button of the second thumb frees a place.
    QList<QPushButton *> removers = sheet->findChildren<QPushButton *>(QStringLiteral("removeAttachmentButton"));
    ASSERT_EQ(removers.size(), 3);
    removers[1]->click();
    EXPECT_EQ(attachedNames(),
        (QStringList { QStringLiteral("first.png image/png"), QStringLiteral("exact.jpeg image/jpeg") }));
    EXPECT_TRUE(button("attachFileButton")->isEnabled());
    EXPECT_TRUE(button("attachHistoryButton")->isEnabled());

    // A type other than PNG or JPEG, offered directly.
    toasts.shown.clear();
    // Goes past the file dialog, where another extension is dropped without a toast; here the mime
    // decides and the user is told. Two images are attached at this point, so the limit of three
    // plays no part.
    sheet->addAttachments({ { QStringLiteral("clip.webp"), QStringLiteral("image/webp"), "x" } });
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("\"clip.webp\" isn't a PNG or JPG — skipped.") });
}

TEST_F(SheetFixture, HistoryPickerOffersTheTwelveNewestScreenshotsInSelectionOrder)
{
    button("attachHistoryButton")->click();
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("No screenshots in your history yet.") });
    EXPECT_EQ(sheet->historyPicker(), nullptr);
    toasts.shown.clear();

    QStringList paths; // oldest first
    // Fourteen images are two more than the picker offers, and the texts between them must not
    // take up any of its twelve places. The number is padded, as in shot07.png.
    for (int i = 0; i < 14; ++i) {
        paths << file(QStringLiteral("shot%1.png").arg(i, 2, 10, QLatin1Char('0')));
        store().addImageFromPath(paths.last());
        store().addTextItem(QStringLiteral("text %1").arg(i));
    }
    button("attachHistoryButton")->click();
    HistoryImagePicker *picker = sheet->historyPicker();
    ASSERT_NE(picker, nullptr);
    QList<HistoryThumb *> thumbs = picker->thumbs();
    ASSERT_EQ(thumbs.size(), 12);
    // thumbs[i] is paths[13 - i]: the first is shot13.png and the twelfth shot02.png, so
    // shot00.png and shot01.png are left out.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(thumbs[i]->path(), paths[13 - i]) << "newest first";
    ASSERT_TRUE(waitUntil([&] { return thumbs[0]->decodeFinished(); }));
    EXPECT_TRUE(thumbs[0]->hasImage());

    // Chosen: the fifth, then the first, then the third (deselected again), then the second.
    thumbs[4]->click();
    thumbs[0]->click();
    thumbs[2]->click();
    thumbs[2]->click();
    thumbs[1]->click();
    // Thumbs 4, 0 and 1 are paths 9, 13 and 12, listed in the order of the clicks. The second
    // click on thumb 2 took it out again.
    EXPECT_EQ(picker->selection(), (QStringList { paths[9], paths[13], paths[12] }));
    ASSERT_TRUE(QFile::remove(paths[13])); // gone from disk before "Attach"
    // The files are looked at only now, so the one removed after it was chosen is missed here.
    // shot09.png and shot12.png are still attached, in that order.
    picker->findChild<QPushButton *>(QStringLiteral("historyPickerAttachButton"))->click();
    EXPECT_EQ(attachedNames(),
        (QStringList { QStringLiteral("shot09.png image/png"), QStringLiteral("shot12.png image/png") }));
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Some images are no longer on disk — skipped.") });

    // "Cancel" attaches nothing.
    button("attachHistoryButton")->click();
    picker = sheet->historyPicker();
    ASSERT_NE(picker, nullptr);
    picker->thumbs()[3]->click();
    picker->findChild<QPushButton *>(QStringLiteral("historyPickerCancelButton"))->click();
    EXPECT_EQ(sheet->attachments().size(), 2);
}

TEST_F(SheetFixture, ASentRequestClosesTheSheetAndStartsThePause)
{
    server.respond(201, "{}", "application/json");
    text()->setPlainText(QStringLiteral("  Please add a dark mode  "));
    email()->setText(QStringLiteral(" me@example.com "));
    sendAndWait();
    EXPECT_TRUE(sheet.isNull()) << "closed after the send";
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Thanks — request sent!") });
    ASSERT_EQ(server.rawRequests().size(), 1);
    const QByteArray raw = server.rawRequests().first();
    // The version depends on the build, so the comparison stops at its opening quote and the end
    // of the body is checked apart.
    EXPECT_TRUE(raw.contains("{\"text\":\"Please add a dark mode\",\"app_version\":\""));
    EXPECT_TRUE(raw.endsWith("\"images\":[],\"email\":\"me@example.com\"}"));

    // A new sheet within the minute only tells how long to wait.
    clock += 1500ms;
    open();
    toasts.shown.clear();
    text()->setPlainText(QStringLiteral("One more thing"));
    send()->click();
    // 60 - 1.5 leaves 58.5 seconds, shown as 58.
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Just sent one — please wait 58s before sending again.") });
    EXPECT_FALSE(sheet->isSending());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(server.rawRequests().size(), 1);
}

TEST_F(SheetFixture, RateLimitedKeepsTheSheetAsItWas)
{
    server.respond(429, "");
    text()->setPlainText(QStringLiteral("Add a dark mode"));
    sendAndWait();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(text()->toPlainText(), QStringLiteral("Add a dark mode"));
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Too many requests right now — try again in a minute.") });
    // The mail is offered after a failure, not when the server merely asks to wait.
    EXPECT_FALSE(button("emailInsteadButton")->isVisibleTo(sheet));
    EXPECT_TRUE(send()->isEnabled());
}

TEST_F(SheetFixture, AFailedSendOffersTheMailInstead)
{
    OpenedMailLinks mail;
    server.setMode(LoopbackHttpServer::Mode::Silent);
    // With a silent server the send fails only when these limits run out, after about a second.
    FeatureRequestService::setTimeouts({ 1000ms, 1000ms });
    // The mail keeps 1500 characters of the trimmed text: 1490 letters and the ten of
    // "&body=x?#%", which would break the link if they were not encoded. The cut falls just before
    // the space, the é and the line break.
    const QString request
        = QStringLiteral("  ") + QString(1490, u'a') + QStringLiteral("&body=x?#% é\n") + QString(600, u'z');
    text()->setPlainText(request);
    EXPECT_FALSE(button("emailInsteadButton")->isVisibleTo(sheet));
    send()->click();
    // While sending: a spinner instead of the label, no second send, no cancel.
    EXPECT_TRUE(sheet->isSending());
    // click() returns while the request is still running, so these states can be checked at once.
    EXPECT_TRUE(send()->text().isEmpty());
    EXPECT_FALSE(send()->isEnabled());
    EXPECT_FALSE(button("cancelRequestButton")->isEnabled());
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible()) << "not closed while sending";

    ASSERT_TRUE(waitUntil([&] { return !sheet->isSending(); }, 10000));
    EXPECT_EQ(send()->text(), QStringLiteral("Send"));
    EXPECT_EQ(toasts.shown, QStringList { QStringLiteral("Couldn't send — you can email instead.") });
    ASSERT_TRUE(button("emailInsteadButton")->isVisibleTo(sheet));

    button("emailInsteadButton")->click();
    ASSERT_EQ(mail.urls.size(), 1);
    const QUrl url = mail.urls.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("support@test.example"));
    const QUrlQuery query(url);
    // Split as a query first: an unencoded & in the text would end the body there and the
    // comparison would fail.
    EXPECT_EQ(
        query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Tavelo feature request"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), request.trimmed().left(1500));
    EXPECT_FALSE(url.toEncoded().contains(' '));
    EXPECT_TRUE(sheet->isVisible());

    // Cancel closes the sheet once nothing is in flight.
    button("cancelRequestButton")->click();
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

namespace {

struct SheetEntries : WindowFixture {
    HomeScreen *home = nullptr;

    SheetEntries()
    {
        auto *layout = new QVBoxLayout(window.get());
        // Made without a parent; the layout hands it to the window, which then owns it.
        home = new HomeScreen(ScreenContext { state, windowManager });
        layout->addWidget(home);
        showWindow(1000, 700);
    }
    // A closed sheet may still be a child of the window until it is deleted, so hidden ones are
    // left out.
    QList<FeatureRequestSheet *> openSheets() const
    {
        QList<FeatureRequestSheet *> shown;
        for (FeatureRequestSheet *sheet : window->findChildren<FeatureRequestSheet *>())
            if (sheet->isVisible())
                shown << sheet;
        return shown;
    }
    // Cancels the one open sheet after typing into it.
    void typeAndCancel()
    {
        ASSERT_EQ(openSheets().size(), 1);
        FeatureRequestSheet *sheet = openSheets().first();
        auto *text = sheet->findChild<QPlainTextEdit *>(QStringLiteral("requestTextField"));
        // Each call leaves "draft" behind, so from the second call on this also shows that a
        // cancelled text is not kept.
        EXPECT_TRUE(text->toPlainText().isEmpty()) << "every opening starts empty";
        text->setPlainText(QStringLiteral("draft"));
        sheet->findChild<QPushButton *>(QStringLiteral("cancelRequestButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return openSheets().isEmpty(); }));
    }
};

} // namespace

TEST_F(SheetEntries, SidebarFootInBothFormsAndTheHelpPageOpenTheSheet)
{
    auto *sidebar = qobject_cast<Sidebar *>(home->sidebar());
    // The expanded foot is clicked with the mouse as a plain widget; the collapsed one below is
    // cast to a button.
    QTest::mouseClick(sidebar->findChild<QWidget *>(QStringLiteral("sidebarFoot")), Qt::LeftButton);
    typeAndCancel();

    state.sidebarCollapsed.save(prefs, true).waitForFinished();
    // The sidebar may follow the saved setting later, and may then be another object, so it is
    // asked for anew on every try and once more afterwards.
    ASSERT_TRUE(waitUntil([&] {
        auto *form = qobject_cast<Sidebar *>(home->sidebar());
        return form && form->isCollapsed();
    }));
    sidebar = qobject_cast<Sidebar *>(home->sidebar());
    qobject_cast<QAbstractButton *>(sidebar->findChild<QWidget *>(QStringLiteral("sidebarFoot")))->click();
    typeAndCancel();

    state.viewIndex.write(6);
    auto *help = home->findChild<QPushButton *>(QStringLiteral("helpRequestFeatureButton"));
    ASSERT_NE(help, nullptr);
    help->click();
    typeAndCancel();

    // With the flag off the entries open nothing.
    state.featureRequestsFlag.write(false);
    // The same foot opened a sheet above, so the flag makes the difference. Openings show at once,
    // as typeAndCancel() relies on, so there is no need to wait here.
    qobject_cast<QAbstractButton *>(sidebar->findChild<QWidget *>(QStringLiteral("sidebarFoot")))->click();
    EXPECT_TRUE(openSheets().isEmpty());
}

#include "feature_request_sheet_test.moc"
