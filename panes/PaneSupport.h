#pragma once
// What the panes share: the road their command texts take, and the names
// under which objects appear in them.

#include "foundation/CStringU.h"

#include <functional>
#include <memory>

namespace qor::core {
class TBaseObject;
}

namespace qor::gui {

/// @brief Runs a command text (result-display mode 1) and returns its Tcl
/// completion code.
using TCommandRunner = std::function<int(const CStringU& command)>;

/// @brief The road of every command: the engine's ExecuteCommand in mode 1
/// (TCL_ERROR when no engine is running).
int gRunPaneCommand(const CStringU& command);

/// @brief The "/" name of an object: lib, lib/cell, lib/cell/view.
CStringU gSlashName(const std::shared_ptr<qor::core::TBaseObject>& object);
/// @brief The display title of an object (a cell's plain name).
CStringU gDisplayTitle(const std::shared_ptr<qor::core::TBaseObject>& object);

} // namespace qor::gui
