/*
 * Holds one process-wide selection source in a function-local static and calls it on demand;
 * without a source the selection is empty.
 */
#include "dialogs/SelectionSource.h"

#include <utility>

namespace qor::gui {

namespace {
TSelectionSource& gSource()
{
    static TSelectionSource source;
    return source;
}
} // namespace

void gSetSelectionSource(TSelectionSource source) { gSource() = std::move(source); }

TTableSelection gGetCurrentSelection()
{
    const TSelectionSource& source = gSource();
    return source ? source() : TTableSelection{};
}

} // namespace qor::gui
