// The window at rest with a large selection: the event loop sleeps, no
// command's rule is asked while nothing changes, and what the rules need of
// the selection is worked out once per change of it, not once per pass.
#include "AppTestSupport.h"
#include "tests/foundation/Typing.h"
#include "tests/support/FileQueryCount.h"

#include "app/commands/CommandIds.h"
#include "app/frame/CommandInput.h"
#include "app/frame/MainFrame.h"
#include "app/frame/PaneWindows.h"
#include "command/CommandEngine.h"
#include "command/TclQuoting.h"
#include "panes/CommandTable.h"
#include "panes/GuiContext.h"
#include "panes/ReportControl.h"
#include "panes/properties/PropertiesWnd.h"
#include "platform/core/TCore.h"
#include "platform/log/LogView.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qor::gui::test {
namespace {

namespace fs = std::filesystem;

constexpr int cLibraries = 2;
constexpr int cCells = 500;
constexpr const char* cViews[] = {"schematic", "symbol", "layout", "abstract", "extracted"};
constexpr int cAllViews = cLibraries * cCells * 5;

// Runs the event loop for ms milliseconds and says how often it went to sleep.
int gWaitsWhileRunning(int ms)
{
    int waits = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection counting =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&waits] { ++waits; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    return waits;
}

class AtRestTest : public testing::Test {
protected:
    void SetUp() override
    {
        qor::core::TCore::ResetInstance();
        for (int l = 0; l < cLibraries; ++l)
            for (int c = 0; c < cCells; ++c)
                for (const char* view : cViews)
                    fs::create_directories(
                        m_fixture.Path(("lib" + std::to_string(l) + "/cell" + std::to_string(c) + "/" + view).c_str()));
        const std::string libDefs = m_fixture.WriteFile("lib.defs", "DEFINE lib0 lib0\nDEFINE lib1 lib1\n");
        m_app = m_fixture.Start();
        ASSERT_TRUE(m_fixture.Started());
        ASSERT_EQ(Run("libdefs open -path " + gTclSanitizeInputU(CStringU(libDefs)).GetBytes()), 0);
        ASSERT_EQ(Run("window activate -viewspane"), 0);
        Frame().show();
        m_table = qobject_cast<QAbstractItemView*>(Frame().GetTabs()->currentWidget());
        ASSERT_NE(m_table, nullptr);
        typing::gFocus(m_table);
        typing::gSelectAll(m_table); // Ctrl+A, as the user selects every view
        Settle();
        ASSERT_EQ(Frame().GetContext().Selection().objects.size(), static_cast<std::size_t>(cAllViews));
        Settle();
    }
    void TearDown() override
    {
        m_app.reset();
        qor::core::TCore::ResetInstance();
    }

    int Run(const std::string& command) { return m_app->ExecuteCommand(CStringU(command), eResultLogged); }
    TMainFrame& Frame() const { return *m_app->GetMainFrame(); }
    TCommandTable& Commands() const { return Frame().GetCommandTable(); }

    // Lets everything that a change set off run to its end, the loop waiting
    // between events as it does on screen.
    static void Settle() { gWaitsWhileRunning(500); }

    struct TCounts {
        int passes = 0;
        int rules = 0;
        std::uint64_t reads = 0;
    };
    int Ticks() const
    {
        const char* value = Tcl_GetVar(m_app->GetEngine()->GetInterp(), "::ticks", TCL_GLOBAL_ONLY);
        return value ? std::stoi(value) : 0;
    }
    TCounts Counts() const
    {
        return {Commands().GetUpdatePassCount(), Commands().GetRuleRunCount(),
                Frame().GetContext().GetSelectionReads()};
    }

    TAppFixture m_fixture;
    std::unique_ptr<TCellariumApp> m_app;
    QAbstractItemView* m_table = nullptr;
};

// Every view selected and a Tcl timer far off: a second of rest asks no rule,
// reads no selection, and the loop sleeps through it (its only wake-up is the
// timer that ends the wait).
TEST_F(AtRestTest, AWindowLeftAloneAsksNoRuleAndSleeps)
{
    ASSERT_EQ(Run("after 600000 {set ::never 1}"), 0);
    Settle();
    const TCounts before = Counts();
    const int waits = gWaitsWhileRunning(1000);
    const TCounts after = Counts();
    EXPECT_EQ(after.passes - before.passes, 0);
    EXPECT_EQ(after.rules - before.rules, 0);
    EXPECT_EQ(after.reads - before.reads, 0u);
    EXPECT_LE(waits, 3) << "the loop woke while nothing happened";
}

// Every view selected and a script's timer that re-arms itself (every 100 ms,
// or at once): the timer keeps its pace, and as its script changes nothing in
// the window, no rule is asked and the selection is not read again. A timer
// whose script changes the model has the rules follow it, once.
TEST_F(AtRestTest, ATclTimerThatChangesNothingCostsTheRulesNothing)
{
    struct TCase {
        const char* name;
        const char* script;
        int minimumTicks; ///< in the second measured
    };
    const TCase cases[] = {
        {"100 ms timer", "proc tick {} {incr ::ticks; set ::next [after 100 tick]}; tick", 7},
        {"after 0 chain", "proc tick {} {incr ::ticks; set ::next [after 0 tick]}; tick", 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(std::string("set ::ticks 0; ") + c.script), 0);
        Settle();
        const TCounts before = Counts();
        const int ticksBefore = Ticks();
        gWaitsWhileRunning(1000);
        const TCounts after = Counts();
        EXPECT_GE(Ticks() - ticksBefore, c.minimumTicks) << "the timer lost its pace";
        EXPECT_EQ(after.reads - before.reads, 0u) << "a tick walked the selection";
        EXPECT_EQ(after.rules - before.rules, 0) << "a tick asked the rules";
        ASSERT_EQ(Run("after cancel $::next"), 0);
        Settle();
    }

    ASSERT_EQ(Run("after 700 {cell new -name from_a_timer -inlibrary lib0}"), 0);
    Settle(); // the typed command's own pass
    const TCounts before = Counts();
    Settle();
    EXPECT_TRUE(fs::is_directory(m_fixture.Path("lib0/from_a_timer")));
    EXPECT_EQ(Counts().reads - before.reads, 1u) << "the rules did not follow the timer's change";
    EXPECT_GE(Counts().passes - before.passes, 1);
}

// A change of the selection is read once for all the rules; the enable states
// follow it.
TEST_F(AtRestTest, ASelectionChangeIsReadOnceForAllRules)
{
    ASSERT_TRUE(Commands().GetAction(cmd::cDelete)->isEnabled());
    TCounts before = Counts();
    QTest::keyClick(m_table, Qt::Key_Down); // one view, the next
    Settle();
    TCounts after = Counts();
    EXPECT_EQ(Frame().GetContext().Selection().objects.size(), 1u);
    EXPECT_EQ(after.reads - before.reads, 1u);
    EXPECT_GE(after.passes - before.passes, 1);
    EXPECT_TRUE(Commands().GetAction(cmd::cDelete)->isEnabled());

    before = Counts();
    m_table->clearSelection();
    Settle();
    after = Counts();
    EXPECT_EQ(after.reads - before.reads, 1u);
    EXPECT_FALSE(Commands().GetAction(cmd::cDelete)->isEnabled()) << "a rule kept the old selection's answer";
    EXPECT_FALSE(Commands().GetAction(cmd::cCopy)->isEnabled());
}

// One row joins or leaves a selection of every view: the Properties pane
// counts that row, not every selected object again, and the Open button's
// icon is not looked up on disk again. The table makes one list of the
// selected objects, which the pane and the rules share rather than copy.
// What the window shows and enables is what a fresh selection of the same
// rows shows.
TEST_F(AtRestTest, AOneRowMoveCostsOneRow)
{
    TPropertiesWnd* properties = TPaneWindows::Find(Frame())->GetProperties();
    ASSERT_NE(properties, nullptr);
    auto* table = dynamic_cast<TReportControl*>(m_table);
    ASSERT_NE(table, nullptr);
    // The first view alone, then Shift+click on the last: every view from
    // the first on, the last one current.
    QTest::keyClick(m_table, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(m_table, Qt::Key_Down);
    QTest::keyClick(m_table, Qt::Key_Up);
    m_table->scrollToBottom();
    const QModelIndex last = m_table->model()->index(m_table->model()->rowCount() - 1, 0);
    QTest::mouseClick(m_table->viewport(), Qt::LeftButton, Qt::ShiftModifier, m_table->visualRect(last).center());
    Settle();
    ASSERT_EQ(Frame().GetContext().Selection().objects.size(), static_cast<std::size_t>(cAllViews));
    const std::optional<CStringU> shown = properties->Dump();
    ASSERT_TRUE(shown.has_value());

    struct TMove {
        const char* name;
        Qt::Key key;
        std::size_t selected;
    };
    for (const TMove& move :
         {TMove{"Shift+Up", Qt::Key_Up, cAllViews - 1u}, TMove{"Shift+Down", Qt::Key_Down, cAllViews}}) {
        SCOPED_TRACE(move.name);
        const std::uint64_t counted = properties->GetCountedObjects();
        const std::uint64_t lists = table->GetSelectionListsMade();
        const test_support::TFileQueryCount queries;
        QTest::keyClick(m_table, move.key, Qt::ShiftModifier);
        Settle();
        const TTableSelection selection = Frame().GetContext().Selection();
        EXPECT_EQ(selection.objects.size(), move.selected);
        EXPECT_EQ(table->GetSelectionListsMade() - lists, 1u) << "the selection was listed more than once";
        EXPECT_TRUE(properties->GetSharedSelection().Shares(selection.objects)) << "the pane holds a copy";
        EXPECT_LE(properties->GetCountedObjects() - counted, 2u) << "the pane counted the selection again";
        EXPECT_LE(queries.Get(), 2u) << "the file system was asked for each change of the selection";
        EXPECT_TRUE(Commands().GetAction(cmd::cOpen)->isEnabled());
        EXPECT_TRUE(Commands().GetAction(cmd::cDelete)->isEnabled());
    }
    EXPECT_EQ(properties->Dump(), shown);
}

// Keys typed on the Command Line with every view selected: each shows as it
// is typed, and none makes the rules walk the selection again.
TEST_F(AtRestTest, TypedKeysDoNotWalkTheSelection)
{
    QLineEdit* line = Frame().GetCommandInput()->GetCommandLine();
    typing::gFocus(line);
    Settle();
    const TCounts before = Counts();
    const QString text = QStringLiteral("puts typed");
    for (int i = 0; i < text.size(); ++i) {
        QTest::keyClick(line, text.at(i).toLatin1());
        QCoreApplication::processEvents();
        EXPECT_EQ(line->text(), text.left(i + 1));
    }
    Settle();
    EXPECT_EQ(Counts().reads - before.reads, 0u);
}

} // namespace
} // namespace qor::gui::test
