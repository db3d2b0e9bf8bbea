#pragma once
/// @file PropertyGrid.h
/// @brief Our kit's property grid: a tree of rows with a caption and a value
/// column, a help panel under it that shows the selected row's description,
/// and in-place editors for the rows that are not read-only (a line edit, or
/// a drop-down list when the row offers choices).
///
/// An edit is reported after its editor has closed (never from inside Qt's
/// commit) while the row it was made on still exists. An editor that loses
/// the focus commits what was typed; ResetContent first commits an open
/// editor and reports a pending edit, so a typed value is never dropped.
/// By keyboard: F2, Enter or a typed character edits the current row's
/// value; Escape cancels, Enter commits; Shift+F10 or the Menu key asks for
/// the row's context menu.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kit {

class TPropertyGrid : public QWidget {
public:
    explicit TPropertyGrid(QWidget* parent = nullptr);
    ~TPropertyGrid() override;

    /// @brief Reports the edit in progress (an open editor is committed
    /// first), then removes every row.
    void ResetContent();
    /// @brief Adds a top-level category row (bold, no value).
    QTreeWidgetItem* AddCategory(const QString& caption);
    /// @brief Adds a plain row under parent, without value.
    QTreeWidgetItem* AddChildItem(QTreeWidgetItem* parent, const QString& caption);

    void SetItemId(QTreeWidgetItem* item, int id);
    /// @brief The row with the id; null when none.
    QTreeWidgetItem* FindItem(int id) const;
    void SetValue(QTreeWidgetItem* item, const QString& value);
    QString GetValue(const QTreeWidgetItem* item) const;
    void SetDescription(QTreeWidgetItem* item, const QString& description);
    QString GetDescription(const QTreeWidgetItem* item) const;
    void SetReadOnly(QTreeWidgetItem* item, bool readOnly);
    bool IsReadOnly(const QTreeWidgetItem* item) const;
    /// @brief Values offered by the row's editor as a drop-down list
    /// (editable, so another text can still be typed); empty: a line edit.
    void SetChoices(QTreeWidgetItem* item, const QStringList& choices);

    QTreeWidgetItem* GetSelectedItem() const;
    void SelectItem(QTreeWidgetItem* item);
    /// @brief Opens the in-place editor of a row that is not read-only.
    void EditItem(QTreeWidgetItem* item);

    /// @brief Number of rows of the whole tree.
    int GetCount() const;
    /// @brief The row at a position of the depth-first order.
    QTreeWidgetItem* GetItem(int index) const;

    /// @brief Advances with every ResetContent.
    std::uint64_t GetGeneration() const { return m_generation; }
    QTreeWidget* GetTree() const { return m_tree; }

    /// @brief Called when the user changed a row's value; its editor has
    /// closed and the row still exists. The row shows the new value. May be
    /// called from inside ResetContent: a handler that rebuilds the rows
    /// defers that work.
    std::function<void(QTreeWidgetItem* item, const QString& newValue, const QString& oldValue)> onValueChanged;
    /// @brief Called on a right click on a row (selected first), at a global position.
    std::function<void(QTreeWidgetItem* item, const QPoint& globalPosition)> onContextMenu;
    /// @brief Called when the selected row changed.
    std::function<void()> onSelectionChanged;

protected:
    /// F2, Enter or a typed character on the current row opens its editor
    /// (a character becomes the new text), as in the platform's own grids.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TPropertyGridDelegate;
    struct TPendingEdit {
        QTreeWidgetItem* item;
        QString newValue;
        QString oldValue;
    };
    /// Called by the editor delegate when an edit was committed; reported
    /// once control is back in the event loop, or by ResetContent.
    void OnEdited(QTreeWidgetItem* item, const QString& newValue, const QString& oldValue);
    void ReportPendingEdit();
    void CommitOpenEditor();
    void UpdateHelp();

    QTreeWidget* m_tree;
    QLabel* m_help;
    std::uint64_t m_generation = 0;
    std::optional<TPendingEdit> m_pending;
};

} // namespace kit
