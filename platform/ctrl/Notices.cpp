/*
 * Keeps receivers in one function-local static list in registration order; each receiver adds
 * itself when constructed and removes itself when destroyed.
 */
#include "platform/ctrl/Notices.h"

#include <algorithm>

namespace qctrl {

TNoticeReceiver::TNoticeReceiver() { TNoticeBroadcaster::Receivers().push_back(this); }

TNoticeReceiver::~TNoticeReceiver() { std::erase(TNoticeBroadcaster::Receivers(), this); }

std::vector<TNoticeReceiver*>& TNoticeBroadcaster::Receivers()
{
    static std::vector<TNoticeReceiver*> receivers;
    return receivers;
}

void TNoticeBroadcaster::BroadcastMessage(const TWaitMessage& message)
{
    // Iterating a copy lets a handler create or destroy receivers; one destroyed mid-broadcast is
    // skipped by the membership check, and one added now waits for the next notice.
    const std::vector<TNoticeReceiver*> snapshot = Receivers();
    for (TNoticeReceiver* receiver : snapshot)
        if (std::find(Receivers().begin(), Receivers().end(), receiver) != Receivers().end())
            receiver->OnWaitMessage(message);
}

void TNoticeBroadcaster::BroadcastMessage(const TRefreshMessage& message)
{
    const std::vector<TNoticeReceiver*> snapshot = Receivers();
    for (TNoticeReceiver* receiver : snapshot)
        if (std::find(Receivers().begin(), Receivers().end(), receiver) != Receivers().end())
            receiver->OnRefreshMessage(message);
}

} // namespace qctrl
