/*
 * Builds log messages and appends text to them, recording link markup only when it comes as
 * TLogMsgLink.
 */
#include "platform/log/LogMessage.h"

namespace qlog {

TLogMessage::TLogMessage(const CStringU& source, const CStringU& text, std::uint64_t level, TLogMessageType type,
                         const CStringU& thirdText, std::uint64_t number, bool flag)
    : m_source(source), m_text(text), m_level(level), m_type(type), m_thirdText(thirdText), m_number(number),
      m_flag(flag)
{}

// The number is cast as it stands.
TLogMessage::TLogMessage(const CStringU& source, const CStringU& text, std::uint64_t level, int type,
                         const CStringU& thirdText, std::uint64_t number, bool flag)
    : TLogMessage(source, text, level, static_cast<TLogMessageType>(type), thirdText, number, flag)
{}

TLogMessage& TLogMessage::operator<<(const CStringU& text)
{
    m_text += text;
    return *this;
}

TLogMessage& TLogMessage::operator<<(const TLogMsgLink& link)
{
    m_text += link.GetText();
    // Recording the markup lets SplitLinks show it as a link; text appended as CStringU is never
    // recorded, even if it holds the same markup.
    m_ownLinks.push_back(link.GetText());
    return *this;
}

} // namespace qlog
