#pragma once
/// @file CategoryTreeCtrl.h
/// @brief The tree of the Categories pane: one root per shown library, its
/// categories as a hierarchy below it, and on request the member cells under
/// each category and the cells of no category under the root.
///
/// Items hold no model objects: an item is its kind, its text and the text
/// of its root, and an index from (root, text) to items finds them without a
/// walk. Every insertion and deletion goes through this class so the index
/// stays true.

#include "foundation/CStringU.h"
#include "panes/categories/CategoryRules.h"

#include <QIcon>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qor::core {
class TBaseObject;
class TCategory;
class TContainerDmObject;
class TCore;
} // namespace qor::core

namespace qor::gui {

class TCategoryTreeCtrl : public QTreeWidget {
public:
    static constexpr int cId = 204; ///< object name of the tree
    using TCategoryPtr = std::shared_ptr<qor::core::TCategory>;
    using TObjectPtr = std::shared_ptr<qor::core::TBaseObject>;

    /// @param model where the categories and cells of the shown libraries are
    /// looked up; must outlive the tree
    explicit TCategoryTreeCtrl(const qor::core::TCore& model, QWidget* parent = nullptr);

    /// @brief Kind of an item: library root, category or cell.
    static int GetItemType(const QTreeWidgetItem* item);
    static CStringU GetItemText(const QTreeWidgetItem* item);
    /// @brief Text of the item's root (the item's own for a root).
    static CStringU GetLibraryName(const QTreeWidgetItem* item);

    /// @brief The first root with the text; null when none.
    QTreeWidgetItem* FindLibraryItem(const CStringU& library) const;
    /// @brief Items below the library's root with the text, found through the
    /// index (in the order they were inserted);
    /// kind -1 takes every kind, else only items of that kind.
    std::vector<QTreeWidgetItem*> FindCategoryItems(const CStringU& library, const CStringU& text, int kind = -1) const;

    void AddLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library);
    /// @brief Adds many libraries at once, in the same places AddLibrary
    /// would put them one by one.
    void AddLibraries(const std::vector<std::shared_ptr<qor::core::TContainerDmObject>>& libraries);
    void RemoveLibrary(const std::shared_ptr<qor::core::TBaseObject>& library);
    /// @brief Inserts a category with its sub-categories (and member cells
    /// while shown). A category already on the way up from parent is not
    /// inserted again, so a cycle read from disk cannot recurse.
    void AddCategory(QTreeWidgetItem* parent, const TCategoryPtr& category);
    void AddObject(QTreeWidgetItem* parent, const TObjectPtr& object);
    void AddCategoryCells(QTreeWidgetItem* categoryItem);
    void AddUncategorisedCells(QTreeWidgetItem* root);
    /// @brief One item for a category (after the last category child), a
    /// cell (last) or a library (a root, in alphabetical place).
    QTreeWidgetItem* InsertObjectItem(QTreeWidgetItem* parent, const TObjectPtr& object);

    /// @brief Deletes an item with everything below it.
    void DeleteItem(QTreeWidgetItem* item);
    void DeleteAllItems();

    bool GetShowCategorizedCells() const { return m_showCategorized; }
    bool GetShowUncategorizedCells() const { return m_showUncategorized; }
    void SetShowCategorizedCells(bool show) { m_showCategorized = show; }
    void SetShowUncategorizedCells(bool show) { m_showUncategorized = show; }

    /// @brief Every item in depth-first order, collapsed ones included.
    std::vector<QTreeWidgetItem*> GetItemsInOrder() const;
    /// @brief True when `inner` lies in the sub-tree of `outer` (or is it).
    static bool IsWithin(const QTreeWidgetItem* inner, const QTreeWidgetItem* outer);

    /// @brief Called when an item was dropped on another inside this tree;
    /// copy while Ctrl was held. Qt never moves items itself.
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy)> onDrop;
    /// @brief Whether a drop of the current item on target is possible.
    std::function<bool(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> canDrop;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using TKey = std::pair<std::string, std::string>; // root text, item text
    QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, int kind, const CStringU& text, int position);
    /// An item not yet in the tree.
    QTreeWidgetItem* MakeItem(int kind, const CStringU& text) const;
    /// Fills a library's new root item with its categories and cells.
    void FillLibrary(QTreeWidgetItem* root, const std::shared_ptr<qor::core::TContainerDmObject>& library);
    /// The rows below a library's root; the root may not be in the tree yet.
    void FillLibraryRows(QTreeWidgetItem* root, const std::shared_ptr<qor::core::TContainerDmObject>& library);
    void Unindex(QTreeWidgetItem* item);
    const qor::core::TCore& m_model;
    QTreeWidgetItem* m_dragged = nullptr;

    std::map<TKey, std::vector<QTreeWidgetItem*>> m_index;
    bool m_showCategorized = false;
    bool m_showUncategorized = false;
    QIcon m_icons[3]; ///< library, category, cell
};

} // namespace qor::gui
