#pragma once

// A project's environment file, the keys each agent may use, and the agents' open requests.

#include <optional>
#include <string>
#include <vector>

#include "sdk/map_or_list.h"
#include "sdk/models/dashboard.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectEnvironmentGetResultEnvironment {
    std::string path;
    bool shared_with_all_agents = false;
    std::string content;

    using R = ProjectEnvironmentGetResultEnvironment;
    bool operator==(const R&) const = default;
};

struct ProjectEnvironmentGetResultAgent {
    std::string id;
    std::string name;
    std::optional<std::string> username;
    std::vector<std::string> env_keys;

    using R = ProjectEnvironmentGetResultAgent;
    bool operator==(const R&) const = default;
};

struct ProjectEnvironmentGetResultRequest {
    std::string id;
    std::string agent;
    std::string kind;  // free text
    std::vector<std::string> keys;
    MapOrList<std::string> variables;
    std::optional<std::string> reason;
    std::optional<DashboardGetResultAgentRunTask> task;
    std::optional<std::string> created_at;  // the service's text, not parsed
};

struct ProjectEnvironmentGetResult {
    ProjectEnvironmentGetResultEnvironment environment;
    std::vector<ProjectEnvironmentGetResultAgent> agents;
    std::vector<ProjectEnvironmentGetResultRequest> requests;
};

// Body of PUT /p/{project}/environment.
struct UpdateEnvironmentRequest {
    std::string path;
    std::optional<bool> shared_with_all_agents;
    std::optional<std::string> content;
};

// Body of PUT /p/{project}/environment/agents/{agent}: the whole list the agent is to hold.
struct AgentEnvKeys {
    std::vector<std::string> env_keys;
};

// Read and written by sdk/models/environment.cpp.
VURO_SDK_EXTERN_CODEC(ProjectEnvironmentGetResultEnvironment)
VURO_SDK_EXTERN_CODEC(ProjectEnvironmentGetResultAgent)
VURO_SDK_EXTERN_CODEC(ProjectEnvironmentGetResultRequest)
VURO_SDK_EXTERN_CODEC(ProjectEnvironmentGetResult)
VURO_SDK_EXTERN_CODEC(UpdateEnvironmentRequest)
VURO_SDK_EXTERN_CODEC(AgentEnvKeys)

}  // namespace sdk
