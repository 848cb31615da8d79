#pragma once

// A project's AI agents: the list (free JSON objects read by pointer), the choices for setting one
// up, and the body that saves an agent's settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/enums.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/ai_connections.h"
#include "sdk/record_table.h"

namespace sdk {

// How deeply an agent thinks; no value at all is the default effort.
struct AgentEffort : StringEnum<AgentEffort> {
    enum Value : std::uint16_t { Low, Medium, High, Xhigh, Max, Unrecognized };
    static constexpr std::array<std::string_view, 5> wire_names{"low", "medium", "high", "xhigh", "max"};
    using StringEnum::StringEnum;
};

// A built-in capability beyond reading, searching and editing files.
struct AgentBuiltinTool : StringEnum<AgentBuiltinTool> {
    enum Value : std::uint16_t { Bash, Web, Subagents, Todos, Unrecognized };
    static constexpr std::array<std::string_view, 4> wire_names{"bash", "web", "subagents", "todos"};
    using StringEnum::StringEnum;
};

struct ProjectAgentsListResult {
    std::vector<MapOrList<Json>> agents;   // one object per agent, all its members
    std::vector<MapOrList<Json>> members;
    bool can_manage = false;
};

struct ProjectAgentsOptionsResultToolchain {
    std::string value;
    std::string label;
    std::string default_version;

    using R = ProjectAgentsOptionsResultToolchain;
    bool operator==(const R&) const = default;
};

struct ProjectAgentsOptionsResult {
    std::vector<AiConnection> connections;
    std::vector<std::string> colors;
    std::vector<ProjectAgentsOptionsResultToolchain> toolchains;
    std::vector<std::string> builtin_tools;  // wire values of AgentBuiltinTool, kept as sent
    bool repository_connected = false;
};

struct AgentToolchain {
    std::string tool;
    std::string version;
};

// Body of PATCH /p/{project}/agents/{agent}. An empty list is sent as []; only an absent one is
// left out.
struct SaveAgentRequest {
    std::string name;
    std::optional<std::string> username;
    std::string color;
    std::string ai_connection_id;
    std::optional<std::string> model;
    std::optional<AgentEffort> effort;
    std::optional<bool> wake_after_vacation;
    std::optional<std::int64_t> max_turns;
    std::optional<std::string> instructions;
    std::optional<std::vector<AgentToolchain>> toolchains;
    std::optional<std::string> setup_script;
    std::optional<bool> stop_on_setup_failure;
    std::optional<std::vector<std::string>> writable_paths;
    std::optional<std::vector<AgentBuiltinTool>> builtin_tools;
};

// Read and written by sdk/models/project_agents.cpp.
VURO_SDK_EXTERN_CODEC(ProjectAgentsListResult)
VURO_SDK_EXTERN_CODEC(ProjectAgentsOptionsResultToolchain)
VURO_SDK_EXTERN_CODEC(ProjectAgentsOptionsResult)
VURO_SDK_EXTERN_CODEC(AgentToolchain)
VURO_SDK_EXTERN_CODEC(SaveAgentRequest)
VURO_SDK_EXTERN_VALUE_CODEC(AgentEffort)
VURO_SDK_EXTERN_VALUE_CODEC(AgentBuiltinTool)

}  // namespace sdk
