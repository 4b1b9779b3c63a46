#include "core/environment.h"

#include <QFile>

// The file is a resource of this layer. Linked from a static library (the
// logic tests), nothing else refers to the resource, so the linker would drop
// it unless it is asked for by name.
static void initEnvironmentResource()
{
    Q_INIT_RESOURCE(app_environment);
}

namespace tavelo {

Environment Environment::parse(const QByteArray &text)
{
    Environment env;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QString key = QString::fromUtf8(line.left(eq).trimmed());
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        env.m_values.insert(key, QString::fromUtf8(value));
    }
    return env;
}

const Environment &Environment::current()
{
    static const Environment env = [] {
        initEnvironmentResource();
        QFile file(QStringLiteral(":/tavelo/.env"));
        file.open(QIODevice::ReadOnly);
        return parse(file.readAll());
    }();
    return env;
}

QString Environment::value(const QString &key) const
{
    const QByteArray override = qgetenv(("TAVELO_" + key).toUtf8().constData());
    if (!override.isNull())
        return QString::fromUtf8(override);
    return m_values.value(key);
}

} // namespace tavelo
