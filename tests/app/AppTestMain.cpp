// Test main of the application tests: they need a QApplication.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/QtThreadChecks.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qor::test::gMakeQtThreadChecksFatal();
    // The application registers itself with the desktop and listens for other
    // instances at every start: keep that inside a folder of the test's own.
    QTemporaryDir desktop;
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(QStringLiteral("data"))));
    QDir().mkpath(desktop.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(desktop.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(desktop.filePath(QStringLiteral("runtime"))));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
