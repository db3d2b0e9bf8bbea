/*
 * Gives an object's "/" name: its version-control object formatted with "/" between the parts, or
 * the object's own name when it has no such object.
 */
#include "platform/core/SlashName.h"

#include "platform/core/TBaseObject.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

namespace qor::core {

CStringU gSlashName(const TBaseObject& object)
{
    const auto vcsObject = object.GetObjectPtr();
    if (!vcsObject)
        return object.GetName();
    return qvcs::TVcsObjectNameFormatter(CStringU("/")).FormatObject(*vcsObject);
}

CStringU gSlashName(const std::shared_ptr<TBaseObject>& object) { return object ? gSlashName(*object) : CStringU(); }

} // namespace qor::core
