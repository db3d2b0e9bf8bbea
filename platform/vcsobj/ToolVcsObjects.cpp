/*
 * Orders handles by their objects' kind and names and breaks ties by address, so distinct handles
 * of equally named objects are both kept in a set.
 */
#include "platform/vcsobj/ToolVcsObjects.h"

namespace qvcs {

bool TToolSpecificVcsObjectPtrCompare::operator()(const std::shared_ptr<TToolSpecificVcsObject>& a,
                                                  const std::shared_ptr<TToolSpecificVcsObject>& b) const
{
    if (!a || !b)
        return !a && b;
    if (a == b)
        return false;
    const auto objA = a->GetObjectPtr();
    const auto objB = b->GetObjectPtr();
    TVcsObjectLess less;
    if (less(objA, objB))
        return true;
    if (less(objB, objA))
        return false;
    return std::less<TToolSpecificVcsObject*>()(a.get(), b.get());
}

} // namespace qvcs
