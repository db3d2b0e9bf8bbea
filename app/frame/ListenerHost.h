#pragma once
/// @file ListenerHost.h
/// @brief What the command message listener asks of the main frame and the
/// application: the state machine, the views' reset, the command states, the
/// frame's texts, the Open button and the command road. The main frame gives
/// the real one (TMainFrame::CreateCommandMessageListener); tests give fakes.

#include "command/ResultDisplay.h"
#include "foundation/CStringU.h"

#include <boost/statechart/event_base.hpp>

class QIcon;

namespace qor::gui {

class TListenerHost {
public:
    virtual ~TListenerHost() = default;
    /// @brief Hands an event to the application state machine.
    virtual void ProcessEvent(const boost::statechart::event_base& event) = 0;
    virtual void ResetViews() = 0;
    /// @brief Sets a command state of the frame's fixed set (229, 235..240).
    virtual void SetCommandState(unsigned id, bool on) = 0;
    virtual void SetPrimaryVcName(const CStringU& name) = 0;
    virtual void SetLibDefsTime(const CStringU& time) = 0;
    /// @brief Modification-time text of a file; empty when it cannot be read.
    virtual CStringU GetFileTimeText(const CStringU& path) const = 0;
    /// @brief Runs a command text through the command road (the frame's
    /// context); the failure contract is TCommandRunner's (GuiContext.h).
    virtual int ExecuteCommand(const CStringU& command, TResultDisplay mode) = 0;
    /// @brief Brings the ribbon's Open button up to date with the Open
    /// command state (through the command table's rule) and gives it an icon;
    /// a null icon puts its default icon back.
    virtual void UpdateOpenButton(const QIcon& icon) = 0;
    /// @brief Writes an error of a reaction to the log.
    virtual void LogError(const CStringU& text) = 0;
};

} // namespace qor::gui
