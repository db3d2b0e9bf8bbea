#pragma once
// The receiver of the log's hand-back (the main frame, or a test's viewer).

#include "platform/log/LogMessage.h"

#include <cstdint>

namespace qlog {

/// @brief Interface of the one window that the log hands every new message
/// to. The log calls it directly, inside TLog::Add, before Add returns.
class TLogViewer {
public:
    virtual ~TLogViewer() = default;

    /// @brief A message was just stored.
    /// @param type the message's type
    /// @param actionId for an action (type 4) the identifier that
    ///        TLog::ReadAction resolves to its text; 0 otherwise.
    /// Side effects: an action is expected to be evaluated here, and the
    /// evaluation may add further messages (nested calls of Add).
    virtual void OnLogViewUpdate(TLogMessageType type, std::uint64_t actionId) = 0;
};

} // namespace qlog
