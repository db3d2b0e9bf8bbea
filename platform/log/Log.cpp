#include "platform/log/Log.h"

#include "platform/log/LogViewer.h"

#include "foundation/UrlMask.h"

namespace qlog {

namespace {
TLog* gApplicationLog = nullptr;
}

TLog::TLog() = default;

TLog::TLog(const CStringU& name) : m_name(name), m_forwarding(false)
{
    if (!gApplicationLog)
        gApplicationLog = this;
}

TLog::~TLog()
{
    if (gApplicationLog == this)
        gApplicationLog = nullptr;
}

std::unique_ptr<TLog> TLog::CreateLog(const CStringU& name) { return std::unique_ptr<TLog>(new TLog(name)); }

TLog* TLog::GetApplicationLog() { return gApplicationLog; }

std::uint64_t TLog::Store(const TLogMessage& message)
{
    TLogMessage stored = message;
    // The identifier of an action is its 1-based position in the transcript.
    stored.m_actionId = stored.m_type == eLogAction ? m_messages.size() + 1 : 0;
    // What is kept, shown and written never holds the password of a URL;
    // an action is still evaluated as it was given.
    stored.m_text = gMaskUrlUserInfo(message.m_text);
    for (CStringU& link : stored.m_ownLinks)
        link = gMaskUrlUserInfo(link); // still the markup found in the masked text
    if (stored.m_type == eLogAction && !(stored.m_text == message.m_text))
        m_unmaskedActions[stored.m_actionId] = message.m_text;
    const std::uint64_t id = stored.m_actionId;
    m_messages.push_back(std::move(stored));
    return id;
}

std::uint64_t TLog::Add(const TLogMessage& message)
{
    if (m_forwarding) {
        if (gApplicationLog && gApplicationLog != this)
            return gApplicationLog->Add(message);
        return 0;
    }
    const TLogMessageType type = message.m_type;
    const std::uint64_t id = Store(message);
    // Nothing of the store is held across the call: the viewer may add more.
    if (m_viewer)
        m_viewer->OnLogViewUpdate(type, id);
    return id;
}

void TLog::AddBatch(const std::vector<TLogMessage>& messages)
{
    if (m_forwarding) {
        if (gApplicationLog && gApplicationLog != this)
            gApplicationLog->AddBatch(messages);
        return;
    }
    // Warnings and errors rank above the rest: the viewer brings the log
    // forward for them.
    const auto rank = [](TLogMessageType type) { return type == eLogError ? 2 : type == eLogWarning ? 1 : 0; };
    bool pending = false;
    TLogMessageType type = eLogInfo;
    const auto handOver = [&] {
        if (pending && m_viewer)
            m_viewer->OnLogViewUpdate(type, 0);
        pending = false;
        type = eLogInfo;
    };
    for (const TLogMessage& message : messages) {
        if (message.m_type == eLogAction) {
            handOver();
            Add(message);
            continue;
        }
        Store(message);
        if (!pending || rank(message.m_type) > rank(type))
            type = message.m_type;
        pending = true;
    }
    handOver();
}

TLog& TLog::operator<<(const TLogMessage& message)
{
    Add(message);
    return *this;
}

void TLog::RegisterViewer(TLogViewer* viewer) { m_viewer = viewer; }

bool TLog::ReadAction(std::uint64_t id, CStringU& text) const
{
    if (id == 0 || id > m_messages.size())
        return false;
    const TLogMessage& message = m_messages[id - 1];
    if (message.m_type != eLogAction)
        return false;
    const auto unmasked = m_unmaskedActions.find(id);
    text = unmasked == m_unmaskedActions.end() ? message.m_text : unmasked->second;
    return true;
}

TLogMessage TLog::GetMessage(std::size_t index) const
{
    return index < m_messages.size() ? m_messages[index] : TLogMessage();
}

} // namespace qlog
