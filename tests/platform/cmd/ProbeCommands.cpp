/*
 * Defines three probe commands and the record they share. "probe set" declares one option of each
 * argument kind and copies every parsed value into gRecord, counting its calls, so tests can check
 * parsing. "probe fail" chooses how to end from its required value, and "probe nest" evaluates a
 * "probe set" in the same interpreter while it runs. gRegisterProbeCommands adds all three to the
 * current registry, so one must have been created first.
 */
#include "ProbeCommands.h"

#include "platform/cmd/CommandRegistry.h"

#include <stdexcept>

namespace probe {

using namespace qor::cmd;

TRecord gRecord;

TProbeSetCmd::TProbeSetCmd() : TCommandImpl("probe", "set", "__$$Translatable$$_Record the values.")
{
    m_name = AddValue<CStringU, arg::TName, TRequired>("name to record");
    m_libraries = AddValue<TStringList, arg::TLibraries>();
    m_cells = AddValue<TStringPairList, arg::TCells>();
    m_views = AddValue<TStringTripleList, arg::TViews>();
    // When -type is not given, the choice takes "layout".
    m_type = AddChoice<arg::TType>({"layout", "schematic"}, nullptr, "layout");
    m_manage = AddFlag<arg::TManage>();
    m_overwrite = AddFlag<arg::TOverwrite>();
    // Giving both -manage and -overwrite is refused.
    InstallMutuallyExclusive({m_manage, m_overwrite});
}

bool TProbeSetCmd::DoExecute()
{
    ++gRecord.calls;
    gRecord.name = m_name->GetValue();
    gRecord.libraries = m_libraries->GetValue();
    gRecord.cells = m_cells->GetValue();
    gRecord.views = m_views->GetValue();
    gRecord.type = m_type->GetValue();
    gRecord.manage = m_manage->GetValue();
    gRecord.overwrite = m_overwrite->GetValue();
    SetResult(m_name->GetValue());
    return true;
}

TProbeFailCmd::TProbeFailCmd() : TCommandImpl("probe", "fail", "__$$Translatable$$_Fail on purpose.")
{
    m_how = AddValue<CStringU, arg::TValue, TRequired>("false, fail or throw");
}

// "throw" leaves by an exception, "fail" fails with a message through Fail, and any other value
// sets a result yet returns false, so a failure that keeps its result can be tested.
bool TProbeFailCmd::DoExecute()
{
    const CStringU how = m_how->GetValue();
    if (how == CStringU("throw"))
        throw std::runtime_error("thrown inside the command");
    if (how == CStringU("fail"))
        return Fail("failed with a message");
    SetResult("kept result");
    return false;
}

TProbeNestCmd::TProbeNestCmd() : TCommandImpl("probe", "nest", "__$$Translatable$$_Run a command inside.")
{
    m_name = AddValue<CStringU, arg::TName>();
}

bool TProbeNestCmd::DoExecute()
{
    // The inner "probe set" overwrites gRecord and raises its call count before the outer result
    // is set; if the inner command fails, the outer returns false without setting a result.
    if (Tcl_Eval(GetInterpreter(), "probe set -name inner -manage") != TCL_OK)
        return false;
    SetResult(m_name->GetValue());
    return true;
}

void gRegisterProbeCommands()
{
    TCommandRegistry* registry = TCommandRegistry::GetInstance();
    registry->RegisterCommand(std::make_shared<TProbeSetCmd>());
    registry->RegisterCommand(std::make_shared<TProbeFailCmd>());
    registry->RegisterCommand(std::make_shared<TProbeNestCmd>());
}

} // namespace probe
