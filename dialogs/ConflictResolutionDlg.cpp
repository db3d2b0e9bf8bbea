#include "dialogs/ConflictResolutionDlg.h"

#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "platform/core/actions/TInstancesAction.h"
#include "platform/ctrl/Translate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

enum : int { cColName = 0, cColInfo = 1, cColResolution = 2, cColLibrary = 3, cColCell = 4, cColView = 5 };

const QColor cGrey(128, 128, 128);
const QColor cRed(255, 0, 0);

} // namespace

TConflictResolutionDlg::TConflictResolutionDlg(const qor::core::TNameConflicts& conflicts,
                                               std::shared_ptr<qor::core::TInstancesAction> action, QWidget* parent,
                                               TNameFreeCheck nameFree)
    : TResizeDialog(1254, parent), m_conflicts(conflicts), m_action(std::move(action)),
      m_rules(qor::core::TGetInstanceActionType::GetActionType(m_action),
              nameFree ? std::move(nameFree) : gMakeModelNameFreeCheck(m_action)),
      m_report(WithId(new QTreeWidget(this), 1256)), m_count(WithId(new QLabel(this), 1257))
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_report, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_count, 1);
    auto* reset = WithId(new QPushButton(qlang::gTranslate("__$$Translatable$$_Reset All"), this), 1255);
    row->addWidget(reset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    row->addWidget(buttons);
    column->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] { OnResetAll(); });

    m_report->setColumnCount(6);
    m_report->setHeaderLabels({QStringLiteral("Conflicting name groups"), QStringLiteral("Info"),
                               QStringLiteral("Resolution"), QStringLiteral("Library"), QStringLiteral("Cell"),
                               QStringLiteral("View")});
    const int widths[] = {150, 100, 100, 100, 100, 100};
    for (int i = 0; i < 6; ++i)
        m_report->setColumnWidth(i, widths[i] + 40);
    m_report->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    connect(m_report, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int col) { OnItemChanged(item, col); });
    resize(940, 440);
}

bool TConflictResolutionDlg::OnInitDialog()
{
    const bool result = TResizeDialog::OnInitDialog();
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
    m_report->clear();
    m_items.assign(m_rules.Rows().size(), nullptr);
    for (const TConflictRow& row : m_rules.Rows()) {
        QTreeWidgetItem* parent = row.destination ? nullptr : m_items[static_cast<std::size_t>(row.parent)];
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_report);
        item->setData(cColName, Qt::UserRole, row.id);
        m_items[static_cast<std::size_t>(row.id)] = item;
        item->setText(cColName, gToQString(row.displayName));
        item->setText(cColInfo, row.destination
                                    ? (row.readOnly ? QStringLiteral("R/O Destination") : QStringLiteral("Destination"))
                                    : QStringLiteral("Source"));
        item->setText(cColLibrary, gToQString(row.library));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        const std::vector<CStringU>& words = m_rules.ResolutionWords(row.id);
        if (!words.empty()) {
            auto* combo = new QComboBox(m_report);
            combo->setObjectName(QStringLiteral("resolution%1").arg(row.id));
            for (const CStringU& word : words)
                combo->addItem(gToQString(word));
            m_report->setItemWidget(item, cColResolution, combo);
            const int id = row.id;
            connect(combo, &QComboBox::activated, this,
                    [this, id, combo](int index) { ChooseResolution(id, gFromQString(combo->itemText(index))); });
        }
    }
    m_report->expandAll();
    m_refreshing = false;
    Refresh();
}

void TConflictResolutionDlg::Refresh()
{
    m_refreshing = true;
    for (const TConflictRow& row : m_rules.Rows()) {
        QTreeWidgetItem* item = m_items[static_cast<std::size_t>(row.id)];
        const bool editable = row.destination ? row.editable : true;
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setText(cColResolution, QString());
        item->setText(cColCell, gToQString(row.cell));
        item->setText(cColView, gToQString(row.view));
        if (auto* combo = qobject_cast<QComboBox*>(m_report->itemWidget(item, cColResolution))) {
            combo->setCurrentText(gToQString(row.resolution));
            combo->setEnabled(editable);
        } else {
            item->setText(cColResolution, gToQString(row.resolution));
        }
        QFont font = m_report->font();
        font.setBold(row.destination);
        item->setFont(cColName, font);
        QFont cellFont = m_report->font();
        cellFont.setBold(row.cellBold);
        item->setFont(cColCell, cellFont);
        QFont viewFont = m_report->font();
        viewFont.setBold(row.viewBold);
        item->setFont(cColView, viewFont);
        const QColor text = m_report->palette().color(QPalette::Text);
        if (row.readOnly) {
            for (int c = 0; c < 6; ++c)
                item->setForeground(c, cGrey);
        } else {
            item->setForeground(cColName, m_rules.IsNameRed(row.id) ? cRed : text);
            item->setForeground(cColInfo, cGrey);
            item->setForeground(cColLibrary, cGrey);
            item->setForeground(cColCell, m_rules.AreNewNamesRed(row.id) ? cRed : text);
            item->setForeground(cColView, m_rules.AreNewNamesRed(row.id) ? cRed : text);
        }
    }
    m_ok->setEnabled(m_rules.IsOkAllowed());
    m_refreshing = false;
}

QTreeWidgetItem* TConflictResolutionDlg::ItemOf(int rowId) const { return m_items.at(static_cast<std::size_t>(rowId)); }

void TConflictResolutionDlg::ChooseResolution(int rowId, const CStringU& word)
{
    m_rules.SetResolution(rowId, word);
    Refresh();
}

void TConflictResolutionDlg::TypeNames(int rowId, const CStringU& cell, const CStringU& view)
{
    m_rules.EditNames(rowId, cell, m_rules.Row(rowId).viewRow ? view : CStringU());
    Refresh();
}

void TConflictResolutionDlg::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_refreshing || (column != cColCell && column != cColView))
        return;
    const int id = item->data(cColName, Qt::UserRole).toInt();
    const TConflictRow& row = m_rules.Row(id);
    if (column == cColView && !row.viewRow) {
        Refresh(); // a cell row has no view name
        return;
    }
    TypeNames(id, gFromQString(item->text(cColCell)), gFromQString(item->text(cColView)));
}

void TConflictResolutionDlg::OnResetAll()
{
    m_rules.Clear();
    m_rules.AddRecords(m_conflicts);
    BuildItems();
}

void TConflictResolutionDlg::accept()
{
    // The rule is checked again here: OK must never carry out unresolved rows.
    if (!m_rules.IsOkAllowed()) {
        Refresh();
        return;
    }
    m_decisions = m_rules.Collect();
    m_texts = gBuildConflictCommandTexts(m_decisions, qor::core::TGetInstanceActionInfo::GetInfo(m_action));
    TResizeDialog::accept();
}

} // namespace qor::gui
