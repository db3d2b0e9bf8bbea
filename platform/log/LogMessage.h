#pragma once
// One entry of the application log: a command to evaluate (an action), a
// result, a notice, or a piece of Tcl output.

#include "platform/log/LogLink.h"

#include "foundation/CStringU.h"

#include <cstdint>
#include <vector>

namespace qlog {

/// @brief Kind of a log message. The numbers are part of the log's contract:
/// the viewer receives them and callers pass them as plain numbers too.
enum TLogMessageType : int {
    eLogInfo = 1,    ///< a result or an information line
    eLogWarning = 2, ///< a warning
    eLogError = 3,   ///< an error
    eLogAction = 4,  ///< a command to evaluate
};

/// @brief One log record: source tag ("QOR", "VCS", or empty), text, level,
/// type, a third text, a number and a flag, in this constructor order.
class TLogMessage {
public:
    TLogMessage() = default;
    TLogMessage(const CStringU& source, const CStringU& text, std::uint64_t level, TLogMessageType type,
                const CStringU& thirdText, std::uint64_t number, bool flag);
    /// @brief Same, with the type as a plain number (1 to 4).
    TLogMessage(const CStringU& source, const CStringU& text, std::uint64_t level, int type, const CStringU& thirdText,
                std::uint64_t number, bool flag);

    /// @brief Appends text to the message text. Link markup in it stays text.
    TLogMessage& operator<<(const CStringU& text);
    /// @brief Appends a link of the program's own: the view shows it as a link.
    TLogMessage& operator<<(const TLogMsgLink& link);

    /// @brief The text in plain pieces and the program's own links, in order.
    std::vector<TLogTextPiece> SplitLinks() const { return gSplitLogLinks(m_text, m_ownLinks); }

    const CStringU& GetSource() const { return m_source; }
    const CStringU& GetText() const { return m_text; }
    std::uint64_t GetLevel() const { return m_level; }
    TLogMessageType GetType() const { return m_type; }
    const CStringU& GetThirdText() const { return m_thirdText; }
    std::uint64_t GetNumber() const { return m_number; }
    bool GetFlag() const { return m_flag; }
    /// @brief Identifier given by the log when an action was added; 0 for
    /// messages that are not actions or were not added to a log.
    std::uint64_t GetActionId() const { return m_actionId; }

private:
    friend class TLog;

    CStringU m_source;
    CStringU m_text;
    std::uint64_t m_level = 1;
    TLogMessageType m_type = eLogInfo;
    CStringU m_thirdText;
    std::uint64_t m_number = 0;
    bool m_flag = false;
    std::uint64_t m_actionId = 0;
    /// The link markups the program appended; nothing else in the text is a link.
    std::vector<CStringU> m_ownLinks;
};

} // namespace qlog
