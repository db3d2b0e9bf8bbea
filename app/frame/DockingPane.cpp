#include "app/frame/DockingPane.h"

#include <QAction>
#include <QCloseEvent>

namespace qor::gui {

TDockingPane::TDockingPane(unsigned paneId, const QString& caption, QWidget* parent, TClosedHandler onClosed)
    : QDockWidget(caption, parent), m_paneId(paneId), m_onClosed(std::move(onClosed))
{
    setObjectName(QString::number(paneId));
    // A pane behind another pane's tab stays "visible" off the screen: its
    // controls would still take the focus and the keys (Tab, arrows, the menu
    // key). They are disabled while it is not shown, so what the user cannot
    // see never reacts to the keyboard.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (QWidget* content = widget())
            content->setEnabled(shown);
    });
}

bool TDockingPane::IsClosed() const
{
    // Once shown, the toggle action tells: it stays checked for a pane that is
    // only tabbed away. Before the frame is on screen, a closed pane is one that
    // was hidden on purpose (closed, or restored closed).
    if (toggleViewAction()->isChecked())
        return false;
    return isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TDockingPane::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted() && m_onClosed)
        m_onClosed(m_paneId);
}

} // namespace qor::gui
