/*
 * Builds the Qt layouts of the delete dialog and the three rename dialogs, keeps their check boxes
 * and library lists enabled consistently, and on OK turns the current control values into command
 * texts, appends them to m_ran, runs them through the context and closes. The rename dialogs share
 * TRenameDlgBase, which adds the overwrite, update-instances and in-libraries rows and the OK
 * button. Each derived constructor must call BuildOptions after its own rows, because m_ok and
 * m_overwrite are created there. Derived OnInitDialog calls the base first, which fills the
 * library list and syncs enabled states, then sets the title and OK state.
 */
#include "dialogs/DeleteRenameDialogs.h"

#include "command/RenameDeleteCommandTexts.h"
#include "dialogs/DeleteRenameDialogIds.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/MultiChoice.h"
#include "foundation/CStringUQt.h"
#include "panes/ObjectKind.h"
#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObject.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Names come in the key order of the map from gGetLibraryMap, so they are sorted by CStringU and a
// name shared by several libraries appears once.
std::vector<CStringU> gLibraryNames(const qor::core::TCore& model)
{
    std::vector<CStringU> names;
    for (const auto& entry : gGetLibraryMap(model))
        names.push_back(entry.first);
    return names;
}

// Yields null when the object is not a TContainerDmObject; every caller here skips such objects.
std::shared_ptr<qor::core::TContainerDmObject> gContainer(const std::shared_ptr<qor::core::TBaseObject>& object)
{
    return std::dynamic_pointer_cast<qor::core::TContainerDmObject>(object);
}

} // namespace

// ---- delete -----------------------------------------------------------------

TDeleteDlg::TDeleteDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent)
    : TDialog(cDlgDelete, parent), m_context(context), m_objects(objects),
      m_hierarchy(gMakeCheck(this, "__$$Translatable$$_Delete hierarchy", cIdDeleteHierarchy)),
      m_withInstances(gMakeCheck(this, "__$$Translatable$$_Delete with instances", cIdDeleteWithInstances)),
      m_preserve(gMakeCheck(this, "__$$Translatable$$_Preserve if instantiated", cIdPreserveIfInstantiated)),
      m_inLabel(gMakeLabel(this, "__$$Translatable$$_In libraries:", cIdDeleteInLibrariesLabel)),
      m_inLibraries(gMakeChoice(this, cIdInLibraries)),
      m_skipLabel(gMakeLabel(this, "__$$Translatable$$_Skip libraries:", cIdDeleteSkipLabel)),
      m_skip(gMakeChoice(this, cIdSkipLibraries))
{
    // Passing this makes the column the dialog's layout: a Hierarchy group with the skip list, an
    // Instances group with the two instance boxes and the in-libraries list, then OK and Cancel.
    auto* column = new QVBoxLayout(this);
    auto* hierarchy = new QGroupBox(qlang::gTranslate("__$$Translatable$$_Hierarchy"), this);
    auto* hierarchyForm = new QFormLayout(hierarchy);
    hierarchyForm->addRow(m_hierarchy);
    hierarchyForm->addRow(m_skipLabel, m_skip);
    column->addWidget(hierarchy);
    auto* instances = new QGroupBox(qlang::gTranslate("__$$Translatable$$_Instances"), this);
    auto* instancesForm = new QFormLayout(instances);
    instancesForm->addRow(m_withInstances);
    instancesForm->addRow(m_preserve);
    instancesForm->addRow(m_inLabel, m_inLibraries);
    column->addWidget(instances);
    gAddOkCancel(*this, *column);
    // clicked fires on user clicks, not on setChecked, so each user toggle re-runs the enabling
    // rules.
    for (QCheckBox* box : {m_hierarchy, m_withInstances, m_preserve})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateStates(); });
}

// The base init runs first; both lists are filled with every library name, passing false where the
// rename base passes true, and UpdateStates runs only after filling so the enabled states match
// the initial boxes.
bool TDeleteDlg::OnInitDialog()
{
    const bool result = TDialog::OnInitDialog();
    setWindowTitle(gToQString(gMakeObjectsTitle(qlang::gTranslateU("__$$Translatable$$_Delete"), m_objects)));
    m_inLibraries->SetChoices(gLibraryNames(m_context.Model()), false);
    m_skip->SetChoices(gLibraryNames(m_context.Model()), false);
    UpdateStates();
    return result;
}

void TDeleteDlg::UpdateStates()
{
    // Deleting the instances and keeping what is instantiated exclude each
    // other; either one decides where instances are looked for.
    const bool with = m_withInstances->isChecked();
    // Example: With instances checked disables Preserve and enables the in-libraries list; neither
    // checked enables both boxes and disables the list.
    const bool preserve = m_preserve->isChecked();
    m_preserve->setEnabled(!with);
    m_withInstances->setEnabled(!preserve);
    m_inLibraries->setEnabled(with || preserve);
    m_inLabel->setEnabled(with || preserve);
    // The skip list and its label follow the Hierarchy box alone.
    m_skip->setEnabled(m_hierarchy->isChecked());
    m_skipLabel->setEnabled(m_hierarchy->isChecked());
}

std::vector<CStringU> TDeleteDlg::CommandTexts() const
{
    // Reads the controls as they are at call time, so a caller can preview what OK would run.
    return gBuildDeleteCommands(m_objects, m_hierarchy->isChecked(), m_skip->GetCheckedNames(),
                                m_withInstances->isChecked(), m_preserve->isChecked(),
                                m_inLibraries->GetCheckedNames());
}

void TDeleteDlg::accept()
{
    const std::vector<CStringU> texts = CommandTexts();
    // Texts are recorded before running, so GetRunTexts holds every text handed to RunAll,
    // accumulating over repeated accepts.
    m_ran.insert(m_ran.end(), texts.begin(), texts.end());
    m_context.RunAll(texts);
    // The base accept closes the dialog only after the commands have run.
    TDialog::accept();
}

// ---- rename: shared -----------------------------------------------------------

TRenameDlgBase::TRenameDlgBase(const TGuiContext& context, unsigned templateId, bool resizable, QWidget* parent)
    : TResizeDialog(templateId, parent), m_context(context),
      m_update(gMakeCheck(this, "__$$Translatable$$_Update instances", cIdUpdateInstances)),
      m_inLabel(gMakeLabel(this, "__$$Translatable$$_In libraries:", cIdInLibrariesLabel)),
      m_inLibraries(gMakeChoice(this, cIdInLibraries)), m_resizable(resizable)
{
    // Only the multi-object dialog passes true, so only it shows a size grip.
    setSizeGripEnabled(resizable);
    // Toggling Update instances enables or disables the in-libraries list and its label.
    connect(m_update, &QCheckBox::clicked, this, [this] { OnUpdateInstances(); });
}

void TRenameDlgBase::BuildOptions(QVBoxLayout& column, const char* overwriteText)
{
    // Row order is overwrite (only when overwriteText is non-null), update instances, the
    // in-libraries list, then OK and Cancel appended to the column.
    auto* form = new QFormLayout;
    if (overwriteText) {
        m_overwrite = gMakeCheck(this, overwriteText, cIdOverwrite);
        form->addRow(m_overwrite);
    }
    form->addRow(m_update);
    form->addRow(m_inLabel, m_inLibraries);
    column.addLayout(form);
    // m_ok is set only here; UpdateOkButton and accept dereference it, so BuildOptions must have
    // run before either.
    m_ok = gAddOkCancel(*this, column);
}

bool TRenameDlgBase::OnInitDialog()
{
    const bool result = TResizeDialog::OnInitDialog();
    // A non-resizable dialog is pinned to its layout's size hint; the null check covers a dialog
    // without a layout.
    if (!m_resizable && layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Every library starts in the list, passed true here where the delete dialog passes false.
    m_inLibraries->SetChoices(gLibraryNames(m_context.Model()), true);
    // Applies the initial state of Update instances to the list.
    OnUpdateInstances();
    return result;
}

void TRenameDlgBase::OnUpdateInstances()
{
    m_inLibraries->setEnabled(m_update->isChecked());
    m_inLabel->setEnabled(m_update->isChecked());
}

void TRenameDlgBase::accept()
{
    // accept can be reached other than through the button; with OK disabled nothing runs and the
    // dialog stays open.
    if (!m_ok->isEnabled())
        return;
    const std::vector<CStringU> texts = CommandTexts();
    m_ran.insert(m_ran.end(), texts.begin(), texts.end());
    m_context.RunAll(texts);
    TResizeDialog::accept();
}

// ---- rename: library ----------------------------------------------------------

TRenameLibraryDlg::TRenameLibraryDlg(const TGuiContext& context, std::shared_ptr<qor::core::TBaseObject> library,
                                     QWidget* parent)
    : TRenameDlgBase(context, cDlgRenameLibrary, false, parent), m_library(std::move(library)),
      m_name(WithId(new QLineEdit(this), cIdLibraryName))
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Library name:"), m_name);
    column->addLayout(form);
    // nullptr: the library rename has no overwrite box, and its CommandTexts never reads
    // m_overwrite.
    BuildOptions(*column, nullptr);
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TRenameLibraryDlg::OnInitDialog()
{
    const bool result = TRenameDlgBase::OnInitDialog();
    setWindowTitle(gToQString(gMakeObjectTitle(qlang::gTranslateU("__$$Translatable$$_Rename"), m_library)));
    // Run after the base init so OK reflects the initial, empty name field.
    UpdateOkButton();
    return result;
}

void TRenameLibraryDlg::UpdateOkButton()
{
    // The text is checked against library naming rules.
    m_ok->setEnabled(gIsGoodName(gFromQString(m_name->text()), qvcs::eVcsLibrary));
}

std::vector<CStringU> TRenameLibraryDlg::CommandTexts() const
{
    // Always exactly one text, built for the library.
    return {gBuildRenameCommand(m_library, gFromQString(m_name->text()), m_update->isChecked(),
                                m_inLibraries->GetCheckedNames())};
}

// ---- rename: one cell or view -------------------------------------------------

TRenameSingleDlg::TRenameSingleDlg(const TGuiContext& context, std::shared_ptr<qor::core::TBaseObject> object,
                                   QWidget* parent)
    : TRenameDlgBase(context, cDlgRenameSingle, false, parent), m_object(std::move(object)),
      m_name(WithId(new QLineEdit(this), cIdRenameNewName))
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_New name:"), m_name);
    column->addLayout(form);
    BuildOptions(*column, "__$$Translatable$$_Overwrite existing");
    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TRenameSingleDlg::OnInitDialog()
{
    const bool result = TRenameDlgBase::OnInitDialog();
    setWindowTitle(gToQString(gMakeObjectTitle(qlang::gTranslateU("__$$Translatable$$_Rename"), m_object)));
    UpdateOkButton();
    return result;
}

void TRenameSingleDlg::UpdateOkButton()
{
    // When gObjectKind yields no kind, file naming rules are applied.
    m_ok->setEnabled(gIsGoodName(gFromQString(m_name->text()), gObjectKind(m_object).value_or(qvcs::eVcsFile)));
}

std::vector<CStringU> TRenameSingleDlg::CommandTexts() const
{
    // The map holds at most one entry; an object that is not a container leaves it empty, and that
    // empty map is still passed on.
    TRenameMap map;
    if (const auto container = gContainer(m_object))
        map[container] = gFromQString(m_name->text());
    return gBuildRenameCommands(map, m_update->isChecked(), m_inLibraries->GetCheckedNames(), m_overwrite->isChecked());
}

// ---- rename: several cells or views -------------------------------------------

TRenameMultiDlg::TRenameMultiDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent)
    : TRenameDlgBase(context, cDlgRenameMulti, true, parent), m_objects(objects),
      m_suffix(WithId(new QLineEdit(qlang::gTranslate("__$$Translatable$$__ren"), this), cIdRenameSuffix)),
      m_grid(WithId(new QTableWidget(this), cIdRenameGrid))
{
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(gMakeLabel(this, "__$$Translatable$$_New name suffix:"));
    row->addWidget(m_suffix, 1);
    auto* apply =
        WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Apply on selection"), this), cIdRenameApply);
    row->addWidget(apply);
    column->addLayout(row);
    column->addWidget(m_grid, 1);
    BuildOptions(*column, "__$$Translatable$$_Overwrite all existing");
    connect(m_suffix, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApplyOnSelection(); });
    // Initial size only; the user can resize this dialog.
    resize(560, 380);
}

bool TRenameMultiDlg::IsCellKind() const
{
    // Decided by the first object alone; an empty list counts as views.
    return !m_objects.empty() && gObjectKind(m_objects.front()) == qvcs::eVcsCell;
}

bool TRenameMultiDlg::OnInitDialog()
{
    const bool result = TRenameDlgBase::OnInitDialog();
    setWindowTitle(gToQString(gMakeObjectsTitle(qlang::gTranslateU("__$$Translatable$$_Rename"), m_objects)));
    BuildGrid();
    return result; // OK starts enabled: the default suffix is a good name
}

// Cells get Library, Cell, New cell name (three columns); views get Library, Cell, View, New view
// name (four). One row per object; a row whose object is not a container gets no items.
void TRenameMultiDlg::BuildGrid()
{
    const bool cells = IsCellKind();
    QStringList headers{qlang::gTranslate("__$$Translatable$$_Library"), qlang::gTranslate("__$$Translatable$$_Cell")};
    if (!cells)
        headers << qlang::gTranslate("__$$Translatable$$_View");
    headers << (cells ? qlang::gTranslate("__$$Translatable$$_New cell name")
                      : qlang::gTranslate("__$$Translatable$$_New view name"));
    m_grid->setColumnCount(static_cast<int>(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setRowCount(static_cast<int>(m_objects.size()));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const CStringU suffix = gFromQString(m_suffix->text());
    for (int r = 0; r < static_cast<int>(m_objects.size()); ++r) {
        const auto container = gContainer(m_objects[static_cast<std::size_t>(r)]);
        if (!container)
            continue;
        const CStringU names[] = {container->GetLibraryName(), container->GetCellName(), container->GetViewName()};
        // 2 or 3 is both the count of read-only name columns and the index of the editable
        // new-name column.
        const int nameColumns = cells ? 2 : 3;
        for (int c = 0; c < nameColumns; ++c) {
            auto* item = new QTableWidgetItem(gToQString(names[c]));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
        // Example: name top and suffix _v2 give top_v2 in the editable last column.
        CStringU newName = container->GetName();
        newName += suffix;
        m_grid->setItem(r, nameColumns, new QTableWidgetItem(gToQString(newName)));
    }
    // Starts with no selection, so Apply on selection first reaches every row.
    m_grid->clearSelection();
}

void TRenameMultiDlg::OnApplyOnSelection()
{
    // Column 1 is Cell, 2 is View: the last read-only column, whose text plus the current suffix
    // replaces the new name in the column right after it, discarding hand edits there.
    const int nameColumn = IsCellKind() ? 1 : 2;
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    // No selected rows means every row.
    if (rows.isEmpty())
        for (int r = 0; r < m_grid->rowCount(); ++r)
            rows << r;
    // Rows without items, skipped by BuildGrid, have no name item and are passed over; where a
    // name item exists, BuildGrid also created the next column's item.
    for (int r : rows)
        if (QTableWidgetItem* name = m_grid->item(r, nameColumn))
            m_grid->item(r, nameColumn + 1)->setText(name->text() + m_suffix->text());
}

void TRenameMultiDlg::UpdateOkButton()
{
    // Only the suffix is validated, against the first object's kind, not the hand-edited grid
    // names; an empty list keeps OK disabled.
    m_ok->setEnabled(!m_objects.empty() && gIsGoodName(gFromQString(m_suffix->text()),
                                                       gObjectKind(m_objects.front()).value_or(qvcs::eVcsFile)));
}

std::vector<CStringU> TRenameMultiDlg::CommandTexts() const
{
    TRenameMap map;
    // The last column is the new-name column for both layouts.
    const int last = m_grid->columnCount() - 1;
    // Rows pair with m_objects by index; the bound on both counts keeps the index inside each, and
    // non-container objects or missing items are skipped.
    for (int r = 0; r < m_grid->rowCount() && r < static_cast<int>(m_objects.size()); ++r)
        if (const auto container = gContainer(m_objects[static_cast<std::size_t>(r)]))
            if (QTableWidgetItem* item = m_grid->item(r, last))
                map[container] = gFromQString(item->text());
    return gBuildRenameCommands(map, m_update->isChecked(), m_inLibraries->GetCheckedNames(), m_overwrite->isChecked());
}

} // namespace qor::gui
