// Test main of the version-control tests that run with the window's wait
// notice: a QApplication, and Qt's thread checks made fatal.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/QtThreadChecks.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qor::test::gMakeQtThreadChecksFatal();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
