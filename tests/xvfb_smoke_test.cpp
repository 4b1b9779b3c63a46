#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "test_support.h"
#include "xvfb.h"

using namespace tavelo::testing;

// The test display works with outside clients and Qt's clipboard alike.
TEST(XvfbSmoke, OutsideClientCopyReachesQtClipboard)
{
    ClientResult r = runClient(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") },
        QByteArray("hello from xclip"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == QStringLiteral("hello from xclip"); }));
}
