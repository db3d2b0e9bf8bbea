#pragma once
/// @file PropertiesWnd.h
/// @brief The Properties pane: the properties every object selected in the
/// active table has, as a tree of dotted names in our kit's property grid,
/// with the commands that add, edit, rename, duplicate, delete, copy and
/// paste them. The pane never changes a row's value for good itself: every
/// change is a "property" command text, and the rows are rebuilt (Refill)
/// when the model reports the change.

#include "command/WindowRegistry.h"
#include "command/WindowTargets.h"
#include "foundation/CStringU.h"
#include "panes/GuiContext.h"
#include "panes/GuiMessages.h"
#include "panes/PaneSupport.h"
#include "panes/PaneTargets.h"
#include "panes/properties/PropertyMerge.h"
#include "panes/properties/PropertyTally.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <utility>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidgetItem;

namespace kit {
class TPropertyGrid;
}

namespace qor::gui {

class TCommandTable;
struct TCommandUpdate;
class TPropertyDialogs;

enum TPropertyCommand : unsigned {
    eCmdNewProperty = 1130,
    eCmdDeleteProperty = 1131,
    eCmdRenameProperty = 1132,
    eCmdDuplicateProperty = 1133,
    eCmdEditProperty = 1134,
    eCmdExpandAllProperties = 1135,
    eCmdCollapseAllProperties = 1136,
    eCmdCopyProperty = 1137,
    eCmdPastePropertyAs = 1138,
    eCmdPasteProperty = 1139,
};

class TPropertiesWnd : public QWidget,
                       public TPropertiesPaneTarget,
                       public TWindowPaneTarget,
                       public qor::core::TMessageListener<TReportControlSelectionChangedMsg> {
public:
    static constexpr int cToolBarId = 269; ///< object names of the toolbar and the context menu
    static constexpr int cMenuId = 270;
    /// @param context the road of the pane's command texts
    /// @param commands the window's command table, where the pane's commands
    /// get their actions and states; null: the pane keeps a table of its own
    explicit TPropertiesWnd(const TGuiContext& context, QWidget* parent = nullptr, TCommandTable* commands = nullptr);
    ~TPropertiesWnd() override;

    /// @brief The New Property and new-name dialogs; without them New,
    /// Rename, Duplicate and Paste As stay disabled. Not owned.
    void SetDialogs(TPropertyDialogs* dialogs);

    void OnMessage(const TReportControlSelectionChangedMsg& message) override;
    /// @brief Rebuilds the rows for the objects; rows seen before keep their
    /// expanded state (by full name).
    void Refill(const TSharedObjectList& objects) override;
    const TObjectVector& GetSelection() const { return m_selection; }
    /// @brief The list shown, as shared with the table (for tests).
    const TSharedObjectList& GetSharedSelection() const { return m_selection; }
    /// @brief How many objects' properties the pane has counted so far (for
    /// tests): a row that joins or leaves a large selection costs its own.
    std::uint64_t GetCountedObjects() const { return m_tally.GetCountedObjects(); }

    /// @brief The full dotted name of a row; "" for the root or none.
    CStringU GetItemFullName(const QTreeWidgetItem* item) const;
    /// @brief Rows below item, pre-order, without item.
    std::vector<QTreeWidgetItem*> GetDescendantItems(QTreeWidgetItem* item) const;
    /// @brief The root followed by every row with children; empty when the
    /// root has none.
    std::vector<QTreeWidgetItem*> GetExpandableItems() const;
    QTreeWidgetItem* GetRoot() const;

    // ---- commands ----
    void OnEditProperty();
    void OnNewProperty();
    void OnDuplicateProperty();
    void OnRenameProperty();
    void OnDeleteProperty();
    void OnCopyProperty();
    void OnPasteProperty();
    void OnPastePropertyAs();
    void OnExpandAll();
    void OnCollapseAll();
    /// @brief A row's value was changed in place (its editor has closed);
    /// the set text for the objects shown then runs from the event loop.
    void OnValueEdited(QTreeWidgetItem* item, const QString& newValue, const QString& oldValue);

    /// @brief The command table's update pass over the pane's commands.
    void UpdateCommands();
    /// @brief The update rule of the pane's commands: what the grid shows now.
    TCommandUpdate CommandState(unsigned id) const;
    QAction* GetAction(unsigned id) const;
    /// @brief The context menu for the selected row, with its menu-only states.
    QMenu* BuildContextMenu();

    /// @brief The root's caption and each row below as (full name, value),
    /// depth first (what `window dump` writes); false when there is no root.
    bool GetDumpRows(CStringU& rootCaption, std::vector<std::pair<CStringU, CStringU>>& rows) const;
    /// @brief Selects every row whose own caption is one of the names.
    void SelectByCaptions(const std::vector<CStringU>& names);

    /// @brief Registers the pane for the listener and the `window` commands
    /// for as long as it lives.
    void Register(TWindowRegistry& windows);
    // The `window` face: items are row captions; the dump is the root's
    // caption, then "full name,value" per row.
    void Activate() override;
    void Select(const std::vector<std::vector<CStringU>>& items) override;
    std::optional<CStringU> Dump() override;

    kit::TPropertyGrid* GetGrid() const { return m_grid; }
    bool HasClipboard() const { return m_clipboardObject && !m_clipboardName.IsEmpty(); }

private:
    QTreeWidgetItem* SelectedRow() const;
    bool IsRoot(const QTreeWidgetItem* item) const;
    CStringU ParentChildPrefix(const QTreeWidgetItem* item) const;
    void Paste(const CStringU& name, bool overwrite);
    void Run(const std::vector<CStringU>& texts);

    TGuiContext m_context;
    TPropertyDialogs* m_dialogs = nullptr;
    QToolBar* m_toolBar;
    kit::TPropertyGrid* m_grid;
    std::unique_ptr<TCommandTable> m_ownCommands;
    QPointer<TCommandTable> m_commands; ///< the frame's table may go before the pane
    TSharedObjectList m_selection;
    TPropertyTally m_tally; ///< the common properties of m_selection
    std::shared_ptr<qor::core::TBaseObject> m_clipboardObject;
    CStringU m_clipboardName;
    std::vector<TWindowRegistry::TRegistration> m_registrations;
};

} // namespace qor::gui
