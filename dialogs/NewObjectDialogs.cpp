/*
 * Defines the New Library, New Cell and New View dialogs. Each builds its form in the constructor,
 * fills its combo boxes from the model in OnInitDialog, and calls UpdateOkButton on every field
 * change, so OK is enabled only for valid names. The dialogs change nothing themselves:
 * CommandTexts turns the fields into command strings via the builders, and the New View dialog
 * adds a "cell new" command first when the cell does not exist yet.
 */
#include "dialogs/NewObjectDialogs.h"

#include "command/CreationCommandTexts.h"
#include "command/NameTables.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/NewObjectDialogIds.h"
#include "foundation/BrowseEdit.h"
#include "foundation/CStringUQt.h"
#include "foundation/FileSystem.h"
#include "foundation/ListHelpers.h"
#include "foundation/Paths.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/ctrl/Translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

QComboBox* gMakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(true);
    // The combo is editable, but NoInsert keeps typed text from being added to the list of
    // entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(220);
    return combo;
}

QCheckBox* gMakeManage(QWidget* parent)
{
    auto* manage = new QCheckBox(qlang::gTranslate("__$$Translatable$$_Manage"), parent);
    manage->setObjectName(QString::number(cIdManage));
    return manage;
}

} // namespace

int gFindViewType(const CStringU& word)
{
    const TNameTable& table = gGetViewTypeNames();
    // A word missing from the table gives -1, which UpdateOkButton treats as no valid type.
    return table.HasWord(word) ? table.GetNumber(word) : -1;
}

// ---- New Library ------------------------------------------------------------

TNewLibraryDlg::TNewLibraryDlg(const TGuiContext& context, QWidget* parent)
    : TDialog(cDlgNewLibrary, parent), m_context(context), m_name(WithId(new QLineEdit(this), cIdLibraryName)),
      m_path(WithId(new TBrowseEdit(this), cIdPath)), m_choice(new QButtonGroup(this)),
      m_techLabel(gMakeLabel(this, "__$$Translatable$$_Library name:", cIdTechLibraryLabel)),
      m_techLibrary(gMakeCombo(this, cIdTechLibrary)), m_manage(gMakeManage(this))
{
    setWindowTitle(qlang::gTranslate("__$$Translatable$$_New Library"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Library name:"), m_name);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Path:"), m_path);
    column->addLayout(form);
    auto* group = WithId(new QGroupBox(qlang::gTranslate("__$$Translatable$$_Technology"), this), cIdTechnologyGroup);
    auto* groupColumn = new QVBoxLayout(group);
    const char* choices[] = {"__$$Translatable$$_Reference", "__$$Translatable$$_Attach", "__$$Translatable$$_Local"};
    // Button-group ids 0, 1 and 2 follow the choices array, and CommandTexts passes the checked id
    // on unchanged. Id 2 is Local.
    for (int i = 0; i < 3; ++i) {
        auto* radio = WithId(new QRadioButton(qlang::gTranslate(choices[i]), group), cIdTechnologyFirst + i);
        m_choice->addButton(radio, i);
        groupColumn->addWidget(radio);
    }
    auto* techRow = new QFormLayout;
    techRow->addRow(m_techLabel, m_techLibrary);
    groupColumn->addLayout(techRow);
    column->addWidget(group);
    column->addWidget(m_manage);
    m_ok = gAddOkCancel(*this, *column);
    // setChecked does not emit idClicked, so OnTechnology does not run here; the technology fields
    // start enabled, which matches choice 0.
    m_choice->button(0)->setChecked(true);

    connect(m_name, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(m_path->Edit(), &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(m_choice, &QButtonGroup::idClicked, this, [this](int id) { OnTechnology(id); });
    gOnComboChange(m_techLibrary, this, [this] { UpdateOkButton(); });
}

bool TNewLibraryDlg::OnInitDialog()
{
    const bool result = TDialog::OnInitDialog();
    gFillLibraryComboBox(*m_techLibrary, gGetLibraryMap(m_context.Model()));
    gInitLibraryFolderField(*m_path, m_context.Model());
    // UpdateOkButton on the next line decides the final state once the combos and path are filled.
    m_ok->setEnabled(false);
    UpdateOkButton();
    return result;
}

void TNewLibraryDlg::OnTechnology(int choice)
{
    // Only Local (id 2) needs no technology library, so its label and combo are disabled.
    const bool withLibrary = choice != 2;
    m_techLabel->setEnabled(withLibrary);
    m_techLibrary->setEnabled(withLibrary);
    UpdateOkButton();
}

void TNewLibraryDlg::UpdateOkButton()
{
    const CStringU name = gFromQString(m_name->text());
    const CStringU path = m_path->Text();
    const bool local = m_choice->checkedId() == 2;
    // The path must name an existing folder. The technology library text is needed unless Local is
    // chosen.
    m_ok->setEnabled(gIsGoodName(name, qvcs::eVcsLibrary) && !path.IsEmpty() && gDirectoryExists(path) &&
                     (local || !gGetComboText(*m_techLibrary, false).IsEmpty()));
}

std::vector<CStringU> TNewLibraryDlg::CommandTexts() const
{
    // A technology library typed in another case names the listed library;
    // text left in the box under Local still goes along as typed.
    CStringU techLibrary = gGetComboText(*m_techLibrary, false);
    if (techLibrary.IsEmpty())
        techLibrary = gGetComboWindowText(*m_techLibrary);
    // The path field names the existing folder the library goes into; the
    // command takes the library's own folder, which must not exist yet.
    const CStringU name = gFromQString(m_name->text());
    // The command receives the path combined with the library name, together with the technology
    // id, the technology library and the Manage flag.
    return {gBuildLibraryNewCommand(name, gCombinePath(m_path->Text(), name), m_choice->checkedId(), techLibrary,
                                    m_manage->isChecked())};
}

// ---- New Cell ---------------------------------------------------------------

TNewCellDlg::TNewCellDlg(const TGuiContext& context, QWidget* parent)
    : TDialog(cDlgNewCell, parent), m_context(context), m_library(gMakeCombo(this, cIdNewInLibrary)),
      m_cell(WithId(new QLineEdit(this), cIdNewCellName)), m_manage(gMakeManage(this))
{
    setWindowTitle(qlang::gTranslate("__$$Translatable$$_New Cell"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Library name:"), m_library);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Cell name:"), m_cell);
    column->addLayout(form);
    column->addWidget(m_manage);
    m_ok = gAddOkCancel(*this, *column);
    gOnComboChange(m_library, this, [this] { UpdateOkButton(); });
    connect(m_cell, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TNewCellDlg::OnInitDialog()
{
    const bool result = TDialog::OnInitDialog();
    gFillLibraryComboBox(*m_library, gGetLibraryMap(m_context.Model()));
    const CStringU current = gGetCurrentLibraryName(m_context);
    // When the current library is found in the list, focus goes straight to the cell name;
    // otherwise the user starts at the library.
    if (!current.IsEmpty() && gSelectComboEntry(*m_library, current))
        m_cell->setFocus();
    else
        m_library->setFocus();
    UpdateOkButton();
    return result;
}

void TNewCellDlg::UpdateOkButton()
{
    // The library is checked by its window text, so a typed library name passes if it is valid,
    // even when it is not listed.
    m_ok->setEnabled(gIsGoodName(gGetComboWindowText(*m_library), qvcs::eVcsLibrary) &&
                     gIsGoodName(gFromQString(m_cell->text()), qvcs::eVcsCell));
}

std::vector<CStringU> TNewCellDlg::CommandTexts() const
{
    return {gBuildCellNewCommand(gFromQString(m_cell->text()), gGetComboWindowText(*m_library), m_manage->isChecked())};
}

// ---- New View ---------------------------------------------------------------

TNewCellViewDlg::TNewCellViewDlg(const TGuiContext& context, QWidget* parent)
    : TDialog(cDlgNewView, parent), m_context(context), m_libraries(gGetLibraryMap(context.Model())),
      m_library(gMakeCombo(this, cIdNewInLibrary)), m_cell(gMakeCombo(this, cIdNewViewCell)),
      m_type(gMakeCombo(this, cIdNewViewType)), m_view(WithId(new QLineEdit(this), cIdNewViewName)),
      m_manage(gMakeManage(this))
{
    setWindowTitle(qlang::gTranslate("__$$Translatable$$_New View"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Library name:"), m_library);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_Cell name:"), m_cell);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_View type:"), m_type);
    form->addRow(gMakeLabel(this, "__$$Translatable$$_View name:"), m_view);
    column->addLayout(form);
    column->addWidget(m_manage);
    m_ok = gAddOkCancel(*this, *column);
    gOnComboChange(m_library, this, [this] { OnLibraryChanged(); });
    gOnComboChange(m_cell, this, [this] { UpdateOkButton(); });
    gOnComboChange(m_type, this, [this] { UpdateOkButton(); });
    gOnComboSettled(m_type, this, [this] { OnViewTypeChanged(); });
    connect(m_view, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
}

bool TNewCellViewDlg::OnInitDialog()
{
    const bool result = TDialog::OnInitDialog();
    // The blockers last until this function returns. Selecting a library therefore fires no
    // handler, which is why OnLibraryChanged is called explicitly below; m_cell is not blocked.
    const QSignalBlocker blockLibrary(m_library);
    const QSignalBlocker blockType(m_type);
    gFillLibraryComboBox(*m_library, m_libraries);
    QStringList types;
    for (const char* word : {"layout", "schematic", "symbol", "spice", "veriloga", "verilogams", "verilog"})
        types << QString::fromLatin1(word);
    // After sorting, the order is layout, schematic, spice, symbol, verilog, veriloga, verilogams.
    types.sort();
    m_type->addItems(types);
    // No type is preselected, so the view name is not filled in until the user settles on a type.
    m_type->setCurrentIndex(-1);
    const auto [library, cell] = gGetCurrentLibraryAndCellNames(m_context);
    if (!library.IsEmpty() && gSelectComboEntry(*m_library, library))
        OnLibraryChanged();
    if (!cell.IsEmpty())
        gSelectComboEntry(*m_cell, cell);
    // Focus goes to the first field that could not be prefilled.
    if (library.IsEmpty())
        m_library->setFocus();
    else if (cell.IsEmpty())
        m_cell->setFocus();
    else
        m_type->setFocus();
    UpdateOkButton();
    return result;
}

TNewCellViewDlg::TFields TNewCellViewDlg::ReadFields() const
{
    // The initializer order follows TFields: library, cell, view, type.
    return {gGetComboText(*m_library, false), gGetComboText(*m_cell, true), gFromQString(m_view->text()),
            gGetComboText(*m_type, false)};
}

void TNewCellViewDlg::OnLibraryChanged()
{
    const CStringU library = gGetComboText(*m_library, false);
    const auto found = m_libraries.find(library);
    // An unknown library leaves the cell combo as it is. The blocker keeps the refill from firing
    // UpdateOkButton once per change, and that call follows once at the end.
    if (found != m_libraries.end()) {
        const QSignalBlocker block(m_cell);
        const auto& objects = found->second->GetObjects();
        gFillCellCombo(*m_cell, std::vector<std::shared_ptr<qor::core::TBaseObject>>(objects.begin(), objects.end()));
    }
    UpdateOkButton();
}

void TNewCellViewDlg::OnViewTypeChanged()
{
    const CStringU type = gGetComboText(*m_type, false);
    // A name the user has already typed is never overwritten. For example, settling on "layout"
    // with an empty view name sets the name to "layout".
    if (!type.IsEmpty() && m_view->text().isEmpty())
        m_view->setText(gToQString(type));
    UpdateOkButton();
}

void TNewCellViewDlg::UpdateOkButton()
{
    const TFields f = ReadFields();
    m_ok->setEnabled(gIsGoodName(f.library, qvcs::eVcsLibrary) && gIsGoodName(f.cell, qvcs::eVcsCell) &&
                     gIsGoodName(f.view, qvcs::eVcsCellView) && gFindViewType(f.type) >= 0);
}

std::vector<CStringU> TNewCellViewDlg::CommandTexts() const
{
    const TFields f = ReadFields();
    std::vector<CStringU> texts;
    // A view needs its cell, so the cell command goes first when the model has no such cell. Both
    // commands take the same Manage flag.
    if (!m_context.Model().FindCell(f.library, f.cell))
        texts.push_back(gBuildCellNewCommand(f.cell, f.library, m_manage->isChecked()));
    texts.push_back(gBuildViewNewCommand(f.view, f.cell, f.library, gFindViewType(f.type), m_manage->isChecked()));
    return texts;
}

} // namespace qor::gui
