#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "realtime/channel.h"
#include "realtime/clock.h"
#include "realtime/pusher/subscriptions.h"
#include "realtime/values.h"

namespace realtime::pusher {

using CommandReceiver = Receiver<RealtimeCommand>;
using EventSender = Sender<RealtimeEvent>;

struct SessionOptions {
    std::shared_ptr<Clock> clock = Clock::system();
    // An opening that has not finished by then counts as a failed one.
    Duration open_timeout = std::chrono::seconds(15);
    // Where each turn of the event loop starts polling its four sources (given 4, returns
    // 0..3); random unless a test fixes it.
    std::function<std::size_t(std::size_t)> pick_start;
};

// The client side of the Pusher protocol, version 7, over one WebSocket at a time: opens,
// keeps alive, reconnects with back-off, carries out the hub's commands and reports what
// happens as events. Runs on the calling thread's event loop and returns when the command
// channel is closed.
QCoro::Task<> run(std::string url, ChannelAuthorizer authorizer, CommandReceiver commands, EventSender events,
                  SessionOptions options = {});

// The wait before connection attempt number `attempts` (counted from 0) after a failure:
// 1, 2, 4, 8, 16, then 30 s.
Duration reconnect_delay(std::uint32_t attempts);

}  // namespace realtime::pusher
