#pragma once
// The version-control kind of a model object, the one test of "what is this
// object" the panes, the dialogs and the frame's rules share.

#include "platform/core/TBaseObject.h"
#include "platform/vcsobj/TVcsObject.h"

#include <memory>
#include <optional>

namespace qor::gui {

/// @brief File, library, cell or cell view; empty for a null object.
inline std::optional<qvcs::TVcsObjectType> gObjectKind(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    const auto vcs = object ? object->GetObjectPtr() : nullptr;
    if (!vcs)
        return std::nullopt;
    return vcs->GetType();
}

} // namespace qor::gui
