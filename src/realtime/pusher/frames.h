#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/json.h"

namespace realtime::pusher {

// A received frame, read leniently: nothing in a frame is trusted.
struct Frame {
    std::string event;                   // empty when missing or not a string
    std::optional<std::string> channel;  // only when a string
    sdk::Json data;                      // see decode_data
};

// `data` of a received frame: a string is parsed as JSON text (null when it does not parse);
// any other value is taken as it is; a missing member is null.
sdk::Json decode_data(const sdk::Json* member);

// Reads one text message; nothing when the text is not JSON.
std::optional<Frame> read_frame(std::string_view text);

// Frames sent, as compact JSON text with the members in protocol order.
std::string ping_frame();
std::string pong_frame();
std::string unsubscribe_frame(const std::string& channel);
std::string client_event_frame(const std::string& channel, const std::string& event, const sdk::Json& data);
std::string subscribe_frame(const sdk::Json& data);

// The `data` of "pusher:subscribe": `channel` first, then every member of an object reply of
// the authoriser in its order (a `channel` in the reply replaces the name in first place).
sdk::Json subscribe_data(const std::string& channel, const std::optional<sdk::Json>& auth_reply);

// Whether the channel needs a signature before it is joined.
bool needs_auth(std::string_view channel);

}  // namespace realtime::pusher
