// A change that waits for another program holding a library's folder: the
// log says at once who holds it and since when, and the wait notice names
// the folder readably and gives way to Escape as any dialog with Cancel does.
#include "AppTestSupport.h"
#include "EventSpy.h"

#include "app/startup/SvnWaitNotice.h"
#include "command/TclQuoting.h"
#include "platform/core/FolderLock.h"
#include "platform/core/LockWaitHook.h"
#include "platform/core/TCore.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <tcl.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qor::gui::test {
namespace {

/// Another designer's program holding the lock of a folder until released.
class TOtherHolder {
public:
    explicit TOtherHolder(const std::string& folder)
    {
        const std::string path = folder + "/" + qor::core::detail::kLockFileName;
        const char text[] = "Ana Designer on lab-host (process 4242)\n";
        (void)!::pipe(m_ready);
        (void)!::pipe(m_release);
        m_pid = ::fork();
        if (m_pid == 0) { // only calls that are safe after a fork
            ::alarm(120);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::write(fd, text, sizeof text - 1) < 0)
                ::_exit(3);
            (void)!::write(m_ready[1], "r", 1);
            char byte;
            (void)!::read(m_release[0], &byte, 1);
            ::unlink(path.c_str());
            ::_exit(0);
        }
        ::close(m_ready[1]); // a holder that fails ends the read below
        m_ready[1] = -1;
        char byte = 0;
        m_holding = ::read(m_ready[0], &byte, 1) == 1;
    }
    ~TOtherHolder()
    {
        if (m_pid > 0) {
            (void)!::write(m_release[1], "g", 1);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};

std::size_t gCountLinesContaining(const qlog::TLog& log, const std::string& part)
{
    std::size_t count = 0;
    for (const TLogLine& line : gLogLines(log))
        count += line.text.find(part) != std::string::npos && line.type != 4;
    return count;
}

TEST(LockWaitNoticeTest, TheWaitIsLoggedAtOnceNamesItsFolderReadablyAndEscapeCancelsIt)
{
    qor::core::TCore::ResetInstance();
    TAppFixture fixture;
    auto app = fixture.Start();
    ASSERT_TRUE(fixture.Started());
    // A folder deep in a project tree: its path is wider than the screen.
    std::string deep = "design";
    for (int i = 0; i < 6; ++i)
        deep += "/analog-front-end-team-shared-libraries-level-" + std::to_string(i);
    const std::string library = fixture.Path((deep + "/lib1").c_str());
    std::filesystem::create_directories(library);
    const std::string libDefs = fixture.WriteFile("design/lib.defs", "DEFINE lib1 ./" + deep.substr(7) + "/lib1\n");
    ASSERT_EQ(app->ExecuteCommand(CStringU("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()),
                                  eResultLogged),
              TCL_OK);

    const TOtherHolder holder(library);
    ASSERT_TRUE(holder.Holding());
    // Long enough that a wait Escape does not end runs into it, short enough
    // that the test still ends.
    qor::core::gSetHeadlessLockWaitMs(20000);
    const qlog::TLog& log = *app->GetLog();
    const std::string holderText = "(Ana Designer on lab-host (process 4242)) since 20";

    QWidget* notice = nullptr;
    bool loggedBeforeNotice = false, escaped = false;
    QString labelText;
    int labelWidth = 0, labelNeeds = 0, noticeWidth = 0;
    const TEventSpy spy([&](QObject* watched, QEvent* event) {
        if (event->type() == QEvent::Show && watched->objectName() == TSvnWaitNotice::mfcsNoticeName && !notice) {
            notice = static_cast<QWidget*>(watched);
            loggedBeforeNotice = gCountLinesContaining(log, holderText) == 1;
            notice->activateWindow(); // as the window manager does with a new dialog
            return;
        }
        // Once the notice has the keys: what it shows, then Escape.
        if (event->type() == QEvent::FocusIn && notice && !escaped && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == notice) {
            escaped = true;
            const auto* label = notice->findChild<QLabel*>();
            labelText = label->text();
            labelWidth = label->width();
            labelNeeds = label->sizeHint().width();
            noticeWidth = notice->frameGeometry().width();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    });
    const auto entries = [&library] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(library))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();
    const int code = app->ExecuteCommand(CStringU("category new -name Fresh -inlibrary lib1"), eResultLogged);
    qor::core::gSetHeadlessLockWaitMs(30000);

    EXPECT_EQ(code, TCL_ERROR);
    EXPECT_TRUE(gHasLineContaining(log, 3, "and the wait was cancelled")) << "Escape cancels the wait";
    EXPECT_EQ(entries(), before);
    // One line, when the wait began: the folder, who holds it, since when.
    EXPECT_TRUE(loggedBeforeNotice);
    EXPECT_EQ(gCountLinesContaining(log, holderText), 1u);
    EXPECT_TRUE(gHasLineContaining(log, 1, library));

    ASSERT_TRUE(escaped) << "the notice showed and took the keys";
    // The folder shows whole or without its middle, never cut at an edge.
    const QString path = QString::fromStdString(library);
    if (!labelText.contains(path)) {
        EXPECT_TRUE(labelText.contains(QChar(0x2026))) << labelText.toStdString();
        EXPECT_TRUE(labelText.contains(path.left(12))) << labelText.toStdString();
        EXPECT_TRUE(labelText.contains(QStringLiteral("level-5/lib1"))) << labelText.toStdString();
    }
    // The path first, on its own line and with nothing after its name; then the wait.
    const QStringList lines = labelText.split(u'\n');
    ASSERT_GE(lines.size(), 2) << labelText.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("/lib1"))) << labelText.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Waiting for another program changing this folder")) << labelText.toStdString();
    EXPECT_GE(labelWidth, labelNeeds);
    EXPECT_LE(noticeWidth, QGuiApplication::primaryScreen()->availableGeometry().width());
    app.reset();
    qor::core::TCore::ResetInstance();
}

} // namespace
} // namespace qor::gui::test
