// A cell folder of another member that the user cannot list may hold a view
// placing a cell the user renames with its instances: that placement cannot
// be updated, and the user is told so and asked, as for a read-only view.
// The user and the member are two accounts: children that give up root.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"

#include "platform/cmd/CommandPrompting.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uid_t kUser = 4271;
constexpr uid_t kMember = 4272;
constexpr gid_t kTeam = 4373;

// The user, with the team as primary and only group.
const qor::test::TAccount kUserAccount{kUser, kTeam, {kTeam}};

class UnlistedFoldersTest : public TObjectCommandFixture {
protected:
    void SetUp() override
    {
        TObjectCommandFixture::SetUp();
        if (const std::string why = qor::test::gWhyNoOtherUser(m_root, kUserAccount); !why.empty())
            QOR_SKIP_WITHOUT_OTHER_USER(why);
        ::chmod(m_root.c_str(), 0755);
    }

    // The user's design, with lib1/inv placed from lib1/top/schematic and
    // from lib1/placer/schematic, in a cell folder of the member's that
    // only the member may list.
    void MakeDesign()
    {
        MakeAndOpenDesign();
        WriteFile("lib1/top/schematic/.cellarium-instances", "lib1 inv symbol\n");
        WriteView("lib1/placer/schematic", "schematic");
        WriteFile("lib1/placer/schematic/.cellarium-instances", "lib1 inv symbol\n");
        fs::create_directories(Path("state"));
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            ::lchown(entry.path().c_str(), kUser, kTeam);
        ::chown(m_root.c_str(), kUser, kTeam);
        ::chmod(Path("state").c_str(), 0700);
        for (const auto& entry : fs::recursive_directory_iterator(Path("lib1/placer")))
            ::lchown(entry.path().c_str(), kMember, kTeam);
        ::chown(Path("lib1/placer").c_str(), kMember, kTeam);
        ::chmod(Path("lib1/placer").c_str(), 0700);
    }

    // Runs @p body as the user in a child that opened the design; @return
    // what body found wrong, or how the child ended.
    std::string AsUser(const std::function<std::string()>& body)
    {
        int out[2];
        if (::pipe(out) != 0)
            return "no pipe";
        const pid_t pid = qor::test::gStartAs(kUserAccount, [&] {
            ::close(out[0]);
            ::alarm(60);
            ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
            std::string wrong = Succeeds("libdefs open -path " + Quote(Path("lib.defs")));
            wrong += body();
            (void)!::write(out[1], wrong.data(), wrong.size());
            return 0;
        });
        ::close(out[1]);
        const std::string wrong = gReadToEnd(out[0]);
        return wrong + gEnding(qor::test::gExitCode(pid));
    }

    std::string LogSince(std::size_t since) const
    {
        std::string text;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            text += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        return text;
    }
};

TEST_F(UnlistedFoldersTest, APlacementInAFolderTheUserCannotListIsNamedAndAskedFor)
{
    const std::string rename = "cell rename -cell {lib1 inv} -newname inv2 -replaceinstances";
    // Nobody to ask (no screen): the default answer goes on, and the log says
    // which placements were left and that the default was taken.
    MakeDesign();
    EXPECT_EQ(AsUser([&] {
                  const std::size_t since = m_log->GetMessageCount();
                  std::string wrong = Succeeds(rename);
                  const std::string log = LogSince(since);
                  for (const std::string part : {"lib1/placer (its folder cannot be read",
                                                 "the default answer (yes) was taken", "were not updated: lib1/placer"})
                      if (log.find(part) == std::string::npos)
                          wrong += "\nthe log lacks '" + part + "': " + log;
                  return wrong;
              }),
              "");
    EXPECT_EQ(ReadFile("lib1/top/schematic/.cellarium-instances"), "lib1 inv2 symbol\n");
    EXPECT_EQ(ReadFile("lib1/placer/schematic/.cellarium-instances"), "lib1 inv symbol\n");
    EXPECT_TRUE(Exists("lib1/inv2/symbol"));

    // Where no question may be put, the command is refused before it changes anything.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    MakeDesign();
    EXPECT_EQ(AsUser([&] {
                  const TDisableCommandPrompting noQuestions;
                  return Refused(rename, {"cannot be updated", "lib1/placer", "nothing was changed"});
              }),
              "");
    EXPECT_EQ(ReadFile("lib1/top/schematic/.cellarium-instances"), "lib1 inv symbol\n");
    EXPECT_TRUE(Exists("lib1/inv/symbol"));
    EXPECT_FALSE(Exists("lib1/inv2"));
}

} // namespace
} // namespace qor::cmd::test
