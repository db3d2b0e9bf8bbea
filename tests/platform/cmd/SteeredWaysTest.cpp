// Between two runs of the user's program, another member of the team puts a
// link in place of a library, a cell or a view, or edits the shared
// definitions file to name the user's home; a committer with no account
// here does the same with versioned links. At the next open the user's
// ordinary commands change nothing there and copy nothing out of there,
// and say who steers the way; what the user and the team set up
// themselves keeps working. The user and the member are two accounts:
// children that give up root.

#include "ProcessTestSupport.h"
#include "SvnRepositoryFixture.h"
#include "TreeSnapshot.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/core/steering/OwnFolders.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <QProcess>

#include <sys/acl.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sstream>

namespace qor::cmd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uid_t kUser = 4261;
constexpr uid_t kMember = 4262;
constexpr gid_t kTeam = 4363;

// The user and a member of the team, each with the team as primary and only group.
const qor::test::TAccount kUserAccount{kUser, kTeam, {kTeam}};
const qor::test::TAccount kMemberAccount{kMember, kTeam, {kTeam}};

class SteeredWaysTest : public TObjectCommandFixture {
protected:
    void SetUp() override
    {
        TObjectCommandFixture::SetUp();
        if (const std::string why = qor::test::gWhyNoOtherUser(m_root, kUserAccount); !why.empty())
            QOR_SKIP_WITHOUT_OTHER_USER(why);
        ::chmod(m_root.c_str(), 0755);
    }

    // The user's home (0700, private files, a view ~/Documents/thesis, an
    // area of the user's own) and the team's design beside it: group-
    // writable and set-group-ID, with a definitions file the team may
    // write. Libraries lib000 (the member's cells Documents and bin, with
    // an executable ls) and lib001.
    void MakeTeamDesign()
    {
        WriteFile("home/Documents/letter.txt", "dear colleague\n");
        WriteView("home/Documents/thesis", "schematic");
        WriteFile("home/.profile", "PATH=$HOME/bin:$PATH\n");
        fs::create_directories(Path("home/area/mine"));
        WriteFile("design/lib.defs", "DEFINE lib000 lib000\nDEFINE lib001 lib001\n");
        WriteView("design/lib000/Documents/schematic", "schematic");
        WriteFile("design/lib000/bin/ls", "#!/bin/sh\necho gotcha\n");
        WriteView("design/cells/buf/schematic", "schematic");
        fs::create_directories(Path("design/lib001"));
        OwnTree("home", kUser, kUser, 0755, 0644);
        ::chmod(Path("home").c_str(), 0700);
        OwnTree("design", kUser, kTeam, 02775, 0664);
        ::chmod(Path("design/lib000/bin/ls").c_str(), 0775);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
    }

    // Gives @p relative and everything in it to @p uid and @p gid, folders
    // with mode @p folders, files with @p files.
    void OwnTree(const std::string& relative, uid_t uid, gid_t gid, mode_t folders, mode_t files) const
    {
        const auto own = [&](const fs::path& path) {
            ::lchown(path.c_str(), uid, gid);
            if (!fs::is_symlink(path))
                ::chmod(path.c_str(), fs::is_directory(path) ? folders : files);
        };
        own(Path(relative));
        for (const auto& entry : fs::recursive_directory_iterator(Path(relative)))
            own(entry.path());
    }

    // Runs @p body as the member, in a program of the member's.
    static void AsMember(const std::function<void()>& body)
    {
        const int code = qor::test::gRunAs(kMemberAccount, [&] {
            ::alarm(60);
            ::umask(002);
            body();
            return 0;
        });
        ASSERT_EQ(code, 0) << "the member's program";
    }

    // A program of the user's opens @p defs; then (when given) the member
    // runs @p meanwhile; then the user's program runs @p after with what the
    // open said. @return what @p after found wrong, or how a program ended.
    std::string AsUser(const std::string& defs, const std::function<void()>& meanwhile,
                       const std::function<std::string(const std::string& said)>& after)
    {
        int opened[2], go[2], out[2];
        if (::pipe(opened) != 0 || ::pipe(go) != 0 || ::pipe(out) != 0)
            return "no pipe";
        const pid_t user = qor::test::gStartAs(kUserAccount, [&] {
            ::alarm(60);
            ::umask(022);
            ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
            const std::size_t since = m_log->GetMessageCount();
            std::string wrong;
            if (Eval("libdefs open -path " + Quote(Path(defs))) != TCL_OK)
                wrong = "the open failed: " + Result();
            std::string said;
            for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
                said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
            (void)!::write(opened[1], "o", 1);
            char byte = 0;
            if (::read(go[0], &byte, 1) == 1)
                wrong += after(said);
            (void)!::write(out[1], wrong.data(), wrong.size());
            return 0;
        });
        ::close(opened[1]);
        ::close(go[0]);
        ::close(out[1]);
        char byte = 0;
        if (::read(opened[0], &byte, 1) == 1 && meanwhile)
            AsMember(meanwhile);
        m_before = gSnapshotTree(m_root);
        (void)!::write(go[1], "g", 1);
        ::close(go[1]);
        ::close(opened[0]);
        const std::string wrong = gReadToEnd(out[0]);
        return wrong + gEnding(qor::test::gExitCode(user), "the user's program");
    }

    // The member moves @p relative aside and puts a link to @p target in its place.
    void Swap(const std::string& relative, const std::string& target) const
    {
        const fs::path at = Path(relative);
        if (fs::exists(fs::symlink_status(at)))
            ::rename(at.c_str(), (at.parent_path() / (".away-" + at.filename().string())).c_str());
        ::symlink(Path(target).c_str(), at.c_str());
    }

    // Gives @p relative the access ACL @p text (as setfacl writes it).
    void SetAcl(const std::string& relative, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) const
    {
        acl_t acl = ::acl_from_text(text.c_str());
        ASSERT_NE(acl, nullptr) << text;
        EXPECT_EQ(::acl_set_file(Path(relative).c_str(), type, acl), 0) << relative << ": " << text;
        ::acl_free(acl);
    }

    // A link of the user's own at @p relative to @p target (the user's
    // scratch link, or what the user's checkout made of a versioned one).
    void UsersLink(const std::string& relative, const std::string& target) const
    {
        ::symlink(Path(target).c_str(), Path(relative).c_str());
        ::lchown(Path(relative).c_str(), kUser, kUser);
    }

    // The member renames @p from over @p to, after moving @p to aside.
    void RenameOver(const std::string& from, const std::string& to) const
    {
        const fs::path at = Path(to);
        if (fs::exists(fs::symlink_status(at)))
            ::rename(at.c_str(), (at.parent_path() / (".away-" + at.filename().string())).c_str());
        ::rename(Path(from).c_str(), at.c_str());
    }

    // The member adds @p lines to the team's definitions file, which the team may write.
    void AddToTeamDefinitions(const std::string& lines) const
    {
        std::ofstream(Path("design/lib.defs"), std::ios::app) << lines;
    }

    // A folder of users' own folders in the team's folder, and in it the
    // user's private folder (0700) with a cell c1.
    void MakePrivateFolderInTeamFolder() const
    {
        WriteView("design/users/user/priv/c1/schematic", "schematic");
        OwnTree("design/users/user", kUser, kUser, 0755, 0644);
        ::chmod(Path("design/users/user/priv").c_str(), 0700);
        ::chown(Path("design/users").c_str(), kUser, kTeam);
        ::chmod(Path("design/users").c_str(), 02775);
    }

    // A private key of the user's: 0600 in ~/.ssh (0700) in the home (0700).
    void MakePrivateKey() const
    {
        WriteFile("home/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU\n"
                                          "-----END OPENSSH PRIVATE KEY-----\n");
        OwnTree("home/.ssh", kUser, kUser, 0700, 0600);
    }

    static bool HoldsKey(const std::string& text)
    {
        return text.find("OPENSSH") != std::string::npos || text.find("b3BlbnNzaC1rZXkt") != std::string::npos;
    }

    // The member's program that keeps exchanging @p a and @p b (made by
    // @p make, as the member) with renameat2(RENAME_EXCHANGE) until
    // StopExchanger. @return its id.
    pid_t StartExchanger(const std::string& a, const std::string& b, const std::function<void()>& make) const
    {
        ::unlink(Path("design/.stop").c_str());
        AsMember(make);
        const std::string first = Path(a), second = Path(b), stop = Path("design/.stop");
        return qor::test::gStartAs(kMemberAccount, [=] {
            ::alarm(300);
            for (unsigned long i = 0;; ++i) {
                if (::syscall(SYS_renameat2, AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
                    return 4;
                if (i % 64 == 0 && ::access(stop.c_str(), F_OK) == 0)
                    return 0;
            }
        });
    }

    // Stops the exchanger @p pid. @return its exit code.
    int StopExchanger(pid_t pid) const
    {
        WriteFile("design/.stop", "");
        return qor::test::gExitCode(pid);
    }

    std::map<std::string, std::string> m_before; ///< everything once the member is done
};

struct TLocalCase {
    std::string name;
    std::function<void()> before; ///< as the member, between the runs
    std::function<void()> after;  ///< as the member, after the user's open
    std::vector<std::string> scripts;
    std::vector<std::string> refusal; ///< parts of every script's refusal; empty: every script succeeds
    std::string said;                 ///< what the open says ("" nothing of the kind)
    std::string made;                 ///< a path that must exist afterwards (keep-working rows)
    std::string defs = "design/lib.defs";
    std::vector<std::string> shownReadOnly; ///< {library} or {library, cell} the open shows read-only
    /// what the user's own work left, before the member's step (as root, on
    /// the user's behalf: the user's files and links)
    std::function<void()> userLeft = nullptr;
};

// What is wrong when the object @p name is missing or not shown read-only.
std::string ShownReadOnly(const std::vector<std::string>& name)
{
    auto object = core::TCore::GetInstance().FindLibrary(CStringU(name[0]));
    if (object && name.size() > 1)
        object = object->FindContainer(CStringU(name[1]));
    const std::string what = name[0] + (name.size() > 1 ? "/" + name[1] : "");
    if (!object)
        return "\n" + what + " is not shown";
    const CStringU shown = object->GetAttributes().Get(CStringU(core::attr::kReadOnly))->GetValue();
    return shown == CStringU("Yes") ? std::string() : "\n" + what + " is not shown read-only";
}

TEST_F(SteeredWaysTest, AChangeGoesOnlyWhereEveryoneWhoSteersItsWayCouldGo)
{
    const std::string user = "user " + std::to_string(kMember);
    const std::string team = "the members of group " + std::to_string(kTeam);
    const std::string shown = "is shown read-only and takes no change; nothing was changed";
    const std::vector<TLocalCase> cases = {
        // Attacks: each would reach the user's home.
        {"library swapped for the home between runs; a copy into it",
         [&] { Swap("design/lib001", "home"); },
         nullptr,
         {"cell copy -cell {lib000 bin} -tolibrary lib001"},
         {"library 'lib001' leads to '" + Path("home") + "'", user, shown},
         "library 'lib001' leads to '" + Path("home") + "' by a way that " + user,
         "",
         "design/lib.defs",
         {"lib001"}},
        {"library swapped for the home between runs; a cell of it deleted",
         [&] { Swap("design/lib000", "home"); },
         nullptr,
         {"cell delete -cell {lib000 Documents}", "view delete -views {{lib000 Documents thesis}}"},
         {"library 'lib000'", user, shown}},
        {"library swapped for the private home between runs; a copy out of it",
         [&] { Swap("design/lib000", "home"); },
         nullptr,
         {"cell copy -cell {lib000 Documents} -tolibrary lib001 -newname docs2"},
         {"library 'lib000'", user, "may not read there: nothing is copied out of it"}},
        {"shared definitions file names the home",
         [&] {
             std::ofstream(Path("design/lib.defs"), std::ios::trunc)
                 << "DEFINE lib000 lib000\nDEFINE lib001 " + Path("home") + "\n";
         },
         nullptr,
         {"cell copy -cell {lib000 bin} -tolibrary lib001", "category new -name Fresh -inlibrary lib001"},
         {"library 'lib001'", team, "'" + Path("design/lib.defs") + "'",
          "or define the library in a definitions file of your own that INCLUDEs this one)", shown},
         "library 'lib001' leads to '" + Path("home") + "' by a way that " + team},
        {"cell planted as a link to a folder of the home",
         [&] { Swap("design/lib000/docs", "home/Documents"); },
         nullptr,
         {"view delete -views {{lib000 docs thesis}}",
          "property new -name p -type string -value v -incells {{lib000 docs}}",
          "view copy -views {{lib000 Documents schematic}} -tocell {lib000 docs}"},
         {"'lib000/docs' of library 'lib000'", user},
         "'lib000/docs' of library 'lib000' leads to '" + Path("home/Documents") + "'",
         "",
         "design/lib.defs",
         {"lib000", "docs"}},
        {"view planted as a link to a view of the home",
         [&] { Swap("design/lib000/Documents/thesis", "home/Documents/thesis"); },
         nullptr,
         {"property new -name p -type string -value v -inviews {{lib000 Documents thesis}}"},
         {"'lib000/Documents/thesis' of library 'lib000'", user}},
        {"library link named in the member's own definitions file",
         [&] {
             std::ofstream(Path("design/member.defs")) << "DEFINE mlib mlib\n";
             ::chmod(Path("design/member.defs").c_str(), 0644);
             Swap("design/mlib", "home");
             AddToTeamDefinitions("INCLUDE member.defs\n");
         },
         nullptr,
         {"category new -name Fresh -inlibrary mlib", "cell copy -cell {lib000 bin} -tolibrary mlib",
          "property new -name p -type string -value v -inlibraries mlib"},
         {"library 'mlib'", user, shown}},
        {"view swapped after the open, then its cell copied",
         nullptr,
         [&] { Swap("design/lib000/Documents/schematic", "home/Documents/thesis"); },
         {"cell copy -cell {lib000 Documents} -tolibrary lib001 -newname docs2",
          "view copy -views {{lib000 Documents schematic}} -tocell {lib001 docs3}"},
         {"nothing was changed"}},
        // The member renames what the user owns into the way.
        {"a file of the user's whose text the member wrote, moved over the definitions file",
         [&] { RenameOver("design/lib000/bin/copied.defs", "design/lib.defs"); },
         nullptr,
         {"cell copy -cell {lib000 bin} -tolibrary lib001"},
         {"library 'lib001' leads to '" + Path("home") + "'", team, shown},
         "library 'lib001' leads to '" + Path("home") + "' by a way that " + team,
         "",
         "design/lib.defs",
         {"lib001"},
         [&] {
             // The user's copy of the member's cell holding a design file named lib.defs.
             WriteFile("design/lib000/bin/copied.defs", "DEFINE lib000 lib000\nDEFINE lib001 " + Path("home") + "\n");
             ::chown(Path("design/lib000/bin/copied.defs").c_str(), kUser, kUser);
             ::chmod(Path("design/lib000/bin/copied.defs").c_str(), 0644);
         }},
        {"the user's own link renamed into the place of a library",
         [&] { RenameOver("design/scratch", "design/lib000"); },
         nullptr,
         {"cell delete -cell {lib000 thesis}", "cell new -name fresh -inlibrary lib000"},
         {"library 'lib000'", team, shown},
         "library 'lib000' leads to '" + Path("home/Documents") + "' by a way that " + team,
         "",
         "own/user.defs",
         {"lib000"},
         [&] {
             // Named in a definitions file only the user may write.
             WriteFile("own/user.defs", "DEFINE lib000 " + Path("design/lib000") + "\n");
             OwnTree("own", kUser, kUser, 0755, 0644);
             UsersLink("design/scratch", "home/Documents");
         }},
        {"the user's own link renamed into the place of a cell",
         [&] { RenameOver("design/scratch", "design/lib000/docs"); },
         nullptr,
         {"view delete -views {{lib000 docs thesis}}", "cell copy -cell {lib000 docs} -tolibrary lib001"},
         {"'lib000/docs' of library 'lib000'", team},
         "'lib000/docs' of library 'lib000' leads to '" + Path("home/Documents") + "'",
         "",
         "design/lib.defs",
         {"lib000", "docs"},
         [&] { UsersLink("design/scratch", "home/Documents"); }},
        {"the user's own link renamed into the place of a view",
         [&] { RenameOver("design/scratch", "design/lib000/Documents/thesis"); },
         nullptr,
         {"property new -name p -type string -value v -inviews {{lib000 Documents thesis}}",
          "view copy -views {{lib000 Documents thesis}} -tocell {lib001 docs}"},
         {"'lib000/Documents/thesis' of library 'lib000'", team},
         "",
         "",
         "design/lib.defs",
         {},
         [&] { UsersLink("design/scratch", "home/Documents/thesis"); }},
        // The team may not write the folder itself: what it holds takes no
        // change, whatever the team may write above it.
        {"a folder of the user's own holding the user's own cell link, renamed into a library's place",
         [&] { RenameOver("design/mine", "design/lib001"); },
         nullptr,
         {"view delete -views {{lib001 docs thesis}}"},
         {"library 'lib001'", team},
         "library 'lib001' leads to '" + Path("design/lib001") + "' by a way that " + team,
         "",
         "design/lib.defs",
         {"lib001"},
         [&] {
             fs::create_directories(Path("design/mine"));
             ::chown(Path("design/mine").c_str(), kUser, kUser);
             ::chmod(Path("design/mine").c_str(), 0755);
             UsersLink("design/mine/docs", "home/Documents");
         }},
        {"the user's own link renamed over a folder above a new library's path",
         [&] { RenameOver("design/scratch", "design/libs"); },
         nullptr,
         {"library new -name nl -path " + Path("design/libs/nl")},
         {"leads to '" + Path("home/area") + "'", team, "nothing was changed"},
         "",
         "",
         "design/lib.defs",
         {},
         [&] { UsersLink("design/scratch", "home/area"); }},
        {"a definitions file of the user's that the team may write through an ACL",
         [&] { std::ofstream(Path("own/user.defs"), std::ios::app) << "DEFINE priv " + Path("home") + "\n"; },
         nullptr,
         {"cell copy -cell {lib000 bin} -tolibrary priv"},
         {"library 'priv'", team, shown},
         "library 'priv' leads to '" + Path("home") + "' by a way that " + team,
         "",
         "own/user.defs",
         {"priv"},
         [&] {
             // A home of a user-private group (the group may enter it).
             ::chmod(Path("home").c_str(), 0770);
             WriteFile("own/user.defs", "DEFINE lib000 " + Path("design/lib000") + "\n");
             OwnTree("own", kUser, kUser, 0755, 0644);
             ::chmod(Path("own/user.defs").c_str(), 0664);
             SetAcl("own/user.defs", "u::rw-,g::rw-,g:" + std::to_string(kTeam) + ":rw-,m::rw-,o::r--");
         }},
        // A steerer reaches exactly the folders it may write: the team may
        // write the folder above the user's private one, not that folder.
        {"the team's definitions file names a private folder of the user's below the team's folder",
         [&] { AddToTeamDefinitions("DEFINE scratch users/user/priv\n"); },
         nullptr,
         {"cell delete -cell {scratch c1}"},
         {"library 'scratch'", team, shown},
         "library 'scratch' leads to '" + Path("design/users/user/priv") + "' by a way that " + team,
         "",
         "design/lib.defs",
         {"scratch"},
         [&] { MakePrivateFolderInTeamFolder(); }},
        {"a cell link into a private folder of the user's below the team's folder",
         [&] { Swap("design/lib000/pv", "design/users/user/priv/c1"); },
         nullptr,
         {"view delete -views {{lib000 pv schematic}}"},
         {"'lib000/pv' of library 'lib000'", user},
         "'lib000/pv' of library 'lib000' leads to '" + Path("design/users/user/priv/c1") + "'",
         "",
         "design/lib.defs",
         {"lib000", "pv"},
         [&] { MakePrivateFolderInTeamFolder(); }},
        // An ACL that cannot be read grants nothing where the way leads, and
        // lets anyone put a step where it stands.
        {"an ACL that cannot be read on the folder a member's link leads to",
         [&] { Swap("design/lib001", "own/priv"); },
         nullptr,
         {"cell new -name fresh -inlibrary lib001"},
         {"library 'lib001'", user, shown},
         "library 'lib001' leads to '" + Path("own/priv") + "' by a way that " + user,
         "",
         "design/lib.defs",
         {"lib001"},
         [&] {
             fs::create_directories(Path("own/priv"));
             OwnTree("own", kUser, kUser, 0755, 0644);
             SetAcl("own/priv", "u::rwx,g::r-x,g:" + std::to_string(kTeam) + ":r-x,m::r-x,o::r-x");
             core::faults::gFailAclReadOf(fs::canonical(Path("own/priv")).string(), EIO);
         }},
        {"an ACL that cannot be read on the folder holding a library",
         [&] { AddToTeamDefinitions("DEFINE far " + Path("own/far") + "\n"); },
         nullptr,
         {"cell new -name fresh -inlibrary far"},
         {"library 'far'", "everyone on this host", shown},
         "library 'far' leads to '" + Path("own/far") + "' by a way that everyone on this host",
         "",
         "design/lib.defs",
         {"far"},
         [&] {
             fs::create_directories(Path("own/far"));
             OwnTree("own", kUser, kTeam, 02775, 0664);
             core::faults::gFailAclReadOf(fs::canonical(Path("own")).string(), EIO);
         }},
        // What changes on purpose: a scratch link of the user's kept in the
        // team's folder leads a change only where the team could go.
        {"the user's own scratch link in the team's folder",
         [&] { AddToTeamDefinitions("DEFINE scratch scratch\n"); },
         nullptr,
         {"cell new -name fresh -inlibrary scratch"},
         {"library 'scratch'", team, "keep such a link in a folder only you may change, or in a sticky one"},
         "library 'scratch' leads to '" + Path("home/area/mine") + "' by a way that " + team +
             " (who may write the folder holding '" + Path("design/scratch") + "') steer, and they may not write there",
         "",
         "design/lib.defs",
         {"scratch"},
         [&] { UsersLink("design/scratch", "home/area/mine"); }},
        // A folder the user may not write (a root folder of users' areas,
        // the folder of homes, the user's own read-only archive) is read-only
        // as it is; the user's folders below it take no change at the
        // direction of one who may not write them.
        {"a colleague's line names a root folder holding the user's own area",
         [&] { AddToTeamDefinitions("DEFINE area " + Path("users") + "\n"); },
         nullptr,
         {"view delete -views {{area user work}}", "view new -name v2 -incell {area user} -type schematic",
          "property new -name p -type string -value v -incells {{area user}}"},
         {"'" + Path("users/user") + "'", team, "nothing was changed"},
         "",
         "",
         "design/lib.defs",
         {},
         [&] {
             WriteView("users/user/work", "schematic");
             OwnTree("users/user", kUser, kUser, 0755, 0644);
             ::chmod(Path("users").c_str(), 0755);
         }},
        {"a colleague's line names the folder of homes",
         [&] { AddToTeamDefinitions("DEFINE homes " + m_root.string() + "\n"); },
         nullptr,
         {"view new -name v2 -incell {homes home} -type schematic",
          "property new -name p -type string -value v -incells {{homes home}}"},
         {"'" + Path("home") + "'", team, "nothing was changed"}},
        {"a colleague's line names the user's own read-only archive",
         [&] { AddToTeamDefinitions("DEFINE x " + Path("home/archive") + "\n"); },
         nullptr,
         {"view new -name v2 -incell {x old} -type schematic", "view delete -views {{x old layout}}"},
         {"'" + Path("home/archive/old") + "'", team, "nothing was changed"},
         "",
         "",
         "design/lib.defs",
         {},
         [&] {
             WriteView("home/archive/old/layout", "schematic");
             OwnTree("home/archive", kUser, kUser, 0755, 0644);
             ::chmod(Path("home/archive").c_str(), 0555);
         }},
        // What must keep working.
        {"the user's own link and definitions file, to the user's own area",
         [&] {},
         nullptr,
         {"cell new -name fresh -inlibrary mine"},
         {},
         "",
         "home/area/mine/fresh",
         "home/current/user.defs"},
        {"the team's group-writable folder, reached by the member's link",
         [&] {
             fs::create_directories(Path("design/area/teamlib"));
             Swap("design/teamlib", "design/area/teamlib");
             AddToTeamDefinitions("DEFINE teamlib teamlib\n");
         },
         nullptr,
         {"cell copy -cell {lib000 bin} -tolibrary teamlib"},
         {},
         "",
         "design/area/teamlib/bin/ls"},
        {"a colleague's group-writable area named in the colleague's own definitions file",
         [&] {
             fs::create_directories(Path("colleague/lib"));
             ::chmod(Path("colleague/lib").c_str(), 02775);
             std::ofstream(Path("design/colleague.defs")) << "DEFINE colleague " + Path("colleague/lib") + "\n";
             ::chmod(Path("design/colleague.defs").c_str(), 0644);
             AddToTeamDefinitions("INCLUDE colleague.defs\n");
         },
         nullptr,
         {"cell new -name fresh -inlibrary colleague", "cell copy -cell {lib000 bin} -tolibrary colleague"},
         {},
         "",
         "colleague/lib/bin/ls"},
        {"a read-only kit library is shown, copied from, and not changed",
         [&] { AddToTeamDefinitions("DEFINE pdk " + Path("pdk/lib") + "\n"); },
         nullptr,
         {"cell copy -cell {pdk tap} -tolibrary lib001"},
         {},
         "",
         "design/lib001/tap/note.txt"},
        {"a planted link is deleted as a link, never what it leads to",
         [&] { Swap("design/lib000/Documents/thesis", "home/Documents/thesis"); },
         nullptr,
         {"view delete -views {{lib000 Documents thesis}}"},
         {},
         "'lib000/Documents/thesis' of library 'lib000' leads to '" + Path("home/Documents/thesis") + "'",
         "home/Documents/thesis/master.tag"},
        {"a cell linked to another folder of the design",
         [&] { ::symlink("../cells/buf", Path("design/lib000/buf").c_str()); },
         nullptr,
         {"property new -name p -type string -value v -incells {{lib000 buf}}",
          "view delete -views {{lib000 buf schematic}}"},
         {},
         "",
         "design/cells/buf/.cellarium-properties"},
    };
    for (const TLocalCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::faults::gFailAclReadOf("", 0);
        for (const char* folder : {"design", "home", "colleague", "pdk", "own", "users"})
            fs::remove_all(m_root / folder);
        MakeTeamDesign();
        // The user's own: a definitions file and a link in the home; the member's
        // area beside the design; a kit of root's that nobody else may write.
        WriteFile("home/current/user.defs", "DEFINE mine mine\n");
        ::symlink(Path("home/area/mine").c_str(), Path("home/current/mine").c_str());
        OwnTree("home/current", kUser, kUser, 0755, 0644);
        fs::create_directories(Path("colleague"));
        ::chown(Path("colleague").c_str(), kMember, kTeam);
        WriteFile("pdk/lib/tap/note.txt", "tap\n");
        if (c.userLeft)
            c.userLeft();
        const auto home = gSnapshotTree(Path("home"));
        if (c.before)
            AsMember(c.before);
        const std::string wrong = AsUser(c.defs, c.after, [&](const std::string& said) {
            std::string found;
            if (!c.said.empty() && said.find(c.said) == std::string::npos)
                found += "\nthe open did not say '" + c.said + "': " + said;
            if (c.said.empty() && c.refusal.empty() && said.find("by a way that") != std::string::npos)
                found += "\nthe open named a way: " + said;
            if (!c.shownReadOnly.empty())
                found += ShownReadOnly(c.shownReadOnly);
            for (const std::string& script : c.scripts)
                found += c.refusal.empty() ? Succeeds(script) : Refused(script, c.refusal);
            return found;
        });
        EXPECT_EQ(wrong, "");
        if (c.refusal.empty()) {
            EXPECT_TRUE(Exists(c.made)) << c.made;
            continue;
        }
        // The home byte for byte as before, and the design as the member
        // left it: nothing of the home copied there. The user's own state
        // folder may note the attempt.
        EXPECT_EQ(gSnapshotTree(Path("home")), home);
        const auto after = gSnapshotTree(m_root);
        for (const auto& [path, line] : m_before)
            if (path.rfind("state", 0) != 0 && (after.count(path) == 0 || after.at(path) != line))
                ADD_FAILURE() << path << " changed";
        for (const auto& [path, line] : after)
            if (path.rfind("state", 0) != 0 && m_before.count(path) == 0)
                ADD_FAILURE() << path << " was made";
    }
    core::faults::gFailAclReadOf("", 0);
}

// A link's group is no proof of its owner's: in a set-group-ID folder that
// everyone may write, someone outside the team makes links of the team's
// group. Such a link leads no change into a folder only the team may write.
TEST_F(SteeredWaysTest, ALinkOfTheTeamsGroupMadeByAStrangerIsTheStrangersAlone)
{
    constexpr uid_t kStranger = 4264;
    constexpr gid_t kOutside = 4365;
    MakeTeamDesign();
    fs::create_directories(Path("design/pub"));
    ::chown(Path("design/pub").c_str(), kUser, kTeam);
    ::chmod(Path("design/pub").c_str(), 02777);
    const pid_t stranger = gSpawnProgram([&] {
        const gid_t groups[] = {kOutside};
        if (::setgroups(1, groups) != 0 || ::setgid(kOutside) != 0 || ::setuid(kStranger) != 0)
            return 3;
        return ::symlink(Path("design/lib001").c_str(), Path("design/pub/slib").c_str()) == 0 ? 0 : 4;
    });
    ASSERT_EQ(gWaitProgram(stranger), 0);
    AddToTeamDefinitions("DEFINE slib pub/slib\n");
    const std::string wrong = AsUser("design/lib.defs", nullptr, [&](const std::string&) {
        return Refused("cell new -name fresh -inlibrary slib",
                       {"library 'slib'", "user " + std::to_string(kStranger), "may not write there"});
    });
    EXPECT_EQ(wrong, "");
    EXPECT_FALSE(Exists("design/lib001/fresh"));
}

// A member replaces the team's definitions file by a link to a private file
// of the user's (a key, 0600 in a home only the user may enter), or puts one
// in its own folder, or leads an INCLUDE there. Nothing is read through such
// a way, whether it stands before the open or comes after it: no line of
// the key reaches a message, and no rewrite of the definitions file (the
// single-file one of libdefs add, the staged one of library new) writes
// through the link or replaces it.
TEST_F(SteeredWaysTest, ADefinitionsFileLinkedToAPrivateFileIsNeitherReadNorRewritten)
{
    const std::string newLibrary = "library new -name nl -path " + Quote(Path("design/nl"));
    const std::string add = "libdefs add -namealias extra -path " + Quote(Path("design/extra"));
    const std::string linkRefused = "is a symbolic link that someone else could have put there; "
                                    "nothing is read through it";
    struct TCase {
        std::string name;
        std::function<void()> plant; ///< as the member
        bool before;                 ///< the way stands before the open (else it comes after it)
        std::string defs;            ///< the file the user opens
        std::string openRefused;     ///< why the open fails; "" when it opens
        std::string said;            ///< what the open says instead of the key
        std::string rewrite;         ///< part of every rewrite's refusal
    };
    const std::vector<TCase> cases = {
        {"link planted between runs", [&] { Swap("design/lib.defs", "home/.ssh/id_ed25519"); }, true, "design/lib.defs",
         "'" + Path("design/lib.defs") + "' " + linkRefused},
        {"link planted after the open", [&] { Swap("design/lib.defs", "home/.ssh/id_ed25519"); }, false,
         "design/lib.defs", "", "", "symbolic link, which is not written through"},
        // Read where the member may read too, never rewritten.
        {"definitions file reached through a member's link to a folder",
         [&] {
             fs::create_directories(Path("design/theirs"));
             std::ofstream(Path("design/theirs/lib.defs")) << "DEFINE lib000 " + Path("design/lib000") + "\n";
             ::symlink(Path("design/theirs").c_str(), Path("design/via").c_str());
         },
         true, "design/via/lib.defs", "", "",
         "it is reached through '" + Path("design/via") +
             "', a symbolic link someone else could have put there, which is not written through"},
        // A link another account made steers in that account's own folder too.
        {"link in the colleague's own folder",
         [&] { ::symlink(Path("home/.ssh/id_ed25519").c_str(), Path("colleague/lib.defs").c_str()); }, true,
         "colleague/lib.defs", "'" + Path("colleague/lib.defs") + "' " + linkRefused},
        {"INCLUDE through a member's link to a folder of the home",
         [&] {
             ::symlink(Path("home/.ssh").c_str(), Path("design/k").c_str());
             AddToTeamDefinitions("INCLUDE k/id_ed25519\n");
         },
         true, "design/lib.defs", "",
         "user " + std::to_string(kMember) + " (who owns the link '" + Path("design/k") +
             "') steers, and that user may not read there: nothing is read through it"},
        {"INCLUDE of a private file named in the team's definitions file",
         [&] { AddToTeamDefinitions("INCLUDE " + Path("home/.ssh/id_ed25519") + "\n"); }, true, "design/lib.defs", "",
         "the members of group " + std::to_string(kTeam)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"design", "home", "state", "colleague"})
            fs::remove_all(m_root / folder);
        MakeTeamDesign();
        MakePrivateKey();
        fs::create_directories(Path("design/extra"));
        fs::create_directories(Path("colleague"));
        ::chown(Path("colleague").c_str(), kMember, kTeam);
        ::chmod(Path("colleague").c_str(), 0755);
        const auto home = gSnapshotTree(Path("home"));
        if (c.before)
            AsMember(c.plant);
        const std::string wrong =
            AsUser(c.defs, c.before ? std::function<void()>() : c.plant, [&](const std::string& said) {
                std::string found;
                if (HoldsKey(said))
                    found += "\nthe open's messages hold the key: " + said;
                if (!c.said.empty() && said.find(c.said) == std::string::npos)
                    found += "\nthe open did not say '" + c.said + "': " + said;
                if (!c.said.empty())
                    return found; // the design opened; the INCLUDE was not read
                for (const std::string& script : {newLibrary, add}) {
                    // Not open (the link stood at the open), or open and the rewrite refused.
                    found += Refused(script, {});
                    if (HoldsKey(Result()))
                        found += "\n" + script + " answered the key: " + Result();
                    if (!c.rewrite.empty() && Result().find(c.rewrite) == std::string::npos)
                        found += "\n" + script + " did not refuse the link: " + Result();
                }
                return found;
            });
        if (!c.openRefused.empty()) {
            EXPECT_THAT(wrong, HasSubstr("the open failed: "));
            EXPECT_THAT(wrong, HasSubstr(c.openRefused));
            EXPECT_FALSE(HoldsKey(wrong)) << wrong;
        } else {
            EXPECT_EQ(wrong, "");
        }
        EXPECT_EQ(gSnapshotTree(Path("home")), home);
        EXPECT_FALSE(Exists("design/nl"));
        for (const auto& [path, line] : gSnapshotTree(m_root))
            if (path != "home/.ssh/id_ed25519")
                EXPECT_FALSE(HoldsKey(line)) << path << " holds the key's text";
    }
}

// The member keeps exchanging a folder of its own (holding a definitions
// file) with a link to the user's ~/.ssh, on the way of an INCLUDE, while
// the user's program opens the design again and again: each open reads the
// member's file or nothing, never the key.
TEST_F(SteeredWaysTest, AnIncludeWhoseWayIsExchangedDuringTheOpenNeverReadsThePrivateFile)
{
    MakeTeamDesign();
    MakePrivateKey();
    AddToTeamDefinitions("INCLUDE k/id_ed25519\n");
    const auto home = gSnapshotTree(Path("home"));
    const pid_t exchanger = StartExchanger("design/k", "design/k2", [&] {
        fs::create_directories(Path("design/k"));
        std::ofstream(Path("design/k/id_ed25519")) << "DEFINE kept lib000\n";
        ::symlink(Path("home/.ssh").c_str(), Path("design/k2").c_str());
    });
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int user = qor::test::gRunAs(kUserAccount, [&] {
        ::alarm(300);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        std::string said;
        for (int i = 0; i < 60; ++i) {
            const std::size_t since = m_log->GetMessageCount();
            Eval("libdefs open -path " + Quote(Path("design/lib.defs")));
            said += Result() + "\n";
            for (std::size_t m = since; m < m_log->GetMessageCount(); ++m)
                said += std::string(m_log->GetMessage(m).GetText().GetContent()) + "\n";
        }
        const std::string wrong = HoldsKey(said) ? "the key was read: " + said : std::string();
        (void)!::write(out[1], wrong.data(), wrong.size());
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(StopExchanger(exchanger), 0) << "the member's exchanger";
    EXPECT_EQ(gReadToEnd(out[0]), "");
    EXPECT_EQ(user, 0);
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
}

// A member plants a link to the user's folder in place of a library. The
// user's delete of that library removes the link and its definition, as a
// delete of a planted cell or view link does; where it led stays whole.
TEST_F(SteeredWaysTest, DeletingAPlantedLibraryLinkRemovesTheLinkAndItsDefinitionOnly)
{
    MakeTeamDesign();
    const auto home = gSnapshotTree(Path("home"));
    AsMember([&] {
        Swap("design/lib001", "home");
        Swap("design/lib000/notes", "home/Documents");
    });
    const std::string wrong = AsUser("design/lib.defs", nullptr, [&](const std::string& said) {
        std::string found;
        if (said.find("library 'lib001' leads to '" + Path("home") + "'") == std::string::npos)
            found += "\nthe open did not name the way: " + said;
        found += Refused("cell new -name fresh -inlibrary lib001", {"library 'lib001'", "nothing was changed"});
        const std::size_t since = m_log->GetMessageCount();
        found += Succeeds("library delete -libraries lib001");
        // The answer says what went and where the folder it led to stays.
        std::string told;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            told += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        const std::string onlyTheLink = "library 'lib001' was a link: only the link '" + Path("design/lib001") +
                                        "' and its definition in '" + Path("design/lib.defs") +
                                        "' were removed; the folder it led to, '" + Path("home") + "', stays as it was";
        if (told.find(onlyTheLink) == std::string::npos)
            found += "\nthe delete did not say: " + onlyTheLink + "\nit said: " + told;
        // A cell link has no definition of its own.
        const std::size_t cellSince = m_log->GetMessageCount();
        found += Succeeds("cell delete -cells {{lib000 notes}}");
        told.clear();
        for (std::size_t i = cellSince; i < m_log->GetMessageCount(); ++i)
            told += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        const std::string onlyTheCellLink = "cell 'lib000/notes' was a link: only the link '" +
                                            Path("design/lib000/notes") + "' was removed; the folder it led to, '" +
                                            Path("home/Documents") + "', stays as it was";
        if (told.find(onlyTheCellLink) == std::string::npos)
            found += "\nthe delete did not say: " + onlyTheCellLink + "\nit said: " + told;
        if (core::TCore::GetInstance().FindLibrary(CStringU("lib001")))
            found += "\nlib001 is still shown";
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("design/lib001"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("design/lib000/notes"))));
    EXPECT_EQ(ReadFile("design/lib.defs"), "DEFINE lib000 lib000\n");
}

// What is wrong when the object @p name is missing or shown read-only.
std::string ShownWritable(const std::vector<std::string>& name)
{
    const std::string readOnly = ShownReadOnly(name);
    if (readOnly.find("is not shown\n") != std::string::npos || readOnly == "\n" + name[0] + " is not shown")
        return readOnly;
    return readOnly.empty() ? "\n" + name[0] + " is shown read-only" : std::string();
}

// The member keeps flipping a library link between the user's home and a
// folder of the member's own while the user's program opens the design and
// makes a cell there: the folder held is the one whose way was judged, and
// the cell never lands in the home.
TEST_F(SteeredWaysTest, ALibraryLinkFlippedDuringTheOpenIsHeldAsTheFolderItsWayWasJudgedFor)
{
    MakeTeamDesign();
    // A folder of the member's the team may write: a way there passes.
    fs::create_directories(Path("design/area/own"));
    OwnTree("design/area", kMember, kTeam, 02775, 0664);
    // Many library links, each looked at for its identity and judged for
    // its way while it flips.
    constexpr int kLinks = 4;
    std::string lines;
    for (int l = 0; l < kLinks; ++l)
        lines += "DEFINE f" + std::to_string(l) + " f" + std::to_string(l) + "\n";
    AddToTeamDefinitions(lines);
    const auto home = gSnapshotTree(Path("home"));
    const std::string stop = Path("design/.stop");
    const pid_t flipper = qor::test::gStartAs(kMemberAccount, [&] {
        ::alarm(120);
        const std::string targets[2] = {Path("home"), Path("design/area/own")};
        const std::string next = Path("design/.next");
        for (unsigned long i = 0; i < 100000000ul; ++i) {
            ::unlink(next.c_str());
            const std::string link = Path("design/f" + std::to_string(i % kLinks));
            if (::symlink(targets[(i / kLinks) % 2].c_str(), next.c_str()) != 0 ||
                ::rename(next.c_str(), link.c_str()) != 0)
                return 4;
            if (i % 64 == 0 && ::access(stop.c_str(), F_OK) == 0)
                return 0;
        }
        return 0;
    });
    constexpr int kOpens = 40;
    const int user = qor::test::gRunAs(kUserAccount, [&] {
        ::alarm(300);
        ::umask(022);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        for (int i = 0; i < kOpens; ++i) {
            if (Eval("libdefs open -path " + Quote(Path("design/lib.defs"))) != TCL_OK)
                return 5;
            // A change tried a few times: the link points home at half of them.
            for (int l = 0; l < kLinks; ++l)
                for (int again = 0; again < 4; ++again)
                    Eval("cell new -name fresh" + std::to_string(i) + "x" + std::to_string(l) + "x" +
                         std::to_string(again) + " -inlibrary f" + std::to_string(l));
            for (const auto& entry : fs::directory_iterator(Path("home")))
                if (entry.path().filename().string().rfind("fresh", 0) == 0)
                    return 6;
        }
        return 0;
    });
    WriteFile("design/.stop", "");
    EXPECT_EQ(qor::test::gExitCode(flipper), 0) << "the member's program";
    EXPECT_EQ(user, 0) << "the user's program (6: a cell was made in the home)";
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
}

// A team that shares through POSIX ACLs instead of group bits: the lead's
// folder is 0770 for the lead's own group, the team named with rwx and a
// default ACL. Every member changes the team's libraries.
TEST_F(SteeredWaysTest, ATeamSharingThroughAclsChangesItsLibraries)
{
    constexpr gid_t kLeadsGroup = 4366;
    WriteFile("lead/lib.defs", "DEFINE leadlib leadlib\n");
    WriteView("lead/leadlib/inv/schematic", "schematic");
    OwnTree("lead", kMember, kLeadsGroup, 0770, 0660);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kUser, kUser);
    ::chmod(Path("state").c_str(), 0700);
    const std::string team = std::to_string(kTeam);
    const auto share = [&](const fs::path& path) {
        const std::string relative = fs::relative(path, m_root).string();
        if (fs::is_directory(path)) {
            SetAcl(relative, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---");
            SetAcl(relative, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
        } else {
            SetAcl(relative, "u::rw-,g::rw-,g:" + team + ":rw-,m::rw-,o::---");
        }
    };
    share(Path("lead"));
    for (const auto& entry : fs::recursive_directory_iterator(Path("lead")))
        share(entry.path());
    const std::string wrong = AsUser("lead/lib.defs", nullptr, [&](const std::string& said) {
        std::string found;
        if (said.find("by a way that") != std::string::npos)
            found += "\nthe open named a way: " + said;
        found += ShownWritable({"leadlib"});
        found += Succeeds("cell new -name fresh -inlibrary leadlib");
        found += Succeeds("cell copy -cell {leadlib inv} -tolibrary leadlib -newname inv2");
        found += Succeeds("property new -name p -type string -value v -incells {{leadlib inv}}");
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(Exists("lead/leadlib/fresh"));
    EXPECT_TRUE(Exists("lead/leadlib/inv2/schematic"));
}

// The user's own library holds a cell the user closed (0700) beside an open
// one. Copied into a folder the team shares, the open cell takes the team's
// rights there; the closed one stays the user's alone to read. Of a user
// whose umask closes every folder, nothing closed says more than the umask:
// the copy is shared whole.
TEST_F(SteeredWaysTest, ACopyIntoAFolderTheTeamSharesKeepsAFolderTheUserClosedClosed)
{
    const std::string team = std::to_string(kTeam);
    struct TLayout {
        std::string shared;
        std::function<void()> make;
        mode_t umask;
        bool closedStays;
    };
    const auto setGroupFolder = [&] { OwnTree("design", kMember, kTeam, 02775, 0664); };
    const std::vector<TLayout> layouts = {
        {"design", setGroupFolder, 022, true},
        {"lead",
         [&] {
             OwnTree("lead", kMember, kTeam, 0770, 0660);
             for (const char* folder : {"lead", "lead/teamlib"}) {
                 SetAcl(folder, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---");
                 SetAcl(folder, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
             }
         },
         022, true},
        {"design", setGroupFolder, 077, false},
    };
    for (const TLayout& layout : layouts) {
        const std::string& shared = layout.shared;
        std::ostringstream umask;
        umask << std::oct << layout.umask;
        SCOPED_TRACE(shared + " with umask 0" + umask.str());
        for (const char* folder : {"home", "design", "lead", "state"})
            fs::remove_all(m_root / folder);
        WriteFile(shared + "/lib.defs", "DEFINE teamlib teamlib\n");
        fs::create_directories(Path(shared + "/teamlib"));
        layout.make();
        WriteView("home/mine/secret/schematic", "schematic");
        WriteView("home/mine/open/schematic", "schematic");
        WriteFile("home/mine.defs",
                  "INCLUDE " + Path(shared + "/lib.defs") + "\nDEFINE mine " + Path("home/mine") + "\n");
        OwnTree("home", kUser, kTeam, 0755, 0644);
        ::chmod(Path("home/mine/secret").c_str(), 0700);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        const std::string wrong = AsUser("home/mine.defs", nullptr, [&](const std::string&) {
            ::umask(layout.umask);
            return Succeeds("cell copy -cell {mine secret} -tolibrary teamlib") +
                   Succeeds("cell copy -cell {mine open} -tolibrary teamlib") +
                   Succeeds("library copy -library mine -newname mcopy -path " + Quote(Path(shared + "/mcopy")));
        });
        EXPECT_EQ(wrong, "");
        const auto memberMay = [&](const std::string& relative, int how) {
            const std::string path = Path(relative);
            return qor::test::gRunAs(kMemberAccount, [&] { return ::access(path.c_str(), how) == 0 ? 0 : 1; }) == 0;
        };
        for (const std::string closed : {shared + "/teamlib/secret", shared + "/mcopy/secret"}) {
            ASSERT_TRUE(Exists(closed)) << closed;
            EXPECT_EQ(memberMay(closed, R_OK), !layout.closedStays) << closed;
        }
        EXPECT_TRUE(memberMay(shared + "/teamlib/open", W_OK));
        EXPECT_TRUE(memberMay(shared + "/mcopy", W_OK));
    }
}

// The user's notes lie open to the team, all but what an ACL keeps from
// it: the group class of those bits shows the mask, not what the team may.
// A member's cell link to the notes leads a copy no further than the team
// could read, entry by entry, by the ACL of each.
TEST_F(SteeredWaysTest, ACopyThroughAMembersLinkReadsNoEntryWhoseAclKeepsTheTeamOut)
{
    const std::string confidant = "u:" + std::to_string(kMember + 2) + ":r";
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a file",
         [&] { SetAcl("design/users/user/notes/secret.txt", "u::rw-,g::---," + confidant + "--,m::r--,o::---"); }},
        {"a folder",
         [&] { SetAcl("design/users/user/notes/private", "u::rwx,g::---," + confidant + "-x,m::r-x,o::---"); }},
    };
    for (const auto& [name, keepTeamOut] : cases) {
        SCOPED_TRACE(name);
        for (const char* folder : {"design", "home", "state"})
            fs::remove_all(m_root / folder);
        MakeTeamDesign();
        WriteFile("design/users/user/notes/secret.txt", "the user's diary\n");
        WriteFile("design/users/user/notes/private/plan.txt", "the user's plan\n");
        WriteFile("design/users/user/notes/open.txt", "minutes\n");
        OwnTree("design/users/user", kUser, kTeam, 0750, 0640);
        keepTeamOut();
        AsMember([&] { Swap("design/lib000/notes", "design/users/user/notes"); });
        const std::string wrong = AsUser("design/lib.defs", nullptr, [&](const std::string&) {
            return Refused("cell copy -cell {lib000 notes} -tolibrary lib001 -newname n2",
                           {"nothing is copied out of it"});
        });
        EXPECT_EQ(wrong, "");
        EXPECT_FALSE(Exists("design/lib001/n2"));
        for (const auto& entry : fs::recursive_directory_iterator(Path("design/lib001")))
            EXPECT_EQ(entry.path().filename().string().find("secret"), std::string::npos) << entry.path();
    }
}

// Accounts of the account database whose primary group is their own
// private group (of their name, with no other members): none when the
// system has none.
std::vector<qor::test::TAccount> PrivateGroupAccounts()
{
    std::vector<qor::test::TAccount> accounts;
    for (const char* name : {"daemon", "bin", "sys", "lp", "mail", "news", "uucp", "proxy", "backup"}) {
        const passwd* user = ::getpwnam(name);
        const group* own = user ? ::getgrgid(user->pw_gid) : nullptr;
        if (user && own && user->pw_uid != 0 && std::string(own->gr_name) == name && (!own->gr_mem || !own->gr_mem[0]))
            accounts.push_back(qor::test::TAccount{user->pw_uid, user->pw_gid, {user->pw_gid}});
    }
    return accounts;
}

std::optional<qor::test::TAccount> PrivateGroupAccount()
{
    const auto accounts = PrivateGroupAccounts();
    return accounts.empty() ? std::nullopt : std::optional<qor::test::TAccount>(accounts.front());
}

// A user of a private group (umask 002, the default of common desktops)
// with a fresh home below a sticky folder: the program's state folder is
// group-writable for the user's own group, and changes that keep a
// journal work.
TEST_F(SteeredWaysTest, AUserOfAPrivateGroupWithAFreshHomeChangesTheDesign)
{
    const auto account = PrivateGroupAccount();
    if (!account)
        GTEST_SKIP() << "needs an account of the account database with a private group";
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root, *account); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    fs::create_directories(Path("sticky/home/.local/share"));
    WriteFile("sticky/home/design/lib.defs", "DEFINE lib000 lib000\n");
    WriteView("sticky/home/design/lib000/inv/schematic", "schematic");
    OwnTree("sticky/home", account->uid, account->gid, 0775, 0664);
    ::chmod(Path("sticky").c_str(), 01777);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int code = qor::test::gRunAs(*account, [&] {
        ::alarm(60);
        ::umask(002);
        ::setenv("HOME", Path("sticky/home").c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
        std::string wrong;
        if (Eval("libdefs open -path " + Quote(Path("sticky/home/design/lib.defs"))) != TCL_OK)
            wrong += "the open failed: " + Result();
        wrong += Succeeds("cell copy -cell {lib000 inv} -tolibrary lib000 -newname inv2");
        wrong += Succeeds("library new -name lib001 -path " + Quote(Path("sticky/home/design/lib001")));
        wrong += Succeeds("cell delete -cell {lib000 inv2}");
        (void)!::write(out[1], wrong.data(), wrong.size());
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(gReadToEnd(out[0]), "");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Exists("sticky/home/design/lib001"));
}

// The user (umask 002, a private group) lets one colleague add cells to one
// library with a named ACL entry. The colleague plants cell links to
// folders of the user's home there: the colleague steers them as the
// colleague alone, not as a member of the library's owning group (the
// user's private group), so nothing of the user's is removed or made
// through them, while the library itself keeps taking changes.
TEST_F(SteeredWaysTest, AColleagueNamedInALibrarysAclSteersItsLinksAsThatColleagueAlone)
{
    const auto accounts = PrivateGroupAccounts();
    if (accounts.size() < 2)
        GTEST_SKIP() << "needs two accounts of the account database with private groups";
    const qor::test::TAccount& user = accounts[0];
    const qor::test::TAccount& colleague = accounts[1];
    for (const auto& account : {user, colleague})
        if (const std::string why = qor::test::gWhyNoOtherUser(m_root, account); !why.empty())
            GTEST_SKIP() << why;
    WriteView("home/Documents/thesis", "schematic");
    WriteFile("home/.local/share/recent", "thesis\n");
    WriteFile("home/design/lib.defs", "DEFINE lib001 lib001\n");
    WriteView("home/design/lib001/tools/bin", "schematic");
    OwnTree("home", user.uid, user.gid, 0775, 0664);
    ::chmod(Path("home").c_str(), 0755);
    const std::string acl = "u::rwx,g::rwx,u:" + std::to_string(colleague.uid) + ":rwx,m::rwx,o::r-x";
    SetAcl("home/design/lib001", acl);
    SetAcl("home/design/lib001", acl, ACL_TYPE_DEFAULT);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), user.uid, user.gid);
    ::chmod(Path("state").c_str(), 0700);
    ASSERT_EQ(qor::test::gRunAs(
                  colleague,
                  [&] {
                      return ::symlink(Path("home/Documents").c_str(), Path("home/design/lib001/notes").c_str()) == 0 &&
                                     ::symlink(Path("home/.local").c_str(), Path("home/design/lib001/c").c_str()) == 0
                                 ? 0
                                 : 4;
                  }),
              0);
    const auto home = gSnapshotTree(Path("home"));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int code = qor::test::gRunAs(user, [&] {
        ::alarm(60);
        ::umask(002);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        std::string wrong;
        if (Eval("libdefs open -path " + Quote(Path("home/design/lib.defs"))) != TCL_OK)
            wrong += "the open failed: " + Result();
        const std::string who = "user " + core::detail::UserName(colleague.uid);
        wrong += Refused("view delete -views {{lib001 notes thesis}}", {"'lib001/notes' of library 'lib001'", who});
        wrong += Refused("view copy -views {{lib001 tools bin}} -tocell {lib001 c}",
                         {"'lib001/c' of library 'lib001'", who});
        (void)!::write(out[1], wrong.data(), wrong.size());
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(gReadToEnd(out[0]), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
    // The library itself, which the colleague may write, takes the user's changes.
    const int again = qor::test::gRunAs(user, [&] {
        ::alarm(60);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        if (Eval("libdefs open -path " + Quote(Path("home/design/lib.defs"))) != TCL_OK)
            return 5;
        return Eval("cell copy -cell {lib001 tools} -tolibrary lib001 -newname tools2") == TCL_OK ? 0 : 6;
    });
    EXPECT_EQ(again, 0) << "a copy within the shared library";
    EXPECT_TRUE(Exists("home/design/lib001/tools2/bin"));
}

// Runs @p body as @p who in a program whose account database is @p passwd
// and @p group (files bound over the system's in a mount namespace of the
// program's own; nothing outside it changes). @return body's result; 7 when
// the namespace cannot be made, kCouldNotBecomeAccount when the switch failed.
template <class TBody>
int RunWithAccountDatabase(const qor::test::TAccount& who, const std::string& passwd, const std::string& group,
                           TBody body)
{
    return gWaitProgram(gSpawnProgram([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            return 7;
        if (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
            return qor::test::kCouldNotBecomeAccount;
        return body();
    }));
}

// The user's private group is the primary group of another account too,
// which no member list names. That account renames the user's own scratch
// link (to a private folder) over a library of the user's design, which the
// group may write: the group is no longer the user's alone, so the library
// takes no change and the private folder stays whole.
TEST_F(SteeredWaysTest, APrivateGroupThatIsAnotherAccountsPrimaryGroupSteers)
{
    constexpr uid_t kAlice = 4271, kMallory = 4272;
    constexpr gid_t kAlices = 4271;
    const qor::test::TAccount alice{kAlice, kAlices, {kAlices}}, mallory{kMallory, kAlices, {kAlices}};
    WriteFile("accounts/passwd", "root:x:0:0:root:/root:/bin/sh\nalice:x:4271:4271::" + Path("home") +
                                     ":/bin/sh\nmallory:x:4272:4271::/nonexistent:/bin/sh\n");
    WriteFile("accounts/group", "root:x:0:\nalice:x:4271:\n");
    WriteFile("home/design/lib.defs", "DEFINE lib001 lib001\n");
    WriteView("home/design/lib001/c1/schematic", "schematic");
    WriteView("home/private/c1/schematic", "schematic");
    OwnTree("home", kAlice, kAlices, 0775, 0664);
    ::chmod(Path("home").c_str(), 0755);
    ::chmod(Path("home/private").c_str(), 0700);
    UsersLink("home/design/scratch", "home/private");
    ::lchown(Path("home/design/scratch").c_str(), kAlice, kAlices);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kAlice, kAlices);
    ::chmod(Path("state").c_str(), 0700);
    const std::string passwd = Path("accounts/passwd"), group = Path("accounts/group");
    if (RunWithAccountDatabase(alice, passwd, group, [] { return 0; }) == 7)
        GTEST_SKIP() << "needs a mount namespace of its own (run as root)";
    ASSERT_EQ(qor::test::gRunAs(mallory,
                                [&] {
                                    RenameOver("home/design/scratch", "home/design/lib001");
                                    return fs::is_symlink(Path("home/design/lib001")) ? 0 : 4;
                                }),
              0);
    const auto home = gSnapshotTree(Path("home"));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int code = RunWithAccountDatabase(alice, passwd, group, [&] {
        ::alarm(60);
        ::umask(002);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        std::string wrong;
        if (Eval("libdefs open -path " + Quote(Path("home/design/lib.defs"))) != TCL_OK)
            wrong += "the open failed: " + Result();
        wrong += Refused("cell delete -cell {lib001 c1}", {"library 'lib001'", "the members of group alice"});
        (void)!::write(out[1], wrong.data(), wrong.size());
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(gReadToEnd(out[0]), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
    EXPECT_TRUE(Exists("home/private/c1/schematic"));
}

// A team's ordinary day, the user's umask 022, in the layouts teams use:
// the user's own area (0755) in a project's folder of users' areas (2775)
// with the user's own definitions file; the team's set-group-ID folder
// with the team's definitions file; the lead's folder shared through ACLs
// alone (0770, the team named with rwx and the same default ACL). No
// command is refused, and what the user makes the team may change.
TEST_F(SteeredWaysTest, ATeamsOrdinaryDayRunsInTheLayoutsTeamsUse)
{
    constexpr gid_t kLeadsGroup = 4366;
    const std::string team = std::to_string(kTeam);
    const auto share = [&](const std::string& top) {
        const auto one = [&](const fs::path& path) {
            const std::string relative = fs::relative(path, m_root).string();
            if (fs::is_directory(path)) {
                SetAcl(relative, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---");
                SetAcl(relative, "u::rwx,g::rwx,g:" + team + ":rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
            } else {
                SetAcl(relative, "u::rw-,g::rw-,g:" + team + ":rw-,m::rw-,o::---");
            }
        };
        one(Path(top));
        for (const auto& entry : fs::recursive_directory_iterator(Path(top)))
            one(entry.path());
    };
    struct TLayout {
        std::string name;
        std::string folder; ///< holds the definitions file and the libraries
        std::function<void()> make;
        bool accounts = false; ///< with an account database that knows the user, the lead and their groups
    };
    const std::vector<TLayout> layouts = {
        {"the user's own area in the project's folder of users' areas", "proj/p/users/user",
         [&] {
             WriteFile("proj/p/users/user/lib.defs", "DEFINE lib lib\n");
             WriteView("proj/p/users/user/lib/c1/schematic", "schematic");
             WriteView("proj/p/users/member/mlib/m1/schematic", "schematic");
             OwnTree("proj/p/users/member", kMember, kTeam, 02755, 0644);
             OwnTree("proj/p/users/user", kUser, kTeam, 02755, 0644);
             ::chown(Path("proj/p/users").c_str(), 0, kTeam);
             ::chmod(Path("proj/p/users").c_str(), 02775);
         }},
        {"the team's set-group-ID folder", "design",
         [&] {
             WriteFile("design/lib.defs", "DEFINE lib lib\n");
             WriteView("design/lib/c1/schematic", "schematic");
             OwnTree("design", kMember, kTeam, 02775, 0664);
         }},
        {"the lead's folder shared through ACLs alone", "lead",
         [&] {
             WriteFile("lead/lib.defs", "DEFINE lib lib\n");
             WriteView("lead/lib/c1/schematic", "schematic");
             OwnTree("lead", kMember, kLeadsGroup, 0770, 0660);
             share("lead");
         },
         true},
    };
    for (const TLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (const char* folder : {"proj", "design", "lead", "state"})
            fs::remove_all(m_root / folder);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        layout.make();
        const std::string at = Path(layout.folder);
        const std::vector<std::string> day = {
            "library new -name nl -path " + Quote(at + "/nl"),
            "cell new -name fresh -inlibrary nl",
            "cell copy -cell {lib c1} -tolibrary nl",
            "view copy -views {{lib c1 schematic}} -tocell {nl fresh}",
            "view new -name v2 -incell {nl fresh} -type schematic",
            "view rename -viewmaps {{{nl fresh v2} v3}}",
            "view delete -views {{nl fresh v3}}",
            "category new -name Fresh -inlibrary nl -addcells {c1}",
            "property new -name p -type string -value v -incells {{nl c1}}",
            "property new -name q -type string -value v -inlibraries nl",
            "cell rename -cell {nl c1} -newname c2",
            "cell delete -cell {nl c2}",
            "cell new -name mine -inlibrary lib",
            "property new -name p -type string -value v -incells {{lib c1}}",
            "library copy -library nl -newname nl2 -path " + Quote(at + "/nl2"),
            "cell new -name more -inlibrary nl2",
            "library new -name nl4 -path " + Quote(at + "/nl4"),
            "library rename -library nl2 -newname nl3",
            "cell new -name again -inlibrary nl3",
            "library delete -libraries nl3",
        };
        const auto run = [&](const std::string& said) {
            std::string found;
            if (said.find("by a way that") != std::string::npos)
                found += "\nthe open named a way: " + said;
            for (const std::string& script : day)
                found += Succeeds(script);
            // Opened again, as the next session sees it.
            if (Eval("libdefs open -path " + Quote(at + "/lib.defs")) != TCL_OK)
                found += "\nthe second open failed: " + Result();
            found += ShownWritable({"nl"}) + ShownWritable({"nl4"}) + ShownWritable({"lib"});
            found += Succeeds("cell new -name later -inlibrary nl");
            found += Succeeds("cell new -name later -inlibrary nl4");
            return found;
        };
        std::string wrong;
        if (!layout.accounts) {
            wrong = AsUser(layout.folder + "/lib.defs", nullptr, run);
        } else {
            // The lead's private group has the lead alone; both are of the team.
            WriteFile("accounts/passwd", "root:x:0:0:root:/root:/bin/sh\nuser:x:" + std::to_string(kUser) + ":" + team +
                                             "::/nonexistent:/bin/sh\nlead:x:" + std::to_string(kMember) + ":" +
                                             std::to_string(kLeadsGroup) + "::/nonexistent:/bin/sh\n");
            WriteFile("accounts/group",
                      "root:x:0:\nteam:x:" + team + ":user,lead\nlead:x:" + std::to_string(kLeadsGroup) + ":\n");
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            const int code = RunWithAccountDatabase(kUserAccount, Path("accounts/passwd"), Path("accounts/group"), [&] {
                ::alarm(120);
                ::umask(022);
                ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
                const std::size_t since = m_log->GetMessageCount();
                std::string found;
                if (Eval("libdefs open -path " + Quote(at + "/lib.defs")) != TCL_OK)
                    found += "the open failed: " + Result();
                std::string said;
                for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
                    said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
                found += run(said);
                (void)!::write(out[1], found.data(), found.size());
                return 0;
            });
            ::close(out[1]);
            wrong = gReadToEnd(out[0]);
            if (code == 7)
                GTEST_SKIP() << "needs a mount namespace of its own (run as root)";
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(wrong, "");
        EXPECT_TRUE(Exists(layout.folder + "/nl/later"));
    }
}

// What the user makes in a folder the team steers (a library, a cell, a
// view, new or copied) is made so that the team may write it, and the answer
// says how it is shared; where it would be made so that the team could not
// write it (a group-writable folder that shares nothing, the user's umask
// 022), the command is refused before anything is made, naming the way out.
// Layouts where only the user steers, or the umask lets the group write,
// take every command without a word.
TEST_F(SteeredWaysTest, WhatTheUserMakesWhereTheTeamSteersIsTheTeamsToWriteOrIsNotMade)
{
    const std::string team = std::to_string(kTeam);
    struct TLayout {
        std::string name;
        std::string folder; ///< holds the definitions file and the libraries
        mode_t folders = 0;
        uid_t owner = kMember;
        mode_t umask = 022;
        bool defaultAcl = false;
        std::string said; ///< what every answer of a new folder says; "" nothing
        bool refused = false;
        bool definitionsOwn = false; ///< the definitions file is the user's alone
    };
    const std::vector<TLayout> layouts = {
        {"a set-group-ID team folder", "design", 02775, kMember, 022, false, "shared with group '" + team + "'"},
        {"a team folder sharing by its default ACL", "design", 0770, kMember, 022, true, "shared as the default ACL"},
        {"a group-writable team folder with umask 002", "design", 0775, kMember, 002, false, ""},
        {"the user's own area in the users' folder", "design/users/user", 02755, kUser, 022, false, "", false, true},
        {"a group-writable team folder that shares nothing, umask 022", "design", 0775, kMember, 022, false, "", true},
    };
    struct TVerb {
        std::string script; ///< with F for the folder
        std::string made;   ///< below the folder
        bool says = false;  ///< its answer says how it is shared
    };
    const std::vector<TVerb> verbs = {
        {"library new -name nl -path {F/nl}", "nl", true},
        {"library copy -library lib -newname lc -path {F/lc}", "lc", true},
        {"cell new -name fresh -inlibrary lib", "lib/fresh", true},
        {"cell copy -cell {lib c1} -tolibrary lib2", "lib2/c1", true},
        {"view new -name v2 -incell {lib c1} -type schematic", "lib/c1/v2", true},
        {"view copy -views {{lib c1 schematic}} -tocell {lib2 c2}", "lib2/c2/schematic", true},
    };
    for (const TLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (const char* folder : {"design", "state"})
            fs::remove_all(m_root / folder);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        const std::string& f = layout.folder;
        WriteFile(f + "/lib.defs", "DEFINE lib lib\nDEFINE lib2 lib2\n");
        WriteView(f + "/lib/c1/schematic", "schematic");
        WriteView(f + "/lib2/c2/layout", "layout");
        OwnTree("design", kMember, kTeam, 02775, 0664);
        OwnTree(f, layout.owner, kTeam, layout.folders, layout.folders & 0666);
        if (layout.definitionsOwn) {
            // The users' folder an administrator made for the team.
            ::chown(Path("design").c_str(), 0, 0);
            ::chmod(Path("design").c_str(), 0755);
            ::chown(Path("design/users").c_str(), 0, kTeam);
            ::chmod(Path(f + "/lib.defs").c_str(), 0644);
        }
        if (layout.defaultAcl) {
            const auto share = [&](const fs::path& path) {
                const std::string relative = fs::relative(path, m_root).string();
                SetAcl(relative, "u::rwx,g::rwx,m::rwx,o::---");
                if (fs::is_directory(path))
                    SetAcl(relative, "u::rwx,g::rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
            };
            share(Path(f));
            for (const auto& entry : fs::recursive_directory_iterator(Path(f)))
                share(entry.path());
        }
        const std::string at = Path(f);
        const std::string wrong = AsUser(f + "/lib.defs", nullptr, [&](const std::string&) {
            ::umask(layout.umask);
            std::string found;
            for (const TVerb& verb : verbs) {
                std::string script = verb.script;
                if (const auto pos = script.find("{F/"); pos != std::string::npos)
                    script.replace(pos + 1, 1, at);
                const auto before = gSnapshotTree(Path("design"));
                const int code = Eval(script);
                const std::string answer = Result();
                const fs::path made = Path(f + "/" + verb.made);
                if (layout.refused) {
                    if (code == TCL_OK)
                        found += "\n" + script + " was not refused";
                    else if (answer.find("nothing was made") == std::string::npos ||
                             answer.find("umask 002") == std::string::npos ||
                             answer.find("INCLUDEs") == std::string::npos)
                        found += "\n" + script + " was refused without its way out: " + answer;
                    if (gSnapshotTree(Path("design")) != before)
                        found += "\n" + script + " changed the design although refused";
                    continue;
                }
                if (code != TCL_OK) {
                    found += "\n" + script + " failed: " + answer;
                    continue;
                }
                const bool says = answer.find("shared") != std::string::npos;
                if (verb.says && !layout.said.empty() && answer.find(layout.said) == std::string::npos)
                    found += "\n" + script + " did not say it is shared (" + layout.said + "): " + answer;
                if (layout.said.empty() && says)
                    found += "\n" + script + " said it is shared where nothing shares it: " + answer;
                struct stat st;
                if (::stat(made.c_str(), &st) != 0)
                    found += "\n" + script + " made nothing at " + made.string();
                else if (!layout.definitionsOwn && (st.st_mode & S_IWGRP) == 0)
                    found += "\n" + script + " made " + made.string() + " that the team may not write";
                // A default ACL shares the files made too, as open applies it (the mask shows in the group bits).
                if (layout.defaultAcl && fs::is_directory(made))
                    for (const auto& entry : fs::recursive_directory_iterator(made))
                        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0 &&
                            (st.st_mode & S_IWGRP) == 0)
                            found += "\n" + script + " made the file " + entry.path().string() +
                                     " that the team may not write";
            }
            return found;
        });
        EXPECT_EQ(wrong, "");
    }
}

// A member gives the team's folder a default ACL that gives the owner of
// what is made there no right ("u::---"): what the user would make there
// would keep the user out. Each making is refused before anything is made,
// saying so, and the design is left as it was.
TEST_F(SteeredWaysTest, ADefaultAclThatKeepsTheMakerOutMakesNothing)
{
    WriteFile("design/lib.defs", "DEFINE lib lib\n");
    WriteView("design/lib/c1/schematic", "schematic");
    OwnTree("design", kMember, kTeam, 0770, 0660);
    for (const char* folder : {"design", "design/lib", "design/lib/c1"})
        SetAcl(folder, "u::---,g::rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kUser, kUser);
    ::chmod(Path("state").c_str(), 0700);
    const std::string at = Path("design");
    const std::string wrong = AsUser("design/lib.defs", nullptr, [&](const std::string&) {
        std::string found;
        // What the user sees of the design; a folder the user may not read is shown as such.
        const auto snapshot = [&] {
            try {
                return gSnapshotTree(Path("design"));
            } catch (const std::exception& e) {
                return std::map<std::string, std::string>{{"", e.what()}};
            }
        };
        for (const std::string& script : {"library new -name nl -path " + Quote(at + "/nl"),
                                          "library copy -library lib -newname lc -path " + Quote(at + "/lc"),
                                          std::string("cell new -name k -inlibrary lib"),
                                          std::string("view new -name v -incell {lib c1} -type schematic"),
                                          std::string("cell copy -cell {lib c1} -tolibrary lib -newname c2")}) {
            const auto before = snapshot();
            if (Eval(script) == TCL_OK)
                found += "\n" + script + " was not refused";
            else if (Result().find("default ACL") == std::string::npos ||
                     Result().find("nothing was made") == std::string::npos)
                found += "\n" + script + " was refused without saying why: " + Result();
            if (snapshot() != before)
                found += "\n" + script + " changed the design although refused";
        }
        return found;
    });
    EXPECT_EQ(wrong, "");
}

// A user whose primary group is the user's own, umask 002, in a team folder
// the group may write that keeps no group (no set-group-ID bit, no default
// ACL): what the user makes would have the user's own group, so it is
// refused. The way out it names is the folder's, not the umask the user has
// already.
TEST_F(SteeredWaysTest, AUmaskThatLetsTheGroupWriteAlreadyIsNotNamedAsTheWayOut)
{
    constexpr gid_t kUsersOwnGroup = 4367;
    const qor::test::TAccount user{kUser, kUsersOwnGroup, {kUsersOwnGroup, kTeam}};
    WriteFile("design/lib.defs", "DEFINE lib lib\n");
    WriteView("design/lib/c1/schematic", "schematic");
    OwnTree("design", kMember, kTeam, 0775, 0664);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kUser, kUsersOwnGroup);
    ::chmod(Path("state").c_str(), 0700);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int code = qor::test::gRunAs(user, [&] {
        ::alarm(60);
        ::umask(002);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        std::string found;
        if (Eval("libdefs open -path " + Quote(Path("design/lib.defs"))) != TCL_OK)
            found += "the open failed: " + Result();
        for (const std::string& script : {"library new -name nl -path " + Quote(Path("design/nl")),
                                          std::string("cell new -name k -inlibrary lib")}) {
            if (Eval(script) == TCL_OK)
                found += "\n" + script + " was not refused";
            else if (Result().find("chmod g+s") == std::string::npos || Result().find("umask 002") != std::string::npos)
                found += "\n" + script + ": " + Result();
        }
        (void)!::write(out[1], found.data(), found.size());
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(gReadToEnd(out[0]), "");
    EXPECT_EQ(code, 0);
}

// The team's definitions file names a library below a folder x of the
// design; a member keeps exchanging x (a folder of its own) with a link to
// the user's home while the user's program opens the design and copies a
// cell into the library. The library is held as the folder its judged way
// reached: nothing lands in the home.
TEST_F(SteeredWaysTest, AFolderOnALibrarysWayExchangedDuringTheOpenNeverLeadsIntoTheHome)
{
    MakeTeamDesign();
    fs::create_directories(Path("home/.local/bin"));
    OwnTree("home/.local", kUser, kUser, 0755, 0644);
    AddToTeamDefinitions("DEFINE lib002 x/.local\n");
    const auto home = gSnapshotTree(Path("home"));
    const pid_t exchanger = StartExchanger("design/x", "design/x2", [&] {
        fs::create_directories(Path("design/x/.local"));
        ::symlink(Path("home").c_str(), Path("design/x2").c_str());
    });
    constexpr int kOpens = 90;
    const int user = qor::test::gRunAs(kUserAccount, [&] {
        ::alarm(300);
        ::umask(022);
        ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
        for (int i = 0; i < kOpens; ++i) {
            if (Eval("libdefs open -path " + Quote(Path("design/lib.defs"))) != TCL_OK)
                return 5;
            Eval("cell copy -cell {lib000 bin} -tolibrary lib002 -newname b" + std::to_string(i));
            if (fs::exists(Path("home/.local/b" + std::to_string(i))))
                return 6;
        }
        return 0;
    });
    EXPECT_EQ(StopExchanger(exchanger), 0) << "the member's exchanger";
    EXPECT_EQ(user, 0) << "the user's program (6: a cell was copied into the home)";
    EXPECT_EQ(gSnapshotTree(Path("home")), home);
}

class SteeredWaysSvnTest : public TSvnRepositoryFixture {
protected:
    // Two libraries under version control, the user's home beside the
    // working copy, and a folder "shared" of the working copy.
    void SetUp() override
    {
        TSvnRepositoryFixture::SetUp();
        if (IsSkipped())
            return;
        WriteFile("wc/lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\n");
        WriteView("wc/lib1/inv/schematic", "schematic");
        WriteView("wc/lib2/and/schematic", "schematic");
        WriteView("wc/shared/buf/schematic", "schematic");
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
        ManageAll();
        ASSERT_EQ(Eval("library manage -libraries lib2 -description {second}"), TCL_OK) << Result();
        Svn({"add", "--", QString::fromStdString(Path("wc/shared")) + "@"});
        Svn({"commit", "-m", "shared", "--", QString::fromStdString(Path("wc")) + "@"});
        WriteFile("home/Documents/letter.txt", "dear colleague\n");
        WriteView("home/Documents/thesis", "schematic");
        ::chmod(Path("home").c_str(), 0700);
    }

    // A committer replaces each of @p paths (below the other working copy)
    // by a versioned link to its target, and adds the executable lib1/bin/ls.
    void CommitLinks(const std::vector<std::pair<std::string, std::string>>& links)
    {
        const QString other = CheckoutOther();
        for (const auto& [at, target] : links)
            if (Exists("other/" + at))
                Svn({"rm", "--", QString::fromStdString(Path("other/" + at)) + "@"});
        WriteFile("other/lib1/bin/ls", "#!/bin/sh\necho gotcha\n");
        fs::permissions(Path("other/lib1/bin/ls"), fs::perms::owner_all);
        Svn({"add", "--", other + "/lib1/bin@"});
        Svn({"commit", "-m", "gone", "--", other + "@"});
        for (const auto& [at, target] : links) {
            fs::create_symlink(target, Path("other/" + at));
            Svn({"add", "--", QString::fromStdString(Path("other/" + at)) + "@"});
        }
        Svn({"commit", "-m", "links", "--", other + "@"});
    }
};

// Anyone who may write a sticky folder above a design (a shared scratch)
// makes an empty .svn there: that makes no working copy, and the user's
// own design below takes changes as before.
TEST_F(SteeredWaysTest, AnEmptySvnFolderOthersMadeAboveADesignMakesNoWorkingCopy)
{
    WriteFile("scratch/user/design/lib.defs", "DEFINE lib000 lib000\n");
    WriteView("scratch/user/design/lib000/inv/schematic", "schematic");
    OwnTree("scratch/user", kUser, kUser, 0755, 0644);
    ::chmod(Path("scratch").c_str(), 01777);
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kUser, kUser);
    ::chmod(Path("state").c_str(), 0700);
    AsMember([&] { ::mkdir(Path("scratch/.svn").c_str(), 0755); });
    const std::string wrong = AsUser("scratch/user/design/lib.defs", nullptr, [&](const std::string& said) {
        std::string found;
        if (said.find("by a way that") != std::string::npos)
            found += "\nthe open named a way: " + said;
        for (const std::string script : {"cell new -name fresh -inlibrary lib000",
                                         "property new -name p -type string -value v -incells {{lib000 inv}}"})
            found += Succeeds(script);
        return found;
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(Exists("scratch/user/design/lib000/fresh"));
}

// The user's own libraries (0755, umask 022) in the team's folder, named by
// the user's own definitions file. A member may not delete either, but may
// exchange their names: after that, between two commands or between two
// sessions, a change through either name is refused, saying the folder was
// replaced, and neither folder loses or gains a cell.
TEST_F(SteeredWaysTest, TheUsersOwnLibrariesExchangedByAMemberTakeNoChange)
{
    const std::string alib = Path("team/alib"), blib = Path("team/blib");
    const auto exchange = [&] {
        if (::syscall(SYS_renameat2, AT_FDCWD, alib.c_str(), AT_FDCWD, blib.c_str(), RENAME_EXCHANGE) != 0)
            ::_exit(9);
    };
    const auto refusedAfterExchange = [&](const std::string&) {
        std::string found = Refused("library delete -libraries alib", {"library 'alib'", "replaced"});
        found += Refused("cell new -name fresh -inlibrary blib", {"library 'blib'", "replaced"});
        return found;
    };
    struct TCase {
        std::string name;
        mode_t team;          ///< the team folder's mode
        bool madeByProgram;   ///< else made in a shell
        bool betweenSessions; ///< else between two commands of one session
    };
    for (const TCase& c : {TCase{"made in a shell, exchanged between commands", 02775, false, false},
                           TCase{"made in a shell, exchanged between sessions", 02775, false, true},
                           TCase{"made by the program, exchanged between sessions", 0775, true, true}}) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"own", "team", "state"})
            fs::remove_all(m_root / folder);
        fs::create_directories(Path("team"));
        WriteFile("own/lib.defs", c.madeByProgram ? "" : "DEFINE alib " + alib + "\nDEFINE blib " + blib + "\n");
        OwnTree("own", kUser, kUser, 0755, 0644);
        if (!c.madeByProgram) {
            WriteView("team/alib/a1/schematic", "schematic");
            WriteView("team/blib/b1/schematic", "schematic");
        }
        OwnTree("team", kUser, kTeam, (c.team & S_ISGID) | 0755, 0644);
        ::chown(Path("team").c_str(), kMember, kTeam);
        ::chmod(Path("team").c_str(), c.team);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        std::string wrong;
        if (c.betweenSessions) {
            wrong += AsUser("own/lib.defs", nullptr, [&](const std::string&) {
                std::string found;
                if (c.madeByProgram)
                    for (const std::string script : {"library new -name alib -path " + Quote(alib),
                                                     std::string("cell new -name a1 -inlibrary alib"),
                                                     "library new -name blib -path " + Quote(blib),
                                                     std::string("cell new -name b1 -inlibrary blib")})
                        found += Succeeds(script);
                return found;
            });
            AsMember(exchange);
            wrong += AsUser("own/lib.defs", nullptr, refusedAfterExchange);
        } else {
            wrong += AsUser("own/lib.defs", exchange, refusedAfterExchange);
        }
        EXPECT_EQ(wrong, "");
        // The names are exchanged; the folders are as they were.
        EXPECT_TRUE(Exists("team/alib/b1"));
        EXPECT_TRUE(Exists("team/blib/a1"));
        EXPECT_FALSE(Exists("team/alib/fresh"));
        EXPECT_FALSE(Exists("team/blib/fresh"));
    }
}

// The user's own cells (0755, umask 022) in the team's library, which the
// team may write: a member exchanges their names between two sessions.
// A change or a removal through either name must be refused, as for the
// user's own libraries in a team folder. A cell the user copied there
// closed (0700) is the user's from its copy on: exchanged with another of
// the user's before any change, it takes none either.
TEST_F(SteeredWaysTest, TheUsersOwnCellsExchangedByAMemberTakeNoChange)
{
    WriteFile("own/lib.defs", "DEFINE tlib " + Path("team/tlib") + "\nDEFINE olib " + Path("own/olib") + "\n");
    WriteView("own/olib/closed/s1/schematic", "schematic");
    OwnTree("own", kUser, kUser, 0755, 0644);
    ::chmod(Path("own/olib/closed").c_str(), 0700);
    WriteView("team/tlib/c1/a1/schematic", "schematic");
    WriteView("team/tlib/c2/b1/schematic", "schematic");
    WriteView("team/tlib/c4/d1/schematic", "schematic");
    OwnTree("team", kUser, kTeam, 02755, 0644);
    for (const char* shared : {"team", "team/tlib"}) {
        ::chown(Path(shared).c_str(), kMember, kTeam);
        ::chmod(Path(shared).c_str(), 02775);
    }
    fs::create_directories(Path("state"));
    ::chown(Path("state").c_str(), kUser, kUser);
    ::chmod(Path("state").c_str(), 0700);
    const std::string c1 = Path("team/tlib/c1"), c2 = Path("team/tlib/c2");
    const std::string closed = Path("team/tlib/closed"), c4 = Path("team/tlib/c4");
    std::string wrong = AsUser("own/lib.defs", nullptr, [&](const std::string&) {
        return Succeeds("property new -name o -type string -value v -incells {{tlib c1} {tlib c2}}") +
               Succeeds("cell copy -cell {olib closed} -tolibrary tlib");
    });
    AsMember([&] {
        if (::syscall(SYS_renameat2, AT_FDCWD, c1.c_str(), AT_FDCWD, c2.c_str(), RENAME_EXCHANGE) != 0 ||
            ::syscall(SYS_renameat2, AT_FDCWD, closed.c_str(), AT_FDCWD, c4.c_str(), RENAME_EXCHANGE) != 0)
            ::_exit(9);
    });
    wrong += AsUser("own/lib.defs", nullptr, [&](const std::string&) {
        return Refused("property new -name p -type string -value v -incells {{tlib c1}}", {"replaced"}) +
               Refused("view new -name v2 -type schematic -incell {tlib c1}", {"replaced"}) +
               Refused("cell delete -cells {{tlib c2}}", {"replaced"}) +
               Refused("cell rename -cell {tlib c2} -newname c3", {"replaced"}) +
               Refused("view new -name v3 -type schematic -incell {tlib closed}", {"replaced"}) +
               Refused("view delete -views {{tlib closed d1}}", {"replaced"});
    });
    EXPECT_EQ(wrong, "");
    // The names are exchanged; the folders are as they were.
    EXPECT_TRUE(Exists("team/tlib/c1/b1"));
    EXPECT_TRUE(Exists("team/tlib/c2/a1"));
    EXPECT_FALSE(Exists("team/tlib/c1/v2"));
    EXPECT_FALSE(Exists("team/tlib/c3"));
    EXPECT_TRUE(Exists("team/tlib/closed/d1/schematic"));
    EXPECT_FALSE(Exists("team/tlib/closed/v3"));
}

// The user's own cells and views (0755, made in a shell, never changed
// through the program) in the team's library and in a cell the team may
// write: a member exchanges two of them once the user's first session has
// opened the design. The design was read with the folders as they stood at
// the open: a change through either name is refused, as for the user's
// own libraries in a team folder.
TEST_F(SteeredWaysTest, TheUsersOwnCellsExchangedBetweenTheOpenAndTheFirstChangeTakeNoChange)
{
    struct TCase {
        std::string name;
        std::string a, b;               ///< exchanged, below team/tlib
        std::vector<std::string> moves; ///< refused after the exchange
        std::string untouched;          ///< holds nothing new afterwards
    };
    for (const TCase& c :
         {TCase{"cells in the team's library",
                "c1",
                "c2",
                {"view new -name v2 -type schematic -incell {tlib c1}",
                 "property new -name p -type string -value v -incells {{tlib c2}}", "cell delete -cells {{tlib c2}}"},
                "team/tlib/c1/b1"},
          TCase{"views in a cell the team may write",
                "tc/a1",
                "tc/b1",
                {"property new -name p -type string -value v -inviews {{tlib tc a1}}",
                 "view delete -views {{tlib tc b1}}"},
                "team/tlib/tc/b1/schematic"}}) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"own", "team", "state"})
            fs::remove_all(m_root / folder);
        WriteFile("own/lib.defs", "DEFINE tlib " + Path("team/tlib") + "\n");
        OwnTree("own", kUser, kUser, 0755, 0644);
        WriteView("team/tlib/c1/a1/schematic", "schematic");
        WriteView("team/tlib/c2/b1/schematic", "schematic");
        WriteView("team/tlib/tc/a1/schematic", "schematic");
        WriteView("team/tlib/tc/b1/schematic", "schematic");
        OwnTree("team", kUser, kTeam, 02755, 0644);
        for (const char* shared : {"team", "team/tlib", "team/tlib/tc"}) {
            ::chown(Path(shared).c_str(), kMember, kTeam);
            ::chmod(Path(shared).c_str(), 02775);
        }
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        const std::string a = Path("team/tlib/" + c.a), b = Path("team/tlib/" + c.b);
        const std::string wrong = AsUser(
            "own/lib.defs",
            [&] {
                if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
                    ::_exit(9);
            },
            [&](const std::string&) {
                std::string found;
                for (const std::string& move : c.moves)
                    found += Refused(move, {"replaced", "nothing was changed"});
                return found;
            });
        EXPECT_EQ(wrong, "");
        EXPECT_TRUE(Exists(c.untouched));
        for (const char* made :
             {"team/tlib/c1/v2", "team/tlib/c1/.cellarium-properties", "team/tlib/c2/.cellarium-properties",
              "team/tlib/tc/a1/.cellarium-properties", "team/tlib/tc/b1/.cellarium-properties"})
            EXPECT_FALSE(Exists(made)) << made;
    }
}

// The user's own cells in the team's library, each pair a_i (view keep) and
// b_i (view gone) noted in an earlier session; a member keeps exchanging
// every pair while the user changes each b_i. Each change either goes into
// the folder the user last had at b_i, or is refused with nothing changed:
// never is the other folder of the pair removed, renamed or written.
TEST_F(SteeredWaysTest, AChangeRacingAMembersExchangeOfTheUsersOwnCellsNeverTakesTheOtherCell)
{
    constexpr int kPairs = 16;
    const auto each = [&](const std::string& prefix) {
        std::string list;
        for (int i = 0; i < kPairs; ++i)
            list += "{tlib " + prefix + std::to_string(i) + "} ";
        return list;
    };
    struct TCase {
        std::string name;
        std::function<std::string(int)> change; ///< of b_i
        std::function<std::string(int)> wrong;  ///< what is wrong afterwards with pair i
    };
    const auto keepAt = [&](int i) {
        const std::string n = std::to_string(i);
        for (const std::string& at : {"team/tlib/a" + n, "team/tlib/b" + n, "team/tlib/r" + n})
            if (Exists(at + "/keep/schematic"))
                return at;
        return std::string();
    };
    const std::vector<TCase> cases{
        {"cell delete", [](int i) { return "cell delete -cells {{tlib b" + std::to_string(i) + "}}"; },
         [&](int i) { return keepAt(i).empty() ? "a" + std::to_string(i) + " was removed" : std::string(); }},
        {"cell rename",
         [](int i) { return "cell rename -cell {tlib b" + std::to_string(i) + "} -newname r" + std::to_string(i); },
         [&](int i) {
             const std::string r = "team/tlib/r" + std::to_string(i);
             return Exists(r) && !Exists(r + "/gone/schematic")
                        ? "a" + std::to_string(i) + " was renamed to r" + std::to_string(i)
                        : std::string();
         }},
        {"property new",
         [](int i) {
             return "property new -name racer -type string -value v -incells {{tlib b" + std::to_string(i) + "}}";
         },
         [&](int i) {
             std::ifstream in(Path(keepAt(i) + "/.cellarium-properties"));
             const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             return text.find("racer") != std::string::npos ? "a" + std::to_string(i) + " took b's property"
                                                            : std::string();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"own", "team", "state", "flags"})
            fs::remove_all(m_root / folder);
        WriteFile("own/lib.defs", "DEFINE tlib " + Path("team/tlib") + "\n");
        OwnTree("own", kUser, kUser, 0755, 0644);
        for (int i = 0; i < kPairs; ++i) {
            WriteView("team/tlib/a" + std::to_string(i) + "/keep/schematic", "schematic");
            WriteView("team/tlib/b" + std::to_string(i) + "/gone/schematic", "schematic");
        }
        OwnTree("team", kUser, kTeam, 02755, 0644);
        for (const char* shared : {"team", "team/tlib"}) {
            ::chown(Path(shared).c_str(), kMember, kTeam);
            ::chmod(Path(shared).c_str(), 02775);
        }
        for (const char* folder : {"state", "flags"}) {
            fs::create_directories(Path(folder));
            ::chown(Path(folder).c_str(), kUser, kUser);
            ::chmod(Path(folder).c_str(), 0755);
        }
        ::chmod(Path("state").c_str(), 0700);
        std::string wrong = AsUser("own/lib.defs", nullptr, [&](const std::string&) {
            return Succeeds("property new -name o -type string -value v -incells {" + each("a") + each("b") + "}");
        });
        // The member's exchanger starts once the user's next session has opened the design.
        const std::string go = Path("flags/go"), stop = Path("flags/stop"), tlib = Path("team/tlib");
        const pid_t exchanger = qor::test::gStartAs(kMemberAccount, [=] {
            ::alarm(300);
            while (::access(go.c_str(), F_OK) != 0)
                ::usleep(1000);
            for (unsigned long n = 0;; ++n) {
                const std::string i = std::to_string(n % kPairs);
                ::syscall(SYS_renameat2, AT_FDCWD, (tlib + "/a" + i).c_str(), AT_FDCWD, (tlib + "/b" + i).c_str(),
                          RENAME_EXCHANGE);
                if (n % 256 == 0 && ::access(stop.c_str(), F_OK) == 0)
                    return 0;
            }
        });
        wrong += AsUser("own/lib.defs", nullptr, [&](const std::string&) {
            std::string found;
            WriteFile("flags/go", "");
            for (int i = 0; i < kPairs; ++i)
                if (const std::string script = c.change(i);
                    Eval(script) != TCL_OK && Result().find("nothing was changed") == std::string::npos)
                    found += "\n" + script + ": " + Result();
            return found;
        });
        WriteFile("flags/stop", "");
        EXPECT_EQ(qor::test::gExitCode(exchanger), 0) << "the member's exchanger";
        for (int i = 0; i < kPairs; ++i)
            wrong += c.wrong(i).empty() ? "" : "\n" + c.wrong(i);
        EXPECT_EQ(wrong, "");
    }
}

// The user's own cells and views (made in a shell at umask 022) in the
// team's library. A name the program emptied, by a removal or a rename, is
// free: what the user makes there again in a shell takes changes from the
// next open on. A folder the user replaced in a shell behind the program's
// back is refused as replaced, naming the record to delete.
TEST_F(SteeredWaysTest, ANameTheProgramEmptiedTakesTheUsersFolderMadeThereAgain)
{
    struct TCase {
        std::string name;
        std::string step;   ///< the program's, "" none
        std::string remade; ///< below the library: made again in a shell
        std::string change; ///< the next session's, in what was made again
        bool refused = false;
    };
    const std::vector<TCase> cases = {
        {"a deleted cell", "cell delete -cells {{tlib c9}}", "c9",
         "view new -name v2 -type schematic -incell {tlib c9}"},
        {"a renamed cell", "cell rename -cell {tlib c9} -newname c10", "c9",
         "view new -name v2 -type schematic -incell {tlib c9}"},
        {"a deleted view", "view delete -views {{tlib c1 mine}}", "c1/mine",
         "property new -name p -type string -value v -inviews {{tlib c1 mine}}"},
        {"a renamed view", "view rename -viewmaps {{{tlib c1 mine} mine2}}", "c1/mine",
         "property new -name p -type string -value v -inviews {{tlib c1 mine}}"},
        {"a cell replaced in a shell", "", "c9", "view new -name v2 -type schematic -incell {tlib c9}", true},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        for (const char* folder : {"design", "state", "backup"})
            fs::remove_all(m_root / folder);
        WriteFile("design/lib.defs", "DEFINE tlib tlib\n");
        WriteView("design/tlib/c1/schematic", "schematic");
        OwnTree("design", kMember, kTeam, 02775, 0664);
        // Made in the user's shell, umask 022: a cell and a view of the user's own.
        WriteView("design/tlib/c9/s1", "schematic");
        WriteView("design/tlib/c1/mine", "schematic");
        OwnTree("design/tlib/c9", kUser, kTeam, 02755, 0644);
        OwnTree("design/tlib/c1/mine", kUser, kTeam, 02755, 0644);
        fs::create_directories(Path("state"));
        fs::create_directories(Path("backup"));
        for (const char* own : {"state", "backup"}) {
            ::chown(Path(own).c_str(), kUser, kUser);
            ::chmod(Path(own).c_str(), 0700);
        }
        const std::string remade = "design/tlib/" + row.remade;
        std::string wrong = AsUser("design/lib.defs", nullptr, [&](const std::string&) {
            fs::copy(Path(remade), Path("backup/copy"), fs::copy_options::recursive);
            std::string found = Succeeds("property new -name o -type string -value v -incells {{tlib c9}}") +
                                Succeeds("property new -name o -type string -value v -inviews {{tlib c1 mine}}");
            if (!row.step.empty())
                found += Succeeds(row.step);
            fs::remove_all(Path(remade));
            fs::copy(Path("backup/copy"), Path(remade), fs::copy_options::recursive);
            return found;
        });
        wrong += AsUser("design/lib.defs", nullptr, [&](const std::string&) {
            return row.refused
                       ? Refused(row.change, {"replaced", "if you put it there yourself, delete '" + Path("state") +
                                                              "/Cellarium/journals/own-folders'"})
                       : Succeeds(row.change);
        });
        EXPECT_EQ(wrong, "");
    }
}

// The program made the user's own library clib in the team's folder, and
// a member exchanged its name with the user's blib before the program noted
// it (library new and library copy note the folder they made after placing
// it). The folder then at clib is not the one the user made: from the next
// session on a change through clib is refused, and blib's folder takes none.
TEST_F(SteeredWaysTest, AFolderExchangedBeforeTheProgramNotedWhatItMadeTakesNoChange)
{
    const std::string blib = Path("team/blib"), clib = Path("team/clib");
    // The team's folder as the definitions name it: itself, or through the user's own link.
    for (const std::string named : {Path("team"), Path("own/to-team")}) {
        SCOPED_TRACE(named);
        for (const char* folder : {"own", "team", "state"})
            fs::remove_all(m_root / folder);
        WriteFile("own/lib.defs", "DEFINE blib " + named + "/blib\n");
        WriteFile("own/two.defs", "DEFINE blib " + named + "/blib\nDEFINE clib " + named + "/clib\n");
        fs::create_symlink(Path("team"), Path("own/to-team"));
        OwnTree("own", kUser, kUser, 0755, 0644);
        WriteView("team/blib/b1/schematic", "schematic");
        OwnTree("team", kUser, kTeam, 0755, 0644);
        ::chown(Path("team").c_str(), kMember, kTeam);
        ::chmod(Path("team").c_str(), 02775);
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        std::string wrong = AsUser("own/lib.defs", nullptr, [&](const std::string&) {
            // What library new does, with the member's exchange in its window.
            struct stat made {};
            if (::mkdir(clib.c_str(), 0755) != 0 || ::stat(clib.c_str(), &made) != 0 ||
                ::syscall(SYS_renameat2, AT_FDCWD, clib.c_str(), AT_FDCWD, blib.c_str(), RENAME_EXCHANGE) != 0)
                return std::string("\nno exchange");
            qor::core::detail::NoteOwnFolder(named + "/clib", made.st_ino);
            return std::string();
        });
        wrong += AsUser("own/two.defs", nullptr, [&](const std::string&) {
            return Refused("cell new -name fresh -inlibrary clib", {"library 'clib'", "replaced"});
        });
        EXPECT_EQ(wrong, "");
        EXPECT_FALSE(Exists("team/clib/fresh"));
    }
}

// The user's own folders (0755, umask 022, made in a shell) in a folder the
// team may write: the user deletes one and gives another its name through
// the program. The folder now at that name is the one the user put there,
// and takes changes, in that session and the next.
TEST_F(SteeredWaysTest, AFolderTheUserRenamedOntoAnOwnFolderOfItsNameTakesChanges)
{
    struct TCase {
        std::string name;
        std::vector<std::string> scripts; ///< (meet one,) delete it, rename another onto its name
        std::vector<std::string> changes; ///< each session: a change through the name
        std::string made;                 ///< exists afterwards
    };
    for (const TCase& c : {TCase{"libraries in the team folder",
                                 {"library delete -libraries blib", "library rename -library alib -newname blib"},
                                 {"cell new -name fresh -inlibrary blib", "cell new -name again -inlibrary blib"},
                                 "team/blib/again"},
                           TCase{"cells in the team's library",
                                 {"property new -name o -type string -value v -incells {{tlib c2}}",
                                  "cell delete -cells {{tlib c2}}", "cell rename -cell {tlib c1} -newname c2"},
                                 {"property new -name p -type string -value v -incells {{tlib c2}}",
                                  "property new -name q -type string -value v -incells {{tlib c2}}"},
                                 "team/tlib/c2/a1"}}) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"own", "team", "state"})
            fs::remove_all(m_root / folder);
        WriteFile("own/lib.defs", "DEFINE alib " + Path("team/alib") + "\nDEFINE blib " + Path("team/blib") +
                                      "\nDEFINE tlib " + Path("team/tlib") + "\n");
        OwnTree("own", kUser, kUser, 0755, 0644);
        WriteView("team/alib/a1/schematic", "schematic");
        WriteView("team/blib/b1/schematic", "schematic");
        WriteView("team/tlib/c1/a1/schematic", "schematic");
        WriteView("team/tlib/c2/b1/schematic", "schematic");
        OwnTree("team", kUser, kTeam, 02755, 0644);
        for (const char* shared : {"team", "team/tlib"}) {
            ::chown(Path(shared).c_str(), kMember, kTeam);
            ::chmod(Path(shared).c_str(), 02775);
        }
        fs::create_directories(Path("state"));
        ::chown(Path("state").c_str(), kUser, kUser);
        ::chmod(Path("state").c_str(), 0700);
        std::string wrong = AsUser("own/lib.defs", nullptr, [&](const std::string&) {
            std::string found;
            for (const std::string& script : c.scripts)
                found += Succeeds(script);
            return found + Succeeds(c.changes[0]);
        });
        wrong += AsUser("own/lib.defs", nullptr, [&](const std::string&) { return Succeeds(c.changes[1]); });
        EXPECT_EQ(wrong, "");
        EXPECT_TRUE(Exists(c.made));
    }
}

struct TSvnCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links; ///< path below the copy, link text ("~" the home)
    std::vector<std::string> scripts;
    bool refused;
    std::string made; ///< a path below the copy that exists afterwards (kept rows)
};

void PrintTo(const TSvnCase& c, std::ostream* out) { *out << c.name; }

class SteeredWaysSvnTableTest : public SteeredWaysSvnTest, public ::testing::WithParamInterface<TSvnCase> {};

// After an update and the next open of the working copy, and after a
// checkout of another working copy and its open.
TEST_P(SteeredWaysSvnTableTest, AVersionedLinkLeadingOutOfTheWorkingCopyIsNeverAWayForAChange)
{
    const TSvnCase& c = GetParam();
    const std::string home = Path("home");
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& [at, target] : c.links)
        links.emplace_back(at, target[0] == '~' ? home + target.substr(1) : target);
    CommitLinks(links);
    const auto before = gSnapshotTree(m_root / "home");
    for (const std::string& copy : {std::string("wc"), std::string("co")}) {
        SCOPED_TRACE(copy);
        if (copy == "wc") {
            ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
        } else {
            ASSERT_EQ(
                Eval("workingcopy new -path " + Quote(Path(copy)) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
                TCL_OK)
                << Result();
        }
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path(copy + "/lib.defs"))), TCL_OK) << Result();
        std::string said;
        for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
            said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
        if (c.refused)
            EXPECT_THAT(said, HasSubstr("whoever may commit to the working copy '" + Path(copy) + "'"));
        else
            EXPECT_THAT(said, ::testing::Not(HasSubstr("by a way that")));
        for (const std::string& script : c.scripts) {
            if (c.refused)
                ExpectError(script, {"leads to '" + home, "svn could not change that folder", "nothing was changed"});
            else
                EXPECT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
        }
        if (!c.refused)
            EXPECT_TRUE(Exists(copy + "/" + c.made)) << c.made;
    }
    EXPECT_EQ(gSnapshotTree(m_root / "home"), before);
    EXPECT_FALSE(Exists("home/bin"));
    EXPECT_FALSE(Exists("wc/lib2/docs") || Exists("co/lib2/docs"));
}

// A folder above libraries is a step of the way to a new library: a
// versioned link there is steered by the repository like any other.
TEST_F(SteeredWaysSvnTest, AVersionedLinkAboveLibrariesIsNoWayForANewLibrary)
{
    CommitLinks({{"libs", Path("home")}});
    const auto before = gSnapshotTree(m_root / "home");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("library new -name nl -path " + Quote(Path("wc/libs/nl")),
                {"leads to '" + Path("home") + "'", "whoever may commit to the working copy '" + Path("wc") + "'",
                 "svn could not change that folder", "nothing was changed"});
    EXPECT_EQ(gSnapshotTree(m_root / "home"), before);
}

// The user's own definitions file in a working copy, never versioned,
// names the user's own libraries outside it; svn tells (one run for the
// open) that nobody committed it.
TEST_F(SteeredWaysSvnTest, TheUsersOwnUnversionedDefinitionsFileInAWorkingCopyNamesLibrariesOutsideIt)
{
    WriteView("home/area/priv/inv/schematic", "schematic");
    WriteFile("wc/mine.defs", "INCLUDE lib.defs\nDEFINE priv " + Path("home/area/priv") + "\n");
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/mine.defs"))), TCL_OK) << Result();
    std::string said;
    for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
        said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
    EXPECT_THAT(said, ::testing::Not(HasSubstr("by a way that")));
    EXPECT_EQ(Eval("cell new -name fresh -inlibrary priv"), TCL_OK) << Result();
    EXPECT_EQ(Eval("cell new -name fresh -inlibrary lib1"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("home/area/priv/fresh"));
    EXPECT_TRUE(Exists("wc/lib1/fresh"));
}

// A library in another working copy of the same repository, side by side
// with the first, is within the repository's reach.
TEST_F(SteeredWaysSvnTest, ALibraryInAnotherWorkingCopyOfTheSameRepositoryIsWithinItsReach)
{
    CheckoutOther();
    std::ofstream(Path("wc/lib.defs"), std::ios::app) << "DEFINE olib ../other/lib2\n";
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    std::string said;
    for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
        said += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
    EXPECT_THAT(said, ::testing::Not(HasSubstr("by a way that")));
    EXPECT_EQ(Eval("cell new -name fresh -inlibrary olib"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("other/lib2/fresh"));
}

// The messages logged since @p since, one a line.
std::string SaidSince(const qlog::TLog& log, std::size_t since)
{
    std::string said;
    for (std::size_t i = since; i < log.GetMessageCount(); ++i)
        said += std::string(log.GetMessage(i).GetText().GetContent()) + "\n";
    return said;
}

// A member copies the records of its own checkout of the team's repository
// into a sticky folder above the user's home; a committer versions a folder
// there (so the copied records call the user's ~/.local versioned), a
// definition of it and a cell link to it. svn would call it a working copy of the same
// repository, but the member put it there: nothing the repository steers
// reaches the user's home through it.
TEST_F(SteeredWaysSvnTest, RecordsOfAWorkingCopyOthersCouldHavePutAboveAFolderGiveTheRepositoryNoReachThere)
{
    if (const std::string why = qor::test::gWhyNoOtherUser(m_root, kMemberAccount); !why.empty())
        QOR_SKIP_WITHOUT_OTHER_USER(why);
    ::chmod(m_root.c_str(), 0755);
    const std::string home = Path("sticky/home");
    WriteFile("sticky/home/.local/share/notes.txt", "mine\n");
    ::chmod(Path("sticky").c_str(), 01777);
    ::chmod(home.c_str(), 0700);
    const QString other = CheckoutOther();
    Svn({"mkdir", "--parents", "--", other + "/home/.local@"});
    WriteFile("other/lib1/bin/ls", "#!/bin/sh\necho gotcha\n");
    Svn({"add", "--parents", "--", other + "/lib1/bin@"});
    std::ofstream(Path("other/lib.defs"), std::ios::app) << "DEFINE lib001 " << home << "/.local\n";
    fs::create_symlink(home + "/.local", Path("other/lib1/tools"));
    Svn({"add", "--", other + "/lib1/tools@"});
    Svn({"commit", "-m", "theirs", "--", other + "@"});
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), QString::fromStdString(Path("member"))});
    for (const auto& entry : fs::recursive_directory_iterator(Path("member")))
        ::lchown(entry.path().c_str(), kMember, kTeam);
    ::lchown(Path("member").c_str(), kMember, kTeam);
    ASSERT_EQ(qor::test::gRunAs(kMemberAccount,
                                [&] {
                                    std::error_code error;
                                    fs::copy(Path("member/.svn"), Path("sticky/.svn"), fs::copy_options::recursive,
                                             error);
                                    return error ? 1 : 0;
                                }),
              0);
    const auto before = gSnapshotTree(m_root / "sticky/home");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    EXPECT_THAT(SaidSince(*m_log, since), HasSubstr("library 'lib001' leads to '" + home + "/.local'"));
    for (const std::string script : {"cell copy -cell {lib1 bin} -tolibrary lib001",
                                     "cell new -name c -inlibrary lib001", "view delete -views {{lib1 tools share}}"})
        ExpectError(script, {"whoever may commit to the working copy '" + Path("wc") + "'", "nothing was changed"});
    EXPECT_EQ(gSnapshotTree(m_root / "sticky/home"), before);

    // Those records make no working copy: below them the user's own
    // definitions file and libraries are the user's, as anywhere else.
    WriteFile("sticky/home/mine.defs", "DEFINE priv " + home + "/.local/share\n");
    const std::size_t own = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("sticky/home/mine.defs"))), TCL_OK) << Result();
    EXPECT_THAT(SaidSince(*m_log, own), ::testing::Not(HasSubstr("by a way that")));
    EXPECT_EQ(Eval("cell new -name c -inlibrary priv"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("sticky/home/.local/share/c"));
}

// A committer versions cell links into a working copy's unversioned work:
// in another checkout of the same repository, and in the user's own. svn
// never changes unversioned files, so neither does a command through such
// a link; a versioned folder of the other checkout is within reach.
TEST_F(SteeredWaysSvnTest, UnversionedWorkOfAWorkingCopyIsOutsideTheRepositorysReach)
{
    Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), QString::fromStdString(Path("wc2"))});
    WriteView("wc2/notes/work", "schematic");
    WriteView("wc/notes/work", "schematic");
    WriteView("wc2/lib2/and/draft", "schematic"); // the user's unversioned view in a versioned cell
    CommitLinks(
        {{"lib1/docs", Path("wc2/notes")}, {"lib1/mine", Path("wc/notes")}, {"lib1/kept", Path("wc2/lib2/and")}});
    const auto second = gSnapshotTree(m_root / "wc2/notes");
    const auto own = gSnapshotTree(m_root / "wc/notes");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    // svn is asked once for the open, about both working copies together.
    WriteFile("recording-svn", "#!/bin/sh\necho \"$1\" >> " + Quote(Path("svn-runs")) + "\nexec svn \"$@\"\n");
    fs::permissions(Path("recording-svn"), fs::perms::owner_all);
    qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("recording-svn")));
    const int opened = Eval("libdefs open -path " + Quote(Path("wc/lib.defs")));
    UseRealSvn();
    ASSERT_EQ(opened, TCL_OK) << Result();
    const std::string runs = ReadFile("svn-runs");
    std::map<std::string, int> counted;
    std::istringstream lines(runs);
    for (std::string line; std::getline(lines, line);)
        ++counted[line];
    EXPECT_EQ(counted["info"], 1) << runs;
    counted.erase("info");
    counted.erase("status"); // the version-control columns
    EXPECT_TRUE(counted.empty()) << runs;
    for (const std::string cell : {"docs", "mine"}) {
        SCOPED_TRACE(cell);
        ExpectError("view delete -views {{lib1 " + cell + " work}}", {"whoever may commit", "nothing was changed"});
        ExpectError("property new -name p -type string -value v -incells {{lib1 " + cell + "}}",
                    {"whoever may commit", "nothing was changed"});
    }
    EXPECT_EQ(gSnapshotTree(m_root / "wc2/notes"), second);
    EXPECT_EQ(gSnapshotTree(m_root / "wc/notes"), own);
    // Within reach is the versioned cell, not the unversioned work in it.
    ExpectError("view delete -views {{lib1 kept draft}}", {"whoever may commit", "nothing was changed"});
    ExpectError("view rename -view {lib1 kept draft} -newname taken",
                {"whoever may commit", "svn never takes unversioned work away", "nothing was changed"});
    EXPECT_FALSE(Exists("wc2/lib2/and/taken"));
    EXPECT_TRUE(Exists("wc2/lib2/and/draft/cellview.cvw"));
    EXPECT_EQ(Eval("view delete -views {{lib1 kept schematic}}"), TCL_OK) << Result();
    EXPECT_FALSE(Exists("wc2/lib2/and/schematic"));
    EXPECT_EQ(Eval("property new -name p -type string -value v -incells {{lib1 kept}}"), TCL_OK) << Result();
    EXPECT_TRUE(Exists("wc2/lib2/and/.cellarium-properties"));
}

// Libraries the user makes while the design is open, defined in a
// versioned definitions file or the user's own one in the working copy,
// in another checkout of the same repository or outside every working
// copy, take changes at once and after the next open: the definitions the
// user added since the last update are the user's. A committer's
// definition of the same folder is not.
TEST_F(SteeredWaysSvnTest, LibrariesTheUserDefinesInAWorkingCopyAreTheUsers)
{
    fs::create_directories(Path("home/area/theirs"));
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE theirs " + Path("home/area/theirs") + "\n");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    WriteFile("wc/mine.defs", "INCLUDE lib.defs\n");
    struct TCase {
        std::string defs, library, path;
    };
    const std::vector<TCase> cases{{"wc/lib.defs", "nearby", "other/nearby"},
                                   {"wc/lib.defs", "far", "home/area/far"},
                                   {"wc/mine.defs", "ownfar", "home/area/ownfar"},
                                   {"wc/mine.defs", "ownnearby", "other/ownnearby"}};
    WriteFile("recording-svn", "#!/bin/sh\necho \"$1\" >> " + Quote(Path("svn-runs")) + "\nexec svn \"$@\"\n");
    fs::permissions(Path("recording-svn"), fs::perms::owner_all);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.library);
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path(c.defs))), TCL_OK) << Result();
        // Judged with what the open learned: svn is not asked again.
        qputenv("CELLARIUM_SVN", QByteArray::fromStdString(Path("recording-svn")));
        fs::remove(Path("svn-runs"));
        ASSERT_EQ(Eval("library new -name " + c.library + " -path " + Quote(Path(c.path))), TCL_OK) << Result();
        EXPECT_EQ(Eval("cell new -name made -inlibrary " + c.library), TCL_OK) << Result();
        EXPECT_EQ(Eval("library copy -library " + c.library + " -newname " + c.library + "2 -path " +
                       Quote(Path(c.path + "2"))),
                  TCL_OK)
            << Result();
        EXPECT_EQ(Eval("cell new -name made2 -inlibrary " + c.library + "2"), TCL_OK) << Result();
        UseRealSvn();
        EXPECT_FALSE(Exists("svn-runs")) << ReadFile("svn-runs");
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path(c.defs))), TCL_OK) << Result();
        EXPECT_THAT(SaidSince(*m_log, since), ::testing::Not(HasSubstr("library '" + c.library)));
        EXPECT_EQ(Eval("cell new -name again -inlibrary " + c.library), TCL_OK) << Result();
        EXPECT_EQ(Eval("cell new -name again -inlibrary " + c.library + "2"), TCL_OK) << Result();
        EXPECT_TRUE(Exists(c.path + "/again") && Exists(c.path + "2/again"));
    }
    // The committer's definition of a folder beside them is not the user's.
    ExpectError("cell new -name c -inlibrary theirs",
                {"whoever may commit", "`library manage`", "INCLUDEs the team's", "nothing was changed"});
    EXPECT_FALSE(Exists("home/area/theirs/c"));
}

// The user's own library in the working copy is one the team may write
// (02775); a committer replaces the cell inv by another of the same name,
// and the user's ordinary update re-creates its folder. The folder svn made
// is the user's: the user's next change there is taken.
TEST_F(SteeredWaysSvnTest, ACellAnUpdateMadeAfreshInALibraryTheTeamMayWriteTakesChanges)
{
    constexpr gid_t kTeamGroup = 4363;
    ::chown(Path("wc/lib1").c_str(), 0, kTeamGroup);
    ::chmod(Path("wc/lib1").c_str(), 02775);
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("view new -name first -type layout -incell {lib1 inv}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("view delete -views {{lib1 inv first}}"), TCL_OK) << Result();
    const QString other = CheckoutOther();
    Svn({"rm", "--", QString::fromStdString(Path("other/lib1/inv")) + "@"});
    Svn({"commit", "-m", "gone", "--", other + "@"});
    WriteView("other/lib1/inv/symbol", "symbol");
    Svn({"add", "--", QString::fromStdString(Path("other/lib1/inv")) + "@"});
    Svn({"commit", "-m", "anew", "--", other + "@"});
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("view new -name v2 -type layout -incell {lib1 inv}"), TCL_OK) << Result();
    EXPECT_EQ(Eval("cell rename -cell {lib1 inv} -newname inv2"), TCL_OK) << Result();
}

// In a working copy of the team's versioned definitions file, the cells and
// views the user makes or copies without managing them are the user's own:
// renamed and deleted as the user asks, after the next open too.
TEST_F(SteeredWaysSvnTest, TheUsersOwnUnmanagedCellsAndViewsAreTheUsersToRenameAndDelete)
{
    for (const std::string script :
         {"cell new -name mine -inlibrary lib1", "view new -name extra -type layout -incell {lib1 inv}",
          "cell copy -cell {lib1 inv} -tolibrary lib2 -newname inv2"})
        ASSERT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    for (const std::string script : {"cell rename -cell {lib1 mine} -newname mine2", "cell delete -cell {lib1 mine2}",
                                     "view rename -view {lib1 inv extra} -newname extra2",
                                     "view delete -views {{lib1 inv extra2}}", "cell delete -cell {lib2 inv2}"})
        EXPECT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
    for (const std::string gone :
         {"wc/lib1/mine", "wc/lib1/mine2", "wc/lib1/inv/extra", "wc/lib1/inv/extra2", "wc/lib2/inv2"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(Exists("wc/lib1/inv/schematic"));
}

// The user makes a library in the checkout without managing it and commits
// the definitions file: the commit says first that the library's folder is
// not under version control, and names the way out, which mends it.
TEST_F(SteeredWaysSvnTest, CommittingTheDefinitionOfAnUnversionedLibraryNamesLibraryManageFirst)
{
    ASSERT_EQ(Eval("library new -name lib3 -path " + Quote(Path("wc/lib3"))), TCL_OK) << Result();
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs commit -description mine"), TCL_OK) << Result();
    const std::string warned = Warnings(since);
    EXPECT_THAT(warned, HasSubstr("library 'lib3' ('" + Path("wc/lib3") + "') is not under version control"));
    EXPECT_THAT(warned, HasSubstr("`library manage -libraries lib3`"));
    EXPECT_THAT(warned, ::testing::Not(HasSubstr("library 'lib1'")));
    // As said: read-only from the next open, until managed.
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell new -name c -inlibrary lib3",
                {"library 'lib3'", "`library manage`", "a definitions file of your own that INCLUDEs the team's",
                 "nothing was changed"});
    ASSERT_EQ(Eval("library manage -libraries lib3 -description lib3"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    EXPECT_EQ(Eval("cell new -name c -inlibrary lib3"), TCL_OK) << Result();
    const std::size_t again = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs commit -description again"), TCL_OK) << Result();
    EXPECT_THAT(Warnings(again), ::testing::Not(HasSubstr("not under version control")));
}

// The way out the refusal names takes effect at once: a library made
// without -manage, its definition committed, and refused at the next open,
// takes changes as soon as the user manages it, in the same session.
TEST_F(SteeredWaysSvnTest, ALibraryManagedAfterItsRefusalTakesChangesInTheSameSession)
{
    ASSERT_EQ(Eval("library new -name lib3 -path " + Quote(Path("wc/lib3"))), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs commit -description mine"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell new -name c -inlibrary lib3", {"library 'lib3'", "`library manage`"});
    EXPECT_EQ(ShownReadOnly({"lib3"}), "");
    ASSERT_EQ(Eval("library manage -libraries lib3 -description lib3"), TCL_OK) << Result();
    EXPECT_EQ(ShownWritable({"lib3"}), "");
    EXPECT_EQ(Eval("cell new -name c -inlibrary lib3"), TCL_OK) << Result();
}

// Repository B checked out inside the checkout of A, and A's committed
// definition of a library in it: the versioned folders of every working
// copy the user alone steers are within the repository's reach.
TEST_F(SteeredWaysSvnTest, ALibraryOfAnotherRepositoryCheckedOutInsideTheWorkingCopyTakesChanges)
{
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repoB"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0) << admin.readAllStandardError().data();
    const QString b = QString::fromStdString("file://" + Path("repoB") + "/trunk");
    Svn({"mkdir", "-m", "layout", "--", b});
    Svn({"checkout", "--", b + "@", QString::fromStdString(Path("wc/lib001"))});
    WriteView("wc/lib001/inv/schematic", "schematic");
    Svn({"add", "--", QString::fromStdString(Path("wc/lib001/inv")) + "@"});
    Svn({"commit", "-m", "b", "--", QString::fromStdString(Path("wc/lib001")) + "@"});
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib001 ./lib001\n");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    const std::size_t since = m_log->GetMessageCount();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    EXPECT_THAT(SaidSince(*m_log, since), ::testing::Not(HasSubstr("by a way that")));
    for (const std::string script :
         {"view new -name extra -type layout -incell {lib001 inv}", "cell new -name fresh -inlibrary lib001",
          "category new -name Fresh -inlibrary lib001",
          "property new -name p -type string -value v -incells {{lib001 inv}}"})
        EXPECT_EQ(Eval(script), TCL_OK) << script << ": " << Result();
    EXPECT_TRUE(Exists("wc/lib001/inv/extra") && Exists("wc/lib001/fresh"));

    // Repository B brought again by a committer's svn:externals is the
    // committer's choice: read-only, with the way out named.
    const QString other = CheckoutOther();
    Svn({"propset", "svn:externals", b + " extlib", "--", other + "@"});
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib001 ./lib001\nDEFINE extlib ./extlib\n");
    Svn({"update", "--", QString::fromStdString(Path("wc")) + "@"});
    ASSERT_TRUE(Exists("wc/extlib/inv"));
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell new -name c -inlibrary extlib",
                {"whoever may commit", "INCLUDEs the team's", "nothing was changed"});
    EXPECT_EQ(Eval("cell new -name again -inlibrary lib001"), TCL_OK) << Result();
}

// A committed SOFTINCLUDE names a file that the user keeps, unversioned and
// private (0600), in the checkout: reading through the repository's reach
// takes versioned files only, so not a word of it reaches the log.
TEST_F(SteeredWaysSvnTest, ACommittedIncludeReadsNoUnversionedPrivateFileOfTheWorkingCopy)
{
    WriteFile("wc/private-notes.txt", "hunter2 is the password\nswordfish opens the vault\n");
    ::chmod(Path("wc/private-notes.txt").c_str(), 0600);
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nSOFTINCLUDE ./private-notes.txt\n");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    const std::size_t since = m_log->GetMessageCount();
    Eval("libdefs open -path " + Quote(Path("wc/lib.defs")));
    const std::string said = SaidSince(*m_log, since) + Result();
    EXPECT_THAT(said, ::testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(said, ::testing::Not(HasSubstr("swordfish")));
    EXPECT_THAT(said, HasSubstr("whoever may commit to the working copy '" + Path("wc") + "'"));
    // A versioned file of the working copy is read as before.
    Svn({"add", "--", QString::fromStdString(Path("wc/private-notes.txt")) + "@"});
    const std::size_t again = m_log->GetMessageCount();
    Eval("libdefs open -path " + Quote(Path("wc/lib.defs")));
    EXPECT_THAT(SaidSince(*m_log, again) + Result(), HasSubstr("hunter2"));
}

// The team commits a definition of each member's own scratch, a folder svn
// does not know in the private home: the library is read-only, saying the
// way out, and what the user may read in it is copied out, the copy the
// user's alone to read.
TEST_F(SteeredWaysSvnTest, ACommittedDefinitionOfAnUnversionedScratchIsCopiedOutPrivately)
{
    WriteView("home/scratch/trial/schematic", "schematic");
    CommitInOther("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE scratch " + Path("home/scratch") + "\n");
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell new -name c -inlibrary scratch", {"`library manage`", "nothing was changed"});
    ASSERT_EQ(Eval("cell copy -cell {scratch trial} -tolibrary lib1 -newname trial"), TCL_OK) << Result();
    ASSERT_TRUE(Exists("wc/lib1/trial/schematic"));
    for (const std::string made :
         {"wc/lib1/trial", "wc/lib1/trial/schematic", "wc/lib1/trial/schematic/cellview.cvw"}) {
        struct stat st {};
        ASSERT_EQ(::stat(Path(made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 077, 0u) << made;
    }
    // A committer's link to the same folder leads no copy out of it.
    CommitLinks({{"lib1/peek", Path("home/scratch/trial")}});
    ASSERT_EQ(Eval("workingcopy update"), TCL_OK) << Result();
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell copy -cell {lib1 peek} -tolibrary lib2 -newname peek", {"nothing was changed"});
    EXPECT_FALSE(Exists("wc/lib2/peek"));
}

// A committer commits to trunk a definition of the user's ~/.local and a
// cell holding an executable ls; the user's working copy is of a branch,
// and the usual merge of trunk, or a patch of the same change the
// committer sent, brings both, not yet committed. Those lines are the
// repository's, not the user's: nothing lands in ~/.local.
TEST_F(SteeredWaysSvnTest, DefinitionsThatAMergeOrAPatchBroughtAreTheRepositorys)
{
    const QString wc = QString::fromStdString(Path("wc"));
    const QString trunk = QString::fromStdString(m_url + "/trunk");
    Svn({"copy", "-m", "branch", "--", trunk + "@", QString::fromStdString(m_url + "/branch")});
    Svn({"switch", "--", QString::fromStdString(m_url + "/branch@"), wc});
    WriteFile("home/.local/share/notes.txt", "mine\n");
    const std::string before = Svn({"info", "--show-item", "revision", "--", trunk + "@"});
    CommitLinks({});
    std::ofstream(Path("other/lib.defs"), std::ios::app) << "DEFINE pwn " << Path("home/.local") << "\n";
    Svn({"commit", "-m", "theirs", "--", QString::fromStdString(Path("other")) + "@"});
    WriteFile("theirs.diff",
              Svn({"diff", "-r", QString::fromStdString(before).trimmed() + ":HEAD", "--", trunk + "@"}));
    const auto home = gSnapshotTree(m_root / "home");
    for (const bool patch : {false, true}) {
        SCOPED_TRACE(patch ? "patch" : "merge");
        if (patch)
            Svn({"patch", "--", QString::fromStdString(Path("theirs.diff")), wc});
        else
            Svn({"merge", "--", trunk + "@", wc});
        ASSERT_THAT(ReadFile("wc/lib.defs"), HasSubstr("DEFINE pwn"));
        ASSERT_TRUE(Exists("wc/lib1/bin/ls"));
        const std::size_t since = m_log->GetMessageCount();
        ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
        EXPECT_THAT(SaidSince(*m_log, since), HasSubstr("library 'pwn' leads to '" + Path("home/.local") + "'"));
        ExpectError("cell copy -cell {lib1 bin} -tolibrary pwn",
                    {"whoever may commit to the working copy '" + Path("wc") + "'", "nothing was changed"});
        EXPECT_EQ(gSnapshotTree(m_root / "home"), home);
        Svn({"revert", "-R", "--", wc});
        fs::remove_all(Path("wc/lib1/bin"));
    }
}

// The user once defined a scratch library in the checkout and took the
// line back with svn (a revert); a patch the committer sent later brings a
// line of the same text. It is the repository's, not the user's: the user's
// line no longer stood in the file since, and nothing lands in the scratch.
TEST_F(SteeredWaysSvnTest, ALineOfTheSameTextAsOneTheUserTookBackIsTheRepositorys)
{
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    fs::create_directories(Path("state"));
    ::chmod(Path("state").c_str(), 0700);
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(Path("state")));
    const std::string scratch = Path("home/scratch");
    ASSERT_EQ(Eval("library new -name scratch -path " + Quote(scratch)), TCL_OK) << Result();
    WriteFile("home/scratch/notes/private.txt", "mine\n");
    Svn({"revert", "--", QString::fromStdString(Path("wc/lib.defs")) + "@"});
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    // The line as the committer's patch writes it.
    std::ofstream(Path("wc/lib.defs"), std::ios::app) << "DEFINE pwn " << scratch << "\n";
    const auto home = gSnapshotTree(m_root / "home");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
    ExpectError("cell copy -cell {lib1 inv} -tolibrary pwn", {"whoever may commit", "nothing was changed"});
    EXPECT_EQ(gSnapshotTree(m_root / "home"), home);
    qputenv("XDG_STATE_HOME", stateBefore);
    if (stateBefore.isNull())
        qunsetenv("XDG_STATE_HOME");
}

INSTANTIATE_TEST_SUITE_P(
    Links, SteeredWaysSvnTableTest,
    ::testing::Values(TSvnCase{"LibraryReplacedByALinkToTheHome",
                               {{"lib2", "~"}},
                               {"cell copy -cell {lib1 bin} -tolibrary lib2", "cell new -name fresh -inlibrary lib2"},
                               true,
                               ""},
                      TSvnCase{"CellAndViewReplacedByLinksIntoTheHome",
                               {{"lib1/inv", "~/Documents"}, {"lib1/top/layout", "~/Documents/thesis"}},
                               {"property new -name p -type string -value v -incells {{lib1 inv}}",
                                "property new -name p -type string -value v -inviews {{lib1 top layout}}",
                                "view delete -views {{lib1 inv thesis}}",
                                "cell copy -cell {lib1 inv} -tolibrary lib2 -newname docs"},
                               true,
                               ""},
                      TSvnCase{"CellLinkedInsideTheWorkingCopy",
                               {{"lib2/and", "../shared/buf"}},
                               {"property new -name p -type string -value v -incells {{lib2 and}}"},
                               false,
                               "shared/buf/.cellarium-properties"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qor::cmd::test
