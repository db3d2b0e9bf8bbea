/*
 * Gives each test a Tcl interpreter with the command registry bound to it, a reset core singleton
 * and a new private temporary folder, and TearDown removes all of it in the reverse order. SetUp
 * calls the virtual RegisterFamilies once the registry exists, so a subclass chooses which
 * commands the interpreter knows. The helpers run scripts and check the code and the message,
 * write files and view folders below the root, and open a small design through the real libdefs
 * command. Tree lists the folder for before-and-after comparison. Quote turns a word into one Tcl
 * list element, so paths with blanks or brackets stay one word.
 */
#include "LibraryCommandFixture.h"

#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/LibraryCommands.h"
#include "platform/cmd/OpenCommands.h"
#include "platform/cmd/TclValue.h"
#include "platform/core/TCore.h"
#include "platform/log/Log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qor::cmd::test {

namespace fs = std::filesystem;

void TLibraryCommandFixture::SetUp()
{
    // Tcl_FindExecutable has to run before interpreters are made; the function-local static runs
    // it on the first SetUp only, and the comma operator lets the call initialise a bool.
    static const bool found = (Tcl_FindExecutable(nullptr), true);
    (void)found;
    m_log = qlog::TLog::CreateLog(CStringU("library-command-test"));
    m_interp = Tcl_CreateInterp();
    // The core is reset before the registry is made, so no library opened by an earlier test is
    // seen by this one.
    qor::core::TCore::ResetInstance();
    TCommandRegistry::Create(m_interp, m_log.get());
    RegisterFamilies();

    // mkdtemp rewrites the trailing XXXXXX in place and creates the folder, which is why the
    // pattern is a mutable string passed through data().
    std::string pattern = (fs::temp_directory_path() / "cellarium-cmd-XXXXXX").string();
    // On failure the ASSERT returns from SetUp before m_root is set, so TearDown skips the folder
    // cleanup.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The journals of changes are the user's own: each test keeps its own.
    m_stateHome = m_root.string() + ".state";
    ::setenv("XDG_STATE_HOME", m_stateHome.c_str(), 1);
}

void TLibraryCommandFixture::TearDown()
{
    // The registry is destroyed first and the core reset last, the reverse of the order in SetUp.
    TCommandRegistry::Destroy();
    if (m_interp)
        Tcl_DeleteInterp(m_interp);
    m_interp = nullptr;
    qor::core::TCore::ResetInstance();
    m_log.reset();
    if (!m_root.empty()) {
        // Errors go into this code instead of being thrown, so cleanup carries on past paths it
        // cannot read or change.
        std::error_code ignored;
        // Tests make folders read-only; give write access back before removing.
        for (auto it = fs::recursive_directory_iterator(m_root, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
        // The state folder is a sibling of the root named root plus ".state", not inside it, so it
        // needs its own removal.
        fs::remove_all(m_stateHome, ignored);
    }
}

void TLibraryCommandFixture::RegisterFamilies()
{
    // This is the registry that SetUp's Create bound to m_interp; an override in a subclass
    // registers into the same one.
    TCommandRegistry& registry = *TCommandRegistry::GetInstance();
    gRegisterLibDefsCommands(registry);
    gRegisterLibraryCommands(registry);
    gRegisterViewOpenCommand(registry);
    gRegisterDmFileCommands(registry);
}

int TLibraryCommandFixture::Eval(const std::string& script)
{
    // TCL_EVAL_GLOBAL runs each script at global level, so variables a script sets, such as ::ran,
    // are still there for the next Eval.
    return Tcl_EvalEx(m_interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
}

std::string TLibraryCommandFixture::Result() const { return Tcl_GetStringResult(m_interp); }

void TLibraryCommandFixture::ExpectOk(const std::string& script)
{
    const int code = Eval(script);
    EXPECT_EQ(code, TCL_OK) << script << "\n-> " << Result();
    // Nothing, or how what it made is shared as its folder shares.
    EXPECT_TRUE(Result().empty() || Result().find(" made; shared ") != std::string::npos)
        << script << "\n-> " << Result();
}

void TLibraryCommandFixture::ExpectError(const std::string& script, const std::vector<std::string>& parts)
{
    const int code = Eval(script);
    EXPECT_EQ(code, TCL_ERROR) << script << "\n-> " << Result();
    // Each part is a separate substring check, so the order of the parts does not matter; an empty
    // list checks only the code.
    for (const std::string& part : parts)
        EXPECT_NE(Result().find(part), std::string::npos)
            << script << "\nmessage: " << Result() << "\nmissing: " << part;
}

std::string TLibraryCommandFixture::Path(const std::string& relative) const
{
    // An empty relative path gives the root itself, because joining an empty path with operator/
    // would add a trailing separator.
    return relative.empty() ? m_root.string() : (m_root / relative).string();
}

void TLibraryCommandFixture::WriteFile(const std::string& relative, const std::string& text) const
{
    const fs::path path = m_root / relative;
    // Every missing parent is made, so a path such as "a/b/c.txt" can be written into an empty
    // root.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string TLibraryCommandFixture::ReadFile(const std::string& relative) const
{
    // If the file is missing the stream holds nothing, and the function returns an empty string.
    std::ifstream in(m_root / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TLibraryCommandFixture::Exists(const std::string& relative) const { return fs::exists(m_root / relative); }

void TLibraryCommandFixture::WriteView(const std::string& relativeView, const std::string& viewType) const
{
    // master.tag names cellview.cvw, and cellview.cvw carries the view type on a viewType line.
    WriteFile(relativeView + "/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
    WriteFile(relativeView + "/cellview.cvw", "# Cellarium cell view\nviewType " + viewType + "\n");
}

void TLibraryCommandFixture::MakeAndOpenDesign()
{
    // lib1 and lib2 are defined on folders of the same names; lib2 is created below as an empty
    // folder.
    WriteFile("lib.defs", "# test design\nDEFINE lib1 lib1\nDEFINE lib2 lib2\n");
    WriteView("lib1/top/schematic", "schematic");
    WriteView("lib1/top/layout", "layout");
    WriteView("lib1/inv/symbol", "symbol");
    WriteFile("lib1/notes.txt", "library notes\n");
    WriteFile("lib1/top/cell.txt", "cell notes\n");
    WriteFile("lib1/top/layout/layout notes.txt", "view notes\n");
    fs::create_directories(m_root / "lib2");
    // If the open fails, the ASSERT records a fatal failure and returns from this helper.
    ASSERT_EQ(Eval("libdefs open -path " + Quote(Path("lib.defs"))), TCL_OK) << Result();
}

std::vector<std::string> TLibraryCommandFixture::Tree() const
{
    std::vector<std::string> entries;
    // The order of the iterator is unspecified, hence the sort below; the iterator throws if the
    // root does not exist.
    for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
        // The lock file of a folder is the program's bookkeeping, made by the first change.
        if (entry.path().filename() == ".cellarium-lock")
            continue;
        std::string relative = fs::relative(entry.path(), m_root).string();
        // The trailing slash tells a folder from a file of the same name, so replacing one with
        // the other shows up as a difference.
        if (entry.is_directory())
            relative += "/";
        entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string TLibraryCommandFixture::Quote(const std::string& word)
{
    const int flags = 0;
    int scanFlags = 0;
    // Tcl_ScanElement returns an upper bound on the quoted length and sets flags that say how to
    // quote; Tcl_ConvertElement then writes into a buffer one byte longer for the NUL and returns
    // the real length, so "a b" becomes "{a b}".
    const int length = Tcl_ScanElement(word.c_str(), &scanFlags);
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    const int written = Tcl_ConvertElement(word.c_str(), out.data(), scanFlags | flags);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace qor::cmd::test
