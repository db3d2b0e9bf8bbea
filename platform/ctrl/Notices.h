#pragma once
/// @file Notices.h
/// @brief GUI-wide notices while the program is busy: a wait text ("Loading
/// library definitions from ...") and a request to repaint what is shown.
/// Senders call TNoticeBroadcaster::BroadcastMessage; the main window is the
/// usual receiver (it shows the wait text in its status bar and repaints at
/// once, without letting user input in). Everything runs on the UI thread.

#include "foundation/CStringU.h"

#include <vector>

namespace qctrl {

/// @brief A text to show while the program is busy.
struct TWaitMessage {
    CStringU text;
};

/// @brief A request to repaint the window now (while busy).
struct TRefreshMessage {};

/// @brief Receives the notices; registers itself on construction.
class TNoticeReceiver {
public:
    TNoticeReceiver();
    virtual ~TNoticeReceiver();
    TNoticeReceiver(const TNoticeReceiver&) = delete;
    TNoticeReceiver& operator=(const TNoticeReceiver&) = delete;

    virtual void OnWaitMessage(const TWaitMessage& message) {}
    virtual void OnRefreshMessage(const TRefreshMessage& message) {}
};

/// @brief Hands the notices out (the model's typed messages have their own
/// broadcaster, qor::core::TMessageBroadcaster).
class TNoticeBroadcaster {
public:
    /// @brief Hands the notice to every receiver, first registered first.
    static void BroadcastMessage(const TWaitMessage& message);
    static void BroadcastMessage(const TRefreshMessage& message);

private:
    friend class TNoticeReceiver;
    static std::vector<TNoticeReceiver*>& Receivers();
};

} // namespace qctrl
