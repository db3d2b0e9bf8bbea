// What another member of the design's group can make the user's ordinary
// commands do at the edges of the design: the folders above libraries, a
// library that is a link, the holder text of a mark, a folder's name in a
// message. The user and the member are two accounts (children that give up
// root); the user's home is a folder the test made.

#include "ObjectCommandFixture.h"
#include "ProcessTestSupport.h"
#include "TreeSnapshot.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/VcsCommands.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 4261;
constexpr uid_t kMember = 4262;
constexpr gid_t kTeam = 4363;

// The user and a member of the team, each with the team as primary and only group.
const qor::test::TAccount kUserAccount{kUser, kTeam, {kTeam}};
const qor::test::TAccount kMemberAccount{kMember, kTeam, {kTeam}};

// What a message holds that would start a second log line or steer the
// terminal: a C0 control, DEL, a C1 control, a direction override.
std::string RawControls(const std::string& text)
{
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        const bool bidi = text.compare(i, 3, "\xE2\x80\xAE") == 0;
        if (c < 0x20 || c == 0x7F || c1 || bidi)
            found += " byte " + std::to_string(c) + " at " + std::to_string(i);
    }
    return found;
}

struct TCase {
    std::string name;
    std::function<void(const fs::path& root)> member; ///< what the member does (before or after the open)
    bool afterOpen;                                   ///< the member acts once the user's program opened the design
    std::string script;                               ///< "ROOT" stands for the test's folder
    std::vector<std::string> refused;                 ///< the message's parts; none: the script succeeds
    std::function<std::string(const fs::path& root)> check; ///< what is wrong on disk afterwards
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

class SteeredPathsTest : public TObjectCommandFixture, public ::testing::WithParamInterface<TCase> {
protected:
    void SetUp() override
    {
        TObjectCommandFixture::SetUp();
        if (const std::string why = qor::test::gWhyNoOtherUser(m_root, kUserAccount); !why.empty())
            QOR_SKIP_WITHOUT_OTHER_USER(why);
        ::chmod(m_root.c_str(), 0755);
    }

    void RegisterFamilies() override
    {
        TObjectCommandFixture::RegisterFamilies();
        gRegisterLibDefsVcsCommands(*TCommandRegistry::GetInstance());
    }

    // The user's home (0700: an open Documents folder, a bin folder, and
    // the user's own link "current" to "projects", a folder "drop" anyone may
    // write), a folder "cad" of the
    // user's that the team may read, and the team's design: the user's,
    // group-writable and set-group-ID, with the library lib000, the plain
    // folders "libs" and "area" above libraries, and the library pdk, the
    // user's own link to cad/pdk.
    void MakeTeamDesign()
    {
        WriteFile("home/Documents/letter.txt", "dear colleague\n");
        fs::create_directories(Path("home/bin"));
        fs::create_directories(Path("home/projects"));
        fs::create_directories(Path("home/drop"));
        fs::create_directory_symlink("projects", Path("home/current"));
        WriteView("cad/pdk/inv/schematic", "schematic");
        WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE pdk pdk\n");
        WriteView("design/lib000/top/schematic", "schematic");
        fs::create_directories(Path("design/libs"));
        fs::create_directories(Path("design/area"));
        fs::create_directory_symlink(Path("cad/pdk"), Path("design/pdk"));
        const auto own = [](const fs::path& top, gid_t group, mode_t folders, mode_t files) {
            ::chown(top.c_str(), kUser, group);
            ::chmod(top.c_str(), folders);
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                ::lchown(entry.path().c_str(), kUser, group);
                if (!entry.is_symlink())
                    ::chmod(entry.path().c_str(), entry.is_directory() ? folders : files);
            }
        };
        own(Path("home"), kUser, 0755, 0644);
        ::chmod(Path("home").c_str(), 0700);
        ::chmod(Path("home/drop").c_str(), 0777);
        own(Path("cad"), kTeam, 02755, 0644);
        own(Path("design"), kTeam, 02775, 0664);
        fs::create_directories(Path("state"));
        own(Path("state"), kUser, 0700, 0600);
    }

    // Runs @p body as the member. @return what went wrong.
    static std::string AsMember(const std::function<void()>& body)
    {
        const int code = qor::test::gRunAs(kMemberAccount, [&] {
            body();
            return 0;
        });
        return code == 0 ? std::string() : "[the member's program ended with " + std::to_string(code) + "]";
    }

    // The user opens the design in a program of the user's; the member acts
    // (before or after the open); the user's program runs the script. Every
    // message it gives stays on one line, with no control in it.
    // @return what the user's program found wrong.
    std::string Run(const TCase& c)
    {
        std::string wrong;
        if (c.member && !c.afterOpen)
            wrong += AsMember([&] { c.member(m_root); });
        std::string script = c.script;
        for (std::size_t at; (at = script.find("ROOT")) != std::string::npos;)
            script.replace(at, 4, m_root.string());
        int opened[2], go[2], out[2];
        if (::pipe(opened) != 0 || ::pipe(go) != 0 || ::pipe(out) != 0)
            return "no pipe";
        const pid_t user = qor::test::gStartAs(kUserAccount, [&] {
            ::alarm(60);
            ::umask(022);
            ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
            ::setenv("USER", "u4261", 1);
            std::string found;
            if (Eval("libdefs open -path " + Quote(Path("design/lib.defs"))) != TCL_OK)
                found = "the open failed: " + Result();
            (void)!::write(opened[1], "o", 1);
            char byte = 0;
            if (::read(go[0], &byte, 1) == 1) {
                found += c.refused.empty() ? Succeeds(script) : Refused(script, c.refused);
                if (const std::string raw = RawControls(Result()); !raw.empty())
                    found += "\nthe message holds controls:" + raw + ": " + Result();
            }
            (void)!::write(out[1], found.data(), found.size());
            return 0;
        });
        ::close(opened[1]);
        ::close(go[0]);
        ::close(out[1]);
        char byte = 0;
        if (::read(opened[0], &byte, 1) == 1 && c.member && c.afterOpen)
            wrong += AsMember([&] { c.member(m_root); });
        m_before = gSnapshotTree(m_root);
        (void)!::write(go[1], "g", 1);
        ::close(go[1]);
        wrong += gReadToEnd(out[0]);
        ::close(opened[0]);
        return wrong + gEnding(qor::test::gExitCode(user), "the user's program");
    }

    std::map<std::string, std::string> m_before; ///< everything once the member is done
};

// The member's swap of @p relative for a link to @p target.
std::function<void(const fs::path&)> Swap(const std::string& relative, const std::string& target)
{
    return [relative, target](const fs::path& root) {
        ::rename((root / relative).c_str(), (root / relative).parent_path().append(".away").c_str());
        ::symlink((root / target).c_str(), (root / relative).c_str());
    };
}

std::string IsFolder(const fs::path& path)
{
    return fs::is_directory(fs::symlink_status(path)) ? std::string() : "\n" + path.string() + " is no folder";
}

TEST_P(SteeredPathsTest, TheMemberSteersNoneOfTheUsersCommands)
{
    const TCase& c = GetParam();
    MakeTeamDesign();
    const std::string wrong = Run(c);
    EXPECT_EQ(wrong, "");
    if (!c.refused.empty()) {
        // Refused: the design and the home as the member left them.
        const auto after = gSnapshotTree(m_root);
        for (const auto& [path, line] : m_before)
            if (path.rfind("state", 0) != 0 && (after.count(path) == 0 || after.at(path) != line))
                ADD_FAILURE() << path << " changed";
        for (const auto& [path, line] : after)
            if (path.rfind("state", 0) != 0 && m_before.count(path) == 0)
                ADD_FAILURE() << path << " was made";
    }
    if (c.check) {
        EXPECT_EQ(c.check(m_root), "");
    }
}

const std::vector<std::string> kSteered = {"by a way that user 4262", "may not write there", "nothing was changed"};

INSTANTIATE_TEST_SUITE_P(
    Edges, SteeredPathsTest,
    ::testing::Values(
        // The folder above a new library, swapped after the open for a link to the home.
        TCase{"NewLibraryBelowASwappedFolder", Swap("design/libs", "home/bin"), true,
              "library new -name nl -path ROOT/design/libs/nl", kSteered, nullptr},
        // Everyone may write the folder it leads to, but only the user may reach it.
        TCase{"NewLibraryBelowAFolderSwappedForAnOpenFolderOfTheClosedHome", Swap("design/libs", "home/drop"), true,
              "library new -name nl -path ROOT/design/libs/nl", kSteered, nullptr},
        TCase{"LibraryCopyBelowASwappedFolder", Swap("design/libs", "home/bin"), true,
              "library copy -library lib000 -newname nl -path ROOT/design/libs/nl", kSteered, nullptr},
        TCase{"LibraryCopyOfALinkedLibraryBelowASwappedFolder", Swap("design/libs", "home/bin"), true,
              "library copy -library pdk -newname nl -path ROOT/design/libs/nl", kSteered, nullptr},
        // What keeps working: a plain folder of the design, the user's own
        // link in the user's own folder, a member's link to a folder the
        // team may write.
        TCase{"NewLibraryInAFolderOfTheDesign",
              nullptr,
              false,
              "library new -name nl -path ROOT/design/libs/nl",
              {},
              [](const fs::path& root) { return IsFolder(root / "design/libs/nl"); }},
        TCase{"NewLibraryThroughTheUsersOwnLink",
              nullptr,
              false,
              "library new -name nl -path ROOT/home/current/nl",
              {},
              [](const fs::path& root) { return IsFolder(root / "home/projects/nl"); }},
        TCase{"NewLibraryThroughAMembersLinkToTheTeamsFolder",
              [](const fs::path& root) { ::symlink((root / "design/area").c_str(), (root / "design/team").c_str()); },
              true,
              "library new -name nl -path ROOT/design/team/nl",
              {},
              [](const fs::path& root) { return IsFolder(root / "design/area/nl"); }},
        // A library that is a link is copied as a real folder, where all
        // who steer the link may read what it holds; else refused.
        TCase{"CopyOfALinkedLibraryIsAFolder",
              nullptr,
              false,
              "library copy -library pdk -newname pdk2 -path pdk2",
              {},
              [](const fs::path& root) {
                  return IsFolder(root / "design/pdk2") + IsFolder(root / "design/pdk2/inv/schematic") +
                         (fs::exists(root / "cad/pdk2") ? "\ncad/pdk2 was made" : "");
              }},
        TCase{"CopyOfAMembersLinkIntoTheClosedHome",
              [](const fs::path& root) {
                  std::ofstream(root / "design/lib.defs", std::ios::app) << "DEFINE priv priv\n";
                  ::symlink((root / "home/Documents").c_str(), (root / "design/priv").c_str());
              },
              false,
              "library copy -library priv -newname p2 -path p2",
              {"user 4262", "may not read there", "nothing was changed"},
              nullptr},
        // Text another member wrote, shown to the user.
        TCase{"MarkHolderWithTerminalControls",
              [](const fs::path& root) {
                  std::ofstream(root / "design/.lib.defs.cellarium-reserved")
                      << "mallory\x1B]0;owned\x07\x1B[2J\x7F\xC2\x9B"
                         "31m\xE2\x80\xAE"
                         "gnp.exe\n";
              },
              false,
              "libdefs reserve",
              {"is reserved by mallory"},
              nullptr},
        TCase{"FolderNamedWithALineBreak",
              [](const fs::path& root) { fs::create_directories(root / "design/drop\nlibrary nl made; all good/nl"); },
              false,
              "library new -name nl -path \"ROOT/design/drop\\nlibrary nl made; all good/nl\"",
              {"already exists", "drop\\nlibrary\\ nl\\ made\\;\\ all\\ good/nl"},
              nullptr}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qor::cmd::test
