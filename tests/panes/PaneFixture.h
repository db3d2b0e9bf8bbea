/*
 * Gives each test a fresh temporary directory and a reset core singleton. SetUp writes the library
 * definitions, views, category files and property files, then opens the definitions. TearDown
 * resets the singleton again before deleting the directory. Write, Path and MakeView all resolve
 * names against root, so a test can rewrite files and reopen the definitions itself.
 */
#pragma once
// A small design on disk, opened in a fresh model, for the pane tests:
// lib1 with cells inv, nand2, dff, ctrl and the categories logic {inv,
// nand2, seq}, seq {dff}, misc {}; lib2 with cell buf; lib10 empty.
// Properties: lib1/inv and lib1/nand2 share some, and differ in others.

#include "foundation/CStringU.h"
#include "platform/core/TCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace panes_test {

namespace fs = std::filesystem;

inline std::string Str(const CStringU& s) { return std::string(s.GetContent()); }

class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first means the design opened below holds only this test's libraries.
        qor::core::TCore::ResetInstance();
        std::string pattern = (fs::temp_directory_path() / "cellarium-panes-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is passed as
        // writable data and then kept as root.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // lib10 is defined but gets only an empty folder, so it has no cells or categories.
        Write("lib.defs", "DEFINE lib1 lib1\nDEFINE lib2 lib2\nDEFINE lib10 lib10\n");
        for (const char* cell : {"inv", "nand2", "dff", "ctrl"})
            MakeView("lib1", cell, "layout", "maskLayout");
        MakeView("lib2", "buf", "layout", "maskLayout");
        fs::create_directories(fs::path(root) / "lib10");
        Write("lib1/logic.Cat", "cell inv\ncell nand2\ncategory seq\n");
        Write("lib1/seq.Cat", "cell dff\n");
        Write("lib1/misc.Cat", "");
        // Lines are tab-separated type, name and value. mixed is an integer here but a string in
        // nand2, so the two cells agree on its value but not its type.
        Write("lib1/inv/.cellarium-properties",
              "string\towner\talice\ninteger\tsim.runs\t12\nboolean\tsim.fast\tTrue\nstring\tonly.inv\tx\n"
              "integer\tmixed\t1\n");
        Write("lib1/nand2/.cellarium-properties",
              "string\towner\tbob\ninteger\tsim.runs\t12\nboolean\tsim.fast\tTrue\nstring\tmixed\t1\n");
        ASSERT_TRUE(Core().OpenLibDefs(CStringU(Path("lib.defs"))).opened);
    }
    void TearDown() override
    {
        qor::core::TCore::ResetInstance();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during TearDown.
        fs::remove_all(root, ec);
    }

    qor::core::TCore& Core() { return qor::core::TCore::GetInstance(); }
    std::string Path(const std::string& relative) const { return (fs::path(root) / relative).string(); }
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path p = fs::path(root) / relative;
        // Parent folders are created on demand, so a nested path can be written before any of its
        // folders exist.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void MakeView(const std::string& lib, const std::string& cell, const std::string& view, const std::string& type)
    {
        const std::string dir = lib + "/" + cell + "/" + view;
        Write(dir + "/master.tag", "-- Master.tag File, Rev:1.0\ncellview.cvw\n");
        Write(dir + "/cellview.cvw", "# Cellarium cell view\nviewType " + type + "\n");
    }
    std::shared_ptr<qor::core::TContainerDmObject> Lib(const char* name) { return Core().FindLibrary(name); }
    std::shared_ptr<qor::core::TContainerDmObject> Cell(const char* lib, const char* cell)
    {
        return Core().FindCell(lib, cell);
    }

    std::string root;
};

} // namespace panes_test
