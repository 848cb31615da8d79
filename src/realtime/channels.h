#pragma once

#include <string>
#include <string_view>

#include <QPointer>

#include "realtime/hub.h"

namespace realtime {

// The channels of the service.
inline constexpr std::string_view deploys_channel = "deploys";
// "private-users.<user id>"
std::string user_channel(std::string_view user_id);
// "presence-projects.<project id>" (the project's id, not its slug)
std::string project_channel(std::string_view project_id);
// "presence-projects.<project id>.tasks.<task id>"
std::string task_channel(std::string_view project_id, std::string_view task_id);

// A received client event's name without its "client-" prefix (other names unchanged).
std::string_view without_client_prefix(std::string_view event);

// One counted join of a channel, left when this is destroyed or `leave` is called: the usual
// way for a model to hold its channel for its own lifetime.
//
//   project_join_ = realtime::ChannelJoin(realtime::project_channel(project.id));
class ChannelJoin {
public:
    ChannelJoin() = default;
    // Joins on `hub`, or on the global hub when none is given.
    explicit ChannelJoin(std::string channel, Realtime* hub = nullptr);
    ChannelJoin(ChannelJoin&& other) noexcept;
    ChannelJoin& operator=(ChannelJoin&& other) noexcept;
    ChannelJoin(const ChannelJoin&) = delete;
    ChannelJoin& operator=(const ChannelJoin&) = delete;
    ~ChannelJoin() { leave(); }

    const std::string& channel() const { return channel_; }
    bool joined() const { return joined_; }
    // Takes the join back (once).
    void leave();

private:
    QPointer<Realtime> hub_;
    std::string channel_;
    bool joined_ = false;
};

}  // namespace realtime
