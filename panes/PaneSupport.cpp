#include "panes/PaneSupport.h"

#include "command/CommandEngine.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TGetTitle.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <tcl.h>

namespace qor::gui {

int gRunPaneCommand(const CStringU& command)
{
    TCommandEngine* engine = TCommandEngine::GetInstance();
    return engine != nullptr ? engine->ExecuteCommand(command, 1) : TCL_ERROR;
}

CStringU gSlashName(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName(qvcs::TVcsObjectNameFormatter("/")) : CStringU();
}

CStringU gDisplayTitle(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName(qor::core::TGetTitle()) : CStringU();
}

} // namespace qor::gui
