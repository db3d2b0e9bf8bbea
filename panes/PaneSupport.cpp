/*
 * Gives an object's display title from a TGetTitle name request, or empty text for null.
 */
#include "panes/PaneSupport.h"

#include "platform/core/TBaseObject.h"
#include "platform/core/TGetTitle.h"

namespace qor::gui {

CStringU gDisplayTitle(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return object ? object->GetName(qor::core::TGetTitle()) : CStringU();
}

} // namespace qor::gui
