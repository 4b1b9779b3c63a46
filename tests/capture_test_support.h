#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "history/app_state.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "core/system_clipboard.h"
#include "test_support.h"

namespace tavelo::testing {

// A clipboard in memory that offers a text, PNG bytes or both, and reports a
// change when told to.
class FakeCaptureClipboard : public SystemClipboard {
public:
    std::optional<QString> offeredText;
    std::optional<QByteArray> offeredPng;
    int reads = 0;

    void offer(std::optional<QString> text, std::optional<QByteArray> png = std::nullopt)
    {
        offeredText = std::move(text);
        offeredPng = std::move(png);
        Q_EMIT changed();
    }

    std::optional<QString> text() const override
    {
        ++const_cast<FakeCaptureClipboard *>(this)->reads;
        return offeredText;
    }
    std::optional<QByteArray> imagePng() const override
    {
        ++const_cast<FakeCaptureClipboard *>(this)->reads;
        return offeredPng;
    }
    bool setText(const QString &text) override
    {
        offer(text);
        return true;
    }
    bool setFiles(const QStringList &) override { return false; }
};

// The host's side of the pasteboard channel, with answers the test chooses.
class FakePasteboardHost {
public:
    explicit FakePasteboardHost(ChannelRegistry &registry) : m_registry(registry) { install(); }
    ~FakePasteboardHost() { m_registry.removeHandler(channels::kPasteboard); }

    // "isConcealed": the answer, or hold the replies for the test to send.
    std::function<ChannelResult()> concealed = [] { return ChannelResult::success(false); };
    bool holdConcealedReplies = false;
    std::deque<ChannelReply> heldConcealed;
    int concealedCalls = 0;

    // "extractText": the answer per path, given after `replyDelayMs`.
    std::function<ChannelResult(const QString &path)> recognise = [](const QString &path) {
        return ChannelResult::success(QStringLiteral("words in ") + path.section(QLatin1Char('/'), -1));
    };
    std::function<void(const QString &path)> onRecognise; // runs when a call arrives
    int replyDelayMs = 5;
    QStringList recognised; // the paths asked for, in order
    QList<qint64> callTimesMs;
    int outstanding = 0;
    int maxOutstanding = 0;

    void install()
    {
        m_registry.setHandler(channels::kPasteboard, [this](const QString &method, const QVariant &args,
                                                            ChannelReply reply) {
            if (method == QStringLiteral("extractText")) {
                const QString path = args.toMap().value(QStringLiteral("path")).toString();
                recognised.append(path);
                callTimesMs.append(m_clock.elapsed());
                maxOutstanding = std::max(maxOutstanding, ++outstanding);
                if (onRecognise)
                    onRecognise(path);
                const ChannelResult result = recognise(path);
                QTimer::singleShot(replyDelayMs, &m_context, [this, reply, result] {
                    --outstanding;
                    reply.reply(result);
                });
            } else if (method == QStringLiteral("isConcealed")) {
                ++concealedCalls;
                if (holdConcealedReplies)
                    heldConcealed.push_back(reply);
                else
                    reply.reply(concealed());
            } else {
                reply.notImplemented();
            }
        });
        m_clock.start();
    }

private:
    ChannelRegistry &m_registry;
    QObject m_context; // delayed replies die with the fake
    QElapsedTimer m_clock;
};

// One run's worth of state on a real preference file in a folder of its own.
struct AppFixtureParts {
    TempFolder folder;
    std::unique_ptr<PreferenceStore> prefs =
        std::make_unique<PreferenceStore>(folder.path(QStringLiteral("prefs.sqlite")));
    ChannelRegistry registry;
    FakeCaptureClipboard clipboard;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(*prefs, registry, clipboard);
};

} // namespace tavelo::testing
