#pragma once
// What the panes share: the names under which objects appear in them. (The
// road of their command texts comes with their context, GuiContext.h.)

#include "foundation/CStringU.h"
#include "platform/core/SlashName.h"

#include <functional>
#include <memory>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

using qor::core::gSlashName;
/// @brief The display title of an object (a cell's plain name).
CStringU gDisplayTitle(const std::shared_ptr<qor::core::TBaseObject>& object);

} // namespace qor::gui
