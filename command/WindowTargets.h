#pragma once
// What the `window` commands act on: the three object tables and the
// docking panes of the main window, reached through small interfaces that
// the window's parts register while they exist. The commands know no widget.
//
// How a pane plugs in (Available Libraries, Categories, Properties):
//
//     class TCategoriesTarget final : public TWindowPaneTarget { ... };
//     TWindowTargets::GetInstance().SetPane(TWindowPaneId::Categories, &target);
//     ...
//     TWindowTargets::GetInstance().SetPane(TWindowPaneId::Categories, nullptr); // before it goes
//
// Until a pane registers, `window activate|select|dump` on it fail with
// "... pane is not available yet" and change nothing.

#include "foundation/CStringU.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qor::core {
class TBaseObject;
class TContainerDmObject;
} // namespace qor::core

namespace qor::gui {

/// @brief The six parts of the window the commands name.
enum class TWindowPaneId : int { AvailableLibraries, Libraries, Cells, Views, Properties, Categories };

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
    virtual void SelectObjectsByName(const TObjects& objects) = 0;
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

/// @brief The registry of targets; one per program. Parts of the window
/// register themselves and must unregister (null) before they go.
class TWindowTargets {
public:
    static TWindowTargets& GetInstance();

    void SetTable(TWindowPaneId id, TWindowTableTarget* table);
    void SetPane(TWindowPaneId id, TWindowPaneTarget* pane);
    TWindowTableTarget* GetTable(TWindowPaneId id) const;
    TWindowPaneTarget* GetPane(TWindowPaneId id) const;

    /// @brief Show Files on or off (the frame's own switch).
    void SetShowFilesHandler(std::function<void(bool)> handler) { m_showFiles = std::move(handler); }
    const std::function<void(bool)>& GetShowFilesHandler() const { return m_showFiles; }

    /// @brief Forgets every target (tests).
    void Clear();

private:
    TWindowTableTarget* m_tables[6] = {};
    TWindowPaneTarget* m_panes[6] = {};
    std::function<void(bool)> m_showFiles;
};

/// @brief The English name of a pane, as messages say it.
const char* gWindowPaneName(TWindowPaneId id);

} // namespace qor::gui
