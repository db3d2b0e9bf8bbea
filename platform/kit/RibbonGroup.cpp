#include "platform/kit/RibbonGroup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

namespace {

constexpr int cLargeIcon = 32;
constexpr int cSmallPerColumn = 3;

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
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    m_row = new QHBoxLayout;
    m_row->setSpacing(2);
    outer->addLayout(m_row, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("GroupCaption"));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(m_caption);
}

QString TRibbonGroup::GetCaption() const { return m_caption->text(); }

void TRibbonGroup::SetCaption(const QString& caption) { m_caption->setText(caption); }

QToolButton* TRibbonGroup::AddLargeButton(QAction* action)
{
    m_smallColumn = nullptr;
    auto* button = new QToolButton(this);
    button->setObjectName(gIdName(action));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(cLargeIcon, cLargeIcon));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_row->addWidget(button);
    m_controls.append(button);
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
    auto* box = new TActionCheckBox(action, this);
    NextSmallColumn()->addWidget(box);
    m_controls.append(box);
    return box;
}

QComboBox* TRibbonGroup::AddComboBox(QAction* action, int width)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(gIdName(action));
    combo->setEditable(false);
    combo->setFixedWidth(width);
    combo->setToolTip(action->toolTip());
    combo->setStatusTip(action->statusTip());
    combo->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, combo, [combo, action] { combo->setEnabled(action->isEnabled()); });
    // The combos of a group stack in one column (of which some may be hidden).
    if (m_comboColumn == nullptr) {
        m_smallColumn = nullptr;
        m_comboColumn = new QVBoxLayout;
        m_comboColumn->setSpacing(2);
        m_comboColumn->setAlignment(Qt::AlignTop);
        m_row->addLayout(m_comboColumn);
    }
    m_comboColumn->addWidget(combo);
    m_controls.append(combo);
    return combo;
}

QWidget* TRibbonGroup::FindControl(unsigned id) const
{
    const QString name = QString::number(id);
    for (QWidget* control : m_controls)
        if (control->objectName() == name)
            return control;
    return nullptr;
}

} // namespace kit
