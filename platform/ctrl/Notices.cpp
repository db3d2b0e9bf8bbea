#include "platform/ctrl/Notices.h"

#include <algorithm>

namespace qctrl {

TNoticeReceiver::TNoticeReceiver() { TMessageBroadcaster::Receivers().push_back(this); }

TNoticeReceiver::~TNoticeReceiver() { std::erase(TMessageBroadcaster::Receivers(), this); }

std::vector<TNoticeReceiver*>& TMessageBroadcaster::Receivers()
{
    static std::vector<TNoticeReceiver*> receivers;
    return receivers;
}

void TMessageBroadcaster::BroadcastMessage(const TWaitMessage& message)
{
    const std::vector<TNoticeReceiver*> snapshot = Receivers();
    for (TNoticeReceiver* receiver : snapshot)
        if (std::find(Receivers().begin(), Receivers().end(), receiver) != Receivers().end())
            receiver->OnWaitMessage(message);
}

void TMessageBroadcaster::BroadcastMessage(const TRefreshMessage& message)
{
    const std::vector<TNoticeReceiver*> snapshot = Receivers();
    for (TNoticeReceiver* receiver : snapshot)
        if (std::find(Receivers().begin(), Receivers().end(), receiver) != Receivers().end())
            receiver->OnRefreshMessage(message);
}

} // namespace qctrl
