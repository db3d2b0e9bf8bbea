#pragma once
// A real Tcl interpreter with the command registry, a fresh design model and
// a private temporary folder, for the tests of the library commands.

#include "foundation/CStringU.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/Log.h"

namespace qor::cmd::test {

class TLibraryCommandFixture : public ::testing::Test {
public:
    /// @brief Text of a Tcl word as the script would write it ("{a b}").
    static std::string Quote(const std::string& word);

protected:
    void SetUp() override;
    void TearDown() override;

    /// @brief Registers the command families under test (default: libdefs,
    /// library, view open and dmfile open; the session test registers all).
    virtual void RegisterFamilies();

    /// @brief Evaluates a script; returns the Tcl code.
    int Eval(const std::string& script);
    /// @brief The interpreter's result as text.
    std::string Result() const;
    /// @brief Evaluates and expects TCL_OK with an empty result.
    void ExpectOk(const std::string& script);
    /// @brief Evaluates and expects TCL_ERROR whose message holds every part.
    void ExpectError(const std::string& script, const std::vector<std::string>& parts);

    /// @brief Path below the temporary folder.
    std::string Path(const std::string& relative) const;
    /// @brief Writes a file (folders made as needed).
    void WriteFile(const std::string& relative, const std::string& text) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    /// @brief Makes lib.defs with libraries lib1 and lib2 (folders lib1,
    /// lib2), cell lib1/top with views schematic and layout, cell lib1/inv
    /// with view symbol, a design file per level, and opens it.
    void MakeAndOpenDesign();
    /// @brief Makes a view folder of a type on disk (master.tag + our master).
    void WriteView(const std::string& relativeView, const std::string& viewType) const;
    /// @brief Every file and folder below the temporary folder, relative,
    /// folders with a trailing '/', sorted.
    std::vector<std::string> Tree() const;

    Tcl_Interp* m_interp = nullptr;
    std::unique_ptr<qlog::TLog> m_log;
    std::filesystem::path m_root;
    std::string m_stateHome; ///< XDG_STATE_HOME of the test: where the journals of changes go
};

} // namespace qor::cmd::test
