/*
 * Runs the Replace Instances dialog, which collects From→To replacement pairs at library, cell or
 * view level. Each side has a library, cell and view combo held in two-element arrays indexed by
 * cFrom and cTo. Choosing a library fills that side's cells, and choosing a cell fills its views.
 * ReadCombos caches all six texts, which the handlers and OnAdd read. m_busy mutes the signal
 * handlers while code changes combos or the grid, and the code then calls the next handler in the
 * cascade itself. The grid mirrors m_pairs row by row, Load and Save replace or write that list,
 * and accept stores m_pairs.Result() in m_result.
 */
#include "dialogs/ReplaceInstancesDlg.h"

#include "dialogs/DialogLayout.h"
#include "dialogs/ReplaceInstancesDialogIds.h"
#include "foundation/CStringUQt.h"
#include "foundation/ListHelpers.h"
#include "foundation/ModalDialog.h"
#include "platform/core/TCore.h"
#include "platform/core/TGetTitle.h"
#include "platform/ctrl/MessageBox.h"
#include "platform/ctrl/Translate.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

constexpr int cFrom = 0;
constexpr int cTo = 1;

QComboBox* gMakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(160);
    return combo;
}

QString gListFilter() { return qlang::gTranslate("__$$Translatable$$_Text Files (*.txt);;All Files (*)"); }

} // namespace

TReplaceInstancesDlg::TReplaceInstancesDlg(const TGuiContext& context,
                                           const std::vector<std::shared_ptr<qor::core::TBaseObject>>& objects,
                                           QWidget* parent)
    : TResizeDialog(cDlgReplaceInstances, parent), m_context(context), m_objects(objects),
      m_libraries(gGetLibraryMap(context.Model())), m_library{gMakeCombo(this, cIdReplaceLibraryFrom),
                                                              gMakeCombo(this, cIdReplaceLibraryTo)},
      m_cell{gMakeCombo(this, cIdReplaceCellFrom), gMakeCombo(this, cIdReplaceCellTo)},
      m_view{gMakeCombo(this, cIdReplaceViewFrom), gMakeCombo(this, cIdReplaceViewTo)},
      m_grid(WithId(new QTableWidget(this), cIdReplaceGrid)),
      m_add(WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Add"), this), cIdReplaceAdd)),
      m_remove(WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Remove"), this), cIdReplaceRemove)),
      m_pairs(context.Model())
{
    auto* column = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    boxes->addWidget(gMakeLabel(this, "__$$Translatable$$_Replace all instances of:"), 0, 1);
    boxes->addWidget(gMakeLabel(this, "__$$Translatable$$_with instances of:"), 0, 2);
    const char* labels[] = {"__$$Translatable$$_Library:", "__$$Translatable$$_Cell:", "__$$Translatable$$_View:"};
    // Each entry points to a two-element combo array, so rows[r][cFrom] and rows[r][cTo] are the
    // From and To boxes of row r.
    QComboBox** rows[] = {m_library, m_cell, m_view};
    for (int r = 0; r < 3; ++r) {
        boxes->addWidget(gMakeLabel(this, labels[r]), r + 1, 0);
        boxes->addWidget(rows[r][cFrom], r + 1, 1);
        boxes->addWidget(rows[r][cTo], r + 1, 2);
    }
    column->addLayout(boxes);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    auto* buttons = new QVBoxLayout;
    auto* load = WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Load list"), this), cIdReplaceLoad);
    auto* save = WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Save list"), this), cIdReplaceSave);
    for (QPushButton* b : {m_add, m_remove, load, save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    middle->addLayout(buttons);
    column->addLayout(middle, 1);
    m_ok = gAddOkCancel(*this, *column);

    m_grid->setColumnCount(2);
    m_grid->setHorizontalHeaderLabels(
        {qlang::gTranslate("__$$Translatable$$_From"), qlang::gTranslate("__$$Translatable$$_To")});
    m_grid->setColumnWidth(0, 150);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The grid is read-only and selects whole rows; pairs change only through Add, Remove and
    // Load.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);

    for (int side : {cFrom, cTo}) {
        auto onLibrary = [this, side] {
            if (!m_busy)
                OnLibraryChanged(side == cFrom);
        };
        auto onCell = [this, side] {
            if (!m_busy)
                OnCellChanged(side == cFrom);
        };
        // The view handler ignores side, because both sides only need recaching and the Add check.
        auto onView = [this] {
            if (!m_busy) {
                ReadCombos();
                UpdateAddButton();
            }
        };
        // Both picking an entry and typing are handled, so the cascade runs either way.
        connect(m_library[side], &QComboBox::currentIndexChanged, this, onLibrary);
        connect(m_library[side], &QComboBox::editTextChanged, this, onLibrary);
        connect(m_cell[side], &QComboBox::currentIndexChanged, this, onCell);
        connect(m_cell[side], &QComboBox::editTextChanged, this, onCell);
        connect(m_view[side], &QComboBox::currentIndexChanged, this, onView);
        connect(m_view[side], &QComboBox::editTextChanged, this, onView);
    }
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadList(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveList(); });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_busy)
            OnGridSelectionChanged();
    });
    resize(620, 460);
}

bool TReplaceInstancesDlg::OnInitDialog()
{
    const bool result = TResizeDialog::OnInitDialog();
    // m_busy keeps the fills from starting the library cascade before ResetCombos sets the start
    // state.
    m_busy = true;
    gFillLibraryComboBox(*m_library[cFrom], m_libraries);
    gFillLibraryComboBox(*m_library[cTo], m_libraries);
    m_busy = false;
    ResetCombos();
    setWindowTitle(
        gToQString(gMakeObjectsTitle(qlang::gTranslateU("__$$Translatable$$_Replace Instances In"), m_objects)));
    // OK stays disabled until at least one pair is stored.
    m_ok->setEnabled(false);
    return result;
}

void TReplaceInstancesDlg::ReadCombos()
{
    // All six texts are reread each time, so the cache never holds one side out of date.
    for (int side : {cFrom, cTo}) {
        m_libraryText[side] = gGetComboText(*m_library[side], false);
        m_cellText[side] = gGetComboText(*m_cell[side], false);
        m_viewText[side] = gGetComboText(*m_view[side], false);
    }
}

void TReplaceInstancesDlg::ResetCombos()
{
    m_busy = true;
    for (int side : {cFrom, cTo}) {
        m_library[side]->setCurrentIndex(-1);
        m_library[side]->setEditText(QString());
        // Cell and view boxes stay disabled and empty until a From library is chosen.
        for (QComboBox* box : {m_cell[side], m_view[side]}) {
            box->clear();
            box->setEditText(QString());
            box->setEnabled(false);
        }
    }
    m_busy = false;
    ReadCombos();
    UpdateAddButton();
}

void TReplaceInstancesDlg::UpdateAddButton()
{
    m_add->setEnabled(gReplaceAddEnabled(m_libraryText[cFrom], m_cellText[cFrom], m_viewText[cFrom], m_libraryText[cTo],
                                         m_cellText[cTo], m_viewText[cTo]));
}

void TReplaceInstancesDlg::UpdateOkButton() { m_ok->setEnabled(!m_pairs.IsEmpty()); }

void TReplaceInstancesDlg::OnLibraryChanged(bool from)
{
    const int side = from ? cFrom : cTo;
    if (from) {
        // Only a From library enables cell selection, and then on both sides; a To library alone
        // does not.
        m_cell[cFrom]->setEnabled(true);
        m_cell[cTo]->setEnabled(true);
    }
    ReadCombos();
    const auto found = m_libraries.find(m_libraryText[side]);
    // An unknown or partly typed library leaves the cell combo as it was.
    if (found != m_libraries.end()) {
        m_busy = true;
        const auto& objects = found->second->GetObjects();
        gFillCellCombo(*m_cell[side],
                       std::vector<std::shared_ptr<qor::core::TBaseObject>>(objects.begin(), objects.end()));
        const bool any = m_cell[side]->count() > 0;
        if (any) {
            // The all-cells entry is put first and selected, so a fresh library starts at
            // library-wide scope. OnCellChanged then runs with m_busy cleared, to fill the views.
            m_cell[side]->insertItem(0, QString::fromLatin1(csAllCells));
            m_cell[side]->setCurrentIndex(0);
        }
        m_busy = false;
        if (any)
            OnCellChanged(from);
    }
    UpdateAddButton();
}

void TReplaceInstancesDlg::OnCellChanged(bool from)
{
    const int side = from ? cFrom : cTo;
    ReadCombos();
    if (m_libraries.count(m_libraryText[side])) {
        // FindViews is asked for the views of this library and cell, with symbol and layout passed
        // as the filter.
        const auto views = m_context.Model().FindViews(m_libraryText[side], m_cellText[side],
                                                       {CStringU("symbol"), CStringU("layout")});
        m_busy = true;
        m_view[side]->clear();
        if (!views.empty()) {
            const qor::core::TGetTitle title;
            for (const auto& view : views)
                m_view[side]->addItem(gToQString(view->GetName(title)));
            // As with cells, the all-views entry is put first and selected.
            m_view[side]->insertItem(0, QString::fromLatin1(csAllViews));
            m_view[side]->setCurrentIndex(0);
        } else {
            m_view[side]->setEditText(QString());
        }
        m_busy = false;
        ReadCombos();
        UpdateAddButton();
    }
    if (from) {
        // When the From cell is the all-cells entry, views are disabled on both sides. This is
        // decided even when the library is unknown and no views were refilled.
        const bool views = !(m_cellText[cFrom] == CStringU(csAllCells));
        m_view[cFrom]->setEnabled(views);
        m_view[cTo]->setEnabled(views);
    }
    UpdateAddButton();
}

void TReplaceInstancesDlg::RefillGrid()
{
    // m_busy keeps clearSelection and the new items from running OnGridSelectionChanged.
    m_busy = true;
    m_grid->clearSelection();
    m_grid->setRowCount(static_cast<int>(m_pairs.Rows().size()));
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const TReplacePairs::TRow& row = m_pairs.Rows()[static_cast<std::size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(gToQString(row.from)));
        m_grid->setItem(r, 1, new QTableWidgetItem(gToQString(row.to)));
    }
    m_busy = false;
    // The selection was just cleared, so Remove normally ends up disabled here.
    m_remove->setEnabled(!m_grid->selectionModel()->selectedRows().isEmpty());
}

void TReplaceInstancesDlg::OnAdd()
{
    ReadCombos();
    const CStringU allCells(csAllCells), allViews(csAllViews);
    // A text counts only when it is non-empty and not the all-entry, so the first level where both
    // sides are real decides the pair. For example, From A / X / all views with To B / Y / layout
    // fails the view test on From and becomes the cell pair A/X → B/Y. When no level qualifies,
    // nothing is added, yet the combos are still reset.
    auto real = [](const CStringU& text, const CStringU& special) { return !text.IsEmpty() && !(text == special); };
    if (real(m_viewText[cFrom], allViews) && real(m_viewText[cTo], allViews))
        m_pairs.AddViewPair({m_libraryText[cFrom], m_cellText[cFrom], m_viewText[cFrom]},
                            {m_libraryText[cTo], m_cellText[cTo], m_viewText[cTo]});
    else if (real(m_cellText[cFrom], allCells) && real(m_cellText[cTo], allCells))
        m_pairs.AddCellPair({m_libraryText[cFrom], m_cellText[cFrom]}, {m_libraryText[cTo], m_cellText[cTo]});
    else if (!m_libraryText[cFrom].IsEmpty() && !m_libraryText[cTo].IsEmpty())
        m_pairs.AddLibraryPair(m_libraryText[cFrom], m_libraryText[cTo]);
    RefillGrid();
    ResetCombos();
    UpdateOkButton();
}

void TReplaceInstancesDlg::OnRemove()
{
    // The combos are reset first, so they no longer show the pair that is about to go.
    ResetCombos();
    std::vector<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Removing the highest index first keeps the lower indices valid. For example, rows {1, 3}
    // remove 3 and then 1.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        m_pairs.RemoveRow(static_cast<std::size_t>(row));
    RefillGrid();
    m_remove->setEnabled(false);
    UpdateOkButton();
}

void TReplaceInstancesDlg::ShowPairInCombos(const CStringU& text, bool from)
{
    const int side = from ? cFrom : cTo;
    // The grid text is split at '/'. For example, "A/X/layout" selects library A, then cell X,
    // then view layout. Each select runs under m_busy, and the next handler is called by hand, so
    // a combo is filled before the code selects in it.
    const QStringList parts = gToQString(text).split(QLatin1Char('/'));
    m_busy = true;
    gSelectComboEntry(*m_library[side], gFromQString(parts.value(0)));
    m_busy = false;
    OnLibraryChanged(from);
    if (parts.size() > 1) {
        m_busy = true;
        gSelectComboEntry(*m_cell[side], gFromQString(parts.value(1)));
        m_busy = false;
        OnCellChanged(from);
    }
    if (parts.size() > 2) {
        m_busy = true;
        gSelectComboEntry(*m_view[side], gFromQString(parts.value(2)));
        m_busy = false;
        ReadCombos();
    }
}

void TReplaceInstancesDlg::OnGridSelectionChanged()
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    m_remove->setEnabled(!rows.isEmpty());
    if (rows.isEmpty())
        return;
    // Only the first selected row is shown in the combos.
    const int row = rows.front().row();
    ShowPairInCombos(gFromQString(m_grid->item(row, 0)->text()), true);
    ShowPairInCombos(gFromQString(m_grid->item(row, 1)->text()), false);
    m_add->setEnabled(false); // the pair shown is stored already
}

void TReplaceInstancesDlg::OnLoadList()
{
    QFileDialog dialog(this, qlang::gTranslate("__$$Translatable$$_Load list"), QString(), gListFilter());
    dialog.setObjectName(QStringLiteral("loadList"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (gExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    CStringU error;
    // A failed load is reported with the message Load returned, and the combos and grid are left
    // as they are.
    if (!m_pairs.Load(gFromQString(dialog.selectedFiles().front()), error)) {
        qctrl::gMessageBox(error, qctrl::MB_ICONERROR);
        return;
    }
    // After a successful load, the combos are cleared and the grid is rebuilt from the new pairs.
    ResetCombos();
    RefillGrid();
    UpdateOkButton();
}

void TReplaceInstancesDlg::OnSaveList()
{
    QFileDialog dialog(this, qlang::gTranslate("__$$Translatable$$_Save list"), QString(), gListFilter());
    dialog.setObjectName(QStringLiteral("saveList"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The question comes through the message-box service, so it can be
    // answered by a script and never blocks a run without a screen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (gExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (QFileInfo::exists(path)) {
        const CStringU question = gFromQString(
            qlang::gTranslate("__$$Translatable$$_%1 already exists.\nDo you want to replace it?").arg(path));
        // MB_DEFBUTTON2 makes No the default answer, so an accidental Enter keeps the existing
        // file.
        if (qctrl::gMessageBox(question, qctrl::MB_YESNO | qctrl::MB_ICONWARNING | qctrl::MB_DEFBUTTON2) !=
            qctrl::IDYES)
            return;
    }
    CStringU error;
    // A failed save shows the message Save returned; nothing else in the dialog changes.
    if (!m_pairs.Save(gFromQString(path), error))
        qctrl::gMessageBox(error, qctrl::MB_ICONERROR);
}

void TReplaceInstancesDlg::accept()
{
    // With no pairs, accept does nothing and the dialog stays open.
    if (m_pairs.IsEmpty())
        return;
    // The result is taken before the base accept closes the dialog, so the caller can read it
    // after the dialog returns.
    m_result = m_pairs.Result();
    TResizeDialog::accept();
}

} // namespace qor::gui
