#pragma once

// The sections of the settings page, in the sidebar's order: six of the account and this app,
// then eight of a project, offered only with a project. The numbers are the ones the shell's
// routes carry (shell::section).
//
//   const auto& info = settings::section_info(settings::SettingsSection::General);
//   info.id      // "general": the sidebar entry is "settings-general"
//   info.label   // "settings.sections.general"

#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

enum class SettingsSection : std::uint8_t {
    Profile = 0,
    General = 1,
    Sessions = 2,
    AiConnections = 3,
    Billing = 4,
    App = 5,
    Project = 6,
    ProjectImages = 7,
    ProjectApplications = 8,
    ProjectNotifications = 9,
    ProjectDisplay = 10,
    ProjectRepository = 11,
    ProjectServers = 12,
    ProjectEnvironment = 13,
};

inline constexpr int section_count = 14;

struct SectionInfo {
    std::string_view id;     // the sidebar entry's id after "settings-"
    std::string_view label;  // the label key; empty for Project, which shows the project's name
    std::string_view icon;   // a name of the icon set
};

const SectionInfo& section_info(SettingsSection section);

// The section of a route's number; nothing past the last one.
std::optional<SettingsSection> section_from_number(int number);

// Project or later.
inline bool is_project_section(SettingsSection section) { return section >= SettingsSection::Project; }

}  // namespace settings
