// An outside clipboard owner for the Xvfb tests: puts one clip offering
// several formats at once on the clipboard, prints "ready", and keeps serving
// it until it is ended.
//
//   clipboard_offer_helper [--text TEXT] [--png FILE] [--format MIME=VALUE]...

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto *mime = new QMimeData;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString &option = args[i];
        const QString &value = args[i + 1];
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
