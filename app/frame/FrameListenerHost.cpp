/*
 * Forwards the listener host and notice calls through the main frame it holds by reference: events
 * to its state machine, command texts to its context, file times to the application host, errors
 * to its log. The frame must outlive this object.
 */
#include "app/frame/FrameListenerHost.h"

#include "app/commands/CommandIds.h"
#include "app/frame/AppStateMachine.h"
#include "app/frame/FrameHost.h"
#include "app/frame/MainFrame.h"
#include "foundation/CStringUQt.h"
#include "panes/CommandTable.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QAction>
#include <QStatusBar>

namespace qor::gui {

void TFrameListenerHost::ProcessEvent(const boost::statechart::event_base& event)
{
    // With no state machine the event is dropped.
    if (TAppStateMachine* machine = m_frame.GetStateMachine())
        machine->ProcessEvent(event);
}

void TFrameListenerHost::ResetViews() { m_frame.ResetViews(); }

void TFrameListenerHost::SetCommandState(unsigned id, bool on) { m_frame.SetCommandState(id, on); }

void TFrameListenerHost::SetPrimaryVcName(const CStringU& name) { m_frame.SetPrimaryVcName(name); }

void TFrameListenerHost::SetLibDefsTime(const CStringU& time) { m_frame.SetLibDefsTime(time); }

CStringU TFrameListenerHost::GetFileTimeText(const CStringU& path) const
{
    return m_frame.GetHost().GetFileTimeText(path);
}

int TFrameListenerHost::ExecuteCommand(const CStringU& command, TResultDisplay mode)
{
    return m_frame.GetContext().Run(command, mode);
}

void TFrameListenerHost::UpdateOpenButton(const QIcon& icon)
{
    TCommandTable& commands = m_frame.GetCommandTable();
    commands.UpdateCommand(cmd::cOpen); // now: a double click opens only while Open is enabled
    QAction* open = commands.GetAction(cmd::cOpen);
    if (open == nullptr)
        return;
    // A null icon restores the stock Open icon, so passing QIcon() undoes an earlier custom icon.
    const QIcon shown = icon.isNull() ? gCommandIcon("document-open") : icon;
    // The same picture again: the buttons that show it need not hear of it.
    if (shown.cacheKey() != open->icon().cacheKey())
        open->setIcon(shown);
}

void TFrameListenerHost::LogError(const CStringU& text)
{
    // With no log the error is dropped.
    if (qlog::TLog* log = m_frame.GetLog())
        log->Add(qlog::TLogMessage(CStringU("QOR"), text, 1, qlog::eLogError, CStringU(), 0, false));
}

void TFrameListenerHost::OnWaitMessage(const qctrl::TWaitMessage& message)
{
    QStatusBar* bar = m_frame.statusBar();
    // An empty wait text clears the bar through the frame's own handler instead of showing
    // nothing.
    if (message.text.IsEmpty())
        m_frame.OnSetMessageString(QString());
    else
        bar->showMessage(gToQString(message.text));
    // repaint paints at once instead of scheduling a paint, so the text appears while the caller
    // still holds the event loop.
    bar->repaint();
}

void TFrameListenerHost::OnRefreshMessage(const qctrl::TRefreshMessage&) { m_frame.repaint(); }

} // namespace qor::gui
