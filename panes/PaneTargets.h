#pragma once
/// @file PaneTargets.h
/// @brief What the command message listener asks of the Available
/// Libraries, Categories and Properties panes. The panes implement these
/// themselves; the frame's TFrameTargets holds them (a null one is skipped).

#include "panes/GuiMessages.h"
#include "panes/libraries/LibraryOrder.h"

#include <memory>

namespace qor::core {
class TBaseObject;
class TCategory;
class TContainerDmObject;
} // namespace qor::core

namespace qor::gui {

/// @brief The Available Libraries pane.
class TLibrariesPaneTarget {
public:
    virtual ~TLibrariesPaneTarget() = default;
    virtual void SetLibraries(const TLibraryList& libraries) = 0;
    virtual void AddLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library) = 0;
    virtual void RemoveLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library) = 0;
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
    virtual void Refill(const TObjectList& objects) = 0;
};

} // namespace qor::gui
