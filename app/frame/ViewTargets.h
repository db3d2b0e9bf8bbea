#pragma once
/// @file ViewTargets.h
/// @brief What the command message listener and the main frame ask of the
/// tabs view (what they ask of the panes is in panes/PaneTargets.h, of the
/// backstage's Edit page in app/backstage/EditPageTarget.h). The window parts implement these interfaces and
/// attach themselves to the frame's TFrameTargets (FrameTargets.h); until one
/// is attached, calls to it do nothing and questions get an empty answer.
///
/// A view that receives many calls during one command should mark itself
/// stale and refresh once through qor::cmd::gDeferUntilCommandEnd
/// (platform/cmd/DeferredWork.h); every read (selection, dump) must then
/// still answer with the state after the last command.

#include "panes/GuiMessages.h"
#include "panes/TableTab.h"

#include <memory>

namespace qor::core {
class TBaseObject;
} // namespace qor::core

namespace qor::gui {

/// @brief The tabs view with the three object tables.
class TTabsViewTarget {
public:
    virtual ~TTabsViewTarget() = default;
    /// @brief A new object (library, cell, view, file, category) for the tables.
    virtual void AddObject(const std::shared_ptr<qor::core::TBaseObject>& object) = 0;
    /// @brief An object leaves the tables (it is still readable now).
    virtual void RemoveObject(const std::shared_ptr<qor::core::TBaseObject>& object) = 0;
    /// @brief Refill the three tables with the objects of these libraries.
    virtual void RefreshTables(const TLibraryList& libraries) = 0;
    /// @brief The current table, or eNoTable.
    virtual TTableTab GetCurrentTab() const = 0;
    /// @brief The selected objects of the current table, in selection order.
    virtual TObjectList GetSelectedObjects() const = 0;
};

} // namespace qor::gui
