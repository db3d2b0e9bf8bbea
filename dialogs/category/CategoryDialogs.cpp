/*
 * Builds the four category dialogs and runs each one modally for the pane. New and Edit share a
 * base holding two pairs of lists, available and chosen, for cells and for categories. The ">" and
 * "<" buttons move selected items between these lists and are enabled only while their source list
 * has a selection. List items show "library/name" and carry the bare name in a data role, which
 * Names reads back when accept fills the result. Copy and Rename prefill a name field with the
 * current name plus a translated suffix. Each Run* method copies a dialog's result out only when
 * the dialog was accepted.
 */
#include "dialogs/category/CategoryDialogs.h"

#include "panes/ObjectKind.h"

#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/category/CategoryDialogIds.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "panes/PaneSupport.h"
#include "panes/categories/CategoryRules.h"
#include "platform/core/TCategory.h"
#include "platform/core/TCore.h"
#include "platform/ctrl/Translate.h"
#include "platform/vcsobj/TVcsObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Each item keeps its bare name under this role, while the display text carries the library
// prefix.
constexpr int cNameRole = Qt::UserRole + 1;

// Extended selection lets several items move in one click. Sorting keeps each list in display
// order after MoveSelected appends items.
QListWidget* MakeList(QWidget* parent, int id)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::number(id));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

// Titles are translated once, at start-up.
const CStringU& NewTitle()
{
    // One %s placeholder, filled with the library's slash name in TCategoryNewDlg::OnInitDialog.
    static const CStringU text = qlang::gTranslateU("__$$Translatable$$_New Category in Library \"%s\"");
    return text;
}
const CStringU& EditTitle()
{
    // Two %s placeholders, filled with the library name and then the category name; the Copy and
    // Rename titles follow the same order.
    static const CStringU text = qlang::gTranslateU("__$$Translatable$$_Edit Category \"%s/%s\"");
    return text;
}
const CStringU& CopyTitle()
{
    static const CStringU text = qlang::gTranslateU("__$$Translatable$$_Copy Category \"%s/%s\"");
    return text;
}
const CStringU& RenameTitle()
{
    static const CStringU text = qlang::gTranslateU("__$$Translatable$$_Rename Category \"%s/%s\"");
    return text;
}

} // namespace

// ---- the lists of New and Edit ---------------------------------------------------

TCategoryEditNewBaseDlg::TCategoryEditNewBaseDlg(unsigned templateId, QWidget* parent, const char* rightTitle,
                                                 bool withName)
    : TResizeDialog(templateId, parent)
{
    // The name row and the Manage box are created only when withName is true, which is the case
    // for New; Edit passes false, so only New's code touches m_name and m_manage.
    auto* layout = new QVBoxLayout(this);
    if (withName) {
        auto* row = new QHBoxLayout;
        row->addWidget(gMakeLabel(this, "__$$Translatable$$_Category name:"));
        m_name = WithId(new QLineEdit(this), cIdCategoryName);
        row->addWidget(m_name, 1);
        layout->addLayout(row);
    }
    auto* groups = new QGridLayout;
    auto* left = WithId(new QGroupBox(qlang::gTranslate("__$$Translatable$$_Available"), this), cIdCategoryAvailable);
    auto* right = WithId(new QGroupBox(qlang::gTranslate(rightTitle), this), cIdCategoryChosen);
    m_availableCells = MakeList(left, cIdAvailableCells);
    m_availableCategories = MakeList(left, cIdAvailableCategories);
    m_chosenCells = MakeList(right, cIdChosenCells);
    m_chosenCategories = MakeList(right, cIdChosenCategories);
    // Both group boxes get the same stack: a cells label, the cells list, a categories label and
    // the categories list, with the two lists sharing the spare height.
    for (auto [group, cells, categories] : {std::tuple{left, m_availableCells, m_availableCategories},
                                            std::tuple{right, m_chosenCells, m_chosenCategories}}) {
        auto* box = new QVBoxLayout(group);
        box->addWidget(gMakeLabel(group, "__$$Translatable$$_Cells:"));
        box->addWidget(cells, 1);
        box->addWidget(gMakeLabel(group, "__$$Translatable$$_Categories:"));
        box->addWidget(categories, 1);
    }
    auto* middle = new QVBoxLayout;
    const char* texts[4] = {">", "<", ">", "<"};
    const int ids[4] = {cIdChooseCells, cIdUnchooseCells, cIdChooseCategories, cIdUnchooseCategories};
    middle->addStretch(1);
    // The buttons are created in the order cells ">", cells "<", categories ">", categories "<".
    // Index i must match pairs[i] below and sources[i] in UpdateMoveButtons. The stretch after the
    // second button separates the cell pair from the category pair.
    for (int i = 0; i < 4; ++i) {
        m_moves[i] = WithId(new QPushButton(QString::fromLatin1(texts[i]), this), ids[i]);
        m_moves[i]->setEnabled(false);
        // The move buttons are not auto-default, so Enter goes to OK rather than to a move.
        m_moves[i]->setAutoDefault(false);
        middle->addWidget(m_moves[i]);
        if (i == 1)
            middle->addStretch(1);
    }
    middle->addStretch(1);
    groups->addWidget(left, 0, 0);
    groups->addLayout(middle, 0, 1);
    groups->addWidget(right, 0, 2);
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(2, 1);
    layout->addLayout(groups, 1);
    if (withName) {
        m_manage = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Manage"), this), cIdManage);
        layout->addWidget(m_manage);
    }
    m_ok = gAddOkCancel(*this, *layout);

    // pairs[i] gives the source and target list for button i; for example, button 1 (cells "<")
    // moves items from the chosen cells back to the available cells.
    const std::pair<QListWidget*, QListWidget*> pairs[4] = {{m_availableCells, m_chosenCells},
                                                            {m_chosenCells, m_availableCells},
                                                            {m_availableCategories, m_chosenCategories},
                                                            {m_chosenCategories, m_availableCategories}};
    for (int i = 0; i < 4; ++i) {
        const auto [from, to] = pairs[i];
        // The init-captures copy from and to, because structured bindings cannot be captured
        // directly before C++20. A selection change in any source list refreshes all four buttons.
        connect(m_moves[i], &QPushButton::clicked, this, [this, from = from, to = to]() { MoveSelected(from, to); });
        connect(from, &QListWidget::itemSelectionChanged, this, [this]() { UpdateMoveButtons(); });
    }
    resize(640, 420);
}

void TCategoryEditNewBaseDlg::AddItem(QListWidget* list, const CStringU& library, const CStringU& name)
{
    // The bare name is stored as its stored bytes, so Names can rebuild it exactly without parsing
    // the "library/name" display text.
    auto* item = new QListWidgetItem(gToQString(library + "/" + name));
    item->setData(cNameRole, QByteArray::fromStdString(name.GetStored()));
    list->addItem(item);
}

std::vector<CStringU> TCategoryEditNewBaseDlg::Names(const QListWidget* list)
{
    std::vector<CStringU> names;
    for (int i = 0; i < list->count(); ++i) {
        const QByteArray bytes = list->item(i)->data(cNameRole).toByteArray();
        CStringU name;
        // The name is rebuilt from the byte array with its explicit length. Names come back in the
        // list's current sorted order.
        name.AssignPlain(bytes.constData(), static_cast<int>(bytes.size()));
        names.push_back(name);
    }
    return names;
}

void TCategoryEditNewBaseDlg::MoveSelected(QListWidget* from, QListWidget* to)
{
    // The selection is copied before any item is taken. Each item's row is looked up again on
    // every pass, because takeItem shifts the rows behind it. Moved items keep their name role.
    const QList<QListWidgetItem*> selected = from->selectedItems();
    for (QListWidgetItem* item : selected)
        to->addItem(from->takeItem(from->row(item)));
    // After the move the source list has no selection left, so its button is refreshed to
    // disabled.
    UpdateMoveButtons();
}

void TCategoryEditNewBaseDlg::UpdateMoveButtons()
{
    QListWidget* sources[4] = {m_availableCells, m_chosenCells, m_availableCategories, m_chosenCategories};
    for (int i = 0; i < 4; ++i)
        m_moves[i]->setEnabled(!sources[i]->selectedItems().isEmpty());
}

// ---- New -----------------------------------------------------------------------------

TCategoryNewDlg::TCategoryNewDlg(const TGuiContext& context, std::shared_ptr<qor::core::TContainerDmObject> library,
                                 QWidget* parent)
    : TCategoryEditNewBaseDlg(cDlgCategoryNew, parent, "__$$Translatable$$_To be added", true), m_context(context),
      m_library(std::move(library))
{
    // OK follows whether the name field is empty. OnInitDialog starts it disabled, since the field
    // starts empty.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_ok->setEnabled(!text.isEmpty()); });
}

bool TCategoryNewDlg::OnInitDialog()
{
    // The base setup runs first; a null library makes setup fail.
    if (!TCategoryEditNewBaseDlg::OnInitDialog() || !m_library)
        return false;
    const CStringU library = gSlashName(m_library);
    setWindowTitle(gToQString(gFormat(NewTitle(), library)));
    // Only objects of cell kind from the library are offered, and all of them start in the
    // available list.
    for (const auto& object : m_library->GetObjects())
        if (gObjectKind(object) == qvcs::eVcsCell)
            AddItem(m_availableCells, library, object->GetName());
    for (const auto& category : m_context.Model().GetLibraryCategories(m_library, true))
        AddItem(m_availableCategories, library, category->GetName());
    m_ok->setEnabled(false);
    m_name->setFocus(Qt::OtherFocusReason);
    return true;
}

void TCategoryNewDlg::accept()
{
    // Without a name the dialog stays open.
    if (m_name->text().isEmpty())
        return;
    m_result.name = gFromQString(m_name->text()); // as typed
    m_result.cells = Names(m_chosenCells);
    m_result.categories = Names(m_chosenCategories);
    // m_manage exists here because New builds the base with withName set to true.
    m_result.manage = m_manage->isChecked();
    TCategoryEditNewBaseDlg::accept();
}

// ---- Edit ----------------------------------------------------------------------------

TCategoryEditDlg::TCategoryEditDlg(const TGuiContext& context, std::shared_ptr<qor::core::TCategory> category,
                                   QWidget* parent)
    : TCategoryEditNewBaseDlg(cDlgCategoryEdit, parent, "__$$Translatable$$_In category", false), m_context(context),
      m_category(std::move(category))
{}

bool TCategoryEditDlg::OnInitDialog()
{
    if (!TCategoryEditNewBaseDlg::OnInitDialog() || !m_category)
        return false;
    auto& core = m_context.Model();
    const CStringU library = m_category->GetLibraryName();
    setWindowTitle(gToQString(gFormat(EditTitle(), library, m_category->GetName())));
    // Current members are sorted into the chosen lists: categories are recorded by name in
    // m_memberCategories, and cells by display title in m_memberCells; members of other kinds are
    // not listed.
    for (const auto& member : m_category->GetMembers()) {
        if (qor::core::gIsCategory(member)) {
            AddItem(m_chosenCategories, library, member->GetName());
            m_memberCategories.insert(member->GetName());
        } else if (gObjectKind(member) == qvcs::eVcsCell) {
            AddItem(m_chosenCells, library, member->GetName());
            m_memberCells.insert(gDisplayTitle(member));
        }
    }
    // Available cells are the library's cells whose display title is not already among the
    // members; if the library is not found, no cells are offered.
    if (const auto libraryObject = core.FindLibrary(library))
        for (const auto& object : libraryObject->GetObjects())
            if (gObjectKind(object) == qvcs::eVcsCell && m_memberCells.count(gDisplayTitle(object)) == 0)
                AddItem(m_availableCells, library, object->GetName());
    // A category that holds the edited one (or is it) would close a cycle:
    // it is not offered.
    for (const auto& candidate : core.GetLibraryCategories(core.FindLibrary(library), true))
        if (!(candidate->GetName() == m_category->GetName()) && m_memberCategories.count(candidate->GetName()) == 0 &&
            !gCategoryContains(candidate, m_category))
            AddItem(m_availableCategories, library, candidate->GetName());
    return true;
}

void TCategoryEditDlg::accept()
{
    // The chosen names are gathered into sets and compared with the members recorded in
    // OnInitDialog; gDiffMembers gives the added and removed names, so the result carries only
    // changes.
    std::set<CStringU> cells, categories;
    for (const CStringU& name : Names(m_chosenCells))
        cells.insert(name);
    for (const CStringU& name : Names(m_chosenCategories))
        categories.insert(name);
    const TMemberDifference cellDiff = gDiffMembers(m_memberCells, cells);
    const TMemberDifference categoryDiff = gDiffMembers(m_memberCategories, categories);
    m_result.cellsToAdd = cellDiff.added;
    m_result.cellsToRemove = cellDiff.removed;
    m_result.categoriesToAdd = categoryDiff.added;
    m_result.categoriesToRemove = categoryDiff.removed;
    TCategoryEditNewBaseDlg::accept();
}

// ---- Copy ----------------------------------------------------------------------------

TCategoryCopyDlg::TCategoryCopyDlg(const TGuiContext& context, std::shared_ptr<qor::core::TCategory> category,
                                   QWidget* parent)
    : TDialog(cDlgCategoryCopy, parent), m_context(context), m_category(std::move(category))
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_library = WithId(new QComboBox(this), cIdCategoryCopyLibrary);
    // The editable combo with NoInsert lets the user type a library that is not listed without
    // adding it as an item; accept reads currentText, so typed text is what counts.
    m_library->setEditable(true);
    m_library->setInsertPolicy(QComboBox::NoInsert);
    m_newName = WithId(new QLineEdit(this), cIdCategoryCopyName);
    grid->addWidget(gMakeLabel(this, "__$$Translatable$$_Destination library:"), 0, 0);
    grid->addWidget(m_library, 0, 1);
    grid->addWidget(gMakeLabel(this, "__$$Translatable$$_New category name:"), 1, 0);
    grid->addWidget(m_newName, 1, 1);
    grid->setColumnMinimumWidth(1, 260);
    layout->addLayout(grid);
    auto* boxes = new QHBoxLayout;
    m_overwrite = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Overwrite"), this), cIdOverwrite);
    m_manage = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Manage"), this), cIdManage);
    boxes->addWidget(m_overwrite);
    boxes->addWidget(m_manage);
    boxes->addStretch(1);
    layout->addLayout(boxes);
    gAddOkCancel(*this, *layout);
}

bool TCategoryCopyDlg::OnInitDialog()
{
    if (!TDialog::OnInitDialog() || !m_category)
        return false;
    setWindowTitle(gToQString(gFormat(CopyTitle(), m_category->GetLibraryName(), m_category->GetName())));
    // The libraries are filled in, then sorted, and then the category's own library is selected as
    // the default destination.
    gFillLibraryComboBox(*m_library, gGetLibraryMap(m_context.Model()));
    m_library->model()->sort(0);
    gSelectComboEntry(*m_library, m_category->GetLibraryName());
    // The static suffix is translated once; the proposed name is the category name followed by it.
    static const CStringU suffix = qlang::gTranslateU("__$$Translatable$$__copy");
    m_newName->setText(gToQString(m_category->GetName() + suffix));
    return true;
}

void TCategoryCopyDlg::accept()
{
    // accept takes the fields as they stand, with no checks here, and passes on to
    // TDialog::accept.
    m_result.library = gFromQString(m_library->currentText());
    m_result.newName = gFromQString(m_newName->text());
    m_result.overwrite = m_overwrite->isChecked();
    m_result.manage = m_manage->isChecked();
    TDialog::accept();
}

// ---- Rename --------------------------------------------------------------------------

TCategoryRenameDlg::TCategoryRenameDlg(std::shared_ptr<qor::core::TCategory> category, QWidget* parent)
    : TDialog(cDlgCategoryRename, parent), m_category(std::move(category))
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_newName = WithId(new QLineEdit(this), cIdCategoryRenameName);
    m_newName->setMinimumWidth(260);
    row->addWidget(gMakeLabel(this, "__$$Translatable$$_New name:"));
    row->addWidget(m_newName, 1);
    layout->addLayout(row);
    m_overwrite = WithId(new QCheckBox(qlang::gTranslate("__$$Translatable$$_Overwrite"), this), cIdOverwrite);
    layout->addWidget(m_overwrite);
    gAddOkCancel(*this, *layout);
}

bool TCategoryRenameDlg::OnInitDialog()
{
    if (!TDialog::OnInitDialog() || !m_category)
        return false;
    setWindowTitle(gToQString(gFormat(RenameTitle(), m_category->GetLibraryName(), m_category->GetName())));
    // Like Copy, the proposed new name is the current name plus a suffix that is translated once.
    static const CStringU suffix = qlang::gTranslateU("__$$Translatable$$__ren");
    m_newName->setText(gToQString(m_category->GetName() + suffix));
    return true;
}

void TCategoryRenameDlg::accept()
{
    m_result.newName = gFromQString(m_newName->text());
    m_result.overwrite = m_overwrite->isChecked();
    TDialog::accept();
}

// ---- as the pane asks for them -------------------------------------------------------

bool TCategoryDialogsImpl::RunNew(QWidget* parent, const std::shared_ptr<qor::core::TContainerDmObject>& library,
                                  TCategoryNewResult& result)
{
    // The dialog lives on the stack for one modal run. result is assigned only on Accepted;
    // otherwise it stays unchanged and false is returned.
    TCategoryNewDlg dialog(m_context, library, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

bool TCategoryDialogsImpl::RunEdit(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                                   TCategoryEditResult& result)
{
    TCategoryEditDlg dialog(m_context, category, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

bool TCategoryDialogsImpl::RunCopy(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                                   TCategoryCopyResult& result)
{
    TCategoryCopyDlg dialog(m_context, category, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

bool TCategoryDialogsImpl::RunRename(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                                     TCategoryRenameResult& result)
{
    // Rename gets no context, because it reads only the category it was given.
    TCategoryRenameDlg dialog(category, parent);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}

} // namespace qor::gui
