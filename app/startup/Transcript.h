#pragma once
/// @file Transcript.h
/// @brief The log as text lines, for runs without a screen: each message on
/// its own line(s), actions after "> ", warnings after "warning: ", errors
/// after "error: ", everything else as it is; a link shows its caption and
/// then its target in parentheses. Lines end with LF.

#include <cstddef>
#include <cstdio>
#include <string>

namespace qlog {
class TLog;
class TLogMessage;
} // namespace qlog

namespace qor::gui {

/// @brief The transcript line of one message (standard UTF-8, no line end).
std::string gTranscriptLine(const qlog::TLogMessage& message);

/// @brief Writes the messages a log gained since the last call.
class TTranscriptWriter {
public:
    /// @param out where to write (not owned; stays open); null writes nothing
    explicit TTranscriptWriter(std::FILE* out) : m_out(out) {}
    /// @brief Writes every message from the last written one on and flushes.
    void WriteNew(const qlog::TLog& log);

private:
    std::FILE* m_out;
    std::size_t m_written = 0;
};

} // namespace qor::gui
