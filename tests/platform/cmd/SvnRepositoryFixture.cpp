/*
 * Builds a Subversion-backed fixture: SetUp creates a local repository with svnadmin, adds a trunk
 * folder, makes a working copy of it through the Tcl "workingcopy new" command, writes a lib.defs
 * file with lib1 view folders, and opens that lib.defs. The helpers run the svn client, keep a
 * second checkout for committing changes from elsewhere, and read the repository listing, status,
 * logged warnings and working copy files. UseIdleSvn and UseRealSvn set or clear CELLARIUM_SVN,
 * and both SetUp and TearDown clear it so a swapped client never outlasts one test.
 */
#include "SvnRepositoryFixture.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/VcsCommands.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"
#include "platform/vcs/SvnProcess.h"

#include <QProcess>

#include <filesystem>

namespace qor::cmd::test {

namespace fs = std::filesystem;

void TSvnRepositoryFixture::SetUp()
{
    TObjectCommandFixture::SetUp();
    // Clears any CELLARIUM_SVN override left set before the availability check and the repository
    // setup run.
    UseRealSvn();
    if (!qvcs::svn::gIsSvnAvailable())
        GTEST_SKIP() << "the Subversion client (svn) is not installed; scripts/deps installs it";
    QProcess admin;
    admin.start("svnadmin", {"create", QString::fromStdString(Path("repo"))});
    ASSERT_TRUE(admin.waitForFinished(60000) && admin.exitCode() == 0) << admin.readAllStandardError().data();
    m_url = "file://" + Path("repo");
    Svn({"mkdir", "-m", "layout", "--", QString::fromStdString(m_url + "/trunk")});
    ASSERT_EQ(Eval("workingcopy new -path " + Quote(Path("wc")) + " -vcstype svn -url " + Quote(m_url + "/trunk")),
              TCL_OK)
        << Result();
    WriteFile("wc/lib.defs", "DEFINE lib1 lib1\n");
    WriteView("wc/lib1/top/schematic", "schematic");
    WriteView("wc/lib1/top/layout", "layout");
    WriteFile("wc/lib1/top/layout/shapes.txt", "rectangle 0 0 1 1\n");
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("wc/lib.defs"))), TCL_OK) << Result();
}

void TSvnRepositoryFixture::TearDown()
{
    UseRealSvn();
    TObjectCommandFixture::TearDown();
}

void TSvnRepositoryFixture::RegisterFamilies()
{
    TObjectCommandFixture::RegisterFamilies();
    TCommandRegistry& registry = *TCommandRegistry::GetInstance();
    gRegisterLibDefsVcsCommands(registry);
    gRegisterLibraryVcsCommands(registry);
    gRegisterCellVcsCommands(registry);
    gRegisterViewVcsCommands(registry);
    gRegisterWorkingCopyCommands(registry);
    gRegisterDmFileVcsCommands(registry);
}

std::string TSvnRepositoryFixture::Svn(const QStringList& arguments)
{
    QProcess svn;
    // The flag goes right after the subcommand, so {"list", "-R", ...} runs as "svn list
    // --non-interactive -R ..." and svn cannot block waiting for a prompt.
    svn.start("svn", QStringList{arguments.front(), "--non-interactive"} + arguments.mid(1));
    const bool finished = svn.waitForFinished(120000);
    // EXPECT rather than ASSERT: a failed call is recorded but its stdout is still returned and
    // the test keeps going.
    EXPECT_TRUE(finished && svn.exitCode() == 0)
        << arguments.join(' ').toStdString() << ": " << svn.readAllStandardError().toStdString();
    return svn.readAllStandardOutput().toStdString();
}

void TSvnRepositoryFixture::ManageAll()
{
    ASSERT_EQ(Eval("libdefs manage -description {first}"), TCL_OK) << Result();
    ASSERT_EQ(Eval("library manage -libraries lib1 -description {the library}"), TCL_OK) << Result();
}

QString TSvnRepositoryFixture::CheckoutOther()
{
    const QString other = QString::fromStdString(Path("other"));
    // Checks out on first use and updates afterwards, so later calls see commits made since; the
    // trailing "@" is an empty peg revision, so a path containing "@" is not misread.
    if (!Exists("other"))
        Svn({"checkout", "--", QString::fromStdString(m_url + "/trunk@"), other});
    else
        Svn({"update", "--", other + "@"});
    return other;
}

void TSvnRepositoryFixture::CommitInOther(const std::string& relative, const std::string& text)
{
    const QString other = CheckoutOther();
    WriteFile("other/" + relative, text);
    // --parents also adds unversioned parent folders, and --force tolerates items that are already
    // versioned.
    Svn({"add", "--force", "--parents", "--", QString::fromStdString(Path("other/" + relative)) + "@"});
    Svn({"commit", "-m", "theirs", "--", other + "@"});
}

std::string TSvnRepositoryFixture::Warnings(std::size_t since) const
{
    std::string texts;
    // Starts at since, so passing the message count taken before an action returns only that
    // action's warnings, one per line.
    for (std::size_t i = since; i < m_log->GetMessageCount(); ++i)
        if (m_log->GetMessage(i).GetType() == qlog::eLogWarning)
            texts += std::string(m_log->GetMessage(i).GetText().GetContent()) + "\n";
    return texts;
}

std::string TSvnRepositoryFixture::Listing()
{
    return Svn({"list", "-R", "--", QString::fromStdString(m_url + "/trunk@")});
}

std::string TSvnRepositoryFixture::Status(const std::string& relative)
{
    return Svn({"status", "--", QString::fromStdString(Path(relative)) + "@"});
}

std::map<std::string, std::string> TSvnRepositoryFixture::WorkingCopyFiles() const
{
    std::map<std::string, std::string> files;
    const fs::path root = Path("wc");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".svn") {
            // Keeps the iterator out of .svn, and the continue keeps the .svn entry itself out of
            // the map.
            it.disable_recursion_pending();
            continue;
        }
        // Keys are relative to m_root, the same form ReadFile receives; folders map to "<folder>".
        const std::string relative = fs::relative(it->path(), m_root).string();
        files[relative] = it->is_directory() ? "<folder>" : ReadFile(relative);
    }
    return files;
}

void TSvnRepositoryFixture::UseIdleSvn()
{
    const std::string script = Path("idle-svn");
    // Passes status, info and --version to the real svn; any other subcommand exits 0 without
    // doing anything, so changing operations appear to succeed.
    WriteFile("idle-svn", "#!/bin/sh\n"
                          "case \"$1\" in\n"
                          "  status|info|--version) exec svn \"$@\" ;;\n"
                          "  *) exit 0 ;;\n"
                          "esac\n");
    // owner_all replaces the permissions with owner read, write and execute so the script can run.
    fs::permissions(script, fs::perms::owner_all);
    qputenv("CELLARIUM_SVN", QByteArray::fromStdString(script));
}

void TSvnRepositoryFixture::UseRealSvn() { qunsetenv("CELLARIUM_SVN"); }

} // namespace qor::cmd::test
