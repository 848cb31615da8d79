#pragma once

// The few card rules the board applies itself, wherever a task is shown (cards, list and table
// rows): the short id.

#include <string>
#include <string_view>

namespace card {

// The first 8 characters (code points) of a task id in upper case.
std::string short_id(std::string_view task_id);

}  // namespace card
