#include <QApplication>

#include <gtest/gtest.h>

// The screen and host tests run on a QApplication, so timers, queued replies
// and widgets work as they do in the program (the logic tests have
// test_main_core.cpp).
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widget tests draw off screen unless a test asks for the real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
