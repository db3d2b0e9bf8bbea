#pragma once
/// @file ConflictReportView.h
/// @brief The report of the conflict resolution dialog: a tree whose only
/// editable cells are those the model marks so (Resolution, and the new Cell
/// and View names). Every one of them is reached by keyboard: Left and Right
/// move between the columns of the current row, F2 or typing edits the
/// current cell (F2 on a read-only cell edits the row's Resolution). The
/// Resolution cell looks like a drop-down list and edits with one.

#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace qor::gui {

class TConflictReportView : public QTreeView {
public:
    /// @param resolutionColumn the column edited through a drop-down list
    TConflictReportView(int resolutionColumn, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    int m_resolutionColumn;
};

/// @brief Edits the Resolution column with a drop-down list of the row's
/// words (a choice applies at once) and draws it as one; other columns edit
/// as text.
class TResolutionDelegate : public QStyledItemDelegate {
public:
    /// @brief The words a row's Resolution may take.
    using TWords = std::function<QStringList(const QModelIndex&)>;

    TResolutionDelegate(int resolutionColumn, TWords words, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// @brief A Resolution cell is as high as the drop-down list it shows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_resolutionColumn;
    TWords m_words;
};

} // namespace qor::gui
