#pragma once
/// @file PaneTargets.h
/// @brief What the command message listener asks of the tabs view and of the
/// Available Libraries, Categories and Properties panes. Each implements its
/// face itself and registers it with the frame's window registry
/// (command/WindowRegistry.h); the listener skips a face nobody registered.
///
/// A part that receives many calls during one command should mark itself
/// stale and refresh once through qor::cmd::gDeferUntilCommandEnd
/// (platform/cmd/DeferredWork.h); every read (selection, dump) must then
/// still answer with the state after the last command.

#include "panes/GuiMessages.h"
#include "panes/SharedObjectList.h"
#include "panes/TableTab.h"
#include "panes/libraries/LibraryOrder.h"

#include <memory>

namespace qor::core {
class TBaseObject;
class TCategory;
class TContainerDmObject;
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
    virtual TSharedObjectList GetSelectedObjects() const = 0;
};

/// @brief The Available Libraries pane.
class TLibrariesPaneTarget {
public:
    virtual ~TLibrariesPaneTarget() = default;
    virtual void SetLibraries(const TLibraryList& libraries) = 0;
    virtual void AddLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library) = 0;
    virtual void RemoveLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library) = 0;
    /// @brief A library read again from disk: the item of its name stands
    /// for this object from now on, keeping its place and selection.
    virtual void ReplaceLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library) = 0;
    virtual void Clear() = 0;
    /// @brief The selected libraries in list order; every library when none
    /// is selected.
    virtual TLibraryList GetSelectedLibraries() const = 0;
    /// @brief All libraries of the pane, in order of addition.
    virtual const TLibraryList& GetAllLibraries() const = 0;
    virtual bool HasSelection() const = 0;
    virtual TLibraryOrder GetSortOrder() const = 0;
    virtual void SetSortOrder(TLibraryOrder order) = 0;
};

/// @brief The Categories pane.
class TCategoriesPaneTarget {
public:
    virtual ~TCategoriesPaneTarget() = default;
    virtual void OnObjectCreated(const std::shared_ptr<qor::core::TBaseObject>& object) = 0;
    virtual void OnCategoryCreated(const std::shared_ptr<qor::core::TCategory>& category) = 0;
    virtual void OnMemberAdded(const std::shared_ptr<qor::core::TCategory>& category,
                               const std::shared_ptr<qor::core::TBaseObject>& member) = 0;
    virtual void OnMemberRemoved(const std::shared_ptr<qor::core::TCategory>& category,
                                 const std::shared_ptr<qor::core::TBaseObject>& member) = 0;
    virtual void RemoveCategory(const std::shared_ptr<qor::core::TCategory>& category) = 0;
    virtual void OnObjectDestroyed(const std::shared_ptr<qor::core::TBaseObject>& object) = 0;
};

/// @brief The Properties pane.
class TPropertiesPaneTarget {
public:
    virtual ~TPropertiesPaneTarget() = default;
    /// @brief Show the common properties of these objects (files already left out).
    virtual void Refill(const TSharedObjectList& objects) = 0;
};

} // namespace qor::gui
