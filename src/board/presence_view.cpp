#include "board/presence_view.h"

#include <set>

namespace presence {

std::vector<PresentPerson> people_on_board(const std::vector<sdk::UserBrief>& viewers,
                                           const std::map<std::string, board::PeerPresence>& peers,
                                           const Agents& agents, const std::optional<std::string>& self) {
    std::vector<PresentPerson> out;
    for (const sdk::UserBrief& viewer : viewers) {
        if (self && viewer.id == *self) continue;
        PresentPerson person{viewer, std::nullopt, State::Active};
        if (const auto peer = peers.find(viewer.id); peer != peers.end()) {
            person.task_id = peer->second.task_id;
            if (peer->second.away) person.state = State::Away;
        }
        out.push_back(std::move(person));
    }
    std::set<std::string> seen;
    for (const auto& [task_id, list] : agents) {
        for (const sdk::UserBrief& agent : list) {
            if (!seen.insert(agent.id).second) continue;
            out.push_back({agent, task_id, State::Agent});
        }
    }
    return out;
}

std::vector<PresentPerson> people_in_task(const std::vector<PresentPerson>& everyone, const Agents& agents,
                                          const std::string& task_id) {
    std::vector<PresentPerson> out;
    for (const PresentPerson& person : everyone) {
        if (!person.user.is_agent && person.state != State::Agent && person.task_id == task_id) out.push_back(person);
    }
    if (const auto listed = agents.find(task_id); listed != agents.end()) {
        for (const sdk::UserBrief& agent : listed->second) out.push_back({agent, task_id, State::Agent});
    }
    return out;
}

std::string row_id(const std::vector<PresentPerson>& people) {
    std::string out = "in-task-";
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (i > 0) out += '-';
        out += people[i].user.id;
    }
    return out;
}

std::string labels(const std::vector<PresentPerson>& people) {
    std::string out;
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (i > 0) out += ", ";
        out += people[i].user.display_label();
    }
    return out;
}

}  // namespace presence
