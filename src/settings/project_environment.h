#pragma once

// What the environment page derives from a project's environment file and its records: the key
// names the agents' keys card offers, the line of an agent's request and an agent's label.
//
//   project_environment::file_keys("export  A=1\r\nB = 2\n# C=3\nA=4\nNOTE")   // {"A", "B"}
//   project_environment::toggled_keys({"A", "B", "A"}, "A", false)           // {"B"}

#include <string>
#include <string_view>
#include <vector>

#include "sdk/models/environment.h"

namespace settings::project_environment {

// The key names the file defines, each once, in the order of their first line. A line counts when,
// trimmed of white space (Unicode's) and of one leading "export " (one ASCII space, nothing more
// trimmed), it holds a "=" with a non-empty name before it that does not begin with "#"; the name
// is trimmed again. Values are never read.
std::vector<std::string> file_keys(std::string_view content);

// An agent's new list after a click on `key`'s box: every entry equal to `key` taken out (the
// others, keys the file no longer defines too, kept in order), `key` appended when ticked.
std::vector<std::string> toggled_keys(const std::vector<std::string>& from, const std::string& key, bool ticked);

// "@username", or the name when the agent has no username.
std::string agent_label(const sdk::ProjectEnvironmentGetResultAgent& agent);

// The request's line after the agent's name, translated: the change text for "env_change", else
// the asks text, a space and the keys joined with ", ".
std::string request_text(const sdk::ProjectEnvironmentGetResultRequest& request);

// The text a string holds without Unicode white space at either end (UTF-8; a byte sequence that
// is not UTF-8 counts as text).
std::string_view trim_white(std::string_view text);

}  // namespace settings::project_environment
