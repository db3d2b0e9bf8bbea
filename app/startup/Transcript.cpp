/*
 * Turns log messages into transcript lines and appends a log's new messages to a stream. WriteNew
 * keeps the index of the next unread message, so each call starts where the last one stopped and
 * formats each message through gTranscriptLine.
 */
#include "app/startup/Transcript.h"

#include "platform/log/Log.h"
#include "platform/log/LogLink.h"
#include "platform/log/LogMessage.h"

namespace qor::gui {

std::string gTranscriptLine(const qlog::TLogMessage& message)
{
    const char* prefix = "";
    switch (message.GetType()) {
    case qlog::eLogAction:
        prefix = "> ";
        break;
    case qlog::eLogWarning:
        prefix = "warning: ";
        break;
    case qlog::eLogError:
        prefix = "error: ";
        break;
    default:
        break;
    }
    // A link reads as its caption with the target after it in parentheses.
    std::string line = prefix;
    for (const qlog::TLogTextPiece& piece : message.SplitLinks()) {
        line += gToStandardUtf8(piece.text);
        if (!piece.target.IsEmpty())
            line += " (" + gToStandardUtf8(piece.target) + ")";
    }
    return line;
}

void TTranscriptWriter::WriteNew(const qlog::TLog& log)
{
    if (m_out == nullptr)
        return;
    const std::size_t count = log.GetMessageCount();
    // m_written also advances past skipped messages, so an empty action is never examined twice;
    // if the log holds fewer messages than m_written, nothing is written.
    for (; m_written < count; ++m_written) {
        const qlog::TLogMessage message = log.GetMessage(m_written);
        if (message.GetType() == qlog::eLogAction && message.GetText().IsEmpty())
            continue; // a display refresh, not a command
        const std::string line = gTranscriptLine(message);
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fputc('\n', m_out);
    }
    // Flushes on every call with a stream, even when no new line was written.
    std::fflush(m_out);
}

} // namespace qor::gui
