#pragma once
// The "/" name under which objects appear in tables, panes, dialogs and
// messages.

#include "foundation/CStringU.h"

#include <memory>

namespace qor::core {

class TBaseObject;

/// @brief The object's "/" name: lib, lib/cell, lib/cell/view, a file its
/// parent's name, "/" and its file name; an object without a
/// version-control object its own name.
CStringU gSlashName(const TBaseObject& object);
/// @brief As above; empty for no object.
CStringU gSlashName(const std::shared_ptr<TBaseObject>& object);

} // namespace qor::core
