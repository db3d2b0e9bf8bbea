// The program's tool specifics for version control: log lines, the views
// argument, reservations, and refreshed values reaching the columns.
#include "app/startup/VcsToolHooks.h"
#include "panes/GuiMessages.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"
#include "platform/vcsobj/TVcsObjectKinds.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qor::gui::test {
namespace {

// Stores the record count of each TVcsInfoModifiedMsg it receives, so a test can check both
// whether a broadcast happened and how many records it carried.
class TRecorder : public qor::core::TMessageListener<TVcsInfoModifiedMsg> {
public:
    void OnMessage(const TVcsInfoModifiedMsg& message) override { sizes.push_back(message.GetRecords().size()); }
    std::vector<std::size_t> sizes;
};

class VcsToolHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the singleton here and in TearDown keeps a design opened by one test from
        // leaking into the next.
        qor::core::TCore::ResetInstance();
        m_log = qlog::TLog::CreateLog("test");
        const std::string root = m_dir.path().toStdString();
        // Creates two views of cell top in lib1 on disk, each with a master.tag naming its file,
        // plus a lib.defs that defines lib1, so OpenLibDefs has a library to load.
        for (const char* view : {"lib1/top/layout", "lib1/top/schematic"}) {
            std::filesystem::create_directories(root + "/" + view);
            std::ofstream(root + "/" + view + "/master.tag") << "-- Master.tag File, Rev:1.0\ncellview.cvw\n";
        }
        std::ofstream(root + "/lib.defs") << "DEFINE lib1 lib1\n";
        m_libDefs = root + "/lib.defs";
    }
    void TearDown() override { qor::core::TCore::ResetInstance(); }

    // Dereferences the results of FindView and Get without checking them, so the view and the
    // attribute key must exist in the open design.
    std::string Attribute(const char* view, const char* key)
    {
        return qor::core::TCore::GetInstance()
            .FindView("lib1", "top", view)
            ->GetAttributes()
            .Get(key)
            ->GetValue()
            .GetBytes();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<qlog::TLog> m_log;
    std::string m_libDefs;
    TSpecifics m_specifics;
};

TEST_F(VcsToolHooksTest, LogLinesTakeTheirSourceAndSeverity)
{
    // Each case pairs the flag and severity given to LogMessage with the expected source and type.
    // The flag picks VCS or QOR. Severity 0 gives type 1, 1 gives 2, 2 gives 3, and both 3 and -1
    // fall back to 1.
    const struct {
        bool vcs;
        int severity;
        const char* source;
        int type;
    } cases[] = {
        {true, 0, "VCS", 1}, {true, 1, "VCS", 2}, {false, 2, "QOR", 3}, {false, 3, "QOR", 1}, {true, -1, "VCS", 1}};
    for (const auto& c : cases) {
        // The new line is read at the old count, since each call must append exactly one message.
        const std::size_t before = m_log->GetMessageCount();
        m_specifics.LogMessage("text", c.vcs, 7, c.severity);
        ASSERT_EQ(m_log->GetMessageCount(), before + 1);
        const qlog::TLogMessage line = m_log->GetMessage(before);
        EXPECT_EQ(line.GetSource().GetBytes(), c.source);
        EXPECT_EQ(static_cast<int>(line.GetType()), c.type) << c.severity;
    }
}

TEST_F(VcsToolHooksTest, RefreshedValuesReachViewsOnlyAndAreBroadcast)
{
    TRecorder recorder;
    qvcs::TVcsInfoRecord record{
        std::make_shared<qvcs::TVcsCellView>("lib1", "top", "layout"), "modified", "1", "2", "ann", "trunk"};
    // Without an open design nothing happens at all.
    const std::size_t before = m_log->GetMessageCount();
    m_specifics.UpdateVcsInfo({record});
    EXPECT_EQ(m_log->GetMessageCount(), before);
    EXPECT_TRUE(recorder.sizes.empty());

    ASSERT_TRUE(qor::core::TCore::GetInstance().OpenLibDefs(m_libDefs.c_str()).opened);
    // Once a design is open, even an empty update broadcasts once, with zero records.
    m_specifics.UpdateVcsInfo({});
    EXPECT_EQ(recorder.sizes, std::vector<std::size_t>{0});

    // A cell record sits beside the view record. The checks below show its values do not reach the
    // cell's attributes.
    qvcs::TVcsInfoRecord cell{std::make_shared<qvcs::TVcsCell>("lib1", "top"), "normal", "5", "", "bob", "x"};
    m_specifics.UpdateVcsInfo({record, cell});
    EXPECT_EQ(Attribute("layout", "VC Status"), "modified");
    // The Version column joins the record's two version fields: "1" and "2" give "12".
    EXPECT_EQ(Attribute("layout", "Version"), "12");
    EXPECT_EQ(Attribute("layout", "Repo Locked By"), "ann");
    EXPECT_EQ(Attribute("layout", "Branch"), "trunk");
    // A view with no record in the update keeps an empty status.
    EXPECT_EQ(Attribute("schematic", "VC Status"), "");
    EXPECT_EQ(qor::core::TCore::GetInstance()
                  .FindCell("lib1", "top")
                  ->GetAttributes()
                  .Get("Repo Locked By")
                  ->GetValue()
                  .GetBytes(),
              "");
    EXPECT_EQ(recorder.sizes.back(), 2u);
    // The second-to-last log line lists the view record's status, both versions and the lock
    // holder, joined by commas.
    EXPECT_EQ(m_log->GetMessage(m_log->GetMessageCount() - 2).GetText().GetBytes(), "modified, 1, 2, ann");
}

TEST_F(VcsToolHooksTest, ViewsArgumentQuotesEachViewAndSkipsTheRest)
{
    ASSERT_TRUE(qor::core::TCore::GetInstance().OpenLibDefs(m_libDefs.c_str()).opened);
    auto& core = qor::core::TCore::GetInstance();
    // An empty object set still yields the option, with empty braces.
    EXPECT_EQ(m_specifics.FormatCellViewsArgument({}).GetBytes(), "-lcvs {  }");
    qvcs::TToolSpecificVcsObjects objects;
    // The cell added between the two views is left out. Each view becomes one quoted lib-cell-view
    // triple, in the order it was added.
    objects.Add(core.FindView("lib1", "top", "layout"));
    objects.Add(core.FindCell("lib1", "top"));
    objects.Add(core.FindView("lib1", "top", "schematic"));
    EXPECT_EQ(m_specifics.FormatCellViewsArgument(objects).GetBytes(),
              "-lcvs { \"lib1 top layout\" \"lib1 top schematic\" }");
}

TEST_F(VcsToolHooksTest, ReservationsReportEveryObjectAndRelease)
{
    ASSERT_TRUE(qor::core::TCore::GetInstance().OpenLibDefs(m_libDefs.c_str()).opened);
    auto view = qor::core::TCore::GetInstance().FindView("lib1", "top", "layout");
    qvcs::TToolSpecificVcsObjects objects;
    objects.Add(view);
    // The same boolean is passed to reserve, query and release. The result holds one entry for the
    // one object given.
    const qvcs::TVcsOperationResult result = m_specifics.ReserveOrDiskLock(objects, true);
    EXPECT_TRUE(result.IsSuccessful());
    EXPECT_EQ(result.objects.size(), 1u);
    EXPECT_TRUE(m_specifics.IsReservedOrDiskLocked(view, true));
    m_specifics.UnreserveOrDiskUnlock(objects, true);
    EXPECT_FALSE(m_specifics.IsReservedOrDiskLocked(view, true));
}

} // namespace
} // namespace qor::gui::test
