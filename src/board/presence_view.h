#pragma once

// Who is present where on the board: the people and agents gathered from the board's presence
// (the signed-in user left out), and those in one task, as the cards show them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/model.h"
#include "sdk/models/people.h"

namespace presence {

enum class State : std::uint8_t { Active = 0, Away = 1, Agent = 2 };

struct PresentPerson {
    sdk::UserBrief user;
    std::optional<std::string> task_id;
    State state = State::Active;
};

using Agents = std::map<std::string, std::vector<sdk::UserBrief>>;

// Every viewer but `self`, with their task and away flag, then every agent once (its first task
// in task id order wins).
std::vector<PresentPerson> people_on_board(const std::vector<sdk::UserBrief>& viewers,
                                           const std::map<std::string, board::PeerPresence>& peers,
                                           const Agents& agents, const std::optional<std::string>& self);

// The people of `everyone` in the task, then the agents listed for it.
std::vector<PresentPerson> people_in_task(const std::vector<PresentPerson>& everyone, const Agents& agents,
                                          const std::string& task_id);

// The element id of a card's avatar row: "in-task-" and the ids joined with "-".
std::string row_id(const std::vector<PresentPerson>& people);
// The row's tooltip: every display label, joined with ", ".
std::string labels(const std::vector<PresentPerson>& people);

}  // namespace presence
