#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "realtime/clock.h"
#include "realtime/pusher/session.h"
#include "sdk/models/realtime.h"
#include "sdk/result.h"

namespace realtime {

// GET /realtime, as the connection task sends it.
using ServerLookup = std::function<QCoro::Task<sdk::Result<sdk::RealtimeGetResult>>()>;

struct ConnectOptions {
    // The service origin, for a reply without url.
    std::function<std::string()> origin;
    std::shared_ptr<Clock> clock = Clock::system();
    // The session's own options (its clock is replaced by `clock`).
    pusher::SessionOptions session;
};

// The connection task: finds the realtime server (retrying with a back-off of 2, 4, 8 … 60 s),
// then runs the Pusher session to its end. A 401 answer to the lookup is reported and ends the
// task; so does the closing of the command channel while it waits.
QCoro::Task<> connect(ServerLookup lookup, pusher::ChannelAuthorizer authorizer, pusher::EventSender events,
                      pusher::CommandReceiver commands, ConnectOptions options = {});

// The WebSocket URL for the key and the server's base URL (the origin when none):
// "https://" -> "wss://", "http://" -> "ws://" (first occurrence each), no trailing "/", then
// "/app/<key>?protocol=7&client=vuro-desktop&version=1.0".
std::string ws_url(const std::string& key, const std::optional<std::string>& url, std::string_view origin);

// The wait after lookup failure number `failures` (counted from 0): 2, 4, 8, 16, 32, 60, 60 … s.
Duration lookup_delay(std::uint32_t failures);

}  // namespace realtime
