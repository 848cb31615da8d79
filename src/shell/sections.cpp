/*
 * Turns a project's abilities into the ordered section lists of its settings. Both branches put at
 * least one entry in the project group, which first() relies on when it calls front().
 */
#include "shell/sections.h"

#include "abilities.h"

namespace shell::section {

AllowedSections allowed_sections(const sdk::Project& project) {
    const auto has = [&](std::string_view name) { return abilities::has(project.abilities, name); };
    AllowedSections out;
    const bool repository = has("repository_github") || has("repository_ssh");
    if (has("settings_view")) {
        out.project.push_back(section::project);
        // Applications before images: the sidebar's order.
        if (project.is_owner) out.project.push_back(project_applications);
        out.project.insert(out.project.end(), {project_images, project_notifications, project_display});
        if (repository) out.development.push_back(project_repository);
        if (has("automations_manage")) out.development.push_back(project_servers);
        if (has("settings_manage")) out.development.push_back(project_environment);
    } else {
        // Without settings_view the settings open at notifications, the first entry here; servers
        // and environment are not offered, whatever the other abilities.
        out.project = {project_notifications, project_display};
        if (repository) out.development.push_back(project_repository);
    }
    return out;
}

}  // namespace shell::section
