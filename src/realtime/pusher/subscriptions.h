#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "realtime/clock.h"
#include "realtime/values.h"
#include "sdk/json.h"

namespace realtime::pusher {

// The authoriser gave no signature; `retry` tells whether trying the channel again later may help.
struct AuthFailure {
    bool retry = false;
    bool operator==(const AuthFailure&) const = default;
};
// The authoriser's reply value (normally an object with "auth", and "channel_data" for
// presence channels), or a failure.
using AuthResult = std::variant<sdk::Json, AuthFailure>;

// Signs a private or presence channel for a socket id. Called and awaited on the connection's
// thread, one call at a time.
using ChannelAuthorizer = std::function<QCoro::Task<AuthResult>(std::string socket_id, std::string channel)>;

// Byte-ordered channel names (std::string compares as unsigned bytes).
using ChannelSet = std::set<std::string>;

// Channels still to be confirmed after a reconnection, and the moment to give up waiting.
struct ResyncSet {
    ChannelSet pending;
    std::optional<Instant> deadline;

    // Starts waiting for every joined channel; returns whether there is none (the caller then
    // reports the resync at once).
    bool begin(const ChannelSet& joined, Instant now);
    // Returns whether this confirmation completed the resync.
    bool confirm(const std::string& channel);
    // The deadline passed: forget what is left.
    void expire();
};

// Channels whose signing failed with the retry flag, tried again together at the deadline.
struct RetryQueue {
    std::optional<Instant> deadline;
    ChannelSet channels;
    Duration backoff = std::chrono::seconds(2);

    void push(const std::string& channel, Instant now);
    // The deadline passed: clears it, doubles the back-off (at most 60 s) and hands out every
    // name, leaving the set empty.
    std::vector<std::string> take();
    // After a pass: an empty set starts the back-off again at 2 s.
    void finish_pass();
};

// The complete "pusher:subscribe" frame for the channel, signed first when the channel needs it.
using SubscribeMessage = std::variant<sdk::Json, AuthFailure>;
QCoro::Task<SubscribeMessage> subscribe_message(ChannelAuthorizer authorizer, std::string socket_id,
                                                std::string channel);

// The members in /presence/hash of a subscription_succeeded frame's data (empty otherwise).
MemberMap members_from_subscription(const sdk::Json& data);
// The user id of a member event's data: a string as it is, any other value as compact JSON;
// nothing when data is not an object or has no user_id.
std::optional<std::string> member_user_id(const sdk::Json& data);

}  // namespace realtime::pusher
