/*
 * Builds a two-column QTreeWidget with a help label under it and keeps each row's state in item
 * data roles. The delegate opens editors only on the value column of editable rows. Its
 * setModelData hands a changed value to OnEdited, which stores it as the pending edit and queues
 * ReportPendingEdit. ResetContent commits any open editor and reports the pending edit
 * synchronously before clearing the rows. The key filter opens editors from the keyboard, and
 * selection changes refresh the help text.
 */
#include "platform/kit/PropertyGrid.h"

#include "platform/kit/Contrast.h"
#include "platform/kit/KeyboardContextMenu.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace kit {

namespace {

// Roles above Qt::UserRole keep these values apart from the data Qt itself stores on items.
constexpr int cIdRole = Qt::UserRole + 1;
// Stored on both columns: column 0 serves IsReadOnly, and the value column serves the delegate,
// which only sees value-column indexes.
constexpr int cReadOnlyRole = Qt::UserRole + 2;
constexpr int cDescriptionRole = Qt::UserRole + 3;
// Stored on the value column, where createEditor reads it.
constexpr int cChoicesRole = Qt::UserRole + 4;
constexpr int cValueColumn = 1;

} // namespace

/// The in-place editors of the value column.
class TPropertyGridDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, so it is destroyed with it.
    TPropertyGridDelegate(TPropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Colours come from the palette when painting, so rows follow a look
    // applied after they were made. Read-only values are toned down, as far
    // as they stay readable.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the value text of read-only rows is muted; captions keep the palette's text colour.
        if (index.column() == cValueColumn && index.data(cReadOnlyRole).toBool())
            option->palette.setColor(QPalette::Text, ::kit::gMutedText(option->palette.color(QPalette::Text),
                                                                       option->palette.color(QPalette::Base)));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Returning null opens no editor, which is what category rows and read-only rows get.
        if (index.column() != cValueColumn || index.data(cReadOnlyRole).toBool())
            return nullptr;
        const QStringList choices = index.data(cChoicesRole).toStringList();
        if (!choices.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Editable, so the user can type a text that is not among the choices.
            combo->setEditable(true);
            combo->addItems(choices);
            combo->setObjectName(QStringLiteral("PropertyGridChoiceEditor"));
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("PropertyGridEditor"));
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor starts from the value column's displayed text.
        const QString value = index.data(Qt::DisplayRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(value);
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(value);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QString value;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            value = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            value = edit->text();
        const QString old = index.data(Qt::DisplayRole).toString();
        // An unchanged value writes nothing and reports nothing, so opening and leaving an editor
        // is silent.
        if (value == old)
            return;
        // Writing the display role changes the item's text in the value column, which is what
        // GetValue returns.
        model->setData(index, value, Qt::DisplayRole);
        // Goes through the grid's private tree via friendship to recover the row from the index.
        m_grid->OnEdited(m_grid->m_tree->itemFromIndex(index), value, old);
    }

private:
    TPropertyGrid* m_grid;
};

TPropertyGrid::TPropertyGrid(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this)), m_help(new QLabel(this))
{
    setObjectName(QStringLiteral("TPropertyGrid"));
    m_tree->setObjectName(QStringLiteral("PropertyGridTree"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    // With single selection, at most one row is ever selected, so GetSelectedItem's first entry is
    // the selection.
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_tree->setItemDelegate(new TPropertyGridDelegate(this));
    // Right clicks and the menu keys both arrive as customContextMenuRequested, handled in the
    // constructor below.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    gOpenContextMenuByKeys(*m_tree);
    // Filters installed later run first, so this key filter sees a key press before the
    // context-menu filter does.
    m_tree->installEventFilter(this);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(0, 160);
    m_help->setObjectName(QStringLiteral("PropertyGridHelp"));
    m_help->setWordWrap(true);
    m_help->setFrameShape(QFrame::StyledPanel);
    m_help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Keeps room for three lines of description plus 8 pixels for the frame.
    m_help->setMinimumHeight(m_help->fontMetrics().lineSpacing() * 3 + 8);
    m_help->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_help);

    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this]() {
        // The help text is updated before the callback runs, so a handler sees the new description
        // already shown.
        UpdateHelp();
        if (onSelectionChanged)
            onSelectionChanged();
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The position is in viewport coordinates. A click on empty space, or the keyboard's (-1,
        // -1), finds no item and opens no menu.
        QTreeWidgetItem* item = m_tree->itemAt(position);
        if (item == nullptr)
            return;
        // Selects the row first, so a handler that asks for the selected item gets this row.
        SelectItem(item);
        if (onContextMenu)
            onContextMenu(item, m_tree->viewport()->mapToGlobal(position));
    });
}

TPropertyGrid::~TPropertyGrid() = default;

void TPropertyGrid::ResetContent()
{
    // What the user typed goes through before its row goes.
    CommitOpenEditor();
    // Reporting here empties m_pending, so the report queued by OnEdited later finds nothing and
    // stays silent.
    ReportPendingEdit();
    // Lets callers tell that every row pointer they held before this call is gone.
    ++m_generation;
    m_tree->clear();
    UpdateHelp();
}

QTreeWidgetItem* TPropertyGrid::AddCategory(const QString& caption)
{
    auto* item = new QTreeWidgetItem(m_tree, QStringList{caption});
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    // The caption spans both columns, because a category has no value.
    item->setFirstColumnSpanned(true);
    // Read-only, so neither the delegate nor the key filter opens an editor on it.
    SetReadOnly(item, true);
    return item;
}

QTreeWidgetItem* TPropertyGrid::AddChildItem(QTreeWidgetItem* parent, const QString& caption)
{
    // A null parent makes a top-level row.
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList{caption})
                                   : new QTreeWidgetItem(m_tree, QStringList{caption});
    SetReadOnly(item, false);
    return item;
}

void TPropertyGrid::SetItemId(QTreeWidgetItem* item, int id) { item->setData(0, cIdRole, id); }

QTreeWidgetItem* TPropertyGrid::FindItem(int id) const
{
    // Walks every row depth-first, collapsed children included, and returns the first match.
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
        const QVariant value = (*it)->data(0, cIdRole);
        // The validity check keeps rows without an id from matching id 0, which an unset value
        // would convert to.
        if (value.isValid() && value.toInt() == id)
            return *it;
    }
    return nullptr;
}

void TPropertyGrid::SetValue(QTreeWidgetItem* item, const QString& value) { item->setText(cValueColumn, value); }

QString TPropertyGrid::GetValue(const QTreeWidgetItem* item) const { return item->text(cValueColumn); }

void TPropertyGrid::SetDescription(QTreeWidgetItem* item, const QString& description)
{
    item->setData(0, cDescriptionRole, description);
    // The description also becomes the caption's tool tip.
    item->setToolTip(0, description);
    // The help panel follows only when the changed row is the selected one.
    if (item == GetSelectedItem())
        UpdateHelp();
}

QString TPropertyGrid::GetDescription(const QTreeWidgetItem* item) const
{
    return item->data(0, cDescriptionRole).toString();
}

void TPropertyGrid::SetReadOnly(QTreeWidgetItem* item, bool readOnly)
{
    item->setData(0, cReadOnlyRole, readOnly);
    item->setData(cValueColumn, cReadOnlyRole, readOnly);
    Qt::ItemFlags flags = item->flags();
    // Clearing ItemIsEditable also stops Qt's own edit triggers on the row.
    flags.setFlag(Qt::ItemIsEditable, !readOnly);
    item->setFlags(flags);
}

bool TPropertyGrid::IsReadOnly(const QTreeWidgetItem* item) const { return item->data(0, cReadOnlyRole).toBool(); }

void TPropertyGrid::SetChoices(QTreeWidgetItem* item, const QStringList& choices)
{
    item->setData(cValueColumn, cChoicesRole, choices);
}

QTreeWidgetItem* TPropertyGrid::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Null when nothing is selected.
    return selected.isEmpty() ? nullptr : selected.front();
}

void TPropertyGrid::SelectItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    // Makes the row current and the only selected row, on column 0.
    m_tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
}

void TPropertyGrid::EditItem(QTreeWidgetItem* item)
{
    if (item == nullptr || IsReadOnly(item))
        return;
    SelectItem(item);
    // Gives the tree the focus so that the editor receives the typing.
    m_tree->setFocus(Qt::OtherFocusReason);
    m_tree->editItem(item, cValueColumn);
}

bool TPropertyGrid::eventFilter(QObject* watched, QEvent* event)
{
    // While an editor is open on the current row's value, every key goes to that editor untouched.
    if (watched != m_tree || event->type() != QEvent::KeyPress ||
        m_tree->indexWidget(m_tree->currentIndex().siblingAtColumn(cValueColumn)) != nullptr)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QTreeWidgetItem* item = m_tree->currentItem();
    if (item == nullptr || IsReadOnly(item))
        return QWidget::eventFilter(watched, event);
    // Dropping the keypad flag lets keypad Enter and keypad digits count like the main keys.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool editKey = modifiers == Qt::NoModifier &&
                         (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    const QString typed = key->text();
    // Shift is allowed, so capitals and symbols open the editor; Ctrl, Alt and Meta combinations
    // are left to shortcuts.
    const bool character = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (!editKey && !character)
        return QWidget::eventFilter(watched, event);
    EditItem(item);
    // The typed character replaces the editor's text, so typing 7 starts the value as "7" rather
    // than adding to the old one.
    if (character) {
        QWidget* editor = m_tree->indexWidget(m_tree->currentIndex().siblingAtColumn(cValueColumn));
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(typed);
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(typed);
    }
    // Consumed, so the tree does not also act on the key.
    return true;
}

int TPropertyGrid::GetCount() const
{
    int count = 0;
    // Counts every row depth-first, categories and collapsed children included.
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it)
        ++count;
    return count;
}

QTreeWidgetItem* TPropertyGrid::GetItem(int index) const
{
    int position = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it, ++position)
        if (position == index)
            return *it;
    return nullptr;
}

void TPropertyGrid::OnEdited(QTreeWidgetItem* item, const QString& newValue, const QString& oldValue)
{
    // Report once the editor has gone: the reaction may rebuild the rows.
    m_pending = TPendingEdit{item, newValue, oldValue};
    // The queued call runs later; QPointer skips it if the grid has been destroyed by then.
    QPointer<TPropertyGrid> grid(this);
    QMetaObject::invokeMethod(
        this,
        [grid]() {
            if (grid)
                grid->ReportPendingEdit();
        },
        Qt::QueuedConnection);
}

void TPropertyGrid::ReportPendingEdit()
{
    if (!m_pending)
        return;
    const TPendingEdit edit = *m_pending;
    // The edit is copied and cleared before the callback, so a handler that calls ResetContent
    // does not report it again.
    m_pending.reset();
    if (onValueChanged)
        onValueChanged(edit.item, edit.newValue, edit.oldValue);
}

void TPropertyGrid::CommitOpenEditor()
{
    // Only the current row's value column is checked, since editors open only there.
    QWidget* editor = m_tree->indexWidget(m_tree->currentIndex().siblingAtColumn(cValueColumn));
    if (editor == nullptr)
        return;
    // Committing runs setModelData and so OnEdited; it has to happen before the editor closes, or
    // the typed text would be lost.
    emit m_tree->itemDelegate()->commitData(editor);
    emit m_tree->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TPropertyGrid::UpdateHelp()
{
    QTreeWidgetItem* item = GetSelectedItem();
    // The panel is empty when no row is selected.
    m_help->setText(item != nullptr ? GetDescription(item) : QString());
}

} // namespace kit
