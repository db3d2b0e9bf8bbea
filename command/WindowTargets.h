#pragma once
// What the `window` commands act on: the three object tables and the
// docking panes of the main window. Each part implements its face itself and
// registers it with the frame's window registry (WindowRegistry.h), a table
// in the slot of its TWindowPaneId:
//
//     class TCategoriesWnd : public QWidget, public TWindowPaneTarget { ... };
//     m_registration = windows.Register<TWindowPaneTarget>(*this, gWindowSlot(TWindowPaneId::Categories));
//
// Until a part registers, `window activate|select|dump` on it fail with
// "... pane is not available yet" and change nothing. The commands know no widget.

#include "foundation/CStringU.h"

#include <memory>
#include <optional>
#include <vector>

namespace qor::core {
class TBaseObject;
} // namespace qor::core

namespace qor::gui {

/// @brief The six parts of the window the commands name.
enum class TWindowPaneId : int { AvailableLibraries, Libraries, Cells, Views, Properties, Categories };

/// @brief The slot of a part's face in the window registry.
constexpr int gWindowSlot(TWindowPaneId id) { return static_cast<int>(id); }

/// @brief One object table (Libraries, Cells or Views).
class TWindowTableTarget {
public:
    struct TColumn {
        CStringU caption;
        bool visible = true;
    };
    using TObjects = std::vector<std::shared_ptr<qor::core::TBaseObject>>;

    virtual ~TWindowTableTarget() = default;
    /// @brief Brings the table's tab to the front.
    virtual void Activate() = 0;
    /// @brief Every column, hidden ones included, in display order.
    virtual std::vector<TColumn> GetColumns() = 0;
    /// @brief The objects the table shows, in displayed order, after every
    /// change so far.
    virtual TObjects GetVisibleObjects() = 0;
    /// @brief Deselects every row; the table's listeners hear of it.
    virtual void ClearSelection() = 0;
    /// @brief Adds the rows of objects with the same "/" names to the selection.
    virtual void AddToSelectionByName(const TObjects& objects) = 0;
};

/// @brief A docking pane (Available Libraries, Categories, Properties).
class TWindowPaneTarget {
public:
    virtual ~TWindowPaneTarget() = default;
    /// @brief Brings the pane to the front (a closed pane stays closed).
    virtual void Activate() = 0;
    /// @brief Selects items by their shown texts: one text per item for
    /// the Available Libraries and Properties panes, {library category} for
    /// the Categories pane. Texts that match nothing are skipped.
    virtual void Select(const std::vector<std::vector<CStringU>>& items) = 0;
    /// @brief The pane's dump text (see `window dump`); nothing when the
    /// pane shows nothing.
    virtual std::optional<CStringU> Dump() = 0;
};

/// @brief The frame's Show Files switch (check state and tables).
class TShowFilesTarget {
public:
    virtual ~TShowFilesTarget() = default;
    virtual void SetShowFiles(bool show) = 0;
};

/// @brief The English name of a pane, as messages say it.
const char* gWindowPaneName(TWindowPaneId id);

} // namespace qor::gui
