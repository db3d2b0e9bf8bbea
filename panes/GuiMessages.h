#pragma once
/// @file GuiMessages.h
/// @brief The program's own typed messages. Each type has one registry for the
/// whole program: qor::core::TMessageBroadcaster<T> (header-only, a static
/// list per T). A listener derives from qor::core::TMessageListener<T>, which
/// registers on construction and unregisters on destruction; a sender builds
/// the message on its stack and calls TMessageBroadcaster<T>::BroadcastMessage.
///
/// | message                           | sent by                                  | heard by                       |
/// |-----------------------------------|------------------------------------------|--------------------------------|
/// | TReportControlSelectionChangedMsg | active table on selection change; tabs view on tab change | command message
/// listener (first), Properties pane | | TLibrariesWndSelectionChangedMsg  | Available Libraries pane                 |
/// Categories pane, tabs view     | | TNoLibrariesSelectionMsg          | Available Libraries pane, command message
/// listener | Categories pane, tabs view | | TModelModifiedMsg                 | a table's row model | every table | |
/// TVcsInfoModifiedMsg               | version-control specifics after a refresh | every table row model         | |
/// TRecentLibDefsAddedMsg            | the backstage's open-file dialog         | recent files and folders pages |

#include "foundation/CStringU.h"
#include "panes/SharedObjectList.h"
#include "platform/core/TMessageBroadcaster.h"

#include <memory>
#include <vector>

namespace qor::core {
class TBaseObject;
class TContainerDmObject;
} // namespace qor::core

namespace qvcs {
class TToolSpecificVcsObject;
}

namespace qor::gui {

using TObjectList = std::vector<std::shared_ptr<qor::core::TBaseObject>>;
using TLibraryList = std::vector<std::shared_ptr<qor::core::TContainerDmObject>>;

/// @brief The selected objects of the active table, in selection order.
class TReportControlSelectionChangedMsg {
public:
    TReportControlSelectionChangedMsg() = default;
    explicit TReportControlSelectionChangedMsg(TSharedObjectList objects) : m_objects(std::move(objects)) {}
    const TObjectList& GetObjects() const { return m_objects.Get(); }
    /// @brief The list itself, to keep without a copy.
    const TSharedObjectList& GetSharedObjects() const { return m_objects; }

private:
    TSharedObjectList m_objects;
};

/// @brief A library of the Available Libraries pane became selected (or was
/// deselected or removed while selected), with the pane's whole selection now.
class TLibrariesWndSelectionChangedMsg {
public:
    TLibrariesWndSelectionChangedMsg(std::shared_ptr<qor::core::TContainerDmObject> library, bool selected,
                                     TLibraryList selectedLibraries)
        : m_library(std::move(library)), m_selected(selected), m_selectedLibraries(std::move(selectedLibraries))
    {}
    const std::shared_ptr<qor::core::TContainerDmObject>& GetLibrary() const { return m_library; }
    bool IsSelected() const { return m_selected; }
    const TLibraryList& GetSelectedLibraries() const { return m_selectedLibraries; }

    /// @brief Builds the message and broadcasts it.
    static void Broadcast(std::shared_ptr<qor::core::TContainerDmObject> library, bool selected,
                          TLibraryList selectedLibraries)
    {
        qor::core::TMessageBroadcaster<TLibrariesWndSelectionChangedMsg>::BroadcastMessage(
            TLibrariesWndSelectionChangedMsg(std::move(library), selected, std::move(selectedLibraries)));
    }

private:
    std::shared_ptr<qor::core::TContainerDmObject> m_library;
    bool m_selected;
    TLibraryList m_selectedLibraries;
};

/// @brief The Available Libraries pane has no selected item; carries all its
/// libraries in the pane's order of addition.
class TNoLibrariesSelectionMsg {
public:
    explicit TNoLibrariesSelectionMsg(TLibraryList libraries) : m_libraries(std::move(libraries)) {}
    const TLibraryList& GetLibraries() const { return m_libraries; }

    /// @brief Builds the message and broadcasts it.
    static void Broadcast(TLibraryList libraries)
    {
        qor::core::TMessageBroadcaster<TNoLibrariesSelectionMsg>::BroadcastMessage(
            TNoLibrariesSelectionMsg(std::move(libraries)));
    }

private:
    TLibraryList m_libraries;
};

/// @brief A table's row model changed.
class TModelModifiedMsg {};

/// @brief One refreshed piece of version-control information as applied: the
/// version-control library's record (qvcs::TVcsInfoRecord) with its object
/// replaced by the design object it was matched to (null when none matched).
struct TAppliedVcsInfo {
    std::shared_ptr<qvcs::TToolSpecificVcsObject> object;
    CStringU status;
    CStringU versionFirst;
    CStringU versionSecond;
    CStringU lockedBy;
    CStringU branch;
};

/// @brief Version-control information just applied (a copy that lives only as
/// long as the broadcast: listeners keep no reference into it).
class TVcsInfoModifiedMsg {
public:
    explicit TVcsInfoModifiedMsg(std::vector<TAppliedVcsInfo> records) : m_records(std::move(records)) {}
    const std::vector<TAppliedVcsInfo>& GetRecords() const { return m_records; }

private:
    std::vector<TAppliedVcsInfo> m_records;
};

/// @brief A library definition file was just chosen in the open-file dialog.
struct TRecentLibDefsAddedMsg {
    CStringU path;
};

} // namespace qor::gui
