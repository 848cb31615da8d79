#pragma once

// What the settings view passes on from two of its project sections. The view makes one relay
// per section when it opens the section and holds it as long as the section lives.
//
//   display_section.on_value = settings_relays::DisplayRelay{
//       .project_copy = [view] { return view->project_copy(); },
//       .write = [](sdk::Project& project, std::uint8_t value) { ... the section's field ... },
//       .emit = [view](const std::string& key, std::uint8_t value) { view->display_changed(key, value); },
//       .captured = key};
//   project_section.on_flag = settings_relays::FlagRelay{.on_false = ..., .on_true = ...};

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/models/project.h"

namespace settings_relays {

// The display section's value (one byte): written into the view's project copy when it holds
// one, then emitted with the text captured when the section was opened.
struct DisplayRelay {
    std::function<sdk::Project*()> project_copy;  // null when the view holds none
    std::function<void(sdk::Project&, std::uint8_t)> write;
    std::function<void(const std::string&, std::uint8_t)> emit;
    std::string captured;

    void operator()(std::uint8_t value) const;
};

// The project section's flag: one of two events without data.
struct FlagRelay {
    std::function<void()> on_false;
    std::function<void()> on_true;

    void operator()(bool flag) const;
};

}  // namespace settings_relays
