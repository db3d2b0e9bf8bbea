// Input the user makes while a long open blocks the window is dropped, not
// replayed once the open ends. Real X input under a virtual X server: events
// posted to Qt's own queue would not show the replay.
#include "RunCellarium.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace e2e {
namespace {

bool gWaitForFile(const std::string& path, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!std::filesystem::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A virtual X server on a free display, for the lifetime of the object.
class TVirtualScreen {
public:
    TVirtualScreen()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int display = 170 + static_cast<int>(QCoreApplication::applicationPid() % 50); display < 260; ++display) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
                continue;
            m_server = std::make_unique<QProcess>();
            m_server->start(xvfb, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server->waitForStarted(5000))
                return;
            if (gWaitForFile(QStringLiteral("/tmp/.X11-unix/X%1").arg(display).toStdString(), 5000) &&
                m_server->state() == QProcess::Running) {
                m_display = QStringLiteral(":%1").arg(display);
                return;
            }
            m_server->kill();
            m_server->waitForFinished(-1);
        }
    }
    ~TVirtualScreen()
    {
        if (m_server) {
            m_server->kill();
            m_server->waitForFinished(-1);
        }
    }
    const QString& Display() const { return m_display; }

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
};

TEST(InputDuringLoadE2eTest, KeysTypedDuringALongOpenAreDroppedNotReplayed)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    if (!std::filesystem::exists(CELLARIUM_GENDESIGN))
        GTEST_SKIP() << "no design generator: " CELLARIUM_GENDESIGN;
    TVirtualScreen screen;
    if (screen.Display().isEmpty())
        GTEST_SKIP() << "no virtual X server could be started";

    TSandbox box;
    // The design is large (the open must outlast the typing): in memory when
    // the system has such a folder, so making and removing it stays quick.
    QTemporaryDir memory(QDir(QStringLiteral("/dev/shm")).exists()
                             ? QStringLiteral("/dev/shm/cellarium-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/cellarium-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const std::string big = memory.filePath(QStringLiteral("big")).toStdString();
    ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),
                                {QString::fromStdString(big), QStringLiteral("--libraries"), QStringLiteral("20"),
                                 QStringLiteral("--cells"), QStringLiteral("1000"), QStringLiteral("--views"),
                                 QStringLiteral("4"), QStringLiteral("--instances"), QStringLiteral("0"),
                                 QStringLiteral("--categories"), QStringLiteral("0"), QStringLiteral("--properties"),
                                 QStringLiteral("0")}),
              0);
    const std::string small = box.Write("small/lib.defs", "");
    const std::string started = box.Path("started"), loaded = box.Path("loaded"), result = box.Path("result");
    const std::string script = box.Write("load.tcl", "after 1500 {\n"
                                                     "  close [open {" +
                                                         started +
                                                         "} w]\n"
                                                         "  libdefs open -path {" +
                                                         big +
                                                         "/lib.defs}\n"
                                                         "  close [open {" +
                                                         loaded +
                                                         "} w]\n"
                                                         "  after 2000 {set f [open {" +
                                                         result +
                                                         "} w]; puts $f [info exists ::typed]; close $f}\n"
                                                         "}\n");

    QProcessEnvironment env = box.Environment("xcb");
    env.insert(QStringLiteral("DISPLAY"), screen.Display());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(box.Root()));
    program.start(QStringLiteral(CELLARIUM_BINARY),
                  {QString::fromStdString(small), QStringLiteral("-t"), QString::fromStdString(script)});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto xdo = [&](const QStringList& arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(xdotool, arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    // The Command Line has the keyboard focus of the window; the window gets X's.
    QString window;
    for (QDeadlineTimer deadline(15000); window.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        window = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("Cellarium")})
                     .section(u'\n', 0, 0);
    ASSERT_FALSE(window.isEmpty()) << "the window did not show";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

    ASSERT_TRUE(gWaitForFile(started, 20000));
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral("set ::typed 1")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    const bool typedDuringOpen = !std::filesystem::exists(loaded);
    ASSERT_TRUE(gWaitForFile(result, 120000));
    if (!typedDuringOpen)
        GTEST_SKIP() << "the open ended before the keys were typed: nothing to drop";
    QFile answer(QString::fromStdString(result));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer.readAll().trimmed(), QByteArray("0")) << "the keys typed during the open ran afterwards";

    // The same keys typed now reach the Command Line: the input path works.
    const std::string control = box.Path("control");
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
         QString::fromStdString("close [open {" + control + "} w]")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(gWaitForFile(control, 10000)) << "typed keys never reach the window";
    program.kill();
    program.waitForFinished(-1);
}

} // namespace
} // namespace e2e
