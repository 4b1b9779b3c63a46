#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/method_channel.h"
#include "test_support.h"

namespace tavelo::testing {

// Calls a channel method and runs the event loop until the reply is in (or
// the time is up: nothing then).
inline std::optional<ChannelResult> callChannel(ChannelRegistry &registry, const QString &channel,
    const QString &method, const QVariant &arguments = {}, int timeoutMs = 10000)
{
    auto result = std::make_shared<std::optional<ChannelResult>>();
    registry.invokeMethod(channel, method, arguments, nullptr, [result](const ChannelResult &r) { *result = r; });
    waitUntil([&] { return result->has_value(); }, timeoutMs);
    return *result;
}

// Black text lines in a large sans-serif font on white, as a screenshot would show them.
inline QImage drawTextImage(const QStringList &lines, QSize size = QSize(900, 320), int pixelSize = 36)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int step = pixelSize * 3;
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, pixelSize * 2 + i * step, lines.at(i));
    return image;
}

} // namespace tavelo::testing
