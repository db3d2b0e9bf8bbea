#include "panes/libraries/LibraryOrder.h"

namespace qor::gui {

int gCompareLibraryNames(const CStringU& a, const CStringU& b, TLibraryOrder order)
{
    if (a == b)
        return 0;
    int result = gNaturalCompare(a, b);
    if (result == 0) {
        // Different names the natural comparison cannot tell apart: the bytes
        // decide, so the list never sees a and b each "greater" than the other.
        const int bytes = a.GetContent().compare(b.GetContent());
        result = bytes != 0 ? bytes : (a.GetStored() < b.GetStored() ? -1 : 1);
    }
    result = result < 0 ? -1 : 1;
    return order == eLibraryOrderDescending ? -result : result;
}

int gCompareFileOrder(std::int64_t positionA, std::int64_t positionB)
{
    if (positionA < 0 || positionB < 0 || positionA == positionB)
        return 0;
    return positionA < positionB ? -1 : 1;
}

TItemIdAllocator& gLibraryItemIds()
{
    static TItemIdAllocator allocator;
    return allocator;
}

} // namespace qor::gui
