#include "panes/PaneSupport.h"

#include "platform/core/TBaseObject.h"
#include "platform/core/TGetTitle.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

namespace qor::gui {

CStringU gSlashName(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName(qvcs::TVcsObjectNameFormatter("/")) : CStringU();
}

CStringU gDisplayTitle(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName(qor::core::TGetTitle()) : CStringU();
}

} // namespace qor::gui
