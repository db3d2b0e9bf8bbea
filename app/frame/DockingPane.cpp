#include "app/frame/DockingPane.h"

#include <QAction>
#include <QCloseEvent>

namespace qor::gui {

TDockingPane::TDockingPane(unsigned paneId, const QString& caption, QWidget* parent, TClosedHandler onClosed)
    : QDockWidget(caption, parent), m_paneId(paneId), m_onClosed(std::move(onClosed))
{
    setObjectName(QString::number(paneId));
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
