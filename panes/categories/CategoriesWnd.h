#pragma once
/// @file CategoriesWnd.h
/// @brief The Categories pane: the tree of the shown libraries' categories
/// under a toolbar. Which libraries it shows follows the Available Libraries
/// pane. Every change leaves it as a "category" command text; the tree
/// changes only when the model's messages come back (the listener calls the
/// On... operations below).

#include "command/WindowRegistry.h"
#include "command/WindowTargets.h"
#include "foundation/CStringU.h"
#include "panes/GuiContext.h"
#include "panes/GuiMessages.h"
#include "panes/PaneSupport.h"
#include "panes/PaneTargets.h"
#include "panes/categories/CategoryRules.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <set>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidgetItem;

namespace qor::core {
class TCategory;
}

namespace qor::gui {

class TCategoryDialogs;
class TCommandTable;
struct TCommandUpdate;
class TCategoryTreeCtrl;

/// @brief Command ids of the pane.
enum TCategoryCommand : unsigned {
    eCmdEditCategory = 1195,
    eCmdNewCategory = 1196,
    eCmdCopyCategory = 1197,
    eCmdRenameCategory = 1198,
    eCmdDeleteCategories = 1199,
    eCmdShowCategorizedCells = 1200,
    eCmdShowUncategorizedCells = 1201,
    eCmdExpandAllCategories = 1202,
    eCmdCollapseAllCategories = 1203,
};

class TCategoriesWnd : public QWidget,
                       public TCategoriesPaneTarget,
                       public TWindowPaneTarget,
                       public qor::core::TMessageListener<TLibrariesWndSelectionChangedMsg>,
                       public qor::core::TMessageListener<TNoLibrariesSelectionMsg> {
public:
    static constexpr int cToolBarId = 1193; ///< object names of the toolbar and the context menu
    static constexpr int cMenuId = 1194;
    using TCategoryPtr = std::shared_ptr<qor::core::TCategory>;
    using TObjectPtr = std::shared_ptr<qor::core::TBaseObject>;

    /// @param context the road of the pane's command texts and the model its
    /// tree and commands read
    /// @param commands the window's command table, where the pane's commands
    /// get their actions and states; null: the pane keeps a table of its own
    explicit TCategoriesWnd(const TGuiContext& context, QWidget* parent = nullptr, TCommandTable* commands = nullptr);
    ~TCategoriesWnd() override;

    /// @brief The dialogs of Edit, New, Copy and Rename; without them those
    /// commands stay disabled. Not owned.
    void SetDialogs(TCategoryDialogs* dialogs);

    // ---- library selection ----
    void OnMessage(const TLibrariesWndSelectionChangedMsg& message) override;
    void OnMessage(const TNoLibrariesSelectionMsg& message) override;

    // ---- model changes ----
    void OnObjectCreated(const TObjectPtr& cell) override;
    void OnCategoryCreated(const TCategoryPtr& category) override;
    void OnObjectDestroyed(const TObjectPtr& object) override;
    void RemoveCategory(const TCategoryPtr& category) override;
    void OnMemberAdded(const TCategoryPtr& category, const TObjectPtr& member) override;
    void OnMemberRemoved(const TCategoryPtr& category, const TObjectPtr& member) override;
    void RemoveCell(const TObjectPtr& cell);
    void RemoveTopLevelSubcategories(const TCategoryPtr& category);
    void RemoveTopLevelCells(const TCategoryPtr& category);

    /// @brief Texts of the selected roots, in the program's string order.
    std::set<CStringU> GetSelectedLibraryNames() const;
    /// @brief (library, name) of the selected category items, in order.
    std::set<TCategoryName> GetSelectedCategoryNames() const;

    // ---- commands ----
    void OnEditCategory();
    void OnNewCategory();
    void OnCopyCategory();
    void OnRenameCategory();
    void OnDeleteCategories();
    void OnShowCategorizedCells();
    void OnShowUncategorizedCells();
    void OnExpandAll();
    void OnCollapseAll();
    /// @brief Runs what dropping dragged on target does (copy: Ctrl held).
    void DropItem(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy);
    /// @brief The texts a drop would run, built before any runs.
    std::vector<CStringU> BuildDropTexts(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy) const;

    /// @brief The command table's update pass over the pane's commands.
    void UpdateCommands();
    /// @brief The update rule of the pane's commands: what the tree shows now.
    TCommandUpdate CommandState(unsigned id) const;
    QAction* GetAction(unsigned id) const;

    /// @brief Every item text in depth-first order (what `window dump` writes).
    std::vector<CStringU> GetItemTexts() const;
    /// @brief Deselects all, then selects the children named by each
    /// (library, child) pair under roots that have children.
    void SelectPairs(const std::vector<TCategoryName>& pairs);
    /// @brief Empties the tree (view reset).
    void DeleteAllItems();

    TCategoryTreeCtrl* GetTree() const { return m_tree; }

    /// @brief Registers the pane for the listener and the `window` commands
    /// for as long as it lives.
    void Register(TWindowRegistry& windows);
    // The `window` face: items are {library category}; the dump is every
    // item text, depth first, one per line.
    void Activate() override;
    void Select(const std::vector<std::vector<CStringU>>& items) override;
    std::optional<CStringU> Dump() override;
    /// @brief The context menu as it opens for the current item.
    QMenu* BuildContextMenu();

private:
    QTreeWidgetItem* FocusedItem() const;
    TCategoryPtr FocusedCategory() const;
    bool IsTopLevel(const QTreeWidgetItem* item) const;
    bool CanDeleteSelection() const;
    void Run(const std::vector<CStringU>& texts);

    TGuiContext m_context;
    TCategoryDialogs* m_dialogs = nullptr;
    QToolBar* m_toolBar;
    TCategoryTreeCtrl* m_tree;
    std::unique_ptr<TCommandTable> m_ownCommands;
    QPointer<TCommandTable> m_commands; ///< the frame's table may go before the pane
    bool m_allLibraries = false;
    std::vector<TWindowRegistry::TRegistration> m_registrations;
};

} // namespace qor::gui
