#pragma once
// The selection messages the panes send and hear. Each carries the objects
// by shared handle; listeners derive from qor::core::TMessageListener<T>.

#include "platform/core/TBaseObject.h"
#include "platform/core/TDmObject.h"
#include "platform/core/TMessageBroadcaster.h"

#include <memory>
#include <vector>

namespace qor::gui {

using TLibraryList = std::vector<std::shared_ptr<qor::core::TContainerDmObject>>;

/// @brief One library of the Available Libraries pane became selected or
/// deselected; selection is what the pane reports as selected afterwards
/// (all libraries when none is).
class TLibrariesWndSelectionChangedMsg {
public:
    TLibrariesWndSelectionChangedMsg(std::shared_ptr<qor::core::TContainerDmObject> library, bool selected,
                                     TLibraryList selection)
        : m_library(std::move(library)), m_selected(selected), m_selection(std::move(selection))
    {}
    const std::shared_ptr<qor::core::TContainerDmObject>& GetLibrary() const { return m_library; }
    bool IsSelected() const { return m_selected; }
    const TLibraryList& GetSelectedLibraries() const { return m_selection; }

private:
    std::shared_ptr<qor::core::TContainerDmObject> m_library;
    bool m_selected;
    TLibraryList m_selection;
};

/// @brief Nothing is selected in the Available Libraries pane: every library
/// of the pane, in the order they were added.
class TNoLibrariesSelectionMsg {
public:
    explicit TNoLibrariesSelectionMsg(TLibraryList libraries) : m_libraries(std::move(libraries)) {}
    const TLibraryList& GetLibraries() const { return m_libraries; }

private:
    TLibraryList m_libraries;
};

/// @brief The selected objects of the active table, in selection order.
class TReportControlSelectionChangedMsg {
public:
    explicit TReportControlSelectionChangedMsg(std::vector<std::shared_ptr<qor::core::TBaseObject>> objects)
        : m_objects(std::move(objects))
    {}
    const std::vector<std::shared_ptr<qor::core::TBaseObject>>& GetObjects() const { return m_objects; }

private:
    std::vector<std::shared_ptr<qor::core::TBaseObject>> m_objects;
};

} // namespace qor::gui
