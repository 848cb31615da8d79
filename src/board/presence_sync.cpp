// The board's channel and who is on it: joining, announcing this user's open task, and the
// agents at work in each task.

#include "board/model.h"
#include "view_failure.h"
#include "sdk/api/project_presence.h"
#include "sdk/record_table.h"

namespace board {

void Board::join_channel(const std::string& name) {
    if (channel_ == name) return;
    if (!services_.hub) {
        channel_ = name;
        return;
    }
    // A channel joined under another name is left first, or the board would keep it forever.
    if (channel_) services_.hub->unsubscribe(*channel_);
    channel_ = name;
    services_.hub->subscribe(name);
    if (!subscription_) {
        subscription_ = services_.hub->follow(this, [this](const realtime::RealtimeEvent& event) { handle_event(event); });
    }
}

void Board::load_presence() {
    send(sdk::project_presence::list_call(project_key_), [this](Reply reply) {
        auto agents = sdk::from_member<sdk::MapOrList<std::vector<sdk::UserBrief>>>(reply, "agents");
        if (!agents) {
            view_failure::handle(agents.error(), {.report = view_failure::Report::api("load who is in the tasks")});
            return;
        }
        agents_ = std::map<std::string, std::vector<sdk::UserBrief>>(agents->begin(), agents->end());
        notify();
    });
}

void Board::set_presence(std::optional<std::string> task_id, bool away) {
    if (away == away_ && task_id == own_task_) return;
    own_task_ = std::move(task_id);
    away_ = away;
    announce_presence();
}

void Board::announce_presence() {
    if (!channel_ || !services_.hub) return;
    const auto user = services_.user_id();
    if (!user) return;
    sdk::Json message = sdk::Json::object();
    message["id"] = *user;
    message["task_id"] = own_task_ ? sdk::Json(*own_task_) : sdk::Json(nullptr);
    message["status"] = away_ ? "away" : "active";
    services_.hub->trigger(*channel_, "presence", std::move(message));
}

}  // namespace board
