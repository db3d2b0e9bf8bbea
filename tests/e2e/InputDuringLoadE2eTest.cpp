// Input the user makes while a long open blocks the window is dropped, not
// replayed once the open ends. Real X input under a virtual X server: events
// posted to Qt's own queue would not show the replay.
#include "RunCellarium.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace e2e {
namespace {

// Until the file exists. A file read afterwards must be whole by then: its
// writer makes it under another name and renames it.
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

// A virtual X server on a display it picks itself, for the lifetime of the
// object. It listens on the abstract socket only, so nothing of it lands in
// /tmp, and it is ended with SIGTERM, which lets it clean up after itself.
class TVirtualScreen {
public:
    TVirtualScreen()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::SeparateChannels);
        m_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("unix")});
        if (!m_server->waitForStarted(5000))
            return;
        // The display number, once the server is ready for clients.
        QByteArray said;
        for (QDeadlineTimer deadline(15000); !said.contains('\n') && !deadline.hasExpired();)
            if (m_server->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                said += m_server->readAllStandardOutput();
            else if (m_server->state() != QProcess::Running)
                break;
        bool number = false;
        const int display = said.trimmed().toInt(&number);
        if (number && m_server->state() == QProcess::Running)
            m_display = QStringLiteral(":%1").arg(display);
    }
    ~TVirtualScreen()
    {
        if (!m_server || m_server->state() == QProcess::NotRunning)
            return;
        m_server->terminate();
        if (!m_server->waitForFinished(10000)) {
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
    // The design is large: the open must outlast the typing.
    const std::string big = box.Path("big");
    ASSERT_EQ(QProcess::execute(QStringLiteral(CELLARIUM_GENDESIGN),
                                {QString::fromStdString(big), QStringLiteral("--libraries"), QStringLiteral("20"),
                                 QStringLiteral("--cells"), QStringLiteral("1000"), QStringLiteral("--views"),
                                 QStringLiteral("4"), QStringLiteral("--instances"), QStringLiteral("0"),
                                 QStringLiteral("--categories"), QStringLiteral("0"), QStringLiteral("--properties"),
                                 QStringLiteral("0")}),
              0);
    const std::string small = box.Write("small/lib.defs", "");
    const std::string started = box.Path("started"), loaded = box.Path("loaded"), result = box.Path("result");
    const std::string written = box.Path("result.part");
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
                                                         written +
                                                         "} w]; puts $f [info exists ::typed]; close $f\n"
                                                         "    file rename {" +
                                                         written + "} {" + result +
                                                         "}}\n"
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
