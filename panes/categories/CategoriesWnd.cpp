/*
 * Runs the categories pane: a toolbar over a tree of libraries, their categories and cells, kept
 * in step with library selection and model change messages. User actions such as dialogs, deletes
 * and drag and drop do not change the model here. They build command texts with the gBuildCategory
 * helpers and pass them to Run, which runs and logs each text. The model then reports its changes
 * back through OnObjectCreated, OnCategoryCreated, OnMemberAdded and the other handlers, which
 * patch the tree items. Most of these paths end in UpdateCommands, so action enablement follows
 * the tree's selection and content.
 */
#include "panes/categories/CategoriesWnd.h"

#include "panes/ObjectKind.h"

#include "panes/CommandTable.h"
#include "panes/WindowFace.h"

#include "command/CategoryCommandTexts.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "panes/PaneSupport.h"
#include "panes/categories/CategoryDialogsInterface.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/core/TDmObject.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObject.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qor::gui {

namespace {

// The pane's commands in toolbar order, with their handlers.
const TPaneCommand<TCategoriesWnd> cCommands[] = {
    {{eCmdEditCategory, "__$$Translatable$$_&Edit", "document-edit"}, &TCategoriesWnd::OnEditCategory},
    {{eCmdNewCategory, "__$$Translatable$$_New", "folder-new"}, &TCategoriesWnd::OnNewCategory},
    {{eCmdCopyCategory, "__$$Translatable$$_Copy", "edit-copy"}, &TCategoriesWnd::OnCopyCategory},
    {{eCmdRenameCategory, "__$$Translatable$$_Rename", "edit-rename"}, &TCategoriesWnd::OnRenameCategory},
    {{eCmdDeleteCategories, "__$$Translatable$$_Delete", "edit-delete"}, &TCategoriesWnd::OnDeleteCategories},
    {{eCmdShowCategorizedCells, "__$$Translatable$$_Show categorized cells", "view-list-tree", true},
     &TCategoriesWnd::OnShowCategorizedCells},
    {{eCmdShowUncategorizedCells, "__$$Translatable$$_Show uncategorized cells", "view-list-details", true},
     &TCategoriesWnd::OnShowUncategorizedCells},
    {{eCmdExpandAllCategories, "__$$Translatable$$_Expand All", "expand-all"}, &TCategoriesWnd::OnExpandAll},
    {{eCmdCollapseAllCategories, "__$$Translatable$$_Collapse All", "collapse-all"}, &TCategoriesWnd::OnCollapseAll},
};

// Reads the Library attribute; a null object or a missing attribute gives an empty text.
CStringU CellLibrary(const std::shared_ptr<qor::core::TBaseObject>& cell)
{
    if (!cell)
        return CStringU();
    const auto attribute = cell->GetAttributes().Get("Library");
    return attribute ? attribute->GetValue() : CStringU();
}

// Names not found as cells of the library are skipped, so the result can be shorter than the
// input.
TObjectList FindCells(const qor::core::TCore& model, const CStringU& library, const std::vector<CStringU>& names)
{
    TObjectList cells;
    for (const CStringU& name : names)
        if (auto cell = model.FindCell(library, name))
            cells.push_back(cell);
    return cells;
}

TCategoryList FindCategories(const qor::core::TCore& model, const CStringU& library, const std::vector<CStringU>& names)
{
    TCategoryList categories;
    for (const CStringU& name : names)
        if (auto category = model.FindCategory(library, name))
            categories.push_back(category);
    return categories;
}

} // namespace

TCategoriesWnd::TCategoriesWnd(const TGuiContext& context, QWidget* parent, TCommandTable* commands)
    : QWidget(parent), m_context(context), m_toolBar(new QToolBar(this)),
      m_tree(new TCategoryTreeCtrl(m_context.Model(), this))
{
    setObjectName(QStringLiteral("TCategoriesWnd"));
    // Without a shared command table the pane owns one, so m_commands is never null after
    // construction.
    if (commands == nullptr) {
        m_ownCommands = std::make_unique<TCommandTable>();
        commands = m_ownCommands.get();
    }
    m_commands = commands;
    m_toolBar->setObjectName(QString::number(cToolBarId));
    m_toolBar->setIconSize(QSize(16, 16));
    for (QAction* action : gAddPaneCommands(*m_commands, this, cCommands, &TCategoriesWnd::CommandState))
        m_toolBar->addAction(action);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);

    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this]() { UpdateCommands(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this]() { UpdateCommands(); });
    // Right-clicking an item that is not selected makes it current first, so the menu acts on it.
    // Right-clicking a selected item keeps the existing selection. The menu is built per click and
    // deleted once exec returns.
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QTreeWidgetItem* item = m_tree->itemAt(position);
        if (item == nullptr)
            return; // empty space: no menu
        if (!item->isSelected())
            m_tree->setCurrentItem(item);
        QMenu* menu = BuildContextMenu();
        menu->exec(m_tree->viewport()->mapToGlobal(position));
        delete menu;
    });
    // A drop is allowed only onto a category item of the same library, with exactly one item
    // selected, and with a dragged item that has a parent (not a library root).
    m_tree->canDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        return TCategoryTreeCtrl::GetItemType(target) == eItemCategory &&
               TCategoryTreeCtrl::GetLibraryName(target) == TCategoryTreeCtrl::GetLibraryName(dragged) &&
               m_tree->selectedItems().size() == 1 && dragged->parent() != nullptr;
    };
    m_tree->onDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy) {
        // Built now, run once the drag has ended: the runs rebuild items.
        const std::vector<CStringU> texts = BuildDropTexts(dragged, target, copy);
        // QPointer guards the queued call in case the pane is destroyed before the event loop runs
        // it.
        QPointer<TCategoriesWnd> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, texts]() {
                if (self)
                    self->Run(texts);
            },
            Qt::QueuedConnection);
    };
    UpdateCommands();
}

TCategoriesWnd::~TCategoriesWnd()
{
    // Removes this pane's actions from the table, whether shared or owned.
    if (m_commands)
        m_commands->RemoveCommands(this);
}

void TCategoriesWnd::SetDialogs(TCategoryDialogs* dialogs)
{
    // Edit, New, Copy and Rename are enabled only with dialogs set, so command state is refreshed.
    m_dialogs = dialogs;
    UpdateCommands();
}

QAction* TCategoriesWnd::GetAction(unsigned id) const { return m_commands ? m_commands->GetAction(id) : nullptr; }

void TCategoriesWnd::Run(const std::vector<CStringU>& texts)
{
    // Empty texts are skipped. The rest run in order with their results logged, and command state
    // is updated once after all of them.
    for (const CStringU& text : texts)
        if (!text.IsEmpty())
            m_context.Run(text, eResultLogged);
    UpdateCommands();
}

// ---- library selection -------------------------------------------------------

void TCategoriesWnd::OnMessage(const TLibrariesWndSelectionChangedMsg& message)
{
    // After a no-selection message showed every library, the first real selection clears the tree
    // so that only selected libraries remain. Later messages add or remove one library each.
    if (m_allLibraries && message.IsSelected()) {
        m_tree->DeleteAllItems();
        m_allLibraries = false;
    }
    if (message.IsSelected())
        m_tree->AddLibrary(message.GetLibrary());
    else
        m_tree->RemoveLibrary(message.GetLibrary());
    UpdateCommands();
}

void TCategoriesWnd::OnMessage(const TNoLibrariesSelectionMsg& message)
{
    m_tree->DeleteAllItems();
    m_tree->AddLibraries(message.GetLibraries());
    m_allLibraries = true;
    UpdateCommands();
}

void TCategoriesWnd::DeleteAllItems()
{
    m_tree->DeleteAllItems();
    UpdateCommands();
}

// ---- model changes -------------------------------------------------------------

bool TCategoriesWnd::IsTopLevel(const QTreeWidgetItem* item) const
{
    // True only for an item directly under a library root: it has a parent, and that parent has
    // none.
    return item != nullptr && item->parent() != nullptr && item->parent()->parent() == nullptr;
}

void TCategoriesWnd::OnObjectCreated(const TObjectPtr& cell)
{
    if (gObjectKind(cell) == qvcs::eVcsLibrary) {
        // A library read again from disk comes back with its categories.
        if (m_tree->FindLibraryItem(gSlashName(cell)) == nullptr)
            m_tree->AddLibrary(std::static_pointer_cast<qor::core::TContainerDmObject>(cell));
        UpdateCommands();
        return;
    }
    auto& core = m_context.Model();
    const auto categories = core.GetCategories();
    if (!categories)
        return;
    // A categorized cell is added under every item of each parent category, since a category can
    // appear in several places, and only when categorized cells are shown; this path returns
    // without updating commands. An uncategorized cell goes under its library root when
    // uncategorized cells are shown.
    const auto parents = categories->GetParentCategories(cell);
    if (!parents.empty()) {
        if (!m_tree->GetShowCategorizedCells())
            return;
        for (const auto& parent : parents)
            for (QTreeWidgetItem* item :
                 m_tree->FindCategoryItems(parent->GetLibraryName(), parent->GetName(), eItemCategory))
                m_tree->AddObject(item, cell);
    } else if (m_tree->GetShowUncategorizedCells()) {
        if (QTreeWidgetItem* root = m_tree->FindLibraryItem(CellLibrary(cell)))
            m_tree->AddObject(root, cell);
    }
    UpdateCommands();
}

void TCategoriesWnd::OnCategoryCreated(const TCategoryPtr& category)
{
    if (!category)
        return;
    auto& core = m_context.Model();
    const auto library = core.FindLibrary(category->GetLibraryName());
    const auto registry = core.GetCategories();
    // Both the registry and the library must exist before the library's categories can be looked
    // up; otherwise the event is ignored.
    const auto libraryCategories = registry && library ? registry->FindLibraryCategories(library) : nullptr;
    if (!libraryCategories)
        return;
    const auto parents = libraryCategories->GetParentCategories(category);
    if (!parents.empty()) {
        for (const auto& parent : parents)
            for (QTreeWidgetItem* item :
                 m_tree->FindCategoryItems(parent->GetLibraryName(), parent->GetName(), eItemCategory))
                m_tree->AddCategory(item, category);
    } else {
        QTreeWidgetItem* root = m_tree->FindLibraryItem(category->GetLibraryName());
        if (root == nullptr)
            return;
        m_tree->AddCategory(root, category);
    }
    // Members of the new category may already be shown at top level; those copies are removed so
    // that the members appear only under it.
    RemoveTopLevelSubcategories(category);
    RemoveTopLevelCells(category);
    UpdateCommands();
}

// Only top-level copies are deleted; copies of a subcategory inside other categories stay.
void TCategoriesWnd::RemoveTopLevelSubcategories(const TCategoryPtr& category)
{
    for (const auto& member : category->GetMembers()) {
        if (!qor::core::gIsCategory(member))
            continue;
        for (QTreeWidgetItem* item :
             m_tree->FindCategoryItems(category->GetLibraryName(), member->GetName(), eItemCategory))
            if (IsTopLevel(item))
                m_tree->DeleteItem(item);
    }
}

void TCategoriesWnd::RemoveTopLevelCells(const TCategoryPtr& category)
{
    for (const auto& member : category->GetMembers()) {
        if (qor::core::gIsCategory(member))
            continue;
        // Cells are matched by their library and display title.
        for (QTreeWidgetItem* item : m_tree->FindCategoryItems(CellLibrary(member), gDisplayTitle(member), eItemCell))
            if (IsTopLevel(item))
                m_tree->DeleteItem(item);
    }
}

void TCategoriesWnd::OnObjectDestroyed(const TObjectPtr& object)
{
    // Only libraries and cells change the tree; other kinds just refresh command state.
    const auto kind = gObjectKind(object);
    if (kind == qvcs::eVcsLibrary)
        m_tree->RemoveLibrary(object);
    else if (kind == qvcs::eVcsCell)
        RemoveCell(object);
    UpdateCommands();
}

void TCategoriesWnd::RemoveCell(const TObjectPtr& cell)
{
    // Deletes every item of the cell, under any category or root.
    for (QTreeWidgetItem* item : m_tree->FindCategoryItems(CellLibrary(cell), gDisplayTitle(cell), eItemCell))
        m_tree->DeleteItem(item);
}

// Deletes every item of the category, then moves its members to the library root when they appear
// nowhere else. Example: deleting A, which holds subcategory B and cell c, with B in no other
// category, puts B under the root, and puts c there too if uncategorized cells are shown.
void TCategoriesWnd::RemoveCategory(const TCategoryPtr& category)
{
    if (!category)
        return;
    const CStringU library = category->GetLibraryName();
    for (QTreeWidgetItem* item : m_tree->FindCategoryItems(library, category->GetName(), eItemCategory))
        m_tree->DeleteItem(item);
    QTreeWidgetItem* root = m_tree->FindLibraryItem(library);
    // Without a root item for the library, only command state is refreshed.
    if (root == nullptr) {
        UpdateCommands();
        return;
    }
    for (const auto& member : category->GetMembers()) {
        if (qor::core::gIsCategory(member)) {
            if (m_tree->FindCategoryItems(library, member->GetName(), eItemCategory).empty())
                m_tree->AddCategory(root, std::static_pointer_cast<qor::core::TCategory>(member));
        } else if (m_tree->GetShowUncategorizedCells() &&
                   m_tree->FindCategoryItems(library, gDisplayTitle(member), eItemCell).empty()) {
            m_tree->InsertObjectItem(root, member);
        }
    }
    UpdateCommands();
}

void TCategoriesWnd::OnMemberAdded(const TCategoryPtr& category, const TObjectPtr& member)
{
    if (!category || !member)
        return;
    const CStringU library = category->GetLibraryName();
    const auto items = m_tree->FindCategoryItems(library, category->GetName(), eItemCategory);
    if (qor::core::gIsCategory(member)) {
        const auto memberItems = m_tree->FindCategoryItems(library, member->GetName(), eItemCategory);
        // The category leaves top level only when its single item sits there; it is then added
        // under each item of its new parent.
        if (memberItems.size() == 1 && IsTopLevel(memberItems.front()))
            m_tree->DeleteItem(memberItems.front());
        for (QTreeWidgetItem* item : items)
            m_tree->AddCategory(item, std::static_pointer_cast<qor::core::TCategory>(member));
    } else if (gObjectKind(member) == qvcs::eVcsCell) {
        // A top-level copy of a cell exists only while uncategorized cells are shown, so it is
        // searched for only then.
        if (m_tree->GetShowUncategorizedCells()) {
            const auto cellItems = m_tree->FindCategoryItems(library, gDisplayTitle(member), eItemCell);
            if (cellItems.size() == 1 && IsTopLevel(cellItems.front()))
                m_tree->DeleteItem(cellItems.front());
        }
        if (m_tree->GetShowCategorizedCells())
            for (QTreeWidgetItem* item : items)
                m_tree->AddObject(item, member);
    }
    UpdateCommands();
}

void TCategoriesWnd::OnMemberRemoved(const TCategoryPtr& category, const TObjectPtr& member)
{
    if (!category || !member)
        return;
    const CStringU library = category->GetLibraryName();
    const auto items = m_tree->FindCategoryItems(library, category->GetName(), eItemCategory);
    QTreeWidgetItem* root = m_tree->FindLibraryItem(library);
    const bool isCategory = qor::core::gIsCategory(member);
    // Members that are neither categories nor cells are ignored, without a command update.
    if (!isCategory && gObjectKind(member) != qvcs::eVcsCell)
        return;
    const int kind = isCategory ? eItemCategory : eItemCell;
    const CStringU text = isCategory ? member->GetName() : gDisplayTitle(member);
    for (QTreeWidgetItem* item : items) {
        // Children are scanned backwards, so deleting one does not shift the indexes still to be
        // visited.
        for (int i = item->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = item->child(i);
            if (TCategoryTreeCtrl::GetItemType(child) == kind && TCategoryTreeCtrl::GetItemText(child) == text)
                m_tree->DeleteItem(child);
        }
    }
    // If the member no longer appears anywhere in the library, it returns to the root: a category
    // always, a cell only while uncategorized cells are shown.
    if (root != nullptr && m_tree->FindCategoryItems(library, text, kind).empty()) {
        if (isCategory)
            m_tree->AddCategory(root, std::static_pointer_cast<qor::core::TCategory>(member));
        else if (m_tree->GetShowUncategorizedCells())
            m_tree->InsertObjectItem(root, member);
    }
    UpdateCommands();
}

// A set, so a library selected twice counts once.
std::set<CStringU> TCategoriesWnd::GetSelectedLibraryNames() const
{
    std::set<CStringU> names;
    for (QTreeWidgetItem* item : m_tree->selectedItems())
        if (TCategoryTreeCtrl::GetItemType(item) == eItemLibrary)
            names.insert(TCategoryTreeCtrl::GetItemText(item));
    return names;
}

std::set<TCategoryName> TCategoriesWnd::GetSelectedCategoryNames() const
{
    std::set<TCategoryName> names;
    for (QTreeWidgetItem* item : m_tree->selectedItems())
        if (TCategoryTreeCtrl::GetItemType(item) == eItemCategory)
            names.emplace(TCategoryTreeCtrl::GetLibraryName(item), TCategoryTreeCtrl::GetItemText(item));
    return names;
}

// ---- commands ----------------------------------------------------------------

QTreeWidgetItem* TCategoriesWnd::FocusedItem() const { return m_tree->currentItem(); }

TCategoriesWnd::TCategoryPtr TCategoriesWnd::FocusedCategory() const
{
    QTreeWidgetItem* item = FocusedItem();
    // Null unless the current item is a category item; the model lookup by library and name can
    // also give null.
    if (TCategoryTreeCtrl::GetItemType(item) != eItemCategory)
        return nullptr;
    return m_context.Model().FindCategory(TCategoryTreeCtrl::GetLibraryName(item),
                                          TCategoryTreeCtrl::GetItemText(item));
}

void TCategoriesWnd::UpdateCommands()
{
    if (m_commands)
        m_commands->UpdateContext(this);
}

// Deletable when any selected item is a category, or is a library root whose library has an entry
// in the category registry.
bool TCategoriesWnd::CanDeleteSelection() const
{
    auto& core = m_context.Model();
    const auto registry = core.GetCategories();
    for (QTreeWidgetItem* item : m_tree->selectedItems()) {
        const int kind = TCategoryTreeCtrl::GetItemType(item);
        if (kind == eItemCategory ||
            (kind == eItemLibrary && registry &&
             registry->FindLibraryCategories(core.FindLibrary(TCategoryTreeCtrl::GetItemText(item)))))
            return true;
    }
    return false;
}

// Each result pairs enablement with an optional check state. Edit, Copy and Rename need exactly
// one selected item, a current category item and dialogs. New needs a current library item
// instead. The two show toggles also report their check state. The tree-wide commands need at
// least one root.
TCommandUpdate TCategoriesWnd::CommandState(unsigned id) const
{
    const bool oneSelected = m_tree->selectedItems().size() == 1;
    const int focusedKind = TCategoryTreeCtrl::GetItemType(FocusedItem());
    const bool hasItems = m_tree->topLevelItemCount() > 0;
    switch (id) {
    case eCmdEditCategory:
    case eCmdCopyCategory:
    case eCmdRenameCategory:
        return {oneSelected && focusedKind == eItemCategory && m_dialogs != nullptr, std::nullopt};
    case eCmdNewCategory:
        return {oneSelected && focusedKind == eItemLibrary && m_dialogs != nullptr, std::nullopt};
    case eCmdDeleteCategories:
        return {CanDeleteSelection(), std::nullopt};
    case eCmdShowCategorizedCells:
        return {hasItems, m_tree->GetShowCategorizedCells()};
    case eCmdShowUncategorizedCells:
        return {hasItems, m_tree->GetShowUncategorizedCells()};
    default: // expand and collapse all
        return {hasItems, std::nullopt};
    }
}

QMenu* TCategoriesWnd::BuildContextMenu()
{
    // Refreshes command state first, so the menu shows current enablement.
    UpdateCommands();
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(cMenuId));
    menu->addAction(GetAction(eCmdEditCategory));
    menu->addSeparator();
    for (unsigned id : {eCmdNewCategory, eCmdCopyCategory, eCmdRenameCategory, eCmdDeleteCategories})
        menu->addAction(GetAction(id));
    menu->addSeparator();
    menu->addAction(GetAction(eCmdShowCategorizedCells));
    menu->addAction(GetAction(eCmdShowUncategorizedCells));
    menu->addSeparator();
    menu->addAction(GetAction(eCmdExpandAllCategories));
    menu->addAction(GetAction(eCmdCollapseAllCategories));
    return menu;
}

void TCategoriesWnd::OnEditCategory()
{
    const auto category = FocusedCategory();
    if (!category || m_dialogs == nullptr)
        return;
    TCategoryEditResult result;
    if (!m_dialogs->RunEdit(this, category, result))
        return;
    const CStringU library = category->GetLibraryName();
    // Both texts first: the add runs before the remove, and each run may
    // rebuild the tree.
    std::vector<CStringU> texts;
    // Names the model no longer knows are dropped. An add or remove text is built only when
    // something is left, so an edit with no net change runs nothing.
    const TObjectList addCells = FindCells(m_context.Model(), library, result.cellsToAdd);
    const TCategoryList addCategories = FindCategories(m_context.Model(), library, result.categoriesToAdd);
    if (!addCells.empty() || !addCategories.empty())
        texts.push_back(gBuildCategoryAddCommand(category, addCells, addCategories));
    const TObjectList removeCells = FindCells(m_context.Model(), library, result.cellsToRemove);
    const TCategoryList removeCategories = FindCategories(m_context.Model(), library, result.categoriesToRemove);
    if (!removeCells.empty() || !removeCategories.empty())
        texts.push_back(gBuildCategoryRemoveCommand(category, removeCells, removeCategories));
    Run(texts);
}

void TCategoriesWnd::OnNewCategory()
{
    QTreeWidgetItem* item = FocusedItem();
    if (TCategoryTreeCtrl::GetItemType(item) != eItemLibrary || m_dialogs == nullptr)
        return;
    const CStringU name = TCategoryTreeCtrl::GetItemText(item);
    const auto library = m_context.Model().FindLibrary(name);
    if (!library)
        return;
    TCategoryNewResult result;
    if (!m_dialogs->RunNew(this, library, result))
        return;
    // Cells and categories are looked up by the item's library name, while the command itself
    // takes the library's slash name.
    Run({gBuildCategoryNewCommand(gSlashName(library), result.name, FindCells(m_context.Model(), name, result.cells),
                                  FindCategories(m_context.Model(), name, result.categories), result.manage)});
}

void TCategoriesWnd::OnCopyCategory()
{
    const auto category = FocusedCategory();
    if (!category || m_dialogs == nullptr)
        return;
    TCategoryCopyResult result;
    if (!m_dialogs->RunCopy(this, category, result))
        return;
    // An unknown destination shows an error box and runs nothing.
    const auto destination = m_context.Model().FindLibrary(result.library);
    if (!destination) {
        qctrl::gMessageBox(gFormat(qlang::gTranslateU("__$$Translatable$$_Library \"%s\" not found."), result.library),
                           qctrl::MB_OK | qctrl::MB_ICONERROR);
        return;
    }
    Run({gBuildCategoryCopyCommand(category, destination, result.newName, result.overwrite, result.manage)});
}

void TCategoriesWnd::OnRenameCategory()
{
    const auto category = FocusedCategory();
    if (!category || m_dialogs == nullptr)
        return;
    TCategoryRenameResult result;
    if (!m_dialogs->RunRename(this, category, result))
        return;
    Run({gBuildCategoryRenameCommand(category, result.newName, result.overwrite)});
}

void TCategoriesWnd::OnDeleteCategories()
{
    auto& core = m_context.Model();
    // gPlanCategoryDelete chooses from the selected names what to delete and what to ask. The
    // callback gives it a per-library category count, which is zero when the library is not found.
    const TCategoryDeletePlan plan =
        gPlanCategoryDelete(GetSelectedLibraryNames(), GetSelectedCategoryNames(), [&core](const CStringU& name) {
            const auto library = core.FindLibrary(name);
            return library ? core.GetLibraryCategories(library, true).size() : std::size_t(0);
        });
    TCategoryList categories;
    for (const TCategoryName& name : plan.categories)
        if (auto category = core.FindCategory(name.first, name.second))
            categories.push_back(category);
    TObjectList libraries;
    for (const CStringU& name : plan.libraries)
        if (auto library = core.FindLibrary(name))
            libraries.push_back(library);
    // Names missing from the model are dropped; if nothing is left, no question is asked.
    if (categories.empty() && libraries.empty())
        return;
    // Any answer other than OK cancels the delete.
    if (qctrl::gMessageBox(plan.question, qctrl::MB_OKCANCEL | qctrl::MB_ICONQUESTION, plan.title) != qctrl::IDOK)
        return;
    Run({gBuildCategoryDeleteCommand(categories, libraries)});
}

void TCategoriesWnd::OnShowCategorizedCells()
{
    const bool show = !m_tree->GetShowCategorizedCells();
    m_tree->SetShowCategorizedCells(show);
    // The category items first: cell items go away on the way.
    std::vector<QTreeWidgetItem*> categories;
    for (QTreeWidgetItem* item : m_tree->GetItemsInOrder())
        if (TCategoryTreeCtrl::GetItemType(item) == eItemCategory)
            categories.push_back(item);
    for (QTreeWidgetItem* item : categories) {
        if (show) {
            m_tree->AddCategoryCells(item);
        } else {
            // Backwards, so deletions do not shift the children still to be visited.
            for (int i = item->childCount() - 1; i >= 0; --i)
                if (TCategoryTreeCtrl::GetItemType(item->child(i)) == eItemCell)
                    m_tree->DeleteItem(item->child(i));
        }
    }
    UpdateCommands();
}

void TCategoriesWnd::OnShowUncategorizedCells()
{
    const bool show = !m_tree->GetShowUncategorizedCells();
    m_tree->SetShowUncategorizedCells(show);
    // Uncategorized cells sit directly under each library root; hiding them deletes every child of
    // each root that is not a category.
    for (int r = 0; r < m_tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* root = m_tree->topLevelItem(r);
        if (show) {
            m_tree->AddUncategorisedCells(root);
        } else {
            for (int i = root->childCount() - 1; i >= 0; --i)
                if (TCategoryTreeCtrl::GetItemType(root->child(i)) != eItemCategory)
                    m_tree->DeleteItem(root->child(i));
        }
    }
    UpdateCommands();
}

void TCategoriesWnd::OnExpandAll()
{
    for (QTreeWidgetItem* item : m_tree->GetItemsInOrder())
        item->setExpanded(true);
}

void TCategoriesWnd::OnCollapseAll()
{
    for (QTreeWidgetItem* item : m_tree->GetItemsInOrder())
        item->setExpanded(false);
}

// Describes the drag in a TDropSituation and lets gDecideDrop choose. A missing item, or a Nothing
// plan, gives no texts.
std::vector<CStringU> TCategoriesWnd::BuildDropTexts(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy) const
{
    TDropSituation situation;
    situation.hasDragged = dragged != nullptr;
    situation.hasTarget = target != nullptr;
    if (!situation.hasDragged || !situation.hasTarget)
        return {};
    situation.draggedKind = TCategoryTreeCtrl::GetItemType(dragged);
    situation.targetKind = TCategoryTreeCtrl::GetItemType(target);
    situation.draggedParentKind = TCategoryTreeCtrl::GetItemType(dragged->parent());
    situation.targetIsDragged = target == dragged;
    situation.targetIsDraggedParent = target == dragged->parent();
    situation.targetBelowDragged = TCategoryTreeCtrl::IsWithin(target, dragged);
    situation.sameRoot = TCategoryTreeCtrl::GetLibraryName(target) == TCategoryTreeCtrl::GetLibraryName(dragged);
    situation.selectedCount = static_cast<int>(m_tree->selectedItems().size());
    situation.copy = copy;
    const TDropPlan plan = gDecideDrop(situation);
    if (plan == TDropPlan::Nothing)
        return {};

    auto& core = m_context.Model();
    const CStringU library = TCategoryTreeCtrl::GetLibraryName(target);
    const auto targetCategory = core.FindCategory(library, TCategoryTreeCtrl::GetItemText(target));
    if (!targetCategory)
        return {};
    // Only a RemoveThenAdd plan looks up the old parent; for any other plan parentCategory stays
    // null, so only an add is built.
    const auto parentCategory = plan == TDropPlan::RemoveThenAdd
                                    ? core.FindCategory(library, TCategoryTreeCtrl::GetItemText(dragged->parent()))
                                    : nullptr;
    std::vector<CStringU> texts;
    if (situation.draggedKind == eItemCell) {
        const auto cell = core.FindCell(library, TCategoryTreeCtrl::GetItemText(dragged));
        if (!cell)
            return {};
        const auto members = targetCategory->GetMembers();
        // Dropping a cell onto a category it already belongs to builds nothing, not even the
        // remove.
        if (std::find(members.begin(), members.end(), cell) != members.end())
            return {}; // already a member
        // The remove is placed before the add and Run keeps that order. Example: moving cell c
        // from A to B gives remove c from A, then add c to B.
        if (parentCategory)
            texts.push_back(gBuildCategoryRemoveCommand(parentCategory, {cell}, {}));
        texts.push_back(gBuildCategoryAddCommand(targetCategory, {cell}, {}));
    } else {
        const auto category = core.FindCategory(library, TCategoryTreeCtrl::GetItemText(dragged));
        // Also in the model: the target must not lie inside the dragged category.
        if (!category || gCategoryContains(category, targetCategory))
            return {};
        if (parentCategory)
            texts.push_back(gBuildCategoryRemoveCommand(parentCategory, {}, {category}));
        texts.push_back(gBuildCategoryAddCommand(targetCategory, {}, {category}));
    }
    return texts;
}

void TCategoriesWnd::DropItem(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy)
{
    // Runs at once, unlike the tree's onDrop path, which queues the run until the drag has ended.
    Run(BuildDropTexts(dragged, target, copy));
}

// One text per item in tree order; Dump joins these.
std::vector<CStringU> TCategoriesWnd::GetItemTexts() const
{
    std::vector<CStringU> texts;
    for (QTreeWidgetItem* item : m_tree->GetItemsInOrder())
        texts.push_back(TCategoryTreeCtrl::GetItemText(item));
    return texts;
}

// Each pair is matched only against direct children of the root named by its first text; deeper
// items are not searched. Every match is selected and made current with the Select flag, so
// earlier matches stay selected. Pairs without a match are ignored.
void TCategoriesWnd::SelectPairs(const std::vector<TCategoryName>& pairs)
{
    m_tree->clearSelection();
    for (const TCategoryName& pair : pairs) {
        for (int r = 0; r < m_tree->topLevelItemCount(); ++r) {
            QTreeWidgetItem* root = m_tree->topLevelItem(r);
            if (!(TCategoryTreeCtrl::GetItemText(root) == pair.first) || root->childCount() == 0)
                continue;
            for (int i = 0; i < root->childCount(); ++i) {
                QTreeWidgetItem* child = root->child(i);
                if (TCategoryTreeCtrl::GetItemText(child) == pair.second) {
                    child->setSelected(true);
                    m_tree->setCurrentItem(child, 0, QItemSelectionModel::Select);
                }
            }
        }
    }
    UpdateCommands();
}

void TCategoriesWnd::Register(TWindowRegistry& windows)
{
    // Registers the pane both as the categories target and as the generic pane in the Categories
    // slot; the registrations are kept for the pane's lifetime.
    m_registrations.push_back(windows.Register<TCategoriesPaneTarget>(*this));
    m_registrations.push_back(windows.Register<TWindowPaneTarget>(*this, gWindowSlot(TWindowPaneId::Categories)));
}

void TCategoriesWnd::Activate() { gActivateDockedPane(this, m_tree); }

// Only items with exactly two texts, a library name and a category name, are used; the rest are
// ignored.
void TCategoriesWnd::Select(const std::vector<std::vector<CStringU>>& items)
{
    std::vector<TCategoryName> pairs;
    for (const auto& item : items)
        if (item.size() == 2)
            pairs.emplace_back(item[0], item[1]);
    SelectPairs(pairs);
}

// Gives no value when the tree has no items.
std::optional<CStringU> TCategoriesWnd::Dump() { return gJoinDumpLines(GetItemTexts()); }

} // namespace qor::gui
