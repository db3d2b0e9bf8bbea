/*
 * Extends the library-command fixture so that help, libdefs, library, cell, view, property and
 * category commands are registered, and clears the process-wide name-conflict storage before and
 * after each test. The helpers compare the folder tree before and after a refused script and try
 * each unsafe name in each template. Refused and Succeeds are for child programs: they return
 * failure text instead of recording gtest failures, and an empty string means all went as
 * expected.
 */
#include "ObjectCommandFixture.h"

#include "platform/cmd/CategoryCommands.h"
#include "platform/cmd/CellCommands.h"
#include "platform/cmd/CommandRegistry.h"
#include "platform/cmd/HelpCmd.h"
#include "platform/cmd/LibDefsCommands.h"
#include "platform/cmd/LibraryCommands.h"
#include "platform/cmd/NameConflictStorage.h"
#include "platform/cmd/PropertyCommands.h"
#include "platform/cmd/ViewCommands.h"

namespace qor::cmd::test {

void TObjectCommandFixture::SetUp()
{
    TLibraryCommandFixture::SetUp();
    // Cleared on entry as well, so no test starts with conflicts already in the storage.
    TNameConflictStorage::GetInstance().ClearConflicts();
}

void TObjectCommandFixture::TearDown()
{
    // The storage is process-wide; what a test left there must not outlive it.
    TNameConflictStorage::GetInstance().ClearConflicts();
    TLibraryCommandFixture::TearDown();
}

void TObjectCommandFixture::RegisterFamilies()
{
    TCommandRegistry& registry = *TCommandRegistry::GetInstance();
    // Unlike the base fixture, this one does not register view open or dmfile open.
    registry.RegisterCommand(std::make_shared<THelpCmd>());
    gRegisterLibDefsCommands(registry);
    gRegisterLibraryCommands(registry);
    gRegisterCellCommands(registry);
    gRegisterViewCommands(registry);
    gRegisterPropertyCommands(registry);
    gRegisterCategoryCommands(registry);
}

void TObjectCommandFixture::ArmScriptTrap()
{
    // ::ran starts at 0 and only boom sets it to 1, so any evaluation of a word as script that
    // calls boom leaves a trace.
    ASSERT_EQ(Eval("set ::ran 0; proc boom {args} {set ::ran 1}; set x {}"), TCL_OK) << Result();
}

// If "set ::ran" fails because the trap was never armed, this counts as not fired.
bool TObjectCommandFixture::ScriptTrapFired() { return Eval("set ::ran") == TCL_OK && Result() == "1"; }

void TObjectCommandFixture::ExpectRefusedUnchanged(const std::string& script, const std::vector<std::string>& parts)
{
    const std::vector<std::string> before = Tree();
    ExpectError(script, parts);
    EXPECT_EQ(Tree(), before) << script;
}

void TObjectCommandFixture::ExpectEveryNameRefused(const std::vector<std::string>& templates,
                                                   const std::vector<std::string>& names)
{
    for (const std::string& pattern : templates) {
        for (const std::string& name : names) {
            std::string script = pattern;
            // Only the first N is replaced; a template without an N makes find return npos, and
            // replace then throws std::out_of_range.
            script.replace(script.find('N'), 1, name);
            const std::vector<std::string> before = Tree();
            // Any code other than TCL_OK counts as refused, and the message is not checked here.
            EXPECT_NE(Eval(script), TCL_OK) << script;
            EXPECT_EQ(Tree(), before) << script;
        }
    }
}

std::string TObjectCommandFixture::Refused(const std::string& script, const std::vector<std::string>& parts)
{
    // A success is reported at once, without the parts being checked.
    if (Eval(script) == TCL_OK)
        return "\n" + script + ": succeeded";
    std::string wrong;
    for (const auto& part : parts)
        if (Result().find(part) == std::string::npos)
            wrong += "\n" + script + ": '" + Result() + "' lacks '" + part + "'";
    return wrong;
}

std::string TObjectCommandFixture::Succeeds(const std::string& script)
{
    // The result text is included so the parent program can show why the script failed.
    return Eval(script) == TCL_OK ? std::string() : "\n" + script + ": " + Result();
}

} // namespace qor::cmd::test
