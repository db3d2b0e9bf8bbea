/*
 * Implements three copy dialogs, for a library, for cells and for views, on a shared base that
 * builds the Hierarchy and Options groups and keeps their enabled state in step. Each derived
 * constructor must call BuildCommonGroups, because that call sets the OK button and the optional
 * "in copied only" box, which OnInitDialog and every UpdateOkButton use. Each derived dialog
 * validates its own fields to enable OK and builds its command texts. On OK the base rechecks,
 * records the texts, runs them through the context and closes.
 */
#include "dialogs/CopyDialogs.h"

#include "command/CopyCommandTexts.h"
#include "dialogs/CopyDialogIds.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/MultiChoice.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/FileSystem.h"
#include "foundation/ListHelpers.h"
#include "foundation/Paths.h"
#include "platform/core/TCore.h"
#include "platform/core/TGetTitle.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qor::gui {

namespace {

// Typed text is not added to the list (NoInsert), so the combo's item list stays exactly what the
// fill functions put there. The object name carries the numeric control id.
QComboBox* gMakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Library names come out in the map's iteration order, and both library choice lists show them in
// that order.
std::vector<CStringU> gNames(const TLibraryMap& map)
{
    std::vector<CStringU> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

} // namespace

// ---- shared -----------------------------------------------------------------

TCopyDlg::TCopyDlg(const TGuiContext& context, unsigned templateId, const TObjectVector& objects, QWidget* parent)
    : TDialog(templateId, parent), m_context(context), m_objects(objects), m_libraries(gGetLibraryMap(context.Model())),
      m_hierarchy(gMakeCheck(this, "__$$Translatable$$_Copy hierarchy", cIdCopyHierarchy)),
      m_skipLabel(gMakeLabel(this, "__$$Translatable$$_Skip libraries:", cIdCopySkipLabel)),
      m_skip(gMakeChoice(this, cIdSkipLibraries)),
      m_overwrite(gMakeCheck(this, "__$$Translatable$$_Overwrite all existing", cIdOverwrite)),
      m_update(gMakeCheck(this, "__$$Translatable$$_Update instances", cIdUpdateInstances)),
      m_inLabel(gMakeLabel(this, "__$$Translatable$$_In libraries:", cIdInLibrariesLabel)),
      m_inLibraries(gMakeChoice(this, cIdInLibraries)),
      m_manage(gMakeCheck(this, "__$$Translatable$$_Manage", cIdManage)),
      m_hierarchyGroup(new QGroupBox(qlang::gTranslate("__$$Translatable$$_Hierarchy"), this))
{
    // clicked fires only on user clicks, not on setChecked, so code that checks boxes itself must
    // call these handlers directly, as OnInitDialog does.
    connect(m_hierarchy, &QCheckBox::clicked, this, [this] { OnHierarchy(); });
    connect(m_update, &QCheckBox::clicked, this, [this] { OnUpdateInstances(); });
}

void TCopyDlg::BuildCommonGroups(QVBoxLayout& column, QCheckBox* inCopiedOnly)
{
    m_inCopiedOnly = inCopiedOnly;
    // The hierarchy group gets a form layout here; TCopyCellsDlg later casts the group's layout to
    // QFormLayout to add rows, so this must run before that cast.
    auto* hierarchy = new QFormLayout(m_hierarchyGroup);
    hierarchy->addRow(m_hierarchy);
    hierarchy->addRow(m_skipLabel, m_skip);
    column.addWidget(m_hierarchyGroup);
    auto* options = new QGroupBox(qlang::gTranslate("__$$Translatable$$_Options"), this);
    auto* form = new QFormLayout(options);
    form->addRow(m_overwrite);
    form->addRow(m_update);
    // The library dialog passes null, so it has no "in copied only" row and the handlers below
    // test the pointer before using it.
    if (inCopiedOnly) {
        form->addRow(inCopiedOnly);
        connect(inCopiedOnly, &QCheckBox::clicked, this, [this] { OnUpdateInstances(); });
    }
    form->addRow(m_inLabel, m_inLibraries);
    form->addRow(m_manage);
    column.addWidget(options);
    m_ok = gAddOkCancel(*this, column);
}

bool TCopyDlg::OnInitDialog()
{
    // The base dialog initializes first; the library lists and enabled states are then set from
    // the library map taken at construction.
    const bool result = TDialog::OnInitDialog();
    setWindowTitle(gToQString(gMakeObjectsTitle(qlang::gTranslateU("__$$Translatable$$_Copy"), m_objects)));
    m_skip->SetChoices(gNames(m_libraries), false);
    m_inLibraries->SetChoices(gNames(m_libraries), false);
    // Calls the virtual handlers so the controls match the initial check states, since no clicked
    // signal has fired yet.
    OnHierarchy();
    OnUpdateInstances();
    return result;
}

void TCopyDlg::OnHierarchy()
{
    m_skip->setEnabled(m_hierarchy->isChecked());
    m_skipLabel->setEnabled(m_hierarchy->isChecked());
}

void TCopyDlg::OnUpdateInstances()
{
    const bool update = m_update->isChecked();
    // With update off, the library list and the "in copied only" box are both disabled. With
    // update on and "in copied only" checked, only the library list is disabled. With update on
    // and the box unchecked, both are enabled.
    const bool inLibraries = update && !(m_inCopiedOnly && m_inCopiedOnly->isChecked());
    m_inLibraries->setEnabled(inLibraries);
    m_inLabel->setEnabled(inLibraries);
    if (m_inCopiedOnly)
        m_inCopiedOnly->setEnabled(update);
}

std::vector<CStringU> TCopyDlg::InLibrariesForCommand() const
{
    // A checked "in copied only" box means instances are updated only in the copies, so no library
    // list goes into the command even if names remain checked.
    if (m_inCopiedOnly && m_inCopiedOnly->isChecked())
        return {};
    return m_inLibraries->GetCheckedNames();
}

TCopyOptions TCopyDlg::CommonOptions() const
{
    // Only the shared fields are set here; each dialog fills its own lists and flags afterwards.
    TCopyOptions options;
    options.hierarchy = m_hierarchy->isChecked();
    options.skipLibraries = m_skip->GetCheckedNames();
    options.replaceInstances = m_update->isChecked();
    options.overwrite = m_overwrite->isChecked();
    options.manage = m_manage->isChecked();
    return options;
}

void TCopyDlg::RunTexts(const std::vector<CStringU>& texts)
{
    // Texts are recorded before running, so GetRunTexts lists them even if running them has side
    // effects on the dialog.
    m_ran.insert(m_ran.end(), texts.begin(), texts.end());
    m_context.RunAll(texts);
}

void TCopyDlg::accept()
{
    // Validity is recomputed on OK itself; if the fields are no longer valid, the dialog stays
    // open and nothing runs.
    UpdateOkButton();
    if (!m_ok->isEnabled())
        return;
    RunTexts(CommandTexts());
    // The dialog closes only after the texts have been run.
    TDialog::accept();
}

// ---- library ----------------------------------------------------------------

TCopyLibraryDlg::TCopyLibraryDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent)
    : TCopyDlg(context, cDlgCopyLibrary, objects, parent), m_newName(WithId(new QLineEdit(this), cIdCopyNewName)),
      m_path(WithId(new TBrowseEdit(this), cIdPath))
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_New name:", cIdCopyNewNameLabel), m_newName);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Path:"), m_path);
    column->addLayout(form);
    BuildCommonGroups(*column, nullptr);
    connect(m_newName, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(m_newName, &QLineEdit::editingFinished, this, [this] { OnNewNameDone(); });
    // The browse control's inner edit drives validation, so both typing and browsing update the OK
    // state.
    connect(m_path->Edit(), &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TCopyLibraryDlg::OnInitDialog()
{
    const bool result = TCopyDlg::OnInitDialog();
    // The folder field is filled after the base initialization, then OK is evaluated against it.
    gInitLibraryFolderField(*m_path, m_context.Model());
    UpdateOkButton();
    return result;
}

void TCopyLibraryDlg::OnNewNameDone()
{
    // Fills the in-libraries text only while that list is enabled, and only when it is empty, so
    // the user's own entry is kept.
    if (m_inLibraries->isEnabled())
        m_inLibraries->SetTextIfEmpty(gFromQString(m_newName->text()));
}

void TCopyLibraryDlg::UpdateOkButton()
{
    const CStringU path = m_path->Text();
    // OK needs a valid library name and an existing folder; an empty path is rejected before the
    // file system is asked.
    m_ok->setEnabled(gIsGoodName(gFromQString(m_newName->text()), qvcs::eVcsLibrary) && !path.IsEmpty() &&
                     gDirectoryExists(path));
}

std::vector<CStringU> TCopyLibraryDlg::CommandTexts() const
{
    // With no objects no command is built; otherwise only the first object is copied.
    if (m_objects.empty())
        return {};
    // The path field names the existing folder the copy goes into; the command
    // takes the copy's own folder, which must not exist yet.
    const CStringU newName = gFromQString(m_newName->text());
    TCopyOptions options = CommonOptions();
    // The full checked in-libraries list is used here; this dialog has no "in copied only" box to
    // override it.
    options.inLibraries = m_inLibraries->GetCheckedNames();
    return {gBuildCopyLibraryCommand(m_objects.front(), newName, gCombinePath(m_path->Text(), newName), options)};
}

// ---- cells ------------------------------------------------------------------

TCopyCellsDlg::TCopyCellsDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent)
    : TCopyDlg(context, cDlgCopyCells, objects, parent), m_destination(gMakeCombo(this, cIdCopyDestination)),
      m_suffixLabel(gMakeLabel(this, "__$$Translatable$$_Name suffix:", cIdCopyCellSuffixLabel)),
      m_suffix(WithId(new QLineEdit(this), cIdCopyCellSuffix)),
      m_viewsLabel(gMakeLabel(this, "__$$Translatable$$_Views to copy:", cIdCopyViewsLabel)),
      m_views(gMakeChoice(this, cIdCopyViews)),
      m_viewTypesLabel(gMakeLabel(this, "__$$Translatable$$_Viewtypes to copy:", cIdCopyViewTypesLabel)),
      m_viewTypes(gMakeChoice(this, cIdCopyViewTypes))
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Destination library:"), m_destination);
    form->addRow(m_suffixLabel, m_suffix);
    column->addLayout(form);
    BuildCommonGroups(*column, gMakeCheck(this, "__$$Translatable$$_In copied cells only", cIdInCopiedCellsOnly));
    // The cast relies on BuildCommonGroups having given the group a QFormLayout; the view rows
    // come after the hierarchy and skip rows.
    auto* hierarchy = static_cast<QFormLayout*>(m_hierarchyGroup->layout());
    hierarchy->addRow(m_viewsLabel, m_views);
    hierarchy->addRow(m_viewTypesLabel, m_viewTypes);
    gOnComboChange(m_destination, this, [this] { UpdateOkButton(); });
    // Typing revalidates OK, while settling on a destination also offers it to the in-libraries
    // text.
    gOnComboSettled(m_destination, this, [this] { OnDestinationChosen(); });
    connect(m_suffix, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TCopyCellsDlg::OnInitDialog()
{
    const bool result = TCopyDlg::OnInitDialog();
    // With one object the suffix field holds the complete new name, which matches the
    // single-command branch in CommandTexts.
    if (m_objects.size() == 1)
        m_suffixLabel->setText(QStringLiteral("New name:"));
    {
        // Signals are blocked while filling, so the change handlers do not run on a half-built
        // list; OK is evaluated explicitly at the end.
        const QSignalBlocker block(m_destination);
        gFillLibraryComboBox(*m_destination, m_libraries);
    }
    std::set<CStringU> views;
    std::vector<CStringU> types;
    const qor::core::TGetTitle title;
    qor::core::TCore& core = m_context.Model();
    // Only container objects are looked at, and within each only container children. Views are
    // gathered from the model's hierarchy of each such child.
    for (const auto& object : m_objects) {
        const auto cell = std::dynamic_pointer_cast<qor::core::TContainerDmObject>(object);
        if (!cell)
            continue;
        for (const auto& child : cell->GetObjects()) {
            if (!std::dynamic_pointer_cast<qor::core::TContainerDmObject>(child))
                continue;
            for (const auto& view : core.GetHierarchy(child)) {
                // The set keeps view names sorted and unique; view types keep the order in which
                // they are first met, deduplicated by a linear search.
                views.insert(view->GetName(title));
                const CStringU type = view->GetViewType();
                if (std::find(types.begin(), types.end(), type) == types.end())
                    types.push_back(type);
            }
        }
    }
    m_views->SetChoices(std::vector<CStringU>(views.begin(), views.end()), true);
    m_viewTypes->SetChoices(types, true);
    // "In copied cells only" starts checked. setChecked emits no clicked, so the handlers below
    // are called to update the enabled states.
    m_inCopiedOnly->setChecked(true);
    OnHierarchy();
    OnUpdateInstances();
    UpdateOkButton();
    return result;
}

void TCopyCellsDlg::OnHierarchy()
{
    // The base handles the skip list; the view and view-type choices follow the same hierarchy
    // box.
    TCopyDlg::OnHierarchy();
    const bool on = m_hierarchy->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_views), static_cast<QWidget*>(m_viewsLabel),
                       static_cast<QWidget*>(m_viewTypes), static_cast<QWidget*>(m_viewTypesLabel)})
        w->setEnabled(on);
}

void TCopyCellsDlg::OnDestinationChosen()
{
    // The destination is offered only while the library list is enabled, and only to an empty
    // text.
    if (m_inLibraries->isEnabled())
        m_inLibraries->SetTextIfEmpty(gGetComboText(*m_destination, false));
    UpdateOkButton();
}

void TCopyCellsDlg::UpdateOkButton()
{
    // The destination must be a valid library name and the suffix a valid cell name. With one
    // object that is the new cell name itself.
    m_ok->setEnabled(gIsGoodName(gGetComboText(*m_destination, false), qvcs::eVcsLibrary) &&
                     gIsGoodName(gFromQString(m_suffix->text()), qvcs::eVcsCell));
}

std::vector<CStringU> TCopyCellsDlg::CommandTexts() const
{
    const CStringU destination = gGetComboText(*m_destination, false);
    const CStringU suffix = gFromQString(m_suffix->text());
    TCopyOptions options = CommonOptions();
    options.viewsToCopy = m_views->GetCheckedNames();
    options.viewTypesToCopy = m_viewTypes->GetCheckedNames();
    options.inLibraries = InLibrariesForCommand();
    // The flag is sent as checked, next to the library list that InLibrariesForCommand already
    // emptied in that case.
    options.inCopiedCells = m_inCopiedOnly->isChecked();
    // One object gives a single command in which the suffix is the new name; several objects go to
    // the multi-cell builder with the same options.
    if (m_objects.size() == 1)
        return {gBuildCopyCellCommand(m_objects.front(), destination, suffix, options)};
    return gBuildCopyCellsCommands(m_objects, destination, suffix, options);
}

// ---- views ------------------------------------------------------------------

TCopyCellViewsDlg::TCopyCellViewsDlg(const TGuiContext& context, const TObjectVector& objects, QWidget* parent)
    : TCopyDlg(context, cDlgCopyViews, objects, parent), m_destination(gMakeCombo(this, cIdCopyDestination)),
      m_cell(gMakeCombo(this, cIdCopyDestinationCell)),
      m_suffixLabel(gMakeLabel(this, "__$$Translatable$$_Name suffix:", cIdCopyViewSuffixLabel)),
      m_suffix(WithId(new QLineEdit(this), cIdCopyViewSuffix))
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Destination library:"), m_destination);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Destination cell:"), m_cell);
    form->addRow(m_suffixLabel, m_suffix);
    column->addLayout(form);
    BuildCommonGroups(*column, gMakeCheck(this, "__$$Translatable$$_In copied views only", cIdInCopiedViewsOnly));
    // A change in the destination text refills the cell list, while settling on one offers it to
    // the in-libraries text.
    gOnComboChange(m_destination, this, [this] { OnDestinationChanged(); });
    gOnComboSettled(m_destination, this, [this] { OnDestinationChosen(); });
    gOnComboChange(m_cell, this, [this] { UpdateOkButton(); });
    connect(m_suffix, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TCopyCellViewsDlg::OnInitDialog()
{
    const bool result = TCopyDlg::OnInitDialog();
    if (m_objects.size() == 1)
        m_suffixLabel->setText(QStringLiteral("New name:"));
    {
        // Blocked, so OnDestinationChanged does not run during the fill; the cell list is filled
        // only when the destination text changes afterwards.
        const QSignalBlocker block(m_destination);
        gFillLibraryComboBox(*m_destination, m_libraries);
    }
    // Checked by default; the explicit handler call updates the enabled states because no clicked
    // signal fires.
    m_inCopiedOnly->setChecked(true);
    OnUpdateInstances();
    UpdateOkButton();
    return result;
}

// Fills the in-libraries text only when it is empty, whatever that list's enabled state.
void TCopyCellViewsDlg::OnDestinationChosen() { m_inLibraries->SetTextIfEmpty(gGetComboText(*m_destination, false)); }

void TCopyCellViewsDlg::OnDestinationChanged()
{
    const CStringU library = gGetComboText(*m_destination, false);
    const auto found = m_libraries.find(library);
    // Text that is not a known library leaves the cell list and the OK state as they were.
    if (found == m_libraries.end())
        return;
    {
        // The cell combo's signals are blocked while it is refilled; OK is then re-evaluated once
        // for the new list.
        const QSignalBlocker block(m_cell);
        const auto& objects = found->second->GetObjects();
        gFillCellCombo(*m_cell, TObjectVector(objects.begin(), objects.end()));
    }
    UpdateOkButton();
}

void TCopyCellViewsDlg::UpdateOkButton()
{
    // OK needs a valid library, a valid cell and a valid view name in the suffix field.
    m_ok->setEnabled(gIsGoodName(gGetComboText(*m_destination, false), qvcs::eVcsLibrary) &&
                     gIsGoodName(gGetComboText(*m_cell, false), qvcs::eVcsCell) &&
                     gIsGoodName(gFromQString(m_suffix->text()), qvcs::eVcsCellView));
}

std::vector<CStringU> TCopyCellViewsDlg::CommandTexts() const
{
    const CStringU library = gGetComboText(*m_destination, false);
    const CStringU cell = gGetComboText(*m_cell, false);
    const CStringU suffix = gFromQString(m_suffix->text());
    TCopyOptions options = CommonOptions();
    options.inLibraries = InLibrariesForCommand();
    options.inCopiedViews = m_inCopiedOnly->isChecked();
    // One object yields one command with the suffix as the full view name; several go to the
    // multi-view builder.
    if (m_objects.size() == 1)
        return {gBuildCopyViewCommand(m_objects.front(), library, cell, suffix, options)};
    return gBuildCopyViewsCommands(m_objects, library, cell, suffix, options);
}

} // namespace qor::gui
