#pragma once
// The library-command fixture with every family registered, plus the checks
// the tests of the cell, view, category and property commands share.

#include "LibraryCommandFixture.h"

#include <string>
#include <vector>

namespace qor::cmd::test {

class TObjectCommandFixture : public TLibraryCommandFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterFamilies() override;

    /// @brief Defines the procedure "boom", which records in ::ran that it
    /// ran, so a test can see that no word was evaluated as script.
    void ArmScriptTrap();
    /// @brief Whether "boom" ran since ArmScriptTrap.
    bool ScriptTrapFired();

    /// @brief Evaluates and expects TCL_ERROR with every part in the message
    /// and the folder tree exactly as before.
    void ExpectRefusedUnchanged(const std::string& script, const std::vector<std::string>& parts);

    /// @brief For every template and name: the template with its first 'N'
    /// replaced by the name must fail and leave the folder tree as it was.
    void ExpectEveryNameRefused(const std::vector<std::string>& templates, const std::vector<std::string>& names);

    /// @brief For a child program, whose gtest checks are not seen: what is
    /// wrong when @p script does not fail with every part in its message
    /// ("" when it does).
    std::string Refused(const std::string& script, const std::vector<std::string>& parts);
    /// @brief For a child program: what is wrong when @p script fails.
    std::string Succeeds(const std::string& script);
};

} // namespace qor::cmd::test
