#pragma once
// The application log: every command, result, notice and piece of Tcl output
// passes through it. Adding an action hands it synchronously to the viewer,
// which evaluates it; the log keeps a full transcript for the log view.

#include "platform/log/LogMessage.h"

#include "foundation/CStringU.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qlog {

class TLogViewer;

/// @brief The application log, or (when default-constructed) a stand-in that
/// forwards every message to the application log.
///
/// Not thread-safe: used on the UI thread only. Add is re-entrant: the viewer
/// may add messages while it handles one.
class TLog {
public:
    /// @brief A log without a name: it stores nothing and forwards every
    /// message to the application log (dropped when there is none).
    TLog();
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    /// @brief Makes a named log; the first one alive becomes the application
    /// log (GetApplicationLog) until it is destroyed. The caller owns it.
    static std::unique_ptr<TLog> CreateLog(const CStringU& name);
    /// @brief The application log, or null when none exists.
    static TLog* GetApplicationLog();

    const CStringU& GetName() const { return m_name; }

    /// @brief Stores a message and then hands it to the viewer (when one is
    /// registered), before returning. An action (type 4) gets an identifier.
    /// @return the action's identifier; 0 for other messages and for a
    ///         forwarding log.
    std::uint64_t Add(const TLogMessage& message);
    /// @brief Stores messages that are not actions, in order, and then hands
    /// the viewer one update for all of them (of the most severe type among
    /// them), so that a long list is shown with one repaint. An action in
    /// the list is added on its own, in its place, as Add does.
    void AddBatch(const std::vector<TLogMessage>& messages);
    /// @brief Add, for the stream form.
    TLog& operator<<(const TLogMessage& message);

    /// @brief Makes viewer the receiver of every message added from now on;
    /// null unregisters. The log does not own the viewer.
    void RegisterViewer(TLogViewer* viewer);
    TLogViewer* GetViewer() const { return m_viewer; }

    /// @brief Text of the stored action with identifier id, as it was given
    /// (the stored and shown copy has the user information of URLs masked).
    /// @return false (text untouched) when id names no stored action.
    bool ReadAction(std::uint64_t id, CStringU& text) const;

    /// @brief Number of stored messages.
    std::size_t GetMessageCount() const { return m_messages.size(); }
    /// @brief Copy of stored message index (0-based, in the order added);
    /// an empty message for an index out of range.
    TLogMessage GetMessage(std::size_t index) const;

private:
    explicit TLog(const CStringU& name);
    /// Stores one message; returns its action identifier (0: not an action).
    std::uint64_t Store(const TLogMessage& message);

    CStringU m_name;
    bool m_forwarding = true;
    TLogViewer* m_viewer = nullptr;
    std::vector<TLogMessage> m_messages;
    /// Actions whose text held user information of a URL: id -> the text
    /// to evaluate.
    std::map<std::uint64_t, CStringU> m_unmaskedActions;
};

} // namespace qlog
