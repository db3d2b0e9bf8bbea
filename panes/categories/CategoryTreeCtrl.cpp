/*
 * Keeps a Qt tree of library roots, with categories nested below them and, when asked, cells. Each
 * item holds only its kind and exact text in data roles, never a model object. MakeItem builds
 * items and NewItem places them, recording each in m_index under the pair (root text, item text).
 * DeleteItem and DeleteAllItems take items out again, so FindCategoryItems answers from the index
 * instead of walking the tree. AddLibrary and AddLibraries both fill rows through FillLibraryRows,
 * which recurses through AddCategory and the cell fillers using the model. Drags are limited to
 * one item inside this tree; canDrop vets each target and onDrop receives the drop, while the tree
 * itself moves nothing.
 */
#include "panes/categories/CategoryTreeCtrl.h"

#include "panes/ObjectKind.h"

#include "foundation/CStringUQt.h"
#include "panes/PaneSupport.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/kit/KeyboardContextMenu.h"
#include "platform/vcsobj/TVcsObject.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>

namespace qor::gui {

namespace {

// Both roles live in column 0; GetItemType reads the kind back through toInt, so an item that
// never had a kind set reads as 0.
constexpr int cKindRole = Qt::UserRole + 1;
constexpr int cTextRole = Qt::UserRole + 2; // the exact CStringU bytes

// The order of library roots: case folded, then exact.
bool LibraryTextLess(const QString& a, const QString& b)
{
    // The case-insensitive compare decides first and the exact compare only breaks a tie. Example:
    // "abc" against "ABD" folds to abc < abd, so it is less. "abc" against "ABC" ties when folded,
    // then exact compares 'a' (97) with 'A' (65), so "ABC" sorts first.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded < 0 || (folded == 0 && QString::compare(a, b, Qt::CaseSensitive) < 0);
}

// Index keys are the CStringU content as a std::string, so two texts share a key only when their
// content bytes are equal.
std::string Key(const CStringU& text) { return std::string(text.GetContent()); }

QIcon KindIcon(int kind)
{
    // Libraries and categories fall back to the generic folder icon when the theme lacks the first
    // name; any other kind gets the text-file icon with no fallback.
    switch (kind) {
    case eItemLibrary:
        return QIcon::fromTheme(QStringLiteral("folder-documents"), QIcon::fromTheme(QStringLiteral("folder")));
    case eItemCategory:
        return QIcon::fromTheme(QStringLiteral("tag"), QIcon::fromTheme(QStringLiteral("folder")));
    default:
        return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    }
}

} // namespace

// The model is held by reference in m_icons' neighbour m_model, and m_icons is built in the order
// library, category, cell that MakeItem indexes by.
TCategoryTreeCtrl::TCategoryTreeCtrl(const qor::core::TCore& model, QWidget* parent)
    : QTreeWidget(parent), m_model(model),
      // Looked up in the theme once: an open of many libraries makes an item,
      // and wants an icon, for every one.
      m_icons{KindIcon(eItemLibrary), KindIcon(eItemCategory), KindIcon(eItemCell)}
{
    // The object name is the number cId written as text.
    setObjectName(QString::number(cId));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With IgnoreAction as the default, an accepted drop never makes QTreeWidget move rows itself;
    // dropEvent also sets IgnoreAction explicitly.
    setDefaultDropAction(Qt::IgnoreAction);
    // CustomContextMenu makes the widget emit customContextMenuRequested instead of showing a menu
    // of its own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    kit::gOpenContextMenuByKeys(*this);
}

int TCategoryTreeCtrl::GetItemType(const QTreeWidgetItem* item)
{
    // A null item gives -1, the same value FindCategoryItems treats as every kind.
    return item == nullptr ? -1 : item->data(0, cKindRole).toInt();
}

CStringU TCategoryTreeCtrl::GetItemText(const QTreeWidgetItem* item)
{
    if (item == nullptr)
        return CStringU();
    // Rebuilds the text from the raw bytes MakeItem stored; an item without the role yields an
    // empty byte array and so an empty text.
    const QByteArray bytes = item->data(0, cTextRole).toByteArray();
    CStringU text;
    text.AssignPlain(bytes.constData(), static_cast<int>(bytes.size()));
    return text;
}

CStringU TCategoryTreeCtrl::GetLibraryName(const QTreeWidgetItem* item)
{
    // Climbs to the top-level ancestor; a null item stays null and yields an empty text.
    while (item != nullptr && item->parent() != nullptr)
        item = item->parent();
    return GetItemText(item);
}

QTreeWidgetItem* TCategoryTreeCtrl::FindLibraryItem(const CStringU& library) const
{
    // A linear scan by exact text, not an index lookup; when two roots share a text, the first in
    // row order wins.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (GetItemText(topLevelItem(i)) == library)
            return topLevelItem(i);
    return nullptr;
}

std::vector<QTreeWidgetItem*> TCategoryTreeCtrl::FindCategoryItems(const CStringU& library, const CStringU& text,
                                                                   int kind) const
{
    std::vector<QTreeWidgetItem*> items;
    // Roots are indexed too, under (root text, root text), so the parent check below drops them
    // and keeps only items beneath a root.
    const auto it = m_index.find(TKey(Key(library), Key(text)));
    if (it == m_index.end())
        return items;
    for (QTreeWidgetItem* item : it->second)
        if (item->parent() != nullptr && (kind < 0 || GetItemType(item) == kind))
            items.push_back(item);
    return items;
}

QTreeWidgetItem* TCategoryTreeCtrl::MakeItem(int kind, const CStringU& text) const
{
    // The display text goes through QString, while cTextRole keeps the stored bytes, so lookups by
    // text do not depend on that conversion.
    auto* item = new QTreeWidgetItem(QStringList{gToQString(text)});
    item->setData(0, cKindRole, kind);
    item->setData(0, cTextRole, QByteArray::fromStdString(text.GetStored()));
    // Icons by kind: library takes index 0, category 1, and any other kind 2.
    item->setIcon(0, kind == eItemLibrary ? m_icons[0] : kind == eItemCategory ? m_icons[1] : m_icons[2]);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only categories accept drops by flag; libraries and cells can be dragged but are never drop
    // targets.
    if (kind == eItemCategory)
        flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    return item;
}

QTreeWidgetItem* TCategoryTreeCtrl::NewItem(QTreeWidgetItem* parent, int kind, const CStringU& text, int position)
{
    // The item is inserted first and then indexed. For a root, the key's root half is its own
    // text; otherwise it is the text of the parent's top-level ancestor.
    QTreeWidgetItem* item = MakeItem(kind, text);
    if (parent == nullptr)
        insertTopLevelItem(position, item);
    else
        parent->insertChild(position, item);
    const CStringU root = parent == nullptr ? text : GetLibraryName(parent);
    m_index[TKey(Key(root), Key(text))].push_back(item);
    return item;
}

QTreeWidgetItem* TCategoryTreeCtrl::InsertObjectItem(QTreeWidgetItem* parent, const TObjectPtr& object)
{
    if (!object)
        return nullptr;
    if (qor::core::gIsCategory(object)) {
        if (parent == nullptr)
            return nullptr;
        // Categories go just after the last category child, keeping them above cells. Example:
        // children category, category, cell give position 2, before the cell.
        int position = 0;
        for (int i = 0; i < parent->childCount(); ++i)
            if (GetItemType(parent->child(i)) == eItemCategory)
                position = i + 1;
        return NewItem(parent, eItemCategory, object->GetName(), position);
    }
    if (gObjectKind(object) == qvcs::eVcsCell) {
        if (parent == nullptr)
            return nullptr;
        // Cells always append after every existing child and show gDisplayTitle, not the object's
        // name.
        return NewItem(parent, eItemCell, gDisplayTitle(object), parent->childCount());
    }
    // A library root, in alphabetical place (case folded, then exact),
    // after the roots that equal it; found by halving.
    const CStringU name = gSlashName(object);
    const QString text = gToQString(name);
    // This is an upper-bound search against each root's displayed text: an equal text moves low
    // past it. Example: roots a, b, b, c and a new b. Middle 2 is b, not less, so low becomes 3.
    // Middle 3 is c, less, so high becomes 3. The insert lands at 3.
    int low = 0, high = topLevelItemCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (LibraryTextLess(text, topLevelItem(middle)->text(0)))
            high = middle;
        else
            low = middle + 1;
    }
    return NewItem(nullptr, eItemLibrary, name, low);
}

void TCategoryTreeCtrl::AddLibrary(const std::shared_ptr<qor::core::TContainerDmObject>& library)
{
    // A null library yields no root, and nothing is filled.
    QTreeWidgetItem* root = InsertObjectItem(nullptr, library);
    if (root != nullptr)
        FillLibrary(root, library);
}

void TCategoryTreeCtrl::AddLibraries(const std::vector<std::shared_ptr<qor::core::TContainerDmObject>>& libraries)
{
    // The roots are sorted once and added to the tree in one step: adding
    // them one by one costs a search and a move of the roots behind each.
    struct TRoot {
        QString text;
        CStringU name;
        const std::shared_ptr<qor::core::TContainerDmObject>* library;
    };
    std::vector<TRoot> roots;
    roots.reserve(libraries.size());
    // Null libraries are skipped. Each TRoot points into the caller's vector, which this call does
    // not change.
    for (const auto& library : libraries)
        if (library) {
            const CStringU name = gSlashName(library);
            roots.push_back({gToQString(name), name, &library});
        }
    // stable_sort keeps equal texts in input order, the same order repeated AddLibrary calls give,
    // since each inserts after equal roots.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const TRoot& a, const TRoot& b) { return LibraryTextLess(a.text, b.text); });
    // When roots already exist, each library goes through AddLibrary so it is placed among them;
    // the sort here only fixes the order of equal texts.
    if (topLevelItemCount() > 0) {
        for (const TRoot& root : roots)
            AddLibrary(*root.library);
        return;
    }
    // Each root gets its rows before it enters the tree, and the roots enter
    // together: the view hears of one insertion, not of every row of every
    // library, and lays itself out once.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(roots.size()));
    for (const TRoot& root : roots) {
        QTreeWidgetItem* item = MakeItem(eItemLibrary, root.name);
        // Indexed by hand under (root text, root text), as NewItem would do for a root, because
        // addTopLevelItems bypasses NewItem. FillLibraryRows can run before insertion, since
        // GetLibraryName stops at this parentless item.
        m_index[TKey(Key(root.name), Key(root.name))].push_back(item);
        FillLibraryRows(item, *root.library);
        items.append(item);
    }
    addTopLevelItems(items);
    // expandToDepth(0) expands every top-level item; here the tree was empty before, so only the
    // new roots are affected.
    expandToDepth(0); // a library shows its top-level categories at once
}

void TCategoryTreeCtrl::FillLibrary(QTreeWidgetItem* root,
                                    const std::shared_ptr<qor::core::TContainerDmObject>& library)
{
    FillLibraryRows(root, library);
    root->setExpanded(true); // a library shows its top-level categories at once
}

void TCategoryTreeCtrl::FillLibraryRows(QTreeWidgetItem* root,
                                        const std::shared_ptr<qor::core::TContainerDmObject>& library)
{
    // Each category the model returns for the library, called with false, is inserted together
    // with its whole subtree.
    for (const auto& category : m_model.GetLibraryCategories(library, false))
        AddCategory(root, category);
    // Uncategorised cells come after the categories and, as cells, append at the end of the root.
    if (m_showUncategorized)
        AddUncategorisedCells(root);
}

void TCategoryTreeCtrl::RemoveLibrary(const std::shared_ptr<qor::core::TBaseObject>& library)
{
    // Found by slash name, so only the first root with that text is deleted.
    if (QTreeWidgetItem* root = FindLibraryItem(gSlashName(library)))
        DeleteItem(root);
}

void TCategoryTreeCtrl::AddCategory(QTreeWidgetItem* parent, const TCategoryPtr& category)
{
    if (parent == nullptr || !category)
        return;
    // A category never shows inside itself, whatever a file on disk says.
    for (const QTreeWidgetItem* up = parent; up != nullptr; up = up->parent())
        if (GetItemType(up) == eItemCategory && GetItemText(up) == category->GetName())
            return;
    QTreeWidgetItem* item = InsertObjectItem(parent, category);
    if (item == nullptr)
        return;
    // Only sub-categories recurse here. The category's cells come from AddCategoryCells, which
    // looks the category up again in the model by root and text.
    for (const auto& member : category->GetMembers())
        if (qor::core::gIsCategory(member))
            AddCategory(item, std::static_pointer_cast<qor::core::TCategory>(member));
    if (m_showCategorized)
        AddCategoryCells(item);
}

void TCategoryTreeCtrl::AddObject(QTreeWidgetItem* parent, const TObjectPtr& object)
{
    InsertObjectItem(parent, object);
}

void TCategoryTreeCtrl::AddCategoryCells(QTreeWidgetItem* categoryItem)
{
    // Looked up by library name and item text; if the model knows no such category, nothing is
    // added.
    const auto category = m_model.FindCategory(GetLibraryName(categoryItem), GetItemText(categoryItem));
    if (!category)
        return;
    for (const auto& member : category->GetMembers())
        if (!qor::core::gIsCategory(member) && gObjectKind(member) == qvcs::eVcsCell)
            InsertObjectItem(categoryItem, member);
}

void TCategoryTreeCtrl::AddUncategorisedCells(QTreeWidgetItem* root)
{
    const qor::core::TCore& core = m_model;
    const auto library = core.FindLibrary(GetItemText(root));
    const auto categories = core.GetCategories();
    // A cell counts as uncategorised when the category set lists no parent category for it.
    // Without a library or a category set, nothing is added.
    if (!library || !categories)
        return;
    for (const auto& object : library->GetObjects())
        if (gObjectKind(object) == qvcs::eVcsCell && categories->GetParentCategories(object).empty())
            InsertObjectItem(root, object);
}

void TCategoryTreeCtrl::Unindex(QTreeWidgetItem* item)
{
    // Children are unindexed first, then the item itself. The root half of the key comes from
    // climbing parents, so this must run while the item is still attached.
    for (int i = 0; i < item->childCount(); ++i)
        Unindex(item->child(i));
    const CStringU root = GetLibraryName(item);
    const auto it = m_index.find(TKey(Key(root), Key(GetItemText(item))));
    if (it == m_index.end())
        return;
    auto& items = it->second;
    // Removes only this pointer, leaving other items under the same key; the entry goes once its
    // vector is empty.
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    if (items.empty())
        m_index.erase(it);
}

void TCategoryTreeCtrl::DeleteItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    // A deleted item cannot remain the drag source.
    if (item == m_dragged)
        m_dragged = nullptr;
    Unindex(item);
    // Deleting a QTreeWidgetItem detaches it from its parent and deletes its children with it.
    delete item;
}

void TCategoryTreeCtrl::DeleteAllItems()
{
    // The index and drag pointer are reset before clear() deletes every item, so neither refers to
    // freed items afterwards.
    m_index.clear();
    m_dragged = nullptr;
    clear();
}

std::vector<QTreeWidgetItem*> TCategoryTreeCtrl::GetItemsInOrder() const
{
    std::vector<QTreeWidgetItem*> items;
    // QTreeWidgetItemIterator walks pre-order over all items, expanded or not. The const_cast is
    // needed only because its constructor takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<TCategoryTreeCtrl*>(this)); *it != nullptr; ++it)
        items.push_back(*it);
    return items;
}

bool TCategoryTreeCtrl::IsWithin(const QTreeWidgetItem* inner, const QTreeWidgetItem* outer)
{
    // Climbs from inner to the top; a null outer never matches because the loop ends on null
    // before comparing.
    for (; inner != nullptr; inner = inner->parent())
        if (inner == outer)
            return true;
    return false;
}

void TCategoryTreeCtrl::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = currentItem();
    // A drag starts only with exactly one selected item, and the current item is the one dragged.
    if (item == nullptr || selectedItems().size() != 1)
        return;
    m_dragged = item;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The payload is an empty custom MIME type; the dragged item itself travels through m_dragged.
    data->setData(QStringLiteral("application/x-cellarium-category-item"), QByteArray());
    drag->setMimeData(data);
    // exec blocks until the drag ends; m_dragged is then cleared whether or not a drop happened.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_dragged = nullptr;
}

void TCategoryTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that began in this tree.
    if (event->source() == this && m_dragged != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCategoryTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    // The item under the cursor is checked again on every move; with no canDrop set, every
    // position is refused.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (event->source() != this || m_dragged == nullptr || target == nullptr || !canDrop ||
        !canDrop(m_dragged, target)) {
        event->ignore();
        return;
    }
    // Holding Ctrl shows a copy; otherwise the drop is shown as a move.
    const bool copy = event->modifiers().testFlag(Qt::ControlModifier);
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void TCategoryTreeCtrl::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* dragged = m_dragged;
    // Ctrl is read again at drop time. canDrop is not asked again here, and onDrop runs only with
    // a target item and a set callback.
    const bool copy = event->modifiers().testFlag(Qt::ControlModifier);
    // The items stay where they are: the model's messages move them.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged != nullptr && target != nullptr && onDrop)
        onDrop(dragged, target, copy);
}

} // namespace qor::gui
