/*
 * Carries out the application state machine's requests on the main frame: view resets and the
 * backstage go to the frame, wait texts are broadcast as notices, errors go to the frame's log.
 */
#include "app/frame/FrameStateContext.h"

#include "app/frame/MainFrame.h"
#include "platform/ctrl/GuiBlocker.h"
#include "platform/ctrl/Notices.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

namespace qor::gui {

void TFrameStateContext::ResetViews() { m_frame.ResetViews(); }

void TFrameStateContext::ShowBackstage(bool show) { m_frame.ShowBackstage(show); }

std::unique_ptr<qctrl::TGuiBlocker> TFrameStateContext::BlockGui() { return std::make_unique<qctrl::TGuiBlocker>(); }

void TFrameStateContext::ShowWaitText(const CStringU& text)
{
    // Broadcast so that each notice receiver, such as the frame's listener host, shows it.
    qctrl::TNoticeBroadcaster::BroadcastMessage(qctrl::TWaitMessage{text});
}

void TFrameStateContext::LogError(const CStringU& text)
{
    if (qlog::TLog* log = m_frame.GetLog())
        log->Add(qlog::TLogMessage(CStringU("QOR"), text, 1, qlog::eLogError, CStringU(), 0, false));
}

} // namespace qor::gui
