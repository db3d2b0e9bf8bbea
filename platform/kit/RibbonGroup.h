#pragma once
/// @file RibbonGroup.h
/// @brief One group of a ribbon tab: its controls side by side and its
/// caption underneath. Controls show QActions: the action decides text,
/// icon, tooltip, enabled and checked state; the control only follows it.
/// Every control's object name is its command id in decimal.
///
/// A group too wide for its ribbon collapses to one button with its
/// caption; the button opens the group's controls in a popup.

#include <QFrame>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace kit {

class TRibbonGroup : public QFrame {
public:
    /// @param id the group's id (its object name)
    TRibbonGroup(unsigned id, const QString& caption, QWidget* parent = nullptr);

    unsigned GetId() const { return m_id; }
    QString GetCaption() const;

    /// @brief A large button: 32 x 32 icon over its caption.
    QToolButton* AddLargeButton(QAction* action);
    /// @brief A large button that opens a menu of further commands.
    QToolButton* AddLargePopupButton(QAction* action, QMenu* menu);
    /// @brief A check box; check boxes stack in columns of three.
    QWidget* AddCheckBox(QAction* action);
    /// @brief A read-only combo box of the width; enabled as its action says.
    /// The combos of a group stack in one column; several may share an id
    /// (only one shown at a time).
    QComboBox* AddComboBox(QAction* action, int width);

    /// @brief The control of an id in this group, or null (the first one
    /// when several share the id).
    QWidget* FindControl(unsigned id) const;
    /// @brief The controls in the order they were added.
    QList<QWidget*> GetControls() const { return m_controls; }

    /// @brief Shows the group as one button (true) or its controls.
    void SetCollapsed(bool collapsed);
    bool IsCollapsed() const { return m_collapsed; }
    /// @brief The button of the collapsed group.
    QToolButton* GetCollapsedButton() const { return m_collapsedButton; }
    /// @brief The popup that holds the controls of the collapsed group.
    QFrame* GetPopup() const { return m_popup; }
    /// @brief Opens the popup under the collapsed group's button.
    void ShowPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* NextSmallColumn();
    /// The popup closes once one of its controls was used.
    void ClosePopupOn(QWidget* control);

    unsigned m_id;
    QVBoxLayout* m_outer = nullptr;
    QWidget* m_body = nullptr; ///< the controls and the caption
    QToolButton* m_collapsedButton = nullptr;
    QFrame* m_popup = nullptr;
    bool m_collapsed = false;
    QBoxLayout* m_row = nullptr;
    QLabel* m_caption = nullptr;
    QVBoxLayout* m_smallColumn = nullptr;
    QVBoxLayout* m_comboColumn = nullptr;
    int m_smallCount = 0;
    QList<QWidget*> m_controls;
    bool m_listEscape = false; ///< the Escape being pressed closed a combo's list
};

} // namespace kit
