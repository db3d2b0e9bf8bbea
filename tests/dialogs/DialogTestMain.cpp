// Test main of the dialog tests: they need a QApplication.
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
