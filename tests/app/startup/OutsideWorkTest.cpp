// Work that reaches the window from outside a command (files handed over by a
// start from the desktop, notices of the watcher, Tcl's own timers) waits for the design the user sees: never
// under an open modal dialog, never inside a running command.
#include "AppTestSupport.h"
#include "dialogs/NewObjectDialogIds.h"
#include "tests/foundation/Typing.h"

#include "app/commands/CommandIds.h"
#include "app/commands/ModelAccess.h"
#include "app/frame/MainFrame.h"
#include "app/startup/InstanceChannel.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "foundation/ModalDialog.h"
#include "panes/CommandTable.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <tcl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace qor::gui::test {
namespace {

namespace fs = std::filesystem;

// Runs the event loop for a while, or until done() holds.
bool gPump(int ms, const std::function<bool()>& done = {})
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done && done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done && done();
}

class OutsideWorkTest : public testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        for (const char* design : {"d1", "d2"})
            fs::create_directories(m_fixture.Path(design) + "/lib" + std::string(design + 1));
        m_d1 = m_fixture.WriteFile("d1/lib.defs", "DEFINE lib1 lib1\n");
        m_d2 = m_fixture.WriteFile("d2/lib.defs", "DEFINE lib2 lib2\n");
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        ASSERT_EQ(Run("libdefs open -path " + Quote(m_d1)), TCL_OK);
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }

    static std::string Quote(const std::string& text) { return gTclSanitizeInputU(CStringU(text)).GetBytes(); }
    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    std::string Loaded() const { return gLoadedLibDefsPath().GetBytes(); }

    // Hands a file over as a start from the desktop does.
    static void HandOver(const std::string& path)
    {
        ASSERT_TRUE(gHandOverToRunningInstance(gInstanceSocketPath(), {QString::fromStdString(path)}));
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    std::string m_d1;
    std::string m_d2;
};

// New Cell is open on d1 when d2 arrives from the desktop: the cell goes into
// d1, and d2 opens once the dialog is closed.
TEST_F(OutsideWorkTest, AFileHandedOverUnderAModalDialogWaitsUntilItCloses)
{
    bool asked = false;
    TModalDialogAnswerer answer([&](QDialog& dialog) {
        asked = true;
        HandOver(m_d2);
        gPump(300);
        EXPECT_EQ(Loaded(), m_d1) << "opened under the dialog";
        typing::gTypeInto(dialog.findChild<QLineEdit*>(QString::number(cIdNewCellName)), QStringLiteral("fresh"));
        auto* library = dialog.findChild<QComboBox*>(QString::number(cIdNewInLibrary));
        library->setCurrentIndex(library->findText(QStringLiteral("lib1")));
        EXPECT_EQ(library->currentText(), QStringLiteral("lib1")) << "the libraries of the design in view";
        dialog.findChild<QPushButton*>(QString::number(cIdOk))->click();
    });
    TCommandTable& commands = m_app->GetMainFrame()->GetCommandTable();
    commands.UpdateNow();
    ASSERT_TRUE(commands.Execute(cmd::cNewCell));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(fs::is_directory(m_fixture.Path("d1/lib1/fresh")));
    EXPECT_FALSE(fs::exists(m_fixture.Path("d2/lib1")));
    EXPECT_TRUE(gPump(3000, [&] { return Loaded() == m_d2; }));
}

// The offer to reload a changed file waits for the dialog the user is in,
// then comes once.
TEST_F(OutsideWorkTest, TheReloadOfferWaitsForAnOpenDialog)
{
    gPump(300); // the watcher is up
    int offers = 0;
    bool dialogOpen = false;
    qctrl::TMessageBoxAnswerer boxes([&](const qctrl::TMessageBoxRequest&) {
        ++offers;
        EXPECT_FALSE(dialogOpen) << "the offer came over the dialog";
        return qctrl::IDOK;
    });
    TModalDialogAnswerer answer([&](QDialog& dialog) {
        dialogOpen = true;
        std::ofstream(m_d1, std::ios::app) << "# changed by another program\n";
        gPump(800);
        dialogOpen = false;
        dialog.reject();
    });
    TCommandTable& commands = m_app->GetMainFrame()->GetCommandTable();
    commands.UpdateNow();
    ASSERT_TRUE(commands.Execute(cmd::cNewCell));
    EXPECT_TRUE(gPump(3000, [&] { return offers > 0; }));
    gPump(300);
    EXPECT_EQ(offers, 1);
    int opens = 0; // the first open and the reload
    for (const TLogLine& line : gLogLines(*m_app->GetLog()))
        opens += line.type == qlog::eLogAction && line.text == "libdefs open -path " + Quote(m_d1);
    EXPECT_EQ(opens, 2);
}

// Tcl's timers run from the event loop when no command runs; a command that
// waits with vwait serves only Tcl, so a drop waits for its end.
TEST_F(OutsideWorkTest, TclTimersRunFromTheLoopAndVwaitServesOnlyTcl)
{
    Tcl_Interp* interp = m_app->GetEngine()->GetInterp();
    ASSERT_EQ(Run("after 50 {set ::fired 1}"), TCL_OK);
    EXPECT_TRUE(gPump(2000, [&] { return Tcl_GetVar(interp, "fired", TCL_GLOBAL_ONLY) != nullptr; }));

    HandOver(m_d2);
    ASSERT_EQ(Run("after 300 {set ::done [libdefs open -path " + Quote(m_d1) + "]}; vwait ::done; set ::done"), TCL_OK);
    EXPECT_EQ(Loaded(), m_d1) << "the drop ran inside the command";
    EXPECT_TRUE(gPump(3000, [&] { return Loaded() == m_d2; }));
}

} // namespace
} // namespace qor::gui::test
