/*
 * Shows the properties common to the objects selected in a table as a tree in the kit's property
 * grid, and carries the pane's commands. A selection message passes the objects to Refill, which
 * counts their common properties in m_tally and rebuilds every row under one root row found by its
 * id. The ten commands live in a command table, and CommandState decides each one's enabling from
 * the selected row, the root, the dialogs and the clipboard. Edits, dialogs and the clipboard
 * never change the model directly: they build "property" command texts that m_context runs. The
 * rows change only when the next Refill rebuilds them.
 */
#include "panes/properties/PropertiesWnd.h"

#include "panes/CommandTable.h"
#include "panes/WindowFace.h"

#include "command/PropertyCommandTexts.h"
#include "command/WindowCommands.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "panes/properties/PropertyDialogsInterface.h"
#include "panes/properties/PropertyEditTexts.h"
#include "panes/properties/PropertyTypeTable.h"
#include "platform/core/TBaseObject.h"
#include "platform/core/TProperty.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/PropertyGrid.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace qor::gui {

namespace {

// The grid id given to the root category row. GetRoot finds the root by this id, so IsRoot, full
// names and most command states depend on Refill setting it.
constexpr int cRootId = 1;

// The pane's commands with their handlers; the toolbar shows some of them.
const TPaneCommand<TPropertiesWnd> cCommands[] = {
    {{eCmdEditProperty, "__$$Translatable$$_&Edit", "document-edit"}, &TPropertiesWnd::OnEditProperty},
    {{eCmdNewProperty, "__$$Translatable$$_New...", "list-add"}, &TPropertiesWnd::OnNewProperty},
    {{eCmdDuplicateProperty, "__$$Translatable$$_Duplicate...", "edit-copy"}, &TPropertiesWnd::OnDuplicateProperty},
    {{eCmdRenameProperty, "__$$Translatable$$_Rename...", "edit-rename"}, &TPropertiesWnd::OnRenameProperty},
    {{eCmdDeleteProperty, "__$$Translatable$$_Delete...", "list-remove"}, &TPropertiesWnd::OnDeleteProperty},
    {{eCmdCopyProperty, "__$$Translatable$$_Copy", "edit-copy"}, &TPropertiesWnd::OnCopyProperty},
    {{eCmdPasteProperty, "__$$Translatable$$_Paste", "edit-paste"}, &TPropertiesWnd::OnPasteProperty},
    {{eCmdPastePropertyAs, "__$$Translatable$$_Paste As...", "edit-paste"}, &TPropertiesWnd::OnPastePropertyAs},
    {{eCmdExpandAllProperties, "__$$Translatable$$_Expand All", "expand-all"}, &TPropertiesWnd::OnExpandAll},
    {{eCmdCollapseAllProperties, "__$$Translatable$$_Collapse All", "collapse-all"}, &TPropertiesWnd::OnCollapseAll},
};

} // namespace

// The listener base starts disabled and is enabled only at the end of the body, so a selection
// message cannot reach Refill before the grid and the command table exist.
TPropertiesWnd::TPropertiesWnd(const TGuiContext& context, QWidget* parent, TCommandTable* commands)
    : QWidget(parent), qor::core::TMessageListener<TReportControlSelectionChangedMsg>(false), m_context(context),
      m_toolBar(new QToolBar(this)), m_grid(new kit::TPropertyGrid(this))
{
    setObjectName(QStringLiteral("TPropertiesWnd"));
    m_toolBar->setObjectName(QString::number(cToolBarId));
    m_toolBar->setIconSize(QSize(16, 16));
    // The grid keeps its own name: "210" names the docking pane around us.
    if (commands == nullptr) {
        // Without a frame table the pane owns one. m_commands then points into m_ownCommands, and
        // the destructor removes the commands from either table the same way.
        m_ownCommands = std::make_unique<TCommandTable>();
        commands = m_ownCommands.get();
    }
    m_commands = commands;
    // Each tooltip is the action's text without the mnemonic ampersand or the trailing ellipsis,
    // so "New..." gives "New" and "&Edit" gives "Edit".
    for (QAction* action : gAddPaneCommands(*m_commands, this, cCommands, &TPropertiesWnd::CommandState)) {
        QString tip = action->text();
        tip.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        action->setToolTip(tip);
    }
    // Six of the ten commands go on the toolbar; an id the table has no action for is skipped.
    for (unsigned id : {eCmdNewProperty, eCmdDeleteProperty, eCmdRenameProperty, eCmdDuplicateProperty,
                        eCmdExpandAllProperties, eCmdCollapseAllProperties})
        if (QAction* action = GetAction(id))
            m_toolBar->addAction(action);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);

    // CommandState reads the selected row, so every grid selection change refreshes the command
    // states.
    m_grid->onValueChanged = [this](QTreeWidgetItem* item, const QString& newValue, const QString& oldValue) {
        OnValueEdited(item, newValue, oldValue);
    };
    m_grid->onSelectionChanged = [this]() { UpdateCommands(); };
    // The menu is built anew for each right-click and deleted once exec returns, so its actions
    // always reflect the state of the moment.
    m_grid->onContextMenu = [this](QTreeWidgetItem*, const QPoint& position) {
        QMenu* menu = BuildContextMenu();
        menu->exec(position);
        delete menu;
    };
    // Expand All and Collapse All depend on which rows are open, so expanding or collapsing a row
    // also refreshes the states.
    connect(m_grid->GetTree(), &QTreeWidget::itemExpanded, this, [this]() { UpdateCommands(); });
    connect(m_grid->GetTree(), &QTreeWidget::itemCollapsed, this, [this]() { UpdateCommands(); });
    UpdateCommands();
    // The window and the grid exist: selection changes may arrive.
    qor::core::TMessageListener<TReportControlSelectionChangedMsg>::SetEnabled(true);
}

// m_commands is a QPointer, so if the frame's table was destroyed first the pane skips the removal
// instead of touching a dead table.
TPropertiesWnd::~TPropertiesWnd()
{
    if (m_commands)
        m_commands->RemoveCommands(this);
}

void TPropertiesWnd::SetDialogs(TPropertyDialogs* dialogs)
{
    m_dialogs = dialogs;
    UpdateCommands();
}

QAction* TPropertiesWnd::GetAction(unsigned id) const { return m_commands ? m_commands->GetAction(id) : nullptr; }

void TPropertiesWnd::OnMessage(const TReportControlSelectionChangedMsg& message)
{
    Refill(gFilterOutFiles(message.GetSharedObjects()));
}

QTreeWidgetItem* TPropertiesWnd::GetRoot() const { return m_grid->FindItem(cRootId); }

bool TPropertiesWnd::IsRoot(const QTreeWidgetItem* item) const { return item != nullptr && item == GetRoot(); }

// The root's full name is "", because GetItemFullName stops at the root. The root's expanded state
// is therefore kept under that key.
void TPropertiesWnd::Refill(const TSharedObjectList& objects)
{
    // Expanded state of the rows shown now, by full name (the root under "").
    std::map<std::string, bool> expanded;
    if (GetRoot() != nullptr)
        for (QTreeWidgetItem* item : GetExpandableItems())
            expanded[std::string(GetItemFullName(item).GetContent())] = item->isExpanded();

    // The old rows are dropped first; a row pointer from before this call is invalid afterwards.
    m_grid->ResetContent();
    m_selection = objects;
    m_tally.SetObjects(m_selection);
    // With nothing selected the grid stays empty and has no root, so New, Expand All and Collapse
    // All become disabled.
    if (m_selection.empty()) {
        UpdateCommands();
        return;
    }
    const std::vector<TCommonProperty> properties = m_tally.GetCommon();
    // The caption carries the object count, the single object's slash name (empty for several
    // objects) and the number of common properties.
    QTreeWidgetItem* root = m_grid->AddCategory(gToQString(
        gPropertyRootCaption(m_selection.size(), m_selection.size() == 1 ? gSlashName(m_selection.front()) : CStringU(),
                             properties.size())));
    m_grid->SetItemId(root, cRootId);
    m_grid->SetDescription(root,
                           qlang::gTranslate("__$$Translatable$$_Selected object(s) and count of common properties."));
    // An object whose property file could not be read says so, rather
    // than showing no properties or half a file's.
    if (const CStringU problem = m_tally.GetProblem(); !problem.IsEmpty()) {
        QTreeWidgetItem* item = m_grid->AddChildItem(root, qlang::gTranslate("__$$Translatable$$_Properties not read"));
        m_grid->SetValue(item, gToQString(problem));
        m_grid->SetDescription(item, gToQString(problem));
        m_grid->SetReadOnly(item, true);
    }

    // row.parent indexes items already added, so each parent row must come before its children in
    // rows. A negative parent places the row directly under the root.
    const std::vector<TPropertyRow> rows = gBuildPropertyRows(properties);
    std::vector<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TPropertyRow& row : rows) {
        QTreeWidgetItem* parent = row.parent < 0 ? root : items[static_cast<std::size_t>(row.parent)];
        QTreeWidgetItem* item = m_grid->AddChildItem(parent, gToQString(row.caption));
        items.push_back(item);
        // A negative property index marks a group row. It has no value and stays read-only, which
        // also keeps Edit, Delete, Rename and Duplicate off it.
        if (row.property < 0) {
            m_grid->SetReadOnly(item, true); // a group row
            continue;
        }
        const TCommonProperty& property = properties[static_cast<std::size_t>(row.property)];
        const CStringU types = gPropertyTypesText(property.types);
        m_grid->SetValue(item, gToQString(property.value));
        m_grid->SetDescription(item, gToQString(gPropertyDescription(property.name, types, property.value)));
        const bool editable = gIsEditableProperty(property);
        m_grid->SetReadOnly(item, !editable);
        // An editable property whose first listed type is Boolean is edited by choosing True or
        // False, not by typing.
        if (editable && *property.types.begin() == qor::core::ePropBoolean)
            m_grid->SetChoices(item, {QStringLiteral("True"), QStringLiteral("False")});
    }
    m_grid->SelectItem(root);
    // Rows seen before keep their state; new rows open, so values show.
    for (QTreeWidgetItem* item : GetExpandableItems()) {
        const auto it = expanded.find(std::string(GetItemFullName(item).GetContent()));
        item->setExpanded(it == expanded.end() ? true : it->second);
    }
    UpdateCommands();
}

// Walks from the row up to the root and puts captions in front, so row "c" under "b" under "a"
// gives "a.b.c". The root itself and null both give "".
CStringU TPropertiesWnd::GetItemFullName(const QTreeWidgetItem* item) const
{
    CStringU name;
    for (const QTreeWidgetItem* row = item; row != nullptr && !IsRoot(row); row = row->parent()) {
        const CStringU caption = gFromQString(row->text(0));
        name = name.IsEmpty() ? caption : caption + "." + name;
    }
    return name;
}

// Uses an explicit stack with the children pushed last-to-first, so they pop in order. Children
// A(B, C) and D give A, B, C, D, which is pre-order without recursion.
std::vector<QTreeWidgetItem*> TPropertiesWnd::GetDescendantItems(QTreeWidgetItem* item) const
{
    std::vector<QTreeWidgetItem*> items;
    if (item == nullptr)
        return items;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = item->childCount() - 1; i >= 0; --i)
        stack.push_back(item->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem* row = stack.back();
        stack.pop_back();
        items.push_back(row);
        for (int i = row->childCount() - 1; i >= 0; --i)
            stack.push_back(row->child(i));
    }
    return items;
}

// Leaf rows are left out; the root comes first, and only while it has children.
std::vector<QTreeWidgetItem*> TPropertiesWnd::GetExpandableItems() const
{
    QTreeWidgetItem* root = GetRoot();
    if (root == nullptr || root->childCount() == 0)
        return {};
    std::vector<QTreeWidgetItem*> items{root};
    for (QTreeWidgetItem* row : GetDescendantItems(root))
        if (row->childCount() > 0)
            items.push_back(row);
    return items;
}

QTreeWidgetItem* TPropertiesWnd::SelectedRow() const { return m_grid->GetSelectedItem(); }

// The prefix for a new sibling of the item. When the parent is the root or absent, gChildPrefix is
// told it is at the top level.
CStringU TPropertiesWnd::ParentChildPrefix(const QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* parent = item != nullptr ? item->parent() : nullptr;
    return gChildPrefix(GetItemFullName(parent), parent == nullptr || IsRoot(parent));
}

// The command states are refreshed after the texts run, because a run can change the rows or the
// selection the states depend on.
void TPropertiesWnd::Run(const std::vector<CStringU>& texts)
{
    m_context.RunAll(texts);
    UpdateCommands();
}

void TPropertiesWnd::UpdateCommands()
{
    if (m_commands)
        m_commands->UpdateContext(this);
}

// A missing row counts as read-only. Group rows are read-only too, so editableRow is true only for
// an editable property row and never for the root.
TCommandUpdate TPropertiesWnd::CommandState(unsigned id) const
{
    QTreeWidgetItem* row = SelectedRow();
    const bool root = GetRoot() != nullptr;
    const bool readOnly = row == nullptr || m_grid->IsReadOnly(row);
    const bool dialogs = m_dialogs != nullptr;
    const bool editableRow = row != nullptr && !IsRoot(row) && !readOnly;
    bool enabled = false;
    switch (id) {
    case eCmdNewProperty:
        // New only needs a root and any selected row, the root or a group included, because the
        // new name is built beneath that row.
        enabled = root && row != nullptr && dialogs;
        break;
    case eCmdDuplicateProperty:
    case eCmdRenameProperty:
        enabled = editableRow && dialogs;
        break;
    case eCmdDeleteProperty:
    case eCmdEditProperty:
        enabled = editableRow;
        break;
    case eCmdCopyProperty:
        // Copy remembers one source object, so it needs exactly one object shown.
        enabled = m_selection.size() == 1 && row != nullptr && !readOnly;
        break;
    case eCmdPasteProperty:
        enabled = HasClipboard() && row != nullptr;
        break;
    case eCmdPastePropertyAs:
        enabled = HasClipboard() && row != nullptr && dialogs;
        break;
    case eCmdExpandAllProperties:
    // Expand All is enabled only while some expandable row is collapsed, and Collapse All only
    // while some is open.
    case eCmdCollapseAllProperties: {
        bool anyCollapsed = false, anyExpanded = false;
        for (QTreeWidgetItem* item : GetExpandableItems())
            (item->isExpanded() ? anyExpanded : anyCollapsed) = true;
        enabled = root && (id == eCmdExpandAllProperties ? anyCollapsed : anyExpanded);
        break;
    }
    default:
        break;
    }
    return {enabled, std::nullopt};
}

QMenu* TPropertiesWnd::BuildContextMenu()
{
    UpdateCommands();
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(cMenuId));
    menu->addAction(GetAction(eCmdEditProperty));
    menu->addSeparator();
    for (unsigned id : {eCmdNewProperty, eCmdDuplicateProperty, eCmdRenameProperty, eCmdDeleteProperty})
        menu->addAction(GetAction(id));
    menu->addSeparator();
    for (unsigned id : {eCmdCopyProperty, eCmdPasteProperty, eCmdPastePropertyAs})
        menu->addAction(GetAction(id));
    menu->addSeparator();
    menu->addAction(GetAction(eCmdExpandAllProperties));
    menu->addAction(GetAction(eCmdCollapseAllProperties));
    return menu;
}

// Only the first shown object is checked for the property. If it lacks the property, or nothing is
// shown, the row is set back to the old value and no command runs.
void TPropertiesWnd::OnValueEdited(QTreeWidgetItem* item, const QString& newValue, const QString& oldValue)
{
    const CStringU fullName = GetItemFullName(item);
    if (m_selection.empty() || !m_selection.front() || !m_selection.front()->FindProperty(fullName)) {
        m_grid->SetValue(item, oldValue); // nothing to change: the row shows the model again
        return;
    }
    // The edit belongs to the objects shown when it was made. It may arrive
    // while the grid is being refilled for others, so the command runs once
    // the refill is over.
    const CStringU text = gBuildPropertySetCommand(fullName, gFromQString(newValue), m_selection);
    // The grid's generation is taken now, so the queued call can tell whether a refill has
    // replaced the rows since the edit.
    const std::uint64_t generation = m_grid->GetGeneration();
    QPointer<TPropertiesWnd> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text, generation, item, oldValue]() {
            // The QPointer drops the call if the pane was destroyed before the event loop reached
            // it.
            if (!self)
                return;
            // A nonzero code means the set failed. The row reverts only if the generation still
            // matches, because after a refill item may no longer exist.
            const int code = self->m_context.Run(text, eResultLogged);
            // A refill in between has replaced the row; otherwise a failed
            // edit shows the value the row had before.
            if (code != 0 && generation == self->m_grid->GetGeneration())
                self->m_grid->SetValue(item, oldValue);
            self->UpdateCommands();
        },
        Qt::QueuedConnection);
}

// Opens the in-place editor; the value it yields comes back through onValueChanged into
// OnValueEdited.
void TPropertiesWnd::OnEditProperty() { m_grid->EditItem(SelectedRow()); }

void TPropertiesWnd::OnNewProperty()
{
    QTreeWidgetItem* row = SelectedRow();
    // A canceled dialog or an unknown type name returns without running anything.
    if (row == nullptr || GetRoot() == nullptr || m_dialogs == nullptr)
        return;
    const CStringU title = gFormat(CStringU("New Property in %s"), gFormatSelectionForTitle(m_selection));
    TPropertyNewResult result;
    if (!m_dialogs->RunNew(this, title, result))
        return;
    const auto code = gGetPropertyTypeByName(result.typeName);
    if (!code)
        return;
    // The new property's full name is the selected row's child prefix followed by the name typed
    // in the dialog.
    const CStringU fullName = gChildPrefix(GetItemFullName(row), IsRoot(row)) + result.name;
    Run({gBuildPropertyNewCommand(fullName, gPropertyTypeNameOrNumber(*code), result.value, m_selection,
                                  result.overwrite)});
}

void TPropertiesWnd::OnDeleteProperty()
{
    QTreeWidgetItem* row = SelectedRow();
    // Root, group and read-only rows cannot be deleted; the same test disables the command in
    // CommandState.
    if (row == nullptr || IsRoot(row) || m_grid->IsReadOnly(row))
        return;
    const CStringU title =
        gFormat(qlang::gTranslateU("__$$Translatable$$_Delete Property \"%s\""), gFromQString(row->text(0)));
    // Only an OK answer deletes; Cancel or closing the box leaves the properties unchanged.
    if (qctrl::gMessageBox(qlang::gTranslateU("__$$Translatable$$_Do you want to delete selected property?"),
                           qctrl::MB_OKCANCEL | qctrl::MB_ICONQUESTION, title) != qctrl::IDOK)
        return;
    Run({gBuildPropertyDeleteCommand({GetItemFullName(row)}, m_selection)});
}

void TPropertiesWnd::OnRenameProperty()
{
    QTreeWidgetItem* row = SelectedRow();
    if (row == nullptr || IsRoot(row) || m_grid->IsReadOnly(row) || m_dialogs == nullptr)
        return;
    TPropertyNameResult result;
    if (!m_dialogs->RunNewName(this, gFromQString(row->text(0)), ePropertyNameRename, result))
        return;
    // The full names of every row below the renamed row go with the request in pre-order,
    // alongside its parent's prefix for the new name.
    TPropertyRenameRequest request;
    request.selectedFullName = GetItemFullName(row);
    request.selectedIsProperty = !m_grid->IsReadOnly(row);
    request.parentChildPrefix = ParentChildPrefix(row);
    for (QTreeWidgetItem* item : GetDescendantItems(row))
        request.descendantNames.push_back(GetItemFullName(item));
    request.newName = result.newName;
    request.overwrite = result.overwrite;
    Run(gBuildPropertyRenameTexts(request, m_selection));
}

void TPropertiesWnd::OnDuplicateProperty()
{
    QTreeWidgetItem* row = SelectedRow();
    if (row == nullptr || IsRoot(row) || m_grid->IsReadOnly(row) || m_dialogs == nullptr)
        return;
    TPropertyNameResult result;
    if (!m_dialogs->RunNewName(this, gFromQString(row->text(0)), ePropertyNameDuplicate, result))
        return;
    // The copy keeps the row's parent, since ParentChildPrefix gives the prefix that the new name
    // is placed under.
    Run(gBuildPropertyDuplicateTexts(GetItemFullName(row), ParentChildPrefix(row), result.newName, m_selection,
                                     result.overwrite));
}

void TPropertiesWnd::OnCopyProperty()
{
    QTreeWidgetItem* row = SelectedRow();
    if (m_selection.size() != 1 || row == nullptr || m_grid->IsReadOnly(row))
        return;
    // Only the source object and the row's full name are kept, not the value. The copy command
    // reads the property from that object when pasting.
    m_clipboardObject = m_selection.front();
    m_clipboardName = GetItemFullName(row);
    UpdateCommands();
}

void TPropertiesWnd::OnPasteProperty()
{
    if (!HasClipboard())
        return;
    // A plain paste reuses the copied row's leaf name without overwriting.
    Paste(gLeafName(m_clipboardName), false);
}

void TPropertiesWnd::OnPastePropertyAs()
{
    if (!HasClipboard() || m_dialogs == nullptr)
        return;
    TPropertyNameResult result;
    if (!m_dialogs->RunNewName(this, gLeafName(m_clipboardName), ePropertyNamePasteAs, result))
        return; // the clipboard stays
    Paste(result.newName, result.overwrite);
}

void TPropertiesWnd::Paste(const CStringU& name, bool overwrite)
{
    QTreeWidgetItem* row = SelectedRow();
    if (row == nullptr)
        return;
    // The target is the selected row's child prefix plus the name, so pasting onto the root puts
    // the property at the top level.
    const CStringU target = gChildPrefix(GetItemFullName(row), IsRoot(row)) + name;
    const CStringU text = gBuildPropertyCopyCommand(m_clipboardName, target, m_clipboardObject, m_selection, overwrite);
    // Each copy is pasted once, whatever the result.
    m_clipboardObject.reset();
    m_clipboardName.Empty();
    Run({text});
}

void TPropertiesWnd::OnExpandAll()
{
    for (QTreeWidgetItem* item : GetExpandableItems())
        item->setExpanded(true);
    // The root is selected again afterwards and the states refreshed, since this flips which of
    // the two commands is enabled.
    m_grid->SelectItem(GetRoot());
    UpdateCommands();
}

void TPropertiesWnd::OnCollapseAll()
{
    for (QTreeWidgetItem* item : GetExpandableItems())
        item->setExpanded(false);
    m_grid->SelectItem(GetRoot());
    UpdateCommands();
}

// Appends to rows without clearing it first. The rows come pre-order, each as its full name and
// the grid's value text.
bool TPropertiesWnd::GetDumpRows(CStringU& rootCaption, std::vector<std::pair<CStringU, CStringU>>& rows) const
{
    QTreeWidgetItem* root = GetRoot();
    if (root == nullptr)
        return false;
    rootCaption = gFromQString(root->text(0));
    for (QTreeWidgetItem* item : GetDescendantItems(root))
        rows.emplace_back(GetItemFullName(item), gFromQString(m_grid->GetValue(item)));
    return true;
}

// Matches each row's own caption, not its full name, so "b" matches both "a.b" and "c.b".
void TPropertiesWnd::SelectByCaptions(const std::vector<CStringU>& names)
{
    for (int i = 0; i < m_grid->GetCount(); ++i) {
        QTreeWidgetItem* item = m_grid->GetItem(i);
        const CStringU caption = gFromQString(item->text(0));
        if (std::find(names.begin(), names.end(), caption) != names.end())
            m_grid->SelectItem(item);
    }
    UpdateCommands();
}

// The two registrations stay in m_registrations, so the pane remains registered for exactly as
// long as it exists.
void TPropertiesWnd::Register(TWindowRegistry& windows)
{
    m_registrations.push_back(windows.Register<TPropertiesPaneTarget>(*this));
    m_registrations.push_back(windows.Register<TWindowPaneTarget>(*this, gWindowSlot(TWindowPaneId::Properties)));
}

void TPropertiesWnd::Activate() { gActivateDockedPane(this, this); }

void TPropertiesWnd::Select(const std::vector<std::vector<CStringU>>& items) { SelectByCaptions(gFirstOfEach(items)); }

// The dump is a CSV-escaped root caption, then one escaped "full name,value" line per row, in
// pre-order. It is empty (nullopt) when no objects are shown.
std::optional<CStringU> TPropertiesWnd::Dump()
{
    CStringU caption;
    std::vector<std::pair<CStringU, CStringU>> rows;
    if (!GetDumpRows(caption, rows))
        return std::nullopt;
    CStringU text = gCsvEscape(caption);
    for (const auto& [name, value] : rows) {
        text += "\n";
        text += gCsvEscape(name);
        text += ",";
        text += gCsvEscape(value);
    }
    return text;
}

} // namespace qor::gui
