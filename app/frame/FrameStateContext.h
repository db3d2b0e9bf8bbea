#pragma once
/// @file FrameStateContext.h
/// @brief What the application state machine does to the real window.

#include "app/frame/AppStateMachine.h"

namespace qor::gui {

class TMainFrame;

class TFrameStateContext final : public TStateMachineContext {
public:
    explicit TFrameStateContext(TMainFrame& frame) : m_frame(frame) {}
    void ResetViews() override;
    void ShowBackstage(bool show) override;
    std::unique_ptr<qctrl::TGuiBlocker> BlockGui() override;
    void ShowWaitText(const CStringU& text) override;
    void LogError(const CStringU& text) override;

private:
    TMainFrame& m_frame;
};

} // namespace qor::gui
