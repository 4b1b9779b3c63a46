// An outside clipboard owner for the Xvfb tests and the capture benchmark.
//
//   clipboard_offer_helper [--text TEXT] [--png FILE] [--format MIME=VALUE]...
//     puts one clip offering all the given formats at once on the clipboard,
//     prints "ready", and keeps serving it until it is ended.
//     With --report-reads it also prints "served MIME" each time another
//     program reads one of the formats.
//   clipboard_offer_helper --serve-lines
//     puts each line read from standard input on the clipboard as a text and
//     prints the monotonic time (in nanoseconds) at which it owned the clip.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Tells the test when another program has read the clip.
class ReportingMimeData : public QMimeData {
protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        std::printf("served %s\n", qPrintable(mimeType));
        std::fflush(stdout);
        return QMimeData::retrieveData(mimeType, type);
    }
};

int serveLines()
{
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QGuiApplication::quit();
            return;
        }
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(pending.data(), qsizetype(end)));
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList { QStringLiteral("--serve-lines") })
        return serveLines();

    QStringList options = args;
    const bool reportReads = options.removeAll(QStringLiteral("--report-reads")) > 0;
    QMimeData *mime = reportReads ? new ReportingMimeData : new QMimeData;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        const QString &option = options[i];
        const QString &value = options[i + 1];
        if (option == QStringLiteral("--text")) {
            mime->setText(value);
        } else if (option == QStringLiteral("--png")) {
            QFile file(value);
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            mime->setData(QStringLiteral("image/png"), file.readAll());
        } else if (option == QStringLiteral("--format")) {
            mime->setData(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1).toUtf8());
        } else {
            return 2;
        }
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    std::printf("ready\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
