/*
 * Builds a project's navigation entries in a fixed display order. The board, attributes, members,
 * agents and settings entries are there for any project, while automations, history and roles
 * depend on the abilities, which gives five to eight entries. Reordering the pushes reorders the
 * result.
 */
#include "project_pages/nav_items.h"

#include "abilities.h"

namespace project_pages {

std::vector<shell::NavItem> nav_items(const sdk::Project& project) {
    using shell::ProjectPageKind;
    using shell::ShellRoute;
    const auto can = [&](std::string_view ability) { return abilities::has(project.abilities, ability); };
    // The automations entries carry a web path and no route; the others carry a route and an empty
    // path. A project whose has_automations is missing counts as having none.
    const std::string web = "/p/" + project.slug;
    const auto page = [&](const char* id, const char* icon, ProjectPageKind kind) {
        return shell::NavItem{id, icon, ShellRoute::project_page(project.slug, kind), {}};
    };

    std::vector<shell::NavItem> items;
    items.push_back({"board", "square-kanban", ShellRoute::project(project.slug), {}});
    // One automations entry at most: managing them wins over only running them.
    if (can("automations_manage"))
        items.push_back({"automations", "zap", std::nullopt, web + "/automations"});
    else if (project.has_automations.value_or(false) && can("automations_run"))
        items.push_back({"automations", "zap", std::nullopt, web + "/automations/runs"});
    if (can("history_view")) items.push_back(page("history", "rotate-ccw-clock", ProjectPageKind::History));
    items.push_back(page("attributes", "tag", ProjectPageKind::Attributes));
    items.push_back(page("members", "users", ProjectPageKind::Members));
    items.push_back(page("agents", "bot", ProjectPageKind::Agents));
    if (can("settings_view")) items.push_back(page("roles", "shield", ProjectPageKind::Roles));
    items.push_back({"settings", "settings", ShellRoute::project_settings(project.slug), {}});
    return items;
}

}  // namespace project_pages
