/*
 * Builds the channel names and ties one hub subscription to the life of a ChannelJoin, whose
 * joined_ flag marks which object still owes the unsubscribe.
 */
#include "realtime/channels.h"

namespace realtime {

std::string user_channel(std::string_view user_id) { return "private-users." + std::string(user_id); }

std::string project_channel(std::string_view project_id) { return "presence-projects." + std::string(project_id); }

std::string task_channel(std::string_view project_id, std::string_view task_id) {
    return project_channel(project_id) + ".tasks." + std::string(task_id);
}

std::string_view without_client_prefix(std::string_view event) {
    constexpr std::string_view prefix = "client-";
    // The result points into event's characters, so it must not outlive them.
    return event.starts_with(prefix) ? event.substr(prefix.size()) : event;
}

ChannelJoin::ChannelJoin(std::string channel, Realtime* hub)
    : hub_(hub ? hub : &Realtime::global()), channel_(std::move(channel)), joined_(true) {
    hub_->subscribe(channel_);
}

// Clearing other.joined_ keeps the moved-from object from unsubscribing in its destructor.
ChannelJoin::ChannelJoin(ChannelJoin&& other) noexcept
    : hub_(std::move(other.hub_)), channel_(std::move(other.channel_)), joined_(std::exchange(other.joined_, false)) {}

ChannelJoin& ChannelJoin::operator=(ChannelJoin&& other) noexcept {
    if (this != &other) {
        // Leaves first, while hub_ and channel_ still name the old join.
        leave();
        hub_ = std::move(other.hub_);
        channel_ = std::move(other.channel_);
        joined_ = std::exchange(other.joined_, false);
    }
    return *this;
}

void ChannelJoin::leave() {
    if (!std::exchange(joined_, false)) return;
    // hub_ turns null once the hub is destroyed, and then there is nothing to leave.
    if (hub_) hub_->unsubscribe(channel_);
}

}  // namespace realtime
