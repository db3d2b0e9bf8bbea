/*
 * Shows the rows of a TConflictRules in a two-level tree and sends every cell edit back into those
 * rules. The constructor builds the widgets and an empty model. OnInitDialog loads the rules from
 * the conflicts, and BuildItems creates one item per row and column. An edit fires itemChanged,
 * which reaches OnItemChanged, then ChooseResolution or TypeNames, and then Refresh. Refresh
 * rewrites texts, flags, fonts, colours and the OK state from the rules. m_refreshing is raised
 * during the dialog's own writes so they are not taken as edits. accept checks the rules again
 * before collecting the decisions and command texts.
 */
#include "dialogs/ConflictResolutionDlg.h"

#include "dialogs/ConflictDialogIds.h"
#include "dialogs/ConflictReportView.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "platform/core/actions/TInstancesAction.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/Contrast.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Names in conflict; shown in a shade that reads on the look's background.
const QColor cConflictRed(255, 0, 0);
// Must match the six EColumn values, header labels and widths below; BuildItems and Refresh create
// and visit this many cells per row.
constexpr int cColumnCount = 6;

} // namespace

// Only widgets and an empty model are made here; the rules hold no rows until OnInitDialog, so
// nothing below may look up a row id yet.
TConflictResolutionDlg::TConflictResolutionDlg(const qor::core::TNameConflicts& conflicts,
                                               std::shared_ptr<qor::core::TInstancesAction> action,
                                               TNameFreeCheck nameFree, QWidget* parent)
    : TResizeDialog(cDlgConflictResolution, parent), m_conflicts(conflicts), m_action(std::move(action)),
      m_rules(qor::core::TGetInstanceActionType::GetActionType(m_action), std::move(nameFree)),
      m_model(new QStandardItemModel(0, cColumnCount, this)),
      m_report(WithId(new TConflictReportView(eResolution, this), cIdConflictReport)),
      m_count(WithId(new QLabel(this), cIdConflictCount))
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_report, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_count, 1);
    auto* reset = WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Reset All"), this), cIdConflictResetAll);
    row->addWidget(reset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QString::number(cIdOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(cIdCancel));
    row->addWidget(buttons);
    column->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] { OnResetAll(); });

    // The headers are fixed texts of the program, not translated.
    m_model->setHorizontalHeaderLabels({QStringLiteral("Conflicting name groups"), QStringLiteral("Info"),
                                        QStringLiteral("Resolution"), QStringLiteral("Library"), QStringLiteral("Cell"),
                                        QStringLiteral("View")});
    m_report->setModel(m_model);
    // The delegate asks for a row's words on each edit, finding the row through the id BuildItems
    // stores under Qt::UserRole in the row's column-0 item.
    m_report->setItemDelegate(new TResolutionDelegate(
        eResolution,
        [this](const QModelIndex& index) {
            QStringList words;
            const int id = index.siblingAtColumn(eName).data(Qt::UserRole).toInt();
            for (const CStringU& word : m_rules.ResolutionWords(id))
                words << gToQString(word);
            return words;
        },
        m_report));
    const int widths[] = {150, 100, 100, 100, 100, 100};
    for (int i = 0; i < cColumnCount; ++i)
        m_report->setColumnWidth(i, widths[i] + 40);
    // Setting text, flags, font or colour on an item also emits itemChanged, which is why
    // BuildItems and Refresh raise m_refreshing around their writes.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { OnItemChanged(item); });
    resize(940, 440);
}

bool TConflictResolutionDlg::OnInitDialog()
{
    const bool result = TResizeDialog::OnInitDialog();
    // AddRecords has already run the starting resolutions, so the count and the first Refresh see
    // them; the count covers destinations and sources alike, e.g. one destination with two sources
    // gives 3.
    m_rules.AddRecords(m_conflicts);
    const CStringU count = gFormat(CStringU("%d"), m_rules.ConflictCount());
    // The caption is a fixed text of the program, not translated.
    setWindowTitle(
        gToQString(gFormat(m_rules.GetActionType() == 0 ? CStringU("Copy objects: %s objects cause name conflicts.")
                                                        : CStringU("Rename objects: %s objects cause name conflicts."),
                           count)));
    m_count->setText(gToQString(gFormat(CStringU("%s conflicting names to be resolved."), count)));
    BuildItems();
    return result;
}

void TConflictResolutionDlg::BuildItems()
{
    m_refreshing = true;
    // Reset calls this again, so old items are removed before the tree is rebuilt from the rules.
    m_model->removeRows(0, m_model->rowCount());
    // Slots are indexed by row id; ids equal positions in Rows(), so each row has exactly one
    // slot.
    m_rowItems.assign(m_rules.Rows().size(), nullptr);
    for (const TConflictRow& row : m_rules.Rows()) {
        QList<QStandardItem*> cells;
        // All cells start read-only; Refresh decides which ones become editable.
        for (int c = 0; c < cColumnCount; ++c) {
            auto* cell = new QStandardItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cells << cell;
        }
        // The row id is stored only on the column-0 item, and every lookup of a row from a cell
        // goes through this sibling.
        cells[eName]->setData(row.id, Qt::UserRole);
        cells[eName]->setText(gToQString(row.displayName));
        cells[eInfo]->setText(row.destination
                                  ? (row.readOnly ? QStringLiteral("R/O Destination") : QStringLiteral("Destination"))
                                  : QStringLiteral("Source"));
        cells[eLibrary]->setText(gToQString(row.library));
        // A source hangs under its destination's column-0 item, which must already exist;
        // AddRecords appends each destination before its sources, so that slot is always filled
        // first.
        if (row.destination)
            m_model->appendRow(cells);
        else
            m_rowItems[static_cast<std::size_t>(row.parent)]->appendRow(cells);
        m_rowItems[static_cast<std::size_t>(row.id)] = cells[eName];
    }
    m_report->expandAll();
    m_refreshing = false;
    Refresh();
}

QStandardItem* TConflictResolutionDlg::Item(int rowId, int column) const
{
    // A top-level item has no parent, so the invisible root stands in; the wanted cell is the
    // parent's child at the same row in the given column. An id past the end throws
    // std::out_of_range.
    QStandardItem* first = m_rowItems.at(static_cast<std::size_t>(rowId));
    QStandardItem* parent = first->parent() ? first->parent() : m_model->invisibleRootItem();
    return parent->child(first->row(), column);
}

QModelIndex TConflictResolutionDlg::IndexOf(int rowId, int column) const { return Item(rowId, column)->index(); }

void TConflictResolutionDlg::Refresh()
{
    m_refreshing = true;
    const QColor text = m_report->palette().color(QPalette::Text);
    const QColor base = m_report->palette().color(QPalette::Base);
    const QColor grey = kit::gMutedText(text, base);
    const QColor red = kit::gReadableOn(cConflictRed, base);
    for (const TConflictRow& row : m_rules.Rows()) {
        // Only the Resolution and the new names are the user's to change; a
        // read-only destination and a destination locked by its skipped
        // sources change nothing at all.
        const bool editable = row.destination ? row.editable && !row.readOnly : true;
        auto set = [&](int column, const QString& value, bool canEdit) {
            QStandardItem* cell = Item(row.id, column);
            cell->setText(value);
            cell->setFlags(canEdit ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        };
        set(eResolution, gToQString(row.resolution), editable && !m_rules.ResolutionWords(row.id).empty());
        set(eCell, gToQString(row.cell), editable);
        set(eView, gToQString(row.view), editable && row.viewRow);
        QFont font = m_report->font();
        font.setBold(row.destination);
        Item(row.id, eName)->setFont(font);
        QFont cellFont = m_report->font();
        cellFont.setBold(row.cellBold);
        Item(row.id, eCell)->setFont(cellFont);
        QFont viewFont = m_report->font();
        viewFont.setBold(row.viewBold);
        Item(row.id, eView)->setFont(viewFont);
        // A read-only row is greyed as a whole; otherwise column 0 turns red while the row clashes
        // or is unresolved, and the new names turn red only while they clash.
        if (row.readOnly) {
            for (int c = 0; c < cColumnCount; ++c)
                Item(row.id, c)->setForeground(grey);
        } else {
            Item(row.id, eName)->setForeground(m_rules.IsNameRed(row.id) ? red : text);
            Item(row.id, eInfo)->setForeground(grey);
            Item(row.id, eResolution)->setForeground(text);
            Item(row.id, eLibrary)->setForeground(grey);
            Item(row.id, eCell)->setForeground(m_rules.AreNewNamesRed(row.id) ? red : text);
            Item(row.id, eView)->setForeground(m_rules.AreNewNamesRed(row.id) ? red : text);
        }
    }
    m_ok->setEnabled(m_rules.IsOkAllowed());
    m_refreshing = false;
}

void TConflictResolutionDlg::ChooseResolution(int rowId, const CStringU& word)
{
    m_rules.SetResolution(rowId, word);
    Refresh();
}

void TConflictResolutionDlg::TypeNames(int rowId, const CStringU& cell, const CStringU& view)
{
    // On a cell row the view is always passed empty, so Compare sees equal empty views on both
    // sides.
    m_rules.EditNames(rowId, cell, m_rules.Row(rowId).viewRow ? view : CStringU());
    Refresh();
}

void TConflictResolutionDlg::OnItemChanged(QStandardItem* item)
{
    // Writes made by BuildItems and Refresh land here too; without this guard each one would
    // re-enter the rules and recurse.
    if (m_refreshing)
        return;
    const QModelIndex index = item->index();
    const int id = index.siblingAtColumn(eName).data(Qt::UserRole).toInt();
    switch (index.column()) {
    case eResolution:
        ChooseResolution(id, gFromQString(item->text()));
        break;
    case eCell:
    case eView:
        // Both names are read back from the items, so editing View alone still passes the current
        // Cell. If the rules ignore the edit, Refresh writes the old text back.
        TypeNames(id, gFromQString(Item(id, eCell)->text()), gFromQString(Item(id, eView)->text()));
        break;
    default:
        // Refresh writes back the text from the rules, undoing any change to a column the user may
        // not edit.
        Refresh(); // nothing else is the user's to change
        break;
    }
}

void TConflictResolutionDlg::OnResetAll()
{
    // Every row, typed name, bold mark and lock returns to the start state of AddRecords, and the
    // items are built anew.
    m_rules.Clear();
    m_rules.AddRecords(m_conflicts);
    BuildItems();
}

void TConflictResolutionDlg::accept()
{
    // The rule is checked again here: OK must never carry out unresolved rows.
    if (!m_rules.IsOkAllowed()) {
        // The dialog stays open; Refresh brings OK's enabled state back in line with the rules.
        Refresh();
        return;
    }
    // The decisions and texts are filled only here, so after Cancel they stay empty.
    m_decisions = m_rules.Collect();
    m_texts = gBuildConflictCommandTexts(m_decisions, qor::core::TGetInstanceActionInfo::GetInfo(m_action));
    TResizeDialog::accept();
}

} // namespace qor::gui
