#pragma once
// Display titles of objects.

#include "platform/vcsobj/TVcsObjectNameFormatter.h"

namespace qor::core {

/// @brief The display title of an object is its plain name: a library's,
/// cell's or view's own name, a file's file name.
class TGetTitle : public qvcs::TVcsObjectNameFormatter {
public:
    TGetTitle() : qvcs::TVcsObjectNameFormatter("/") {}
    using qvcs::TVcsObjectNameFormatter::Format;
    CStringU Format(const qvcs::TVcsCellView& view) const override { return view.GetViewName(); }
    CStringU Format(const qvcs::TVcsCell& cell) const override { return cell.GetName(); }
    CStringU Format(const qvcs::TVcsFile& file) const override;
};

} // namespace qor::core
