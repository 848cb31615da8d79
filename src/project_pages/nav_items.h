#pragma once

// The rail's entries of a project: the board, the automations on the web, the history, the
// attributes, members, agents and roles pages and the settings, each present only when the
// user's abilities in the project allow it.
//
//   for (const auto& item : project_pages::nav_items(project)) ...   // 5 to 8 entries, in order

#include <vector>

#include "sdk/models/project.h"
#include "shell/shell.h"

namespace project_pages {

// The entries in display order, from the project's slug, abilities and `has_automations`.
std::vector<shell::NavItem> nav_items(const sdk::Project& project);

}  // namespace project_pages
