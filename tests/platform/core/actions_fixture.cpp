/*
 * Builds the small design the action tests work on and the helpers that inspect it. TDesignWriter
 * writes view folders, category files and lib.defs below one root. TActionsTest::SetUp makes a
 * private temporary root, writes the design through the writer and opens it in the model, and
 * TearDown resets the model before deleting the folder. gSnapshot captures the disk for
 * before-and-after comparisons, and TMessageLog turns each model message into a "kind name" entry
 * built with gSlashName.
 */
#include "actions_fixture.h"

#include "foundation/CStringU.h"

#include <fstream>
#include <sstream>
#include <stdlib.h>

namespace cellarium::test {

using namespace qor::core;

// Missing parent folders are made first, so a view can be written before its library or cell
// folder exists, and an existing file is truncated. A failed write fails the test but returns only
// from this helper.
void TDesignWriter::Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string TDesignWriter::Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// master.tag names cellview.cvw, which carries the view type. The instances file is written only
// for a non-empty master list, behind a comment line: {"base inv layout"} gives "# masters placed
// by this view\nbase inv layout\n".
void TDesignWriter::View(const std::string& lib, const std::string& cell, const std::string& view,
                         const std::string& type, const std::vector<std::string>& masters)
{
    fs::path folder = m_root / lib / cell / view;
    Write(folder / "master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
    Write(folder / "cellview.cvw", "# Cellarium cell view\nviewType " + type + "\n");
    if (!masters.empty()) {
        std::string text = "# masters placed by this view\n";
        for (const std::string& m : masters)
            text += m + "\n";
        Write(folder / ".cellarium-instances", text);
    }
}

// The .Cat file sits directly in the library folder, with one "cell X" line per entry:
// Category("top", "logic", {"chip", "pad"}) writes top/logic.Cat as "cell chip\ncell pad\n".
void TDesignWriter::Category(const std::string& lib, const std::string& name, const std::vector<std::string>& cells)
{
    std::string text;
    for (const std::string& c : cells)
        text += "cell " + c + "\n";
    Write(m_root / lib / (name + ".Cat"), text);
}

// Each library is defined with its own name as a folder relative to the root, as "DEFINE base
// base", and extra is appended verbatim after those lines.
fs::path TDesignWriter::LibDefs(const std::vector<std::string>& libraries, const std::string& extra)
{
    std::string text = "# test design\n";
    for (const std::string& lib : libraries)
        text += "DEFINE " + lib + " " + lib + "\n";
    text += extra;
    Write(m_root / "lib.defs", text);
    return m_root / "lib.defs";
}

// Keys are paths relative to root. Folders map to "<folder>", so adding or removing an empty
// folder also changes the snapshot.
std::map<std::string, std::string> gSnapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".cellarium-lock")
            continue; // the folders' lock files name the last program that changed them
        std::string name = fs::relative(it->path(), root).string();
        files[name] = it->is_directory() ? std::string("<folder>") : TDesignWriter::Read(it->path());
    }
    return files;
}

std::string gSlashName(const TDmObject& object)
{
    // Starts from the library name and appends the cell and view only when they are set: a library
    // gives "base" and a view gives "base/inv/symbol".
    std::string name = gToStandardUtf8(object.GetLibraryName());
    if (!object.GetCellName().IsEmpty())
        name += "/" + gToStandardUtf8(object.GetCellName());
    if (!object.GetViewName().IsEmpty())
        name += "/" + gToStandardUtf8(object.GetViewName());
    return name;
}

void TMessageLog::OnMessage(const TPostCreateMessage<TDmObject>& m)
{
    entries.push_back("create " + gSlashName(*m.GetObject()));
}
void TMessageLog::OnMessage(const TPreDestroyMessage<TDmObject>& m)
{
    entries.push_back("destroy " + gSlashName(*m.GetObject()));
}
void TMessageLog::OnMessage(const TPostModifyMessage<TDmObject, eObjectContentsChanged>& m)
{
    entries.push_back("modify1 " + gSlashName(*m.GetObject()));
}
void TMessageLog::OnMessage(const TPostModifyMessage<TLibDefs, eLibDefsLibraryAdded>& m)
{
    entries.push_back("libdefs0 " + (m.GetLibrary() ? gSlashName(*m.GetLibrary()) : std::string()));
}
void TMessageLog::OnMessage(const TPreModifyMessage<TLibDefs, eLibDefsLibraryRemoved>& m)
{
    entries.push_back("prelibdefs2 " + (m.GetLibrary() ? gSlashName(*m.GetLibrary()) : std::string()));
}
void TMessageLog::OnMessage(const TPostModifyMessage<TLibDefs, eLibDefsLibraryRemoved>& m)
{
    entries.push_back("libdefs2 " + (m.GetLibrary() ? gSlashName(*m.GetLibrary()) : std::string()));
}

void TActionsTest::SetUp()
{
    // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder, so pattern then
    // holds the unique path.
    std::string pattern = (fs::temp_directory_path() / "cellarium-actions-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_design = std::make_unique<TDesignWriter>(m_root);
    m_design->View("base", "inv", "symbol", "symbol");
    m_design->View("base", "inv", "schematic", "schematic", {"base nand symbol"});
    m_design->View("base", "inv", "layout", "layout");
    m_design->View("base", "nand", "symbol", "symbol");
    m_design->View("base", "nand", "layout", "layout");
    m_design->View("top", "chip", "schematic", "schematic", {"base inv symbol", "base nand symbol"});
    m_design->View("top", "chip", "layout", "layout", {"base inv layout"});
    m_design->View("top", "pad", "symbol", "symbol");
    m_design->Category("top", "logic", {"chip", "pad"});
    m_design->LibDefs({"base", "top"});
    Open();
}

void TActionsTest::TearDown()
{
    // The model is reset first. Owner permissions are then added back to the root and to every
    // entry below it, so folders a test made read-only can still be removed; errors go to ec and
    // are ignored.
    TCore::ResetInstance();
    std::error_code ec;
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(m_root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_root, ec);
}

void TActionsTest::Open()
{
    TCore::ResetInstance();
    TOpenReport report = TCore::GetInstance().OpenLibDefs(gFromStandardUtf8((m_root / "lib.defs").string()));
    ASSERT_TRUE(report.opened);
    // The streamed message is built only when the assertion fails, that is when problems is
    // non-empty, so front() always has an element.
    ASSERT_TRUE(report.problems.empty()) << gToStandardUtf8(report.problems.front().Format());
}

TContainerPtr TActionsTest::Library(const char* lib) { return TCore::GetInstance().FindLibrary(lib); }
TContainerPtr TActionsTest::Cell(const char* lib, const char* cell) { return TCore::GetInstance().FindCell(lib, cell); }
TContainerPtr TActionsTest::View(const char* lib, const char* cell, const char* view)
{
    return TCore::GetInstance().FindView(lib, cell, view);
}

std::vector<std::string> TActionsTest::Masters(const char* lib, const char* cell, const char* view)
{
    std::vector<std::string> lines;
    // Comment lines and blank lines are dropped. A view with no instances file reads as an empty
    // text and gives no lines.
    std::istringstream in(TDesignWriter::Read(m_root / lib / cell / view / ".cellarium-instances"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

} // namespace cellarium::test
