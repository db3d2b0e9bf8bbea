#pragma once
/// @file FrameListenerHost.h
/// @brief The main frame's side of the command message listener and of the
/// busy notices: it forwards to the frame, its state machine and the log.

#include "app/frame/ListenerHost.h"
#include "platform/ctrl/Notices.h"

namespace qor::gui {

class TMainFrame;

class TFrameListenerHost final : public TListenerHost, public qctrl::TNoticeReceiver {
public:
    explicit TFrameListenerHost(TMainFrame& frame) : m_frame(frame) {}

    void ProcessEvent(const boost::statechart::event_base& event) override;
    void ResetViews() override;
    void SetCommandState(unsigned id, bool on) override;
    void SetPrimaryVcName(const CStringU& name) override;
    void SetLibDefsTime(const CStringU& time) override;
    CStringU GetFileTimeText(const CStringU& path) const override;
    int ExecuteCommand(const CStringU& command, TResultDisplay mode) override;
    void UpdateOpenButton(const QIcon& icon) override;
    void LogError(const CStringU& text) override;

    /// @brief The wait text goes to the status bar and is painted at once;
    /// no event is processed, so no input or socket request gets in.
    void OnWaitMessage(const qctrl::TWaitMessage& message) override;
    void OnRefreshMessage(const qctrl::TRefreshMessage& message) override;

private:
    TMainFrame& m_frame;
};

} // namespace qor::gui
