/*
 * Maps the section enum to its fixed sidebar data and checks numbers from outside before they
 * become sections.
 */
#include "settings/settings_section.h"

#include <array>

namespace settings {

namespace {

// Indexed by the enum's number, so the rows must stand in the enum's order: ProjectDisplay is 10
// and finds the eleventh row.
constexpr std::array<SectionInfo, section_count> infos{{
    {"profile", "settings.sections.profile", "circle-user"},
    {"general", "settings.sections.general", "sliders-horizontal"},
    {"sessions", "settings.sections.sessions", "monitor-smartphone"},
    {"ai_connections", "settings.sections.ai_connections", "bot"},
    {"billing", "settings.sections.billing", "wallet"},
    {"app", "settings.sections.app", "app-window"},
    {"project", "", "folder-kanban"},
    {"project_images", "settings.sections.project_images", "image"},
    {"project_applications", "settings.sections.project_applications", "app-window"},
    {"project_notifications", "settings.sections.project_notifications", "bell-ring"},
    {"project_display", "settings.sections.project_display", "layout-list"},
    {"project_repository", "settings.sections.project_repository", "code"},
    {"project_servers", "settings.sections.project_servers", "monitor-smartphone"},
    {"project_environment", "settings.sections.project_environment", "key-round"},
}};

}  // namespace

// No range check here: the section must be one of the enum's values, as section_from_number makes
// sure for a plain number.
const SectionInfo& section_info(SettingsSection section) { return infos[static_cast<std::size_t>(section)]; }

std::optional<SettingsSection> section_from_number(int number) {
    // With 14 sections, 13 passes and 14 gives nothing.
    if (number < 0 || number >= section_count) return std::nullopt;
    return static_cast<SettingsSection>(number);
}

}  // namespace settings
