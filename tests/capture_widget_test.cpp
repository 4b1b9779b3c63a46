/*
 * Checks that capture lasts as long as the widget that owns it: a clip offered while the widget
 * exists reaches the history, and one offered after its destruction changes nothing.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "capture_test_support.h"
#include "ui/shell/capture_widget.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

TEST_F(CaptureTest, TheInvisibleComponentCapturesWhileItExists)
{
    auto widget = std::make_unique<CaptureWidget>(app.state);
    EXPECT_EQ(widget->maximumSize(), QSize(0, 0));
    QSignalSpy spy(&widget->captureState(), &ClipboardCapture::clipHandled);
    app.clipboard.offer(QStringLiteral("while shown"));
    ASSERT_TRUE(waitUntil([&] { return !spy.isEmpty(); }));
    EXPECT_EQ(texts(), QStringList { QStringLiteral("while shown") });

    widget.reset();
    app.clipboard.offer(QStringLiteral("after removal"));
    QTest::qWait(50);
    // Still one: the second clip did not even reach the host's question.
    EXPECT_EQ(host.concealedCalls, 1);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("while shown") });
}

} // namespace
