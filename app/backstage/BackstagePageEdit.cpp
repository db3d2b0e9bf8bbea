/*
 * The Edit page shows the open library definitions file as three groups under the caption: fields
 * to add a library, a field to include another definitions file, and the members list with move
 * and remove buttons. No button edits the list itself. Each builds a libdefs command text and runs
 * it through m_run, and the list is refilled only by SetLibDefs. A row's index in the tree is the
 * member's index in GetMembers, and MoveMember and OnRemove rely on that to name the right member.
 * Add and Include turn on only while their fields lead to an existing folder or file; the other
 * buttons follow the selection.
 */
#include "app/backstage/BackstagePageEdit.h"

#include "app/backstage/LibDefsOpenDialog.h"
#include "command/LibDefsCommandTexts.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/FileSystem.h"
#include "foundation/Paths.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObjectNameFormatter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Every button of the page starts disabled with a minimum width of 100; its caption is marked for
// gRetranslate and its object name is its id.
QPushButton* gButton(unsigned id, const char* caption, QWidget* parent)
{
    auto* button = gTranslatable(new QPushButton(parent), caption);
    gNamed(button, id);
    button->setEnabled(false); // each follows its fields or the selection
    button->setMinimumWidth(100);
    return button;
}

// Formats a member's name with "/" as separator; the swap and remove commands name members by this
// text, and the Name column shows it for every member that is not itself a definitions file.
CStringU gMemberName(const qor::core::TBaseObject& member)
{
    return member.GetName(qvcs::TVcsObjectNameFormatter("/"));
}

} // namespace

// Header labels are not widgets marked by gTranslatable, so gRetranslate never reaches them; the
// constructor and Retranslate both call this to set them in the current language.
void TBackstagePageEditLibDefs::TranslateHeaders()
{
    m_members->setHeaderLabels({qlang::gTranslate("__$$Translatable$$_#"), qlang::gTranslate("__$$Translatable$$_Name"),
                                qlang::gTranslate("__$$Translatable$$_Path")});
}

void TBackstagePageEditLibDefs::Retranslate()
{
    // The base call translates the marked captions, labels and buttons; only the headers are left
    // to do here.
    TBackstagePageWithCaption::Retranslate();
    TranslateHeaders();
}

TBackstagePageEditLibDefs::TBackstagePageEditLibDefs(TRunCommand run, QWidget* parent)
    : TBackstagePageWithCaption(cId, cCaptionId, cSeparatorId, "__$$Translatable$$_Edit library definition file",
                                parent),
      m_run(std::move(run))
{
    auto* addGroup = gTranslatable(new QGroupBox(GetBody()), "__$$Translatable$$_Add library");
    gNamed(addGroup, cAddGroupId);
    m_alias = new QLineEdit(addGroup);
    gNamed(m_alias, cAliasId);
    m_folder = new TBrowseEdit(addGroup);
    m_folder->Initialize(TBrowseEdit::eFolder);
    // Relative paths in the browse field resolve from the open file's folder, read at each use so
    // a later SetLibDefs is followed; with no file open the base is empty.
    m_folder->SetBaseFolderSource([this] { return LibDefsFolder(); });
    gNamed(m_folder->Edit(), cFolderId);
    m_add = gButton(cAddId, "__$$Translatable$$_Add", addGroup);
    auto* addLayout = new QGridLayout(addGroup);
    auto* aliasLabel = gTranslatable(new QLabel(addGroup), "__$$Translatable$$_Alias:");
    aliasLabel->setBuddy(m_alias);
    addLayout->addWidget(gNamed(aliasLabel, cAliasLabelId), 0, 0);
    auto* folderLabel = gTranslatable(new QLabel(addGroup), "__$$Translatable$$_Path:");
    folderLabel->setBuddy(m_folder->Edit());
    addLayout->addWidget(gNamed(folderLabel, cFolderLabelId), 0, 1);
    addLayout->addWidget(m_alias, 1, 0);
    addLayout->addWidget(m_folder, 1, 1);
    addLayout->addWidget(m_add, 1, 2);
    // Alias and path share the row 1 to 3; the button column gets no stretch and keeps its own
    // width.
    addLayout->setColumnStretch(1, 3);
    addLayout->setColumnStretch(0, 1);

    auto* includeGroup = gTranslatable(new QGroupBox(GetBody()), "__$$Translatable$$_Include library definition file");
    gNamed(includeGroup, cIncludeGroupId);
    m_include = new TBrowseEdit(includeGroup);
    m_include->Initialize(TBrowseEdit::eFile);
    m_include->SetBaseFolderSource([this] { return LibDefsFolder(); });
    // Qt file dialogs separate filters with ";;", so the filter list is joined with it.
    m_include->SetDlgFilter(gLibDefsFileFilters().join(QStringLiteral(";;")));
    gNamed(m_include->Edit(), cIncludeFieldId);
    m_includeButton = gButton(cIncludeId, "__$$Translatable$$_Include", includeGroup);
    auto* includeLayout = new QGridLayout(includeGroup);
    auto* includeLabel = gTranslatable(new QLabel(includeGroup), "__$$Translatable$$_Path:");
    includeLabel->setBuddy(m_include->Edit());
    includeLayout->addWidget(gNamed(includeLabel, cIncludeLabelId), 0, 0);
    includeLayout->addWidget(m_include, 1, 0);
    includeLayout->addWidget(m_includeButton, 1, 1);

    auto* membersGroup = gTranslatable(new QGroupBox(GetBody()), "__$$Translatable$$_Definitions");
    gNamed(membersGroup, cMembersGroupId);
    m_members = new QTreeWidget(membersGroup);
    gNamed(m_members, cMembersId);
    m_members->setColumnCount(3);
    TranslateHeaders();
    // The handlers take a row as the member's place in the file: no sorting.
    m_members->setSortingEnabled(false);
    // Fixed sections keep # as column 0, Name as 1 and Path as 2, the order SetLibDefs fills them
    // in.
    m_members->header()->setSectionsMovable(false);
    m_members->setRootIsDecorated(false);
    m_members->setSelectionMode(QAbstractItemView::SingleSelection);
    m_members->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_members->setUniformRowHeights(true);
    m_members->setColumnWidth(0, 40);
    m_members->setColumnWidth(1, 200);
    m_moveUp = gButton(cMoveUpId, "__$$Translatable$$_Move up", membersGroup);
    m_moveDown = gButton(cMoveDownId, "__$$Translatable$$_Move down", membersGroup);
    m_remove = gButton(cRemoveId, "__$$Translatable$$_Remove", membersGroup);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_moveUp);
    buttons->addWidget(m_moveDown);
    buttons->addSpacing(16);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    auto* membersLayout = new QHBoxLayout(membersGroup);
    membersLayout->addWidget(m_members, 1);
    membersLayout->addLayout(buttons);

    // The members group takes stretch 1 and so gets all height the two input groups leave.
    auto* layout = new QVBoxLayout(GetBody());
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(addGroup);
    layout->addWidget(includeGroup);
    layout->addWidget(membersGroup, 1);

    // Any change of alias or folder re-checks whether Add may be pressed.
    connect(m_alias, &QLineEdit::textChanged, this, [this] { OnAddFieldsChange(); });
    connect(m_folder->Edit(), &QLineEdit::textChanged, this, [this] { OnAddFieldsChange(); });
    connect(m_include->Edit(), &QLineEdit::textChanged, this, [this] { OnIncludeFieldChange(); });
    // Enter in a field presses that field's button.
    for (QLineEdit* field : {m_alias, m_folder->Edit()})
        gPressOnEnter(field, m_add);
    gPressOnEnter(m_include->Edit(), m_includeButton);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_includeButton, &QPushButton::clicked, this, [this] { OnInclude(); });
    connect(m_moveUp, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    // Each selection change, from a click or from SelectRow, updates the move and remove buttons.
    connect(m_members, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

QString TBackstagePageEditLibDefs::LibDefsFolder() const
{
    return m_libDefs ? gToQString(gGetDirectory(m_libDefs->GetPath())) : QString();
}

void TBackstagePageEditLibDefs::SetLibDefs(const std::shared_ptr<qor::core::TLibDefs>& libDefs)
{
    // The fields are re-checked before the list is rebuilt, since their paths are resolved against
    // the new file's folder.
    m_libDefs = libDefs;
    // A relative folder typed earlier now leads somewhere else.
    OnAddFieldsChange();
    OnIncludeFieldChange();
    const QSignalBlocker quiet(m_members); // buttons keep their state until the user selects
    m_members->clear();
    if (!m_libDefs)
        return;
    // Paths in the third column are made relative to this folder.
    const CStringU base = gGetDirectory(m_libDefs->GetPath());
    // The rows go in together: the list hears of one insertion, not of one
    // per member of a file of thousands.
    QList<QTreeWidgetItem*> rows;
    // Numbers start at 1, so the row at index i shows i + 1.
    int position = 1;
    for (const std::shared_ptr<qor::core::TBaseObject>& member : m_libDefs->GetMembers()) {
        CStringU name;
        // A nested definitions file is shown by its file name; every other member by its formatted
        // name.
        if (member->GetType() == qor::core::eLibDefsObject)
            name = static_cast<const qor::core::TLibDefs&>(*member).GetFileName();
        else
            name = gMemberName(*member);
        auto* row = new QTreeWidgetItem(QStringList{QString::number(position++), gToQString(name),
                                                    gToQString(gMakeRelativePath(base, member->GetPath()))});
        // Right-aligned numbers line up by their last digit.
        row->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    m_members->addTopLevelItems(rows);
}

// Returns -1 with no selection. In single selection mode the first selected item is the only one,
// and its top-level index equals the member's index because rows are added in GetMembers order and
// sorting is off.
int TBackstagePageEditLibDefs::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_members->selectedItems();
    return selected.isEmpty() ? -1 : m_members->indexOfTopLevelItem(selected.constFirst());
}

// A negative row clears the selection; a row past the end is ignored, since topLevelItem gives
// null for it. Otherwise setCurrentItem selects the row, and the selection signal updates the
// buttons.
void TBackstagePageEditLibDefs::SelectRow(int row)
{
    if (row < 0) {
        m_members->clearSelection();
        return;
    }
    if (QTreeWidgetItem* item = m_members->topLevelItem(row))
        m_members->setCurrentItem(item);
}

void TBackstagePageEditLibDefs::OnAdd()
{
    // The alias is quoted like every other value, so a name such as "a; b"
    // or "x [exec ...]" reaches the command as one word and is refused there.
    const CStringU command = gBuildLibDefsAddCommand(gFromQString(m_alias->text()), m_folder->Text());
    // What the user typed stays when the command refuses it, to be mended.
    if (m_run(command, eResultShown) != 0)
        return;
    // Emptying the fields fires textChanged, which turns Add off again until something new is
    // typed.
    m_alias->clear();
    m_folder->SetText(CStringU());
}

void TBackstagePageEditLibDefs::OnInclude()
{
    // A nonzero Tcl code means the include failed; the path then stays in the field.
    if (m_run(gBuildLibDefsIncludeCommand(m_include->Text()), eResultShown) != 0)
        return;
    m_include->SetText(CStringU());
}

// Names the selected member and its neighbour in one swap command. With three members and row 1
// selected, up gives neighbour 0 and down gives neighbour 2.
void TBackstagePageEditLibDefs::MoveMember(bool up)
{
    const int row = SelectedRow();
    if (row < 0 || !m_libDefs)
        return;
    const int neighbour = up ? row - 1 : row + 1;
    const auto members = m_libDefs->GetMembers();
    // Moving the first row up gives -1, and moving the last row down gives the member count; both
    // end here without a command. The row check covers a list that shows more rows than the file
    // has members.
    if (neighbour < 0 || static_cast<std::size_t>(neighbour) >= members.size() ||
        static_cast<std::size_t>(row) >= members.size())
        return;
    const CStringU command = gBuildLibDefsSwapCommand(gMemberName(*members[row]), gMemberName(*members[neighbour]));
    // The selection then goes to the neighbour's place, where the swapped member lands.
    m_run(command, eResultShown);
    SelectRow(neighbour);
    // The new place may be the first or the last row, which changes which move buttons stay on.
    UpdateButtons();
}

void TBackstagePageEditLibDefs::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || !m_libDefs)
        return;
    // The selected row must still have a member at that index before its name is taken.
    const auto members = m_libDefs->GetMembers();
    if (static_cast<std::size_t>(row) >= members.size())
        return;
    const qor::core::TBaseObject& member = *members[row];
    // A library is named by its alias, an included file by its path.
    const CStringU name = gMemberName(member);
    m_run(member.GetType() == qor::core::eContainerObject ? gBuildLibDefsRemoveLibraryCommand(name)
                                                          : gBuildLibDefsRemoveIncludeCommand(name),
          eResultShown);
    // Remove keeps its state while a row stays selected.
    UpdateButtons();
}

// With n = 3: row 0 turns Up off and Down on, and row 2 does the reverse; with n = 1 both stay
// off. Remove is on whenever a row is selected. With no selection nothing changes, the same rule
// SetLibDefs keeps by blocking signals.
void TBackstagePageEditLibDefs::UpdateButtons()
{
    const int i = SelectedRow();
    if (i < 0)
        return;
    const int n = m_members->topLevelItemCount();
    m_moveUp->setEnabled(i != 0 && n > 1);
    m_moveDown->setEnabled(i + 1 != n && n > 1);
    m_remove->setEnabled(true);
}

// Both fields must be filled and the folder, resolved as the commands would resolve it, must
// exist. The emptiness tests come first, so an empty field never reaches the file system.
void TBackstagePageEditLibDefs::OnAddFieldsChange()
{
    const QString folder = m_folder->Edit()->text();
    m_add->setEnabled(!m_alias->text().isEmpty() && !folder.isEmpty() &&
                      gDirectoryExists(gPathAsCommandsTakeIt(gFromQString(folder))));
}

// Include turns on only for a non-empty path that, resolved from the open file's folder, names an
// existing file.
void TBackstagePageEditLibDefs::OnIncludeFieldChange()
{
    const QString file = m_include->Edit()->text();
    m_includeButton->setEnabled(!file.isEmpty() && gFileExists(gPathAsCommandsTakeIt(gFromQString(file))));
}

// Control theme 12 gives 4, 16 gives 8, and every other value gives 10, the same as the member's
// default.
int TBackstagePageEditLibDefs::gReportTheme(unsigned theme) { return theme == 12 ? 4 : theme == 16 ? 8 : 10; }

// The base stores the control theme, then the members table's paint theme is derived from it and
// kept for GetReportTheme.
void TBackstagePageEditLibDefs::SetTheme(unsigned theme)
{
    TBackstagePageWithCaption::SetTheme(theme);
    m_reportTheme = gReportTheme(theme);
}

} // namespace qor::gui
