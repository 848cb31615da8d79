#pragma once

// The colours a user picks from for a column or a project, in swatch order. A chosen colour is
// stored as its exact text, so these texts are what the service keeps: never reword them.

#include <array>
#include <string_view>

namespace kit {

inline constexpr std::array<std::string_view, 12> swatch_palette{"#E8DEF8", "#6750A4", "#3984FF", "#00A7D4",
                                                                 "#16A878", "#8BC34A", "#F6B100", "#E9781B",
                                                                 "#D73A69", "#B3261E", "#79747E", "#1C1B1F"};

}  // namespace kit
