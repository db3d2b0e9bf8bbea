#pragma once
/// @file FrameHost.h
/// @brief What the main frame asks of the application object: evaluating the
/// actions the log hands back, running command texts, and the state of the
/// open library definition file.

#include "command/ResultDisplay.h"
#include "foundation/CStringU.h"

#include <cstdint>

namespace qor::gui {

class TFrameHost {
public:
    virtual ~TFrameHost() = default;

    /// @brief Evaluates the action the log holds under actionId and logs its result.
    virtual void RunLogAction(std::uint64_t actionId) = 0;
    /// @brief Runs a command text through the log (its result logged or shown).
    /// The frame's context (TMainFrame::GetContext) is the road GUI code takes
    /// to this call.
    /// @return the Tcl completion code of its evaluation; TCL_ERROR when nothing
    /// was evaluated (no command engine is running, or it could not evaluate).
    virtual int ExecuteCommand(const CStringU& command, TResultDisplay mode) = 0;
    /// @brief Path of the loaded library definition file; empty when none is loaded.
    virtual CStringU GetLoadedLibDefsPath() const = 0;
    /// @brief Modification-time text of a file; empty when it cannot be read.
    virtual CStringU GetFileTimeText(const CStringU& path) const = 0;
    /// @brief The log gained a message and the frame has handled it.
    virtual void OnLogMessageAdded() = 0;
};

} // namespace qor::gui
