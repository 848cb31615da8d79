/*
 * Builds the subscribe frames of the Pusher session, reads presence data out of replies, and keeps
 * the two wait lists around them. ResyncSet shrinks as confirmations arrive; RetryQueue gathers
 * channels to sign again. Neither owns a timer: the caller passes in the time, watches the
 * deadline field and calls expire() or take() when it passes.
 */
#include "realtime/pusher/subscriptions.h"

#include <algorithm>

#include "realtime/pusher/frames.h"

namespace realtime::pusher {

bool ResyncSet::begin(const ChannelSet& joined, Instant now) {
    pending = joined;
    if (pending.empty()) {
        deadline.reset();
        return true;
    }
    deadline = now + std::chrono::seconds(10);
    return false;
}

bool ResyncSet::confirm(const std::string& channel) {
    // Unknown names and repeated confirmations end here, so completion is returned once; after
    // expire() a late confirmation also gives false.
    if (pending.erase(channel) == 0) return false;
    if (pending.empty() && deadline) {
        deadline.reset();
        return true;
    }
    return false;
}

void ResyncSet::expire() {
    pending.clear();
    deadline.reset();
}

void RetryQueue::push(const std::string& channel, Instant now) {
    channels.insert(channel);
    // Only the first push sets the deadline; later ones join that pass without delaying it.
    if (!deadline) deadline = now + backoff;
}

std::vector<std::string> RetryQueue::take() {
    deadline.reset();
    // The doubled wait applies to channels pushed back during this pass: 2, 4, 8, 16, 32, then 60
    // s, since 64 is cut.
    backoff = std::min<Duration>(backoff * 2, std::chrono::seconds(60));
    std::vector<std::string> names(channels.begin(), channels.end());
    channels.clear();
    return names;
}

void RetryQueue::finish_pass() {
    if (channels.empty()) backoff = std::chrono::seconds(2);
}

// The strings are taken by value because the coroutine still needs them after the co_await.
QCoro::Task<SubscribeMessage> subscribe_message(ChannelAuthorizer authorizer, std::string socket_id,
                                                std::string channel) {
    std::optional<sdk::Json> reply;
    if (needs_auth(channel)) {
        auto signed_reply = co_await authorizer(socket_id, channel);
        if (auto* failure = std::get_if<AuthFailure>(&signed_reply)) co_return *failure;
        reply = std::get<sdk::Json>(std::move(signed_reply));
    }
    sdk::Json frame = sdk::Json::object();
    frame["event"] = "pusher:subscribe";
    frame["data"] = subscribe_data(channel, reply);
    co_return frame;
}

MemberMap members_from_subscription(const sdk::Json& data) {
    MemberMap members;
    if (!data.is_object()) return members;
    const auto presence = data.find("presence");
    if (presence == data.end() || !presence->is_object()) return members;
    const auto hash = presence->find("hash");
    if (hash == presence->end() || !hash->is_object()) return members;
    for (const auto& [id, info] : hash->items()) members[id] = info;
    return members;
}

std::optional<std::string> member_user_id(const sdk::Json& data) {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find("user_id");
    if (it == data.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // A numeric 42 becomes "42", the form it would have as a key of the presence hash.
    return it->dump();
}

}  // namespace realtime::pusher
