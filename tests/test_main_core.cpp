#include <QCoreApplication>

#include <gtest/gtest.h>

// The logic tests run on a QCoreApplication: timers, queued replies and
// worker threads work as in the program, and nothing may need a window.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
