// The reader and writer of the records in project_agents.h, compiled once here.
#include "sdk/models/project_agents.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectAgentsListResult> = sdk::record("ProjectAgentsListResult",
    sdk::required("agents", &ProjectAgentsListResult::agents),
    sdk::required("members", &ProjectAgentsListResult::members),
    sdk::required("can_manage", &ProjectAgentsListResult::can_manage));

// Describes one toolchain on offer. It shares no key with AgentToolchain below, so a chosen option
// has to be copied into that record member by member before it is saved.
template <>
constexpr auto record_table<ProjectAgentsOptionsResultToolchain> = sdk::record("ProjectAgentsOptionsResultToolchain",
    sdk::required("value", &ProjectAgentsOptionsResultToolchain::value),
    sdk::required("label", &ProjectAgentsOptionsResultToolchain::label),
    sdk::required("default_version", &ProjectAgentsOptionsResultToolchain::default_version));

// builtin_tools is read as plain strings, so a tool that AgentBuiltinTool does not know keeps its
// text. SaveAgentRequest takes the enum instead, and a caller has to convert between the two.
template <>
constexpr auto record_table<ProjectAgentsOptionsResult> = sdk::record("ProjectAgentsOptionsResult",
    sdk::required("connections", &ProjectAgentsOptionsResult::connections),
    sdk::required("colors", &ProjectAgentsOptionsResult::colors),
    sdk::required("toolchains", &ProjectAgentsOptionsResult::toolchains),
    sdk::required("builtin_tools", &ProjectAgentsOptionsResult::builtin_tools),
    sdk::required("repository_connected", &ProjectAgentsOptionsResult::repository_connected));

// The element type of SaveAgentRequest::toolchains. Both keys are required, so an entry names its
// tool and its version together.
template <>
constexpr auto record_table<AgentToolchain> = sdk::record("AgentToolchain",
    sdk::required("tool", &AgentToolchain::tool),
    sdk::required("version", &AgentToolchain::version));

// Name, color and ai_connection_id are written even when the caller wants to change something
// else, and a string left at its default goes out as "". Fill these three first. The other eleven
// are left out while unset: builtin_tools holding Bash and Web gives ["bash","web"], an empty list
// gives [], and no value gives no key.
template <>
constexpr auto record_table<SaveAgentRequest> = sdk::record("SaveAgentRequest",
    sdk::required("name", &SaveAgentRequest::name),
    sdk::optional("username", &SaveAgentRequest::username),
    sdk::required("color", &SaveAgentRequest::color),
    sdk::required("ai_connection_id", &SaveAgentRequest::ai_connection_id),
    sdk::optional("model", &SaveAgentRequest::model),
    sdk::optional("effort", &SaveAgentRequest::effort),
    sdk::optional("wake_after_vacation", &SaveAgentRequest::wake_after_vacation),
    sdk::optional("max_turns", &SaveAgentRequest::max_turns),
    sdk::optional("instructions", &SaveAgentRequest::instructions),
    sdk::optional("toolchains", &SaveAgentRequest::toolchains),
    sdk::optional("setup_script", &SaveAgentRequest::setup_script),
    sdk::optional("stop_on_setup_failure", &SaveAgentRequest::stop_on_setup_failure),
    sdk::optional("writable_paths", &SaveAgentRequest::writable_paths),
    sdk::optional("builtin_tools", &SaveAgentRequest::builtin_tools));

// The readers and writers.

VURO_SDK_CODEC(ProjectAgentsListResult)
VURO_SDK_CODEC(ProjectAgentsOptionsResultToolchain)
VURO_SDK_CODEC(ProjectAgentsOptionsResult)
VURO_SDK_CODEC(AgentToolchain)
VURO_SDK_CODEC(SaveAgentRequest)
VURO_SDK_VALUE_CODEC(AgentEffort)
VURO_SDK_VALUE_CODEC(AgentBuiltinTool)

}  // namespace sdk
