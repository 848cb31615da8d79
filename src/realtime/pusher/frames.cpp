/*
 * Turns Pusher protocol text into Frame values and builds the frames the client sends. Parsing
 * runs without exceptions: bad input gives nullopt, null or an empty field. Each outgoing frame
 * ends in dump, and subscribe_data merges the authoriser's reply into the payload that
 * subscribe_frame wraps.
 */
#include "realtime/pusher/frames.h"

namespace realtime::pusher {

sdk::Json decode_data(const sdk::Json* member) {
    if (!member) return nullptr;
    // A string holding {"a":1} becomes an object, while the bare word hello does not parse and
    // becomes null. Only one level of string is unwrapped.
    if (member->is_string()) {
        auto parsed = sdk::Json::parse(member->get_ref<const std::string&>(), nullptr, /*allow_exceptions=*/false);
        return parsed.is_discarded() ? sdk::Json(nullptr) : parsed;
    }
    return *member;
}

std::optional<Frame> read_frame(std::string_view text) {
    auto value = sdk::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    Frame frame;
    // Valid JSON such as 42 or [] still gives a frame, with an empty event and no channel; nullopt
    // is kept for text that is not JSON.
    if (!value.is_object()) {
        frame.data = nullptr;
        return frame;
    }
    if (auto it = value.find("event"); it != value.end() && it->is_string()) frame.event = it->get<std::string>();
    if (auto it = value.find("channel"); it != value.end() && it->is_string()) frame.channel = it->get<std::string>();
    auto it = value.find("data");
    frame.data = decode_data(it == value.end() ? nullptr : &*it);
    return frame;
}

namespace {
std::string dump(const sdk::Json& value) {
    // Invalid UTF-8 is replaced instead of making dump throw, so a bad channel name or payload
    // still yields a frame.
    return value.dump(-1, ' ', false, sdk::Json::error_handler_t::replace);
}
}  // namespace

std::string ping_frame() {
    return dump(sdk::Json{{"event", "pusher:ping"}, {"data", sdk::Json::object()}});
}

std::string pong_frame() {
    return dump(sdk::Json{{"event", "pusher:pong"}, {"data", sdk::Json::object()}});
}

std::string unsubscribe_frame(const std::string& channel) {
    return dump(sdk::Json{{"event", "pusher:unsubscribe"}, {"data", sdk::Json{{"channel", channel}}}});
}

std::string client_event_frame(const std::string& channel, const std::string& event, const sdk::Json& data) {
    sdk::Json frame = sdk::Json::object();
    frame["event"] = "client-" + event;
    frame["channel"] = channel;
    frame["data"] = data;
    return dump(frame);
}

std::string subscribe_frame(const sdk::Json& data) {
    sdk::Json frame = sdk::Json::object();
    frame["event"] = "pusher:subscribe";
    frame["data"] = data;
    return dump(frame);
}

sdk::Json subscribe_data(const std::string& channel, const std::optional<sdk::Json>& auth_reply) {
    sdk::Json data = sdk::Json::object();
    data["channel"] = channel;
    if (auth_reply && auth_reply->is_object()) {
        // ordered_json keeps the first place of a key that is assigned again.
        for (const auto& [key, value] : auth_reply->items()) data[key] = value;
    }
    return data;
}

bool needs_auth(std::string_view channel) {
    // Matches the prefix only: presence-projects.7 needs a signature, deploys does not.
    return channel.starts_with("private-") || channel.starts_with("presence-");
}

}  // namespace realtime::pusher
