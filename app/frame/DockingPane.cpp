#include "app/frame/DockingPane.h"

#include "foundation/FocusOrder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>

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
        QWidget* content = widget();
        if (content == nullptr)
            return;
        QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus != nullptr && content->isAncestorOf(focus);
        content->setEnabled(shown);
        // The keyboard goes on in the pane that took this one's place.
        if (shown && QApplication::focusWidget() == nullptr && isActiveWindow())
            TakeFocus();
        if (!shown && hadFocus)
            if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
                for (QDockWidget* other : frame->tabifiedDockWidgets(this))
                    if (auto* pane = dynamic_cast<TDockingPane*>(other);
                        pane && pane->widget() && pane->widget()->isEnabled())
                        pane->TakeFocus();
    });
}

void TDockingPane::TakeFocus()
{
    if (QWidget* content = widget())
        if (QWidget* first = gFirstFocusTarget(*content))
            first->setFocus(Qt::OtherFocusReason);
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
