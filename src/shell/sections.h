#pragma once

// Which settings sections a project offers its user, from the user's abilities there, in the
// order the settings sidebar lists them: the project group, then the development group.
//
//   const auto offered = section::allowed_sections(project);
//   shell.navigate(...)   // a project's settings open at offered.project.front()

#include <cstdint>
#include <vector>

#include "sdk/models/project.h"
#include "shell/route.h"

namespace shell::section {

// The project sections, numbered after the account ones.
inline constexpr std::uint8_t project = 6;
inline constexpr std::uint8_t project_images = 7;
inline constexpr std::uint8_t project_applications = 8;
inline constexpr std::uint8_t project_notifications = 9;
inline constexpr std::uint8_t project_display = 10;
inline constexpr std::uint8_t project_repository = 11;
inline constexpr std::uint8_t project_servers = 12;
inline constexpr std::uint8_t project_environment = 13;

struct AllowedSections {
    std::vector<std::uint8_t> project;      // never empty
    std::vector<std::uint8_t> development;  // may be empty

    // The section a project's settings open at.
    std::uint8_t first() const { return project.front(); }
    bool operator==(const AllowedSections&) const = default;
};

AllowedSections allowed_sections(const sdk::Project& project);

}  // namespace shell::section
