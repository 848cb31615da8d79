#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "realtime/clock.h"
#include "realtime/pusher/subscriptions.h"

namespace realtime {

// Where and how channels are signed: POST <origin>/api/broadcasting/auth with the bearer
// token. The request does not go through the ApiClient: none of its other headers, time-outs
// or retries apply.
struct AuthorizerConfig {
    // The service origin (no trailing "/"), read at every call.
    std::function<std::string()> origin;
    // The current API token, read at every call; nothing when signed out.
    std::function<std::optional<std::string>()> token;
    std::shared_ptr<Clock> clock = Clock::system();
    // A signing that has not answered by then fails like a transport failure (with retry).
    Duration timeout = std::chrono::seconds(15);
};

// The shared callable that the session calls for private and presence channels.
pusher::ChannelAuthorizer channel_authorizer(AuthorizerConfig config);

// One signing request. Every failure is reported once under "sign the <channel> channel".
QCoro::Task<pusher::AuthResult> authorize_channel(std::string origin, std::string socket_id, std::string channel,
                                                  std::optional<std::string> token, std::shared_ptr<Clock> clock,
                                                  Duration timeout);

}  // namespace realtime
