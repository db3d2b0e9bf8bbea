/*
 * Builds one ribbon group whose controls follow QActions: large buttons, check boxes stacked in
 * columns and one column of combo boxes, placed left to right above the caption. All controls and
 * the caption sit in one body widget. SetCollapsed moves that body between the group and a popup
 * frame, and the collapsed button opens that popup beneath itself. Every added control is recorded
 * in m_controls and wired so that using it hides the popup. The group filters its combos' key
 * events, so an Escape that closes a combo's list does not also close the popup.
 */
#include "platform/kit/RibbonGroup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

namespace {

// Side in pixels of the icons of large buttons and of the collapsed button.
constexpr int cLargeIcon = 32;
// Check boxes per column before NextSmallColumn opens another column.
constexpr int cSmallPerColumn = 3;

// A control takes its action's object name, which FindControl compares with a decimal id.
QString gIdName(const QAction* action) { return action->objectName(); }

// A check box that shows an action: a click triggers the action (whose
// handler decides), and the box follows the action's state.
class TActionCheckBox : public QCheckBox {
public:
    TActionCheckBox(QAction* action, QWidget* parent) : QCheckBox(parent), m_action(action)
    {
        setObjectName(gIdName(action));
        Sync();
        connect(action, &QAction::changed, this, &TActionCheckBox::Sync);
        // QCheckBox flips its own state before it emits clicked. The first Sync undoes that flip,
        // so the action's handler alone decides the checked state.
        connect(this, &QCheckBox::clicked, this, [this] {
            Sync(); // the box shows the state the handler leaves, not the click
            m_action->trigger();
            Sync();
        });
    }

private:
    void Sync()
    {
        setText(m_action->iconText());
        setToolTip(m_action->toolTip());
        setStatusTip(m_action->statusTip());
        setEnabled(m_action->isEnabled());
        // Blocked so that copying the action's state emits no toggled or stateChanged from the
        // box.
        const QSignalBlocker quiet(this);
        setChecked(m_action->isChecked());
    }

    QAction* m_action;
};

} // namespace

TRibbonGroup::TRibbonGroup(unsigned id, const QString& caption, QWidget* parent) : QFrame(parent), m_id(id)
{
    setObjectName(QString::number(id));
    setFrameShape(QFrame::NoFrame);
    // m_outer holds the body and, below it, the collapsed button; while collapsed the body lives
    // in the popup, so the group shows only one of them.
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("GroupBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(4, 2, 4, 2);
    body->setSpacing(2);
    m_row = new QHBoxLayout;
    m_row->setSpacing(2);
    // Stretch 1 gives the row of controls the spare height and keeps the caption at the bottom.
    body->addLayout(m_row, 1);
    m_caption = new QLabel(caption, m_body);
    m_caption->setObjectName(QStringLiteral("GroupCaption"));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    body->addWidget(m_caption);
    m_outer->addWidget(m_body);

    m_collapsedButton = new QToolButton(this);
    m_collapsedButton->setObjectName(QStringLiteral("GroupButton"));
    m_collapsedButton->setText(caption + QString::fromUtf8(" \u25BE"));
    m_collapsedButton->setToolTip(caption);
    m_collapsedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_collapsedButton->setIconSize(QSize(cLargeIcon, cLargeIcon));
    m_collapsedButton->setAutoRaise(true);
    m_collapsedButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_collapsedButton->hide();
    connect(m_collapsedButton, &QToolButton::clicked, this, &TRibbonGroup::ShowPopup);
    m_outer->addWidget(m_collapsedButton);

    // As a child with Qt::Popup, this frame is its own top-level window, and Qt closes it on a
    // click outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("GroupPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
}

void TRibbonGroup::SetCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (collapsed) {
        // The body moves into the popup's layout and is seen only once ShowPopup opens the popup.
        m_outer->removeWidget(m_body);
        m_popup->layout()->addWidget(m_body);
        m_body->show();
        m_collapsedButton->show();
    } else {
        m_popup->hide();
        m_popup->layout()->removeWidget(m_body);
        // setParent leaves the body hidden, so show() follows it. Inserting at index 0 keeps the
        // body above the collapsed button.
        m_body->setParent(this);
        m_outer->insertWidget(0, m_body);
        m_body->show();
        m_collapsedButton->hide();
    }
}

void TRibbonGroup::ShowPopup()
{
    if (!m_collapsed)
        return;
    m_popup->adjustSize();
    // The popup is a top-level window, so the button's bottom-left corner is mapped to global
    // coordinates.
    m_popup->move(m_collapsedButton->mapToGlobal(QPoint(0, m_collapsedButton->height())));
    m_popup->show();
}

void TRibbonGroup::ClosePopupOn(QWidget* control)
{
    // Only the three control kinds this class makes are wired; a tool button hides the popup
    // through triggered, which fires when its default action is triggered.
    if (auto* button = qobject_cast<QToolButton*>(control))
        connect(button, &QToolButton::triggered, m_popup, &QWidget::hide);
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        connect(box, &QCheckBox::clicked, m_popup, &QWidget::hide);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::activated, m_popup, &QWidget::hide);
}

QString TRibbonGroup::GetCaption() const { return m_caption->text(); }

QToolButton* TRibbonGroup::AddLargeButton(QAction* action)
{
    // Ending the current small column makes a check box added after this button start a new column
    // to its right.
    m_smallColumn = nullptr;
    auto* button = new QToolButton(m_body);
    button->setObjectName(gIdName(action));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(cLargeIcon, cLargeIcon));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_row->addWidget(button);
    m_controls.append(button);
    ClosePopupOn(button);
    // This runs only when the button is the group's first control. A group that starts with a
    // check box or combo leaves the collapsed button without an icon.
    if (m_controls.size() == 1) { // the group's button shows its first command's icon
        m_collapsedButton->setIcon(action->icon());
        connect(action, &QAction::changed, m_collapsedButton,
                [this, action] { m_collapsedButton->setIcon(action->icon()); });
    }
    return button;
}

QToolButton* TRibbonGroup::AddLargePopupButton(QAction* action, QMenu* menu)
{
    QToolButton* button = AddLargeButton(action);
    action->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

QVBoxLayout* TRibbonGroup::NextSmallColumn()
{
    // Example with three per column: the first check box opens column A and the next two join it.
    // The fourth finds m_smallCount at 3 and opens column B.
    if (m_smallColumn == nullptr || m_smallCount == cSmallPerColumn) {
        m_smallColumn = new QVBoxLayout;
        m_smallColumn->setSpacing(2);
        m_smallColumn->setAlignment(Qt::AlignTop);
        m_row->addLayout(m_smallColumn);
        m_smallCount = 0;
    }
    ++m_smallCount;
    return m_smallColumn;
}

QWidget* TRibbonGroup::AddCheckBox(QAction* action)
{
    auto* box = new TActionCheckBox(action, m_body);
    NextSmallColumn()->addWidget(box);
    m_controls.append(box);
    ClosePopupOn(box);
    return box;
}

QComboBox* TRibbonGroup::AddComboBox(QAction* action, int width)
{
    auto* combo = new QComboBox(m_body);
    combo->setObjectName(gIdName(action));
    combo->setEditable(false);
    combo->setFixedWidth(width);
    combo->setToolTip(action->toolTip());
    combo->setStatusTip(action->statusTip());
    combo->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, combo, [combo, action] { combo->setEnabled(action->isEnabled()); });
    // The combos of a group stack in one column (of which some may be hidden).
    if (m_comboColumn == nullptr) {
        // The combo column is made once, at the row position of the first combo. Later combos join
        // it even when other controls were added in between.
        m_smallColumn = nullptr;
        m_comboColumn = new QVBoxLayout;
        m_comboColumn->setSpacing(2);
        m_comboColumn->setAlignment(Qt::AlignTop);
        m_row->addLayout(m_comboColumn);
    }
    m_comboColumn->addWidget(combo);
    m_controls.append(combo);
    ClosePopupOn(combo);
    // Watched after the list's own handler is in place, so this one sees a
    // key first.
    combo->view()->installEventFilter(this);
    combo->installEventFilter(this);
    return combo;
}

bool TRibbonGroup::eventFilter(QObject* watched, QEvent* event)
{
    // A combo's list closes on the Escape it is about to get, before the key
    // itself arrives; the key then goes to the combo and on to the popup of a
    // collapsed group, which would close as well. The key closed the list:
    // that is all it does.
    switch (event->type()) {
    // Traced: a ShortcutOverride of Cancel reaches the list view while its window is open and sets
    // m_listEscape. The following Cancel KeyPress on the combo is then accepted and swallowed. Any
    // other key press, or any key release, clears the flag, so it never swallows a later Escape.
    case QEvent::ShortcutOverride: {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view != nullptr && view->window()->isVisible() &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            m_listEscape = true;
        break;
    }
    case QEvent::KeyPress:
        if (m_listEscape && qobject_cast<QComboBox*>(watched) != nullptr &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            m_listEscape = false;
            event->accept();
            return true;
        }
        m_listEscape = false;
        break;
    case QEvent::KeyRelease:
        m_listEscape = false;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// Searches in the order controls were added, so among controls sharing an id the first one added
// wins; returns null when none matches.
QWidget* TRibbonGroup::FindControl(unsigned id) const
{
    const QString name = QString::number(id);
    for (QWidget* control : m_controls)
        if (control->objectName() == name)
            return control;
    return nullptr;
}

} // namespace kit
