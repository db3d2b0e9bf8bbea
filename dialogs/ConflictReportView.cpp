/*
 * Provides a tree view and an item delegate for a conflict report whose resolution column is
 * edited through a combo box of words. The view lets Left and Right move the current cell across
 * the visible columns. It redirects the edit key on a read-only cell to the row's resolution cell,
 * and it opens the combo's list right after editing starts. The delegate builds the combo from the
 * words for the index and commits as soon as a word is chosen. It paints editable resolution cells
 * as a closed combo box. The view and the delegate must be given the same resolution column.
 */
#include "dialogs/ConflictReportView.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace qor::gui {

TConflictReportView::TConflictReportView(int resolutionColumn, QWidget* parent)
    : QTreeView(parent), m_resolutionColumn(resolutionColumn)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The current cell, not only the row, shows where F2 and typing go.
    setAllColumnsShowFocus(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the view instead of moving between cells.
    setTabKeyNavigation(false);
}

void TConflictReportView::keyPressEvent(QKeyEvent* event)
{
    const bool left = event->key() == Qt::Key_Left;
    if ((left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        // Every row is shown expanded: the arrows walk the columns instead.
        const QModelIndex current = currentIndex();
        int column = current.column();
        // Skips hidden columns. For example, from column 2 with column 1 hidden, Left lands on
        // column 0. Past either edge, the current cell stays where it is.
        do
            column += left ? -1 : 1;
        while (column >= 0 && column < model()->columnCount(current.parent()) && isColumnHidden(column));
        if (column >= 0 && column < model()->columnCount(current.parent())) {
            const QModelIndex next = current.siblingAtColumn(column);
            // NoUpdate moves the current cell without changing the selected row.
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
            scrollTo(next);
        }
        // The key is accepted even at an edge, so the base tree view never gets Left or Right
        // without modifiers.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool TConflictReportView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    QModelIndex target = index;
    // Only the edit key is redirected. If the resolution cell is not editable either, the original
    // index goes to the base edit, which does not start editing.
    if (trigger == EditKeyPressed && index.isValid() && !(index.flags() & Qt::ItemIsEditable)) {
        const QModelIndex resolution = index.siblingAtColumn(m_resolutionColumn);
        if (resolution.flags() & Qt::ItemIsEditable) {
            selectionModel()->setCurrentIndex(resolution, QItemSelectionModel::NoUpdate);
            target = resolution;
        }
    }
    const bool editing = QTreeView::edit(target, trigger, event);
    // The list opens at once, except when a typed letter picks the word.
    if (editing && target.column() == m_resolutionColumn && trigger != AnyKeyPressed)
        if (auto* combo = qobject_cast<QComboBox*>(indexWidget(target)))
            QTimer::singleShot(0, combo, [combo] {
                if (combo->isVisible())
                    combo->showPopup();
            });
    return editing;
}

TResolutionDelegate::TResolutionDelegate(int resolutionColumn, TWords words, QObject* parent)
    : QStyledItemDelegate(parent), m_resolutionColumn(resolutionColumn), m_words(std::move(words))
{}

QWidget* TResolutionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (index.column() != m_resolutionColumn)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("resolution"));
    // The word list can differ per index.
    combo->addItems(m_words(index));
    // createEditor is const, but emitting the delegate's signals needs a non-const object.
    auto* self = const_cast<TResolutionDelegate*>(this);
    // A word chosen from the list applies at once, as the kit's drop-down does.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    return combo;
}

void TResolutionDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && index.column() == m_resolutionColumn) {
        // If the current text is not in the list, findText gives -1 and the combo shows no word.
        combo->setCurrentIndex(combo->findText(index.data().toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TResolutionDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && index.column() == m_resolutionColumn) {
        // An unchanged word is not written, so the model gets no setData for it.
        if (combo->currentText() != index.data().toString())
            model->setData(index, combo->currentText());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TResolutionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != m_resolutionColumn || !(index.flags() & Qt::ItemIsEditable)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Draws the cell's background and selection without its text, then draws a combo frame and
    // label that carry the text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionComboBox box;
    if (widget)
        box.initFrom(widget);
    // The box is inset by one pixel on each side, so neighbouring boxes do not touch.
    box.rect = option.rect.adjusted(1, 1, -1, -1);
    box.currentText = text;
    box.editable = false;
    box.frame = true;
    // Only State_Enabled is kept, so the box never looks focused or pressed.
    box.state = QStyle::State_Enabled;
    style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, widget);
}

QSize TResolutionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() != m_resolutionColumn)
        return size;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionComboBox box;
    if (widget)
        box.initFrom(widget);
    // The text size uses the word's width and the font height. The combo size grown from it is
    // then merged with the plain size, keeping the larger width and the larger height.
    const QSize text(option.fontMetrics.horizontalAdvance(index.data().toString()), option.fontMetrics.height());
    return size.expandedTo(style->sizeFromContents(QStyle::CT_ComboBox, &box, text, widget));
}

} // namespace qor::gui
