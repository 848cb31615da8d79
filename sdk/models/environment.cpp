// The reader and writer of the records in environment.h, compiled once here.
#include "sdk/models/environment.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectEnvironmentGetResultEnvironment> = sdk::record("ProjectEnvironmentGetResultEnvironment",
    sdk::required("path", &ProjectEnvironmentGetResultEnvironment::path),
    sdk::required("shared_with_all_agents", &ProjectEnvironmentGetResultEnvironment::shared_with_all_agents),
    sdk::required("content", &ProjectEnvironmentGetResultEnvironment::content));

// The username may be missing, but name and env_keys may not, so an agent without any keys is
// expected to send an empty env_keys.
template <>
constexpr auto record_table<ProjectEnvironmentGetResultAgent> = sdk::record("ProjectEnvironmentGetResultAgent",
    sdk::required("id", &ProjectEnvironmentGetResultAgent::id),
    sdk::required("name", &ProjectEnvironmentGetResultAgent::name),
    sdk::optional("username", &ProjectEnvironmentGetResultAgent::username),
    sdk::required("env_keys", &ProjectEnvironmentGetResultAgent::env_keys));

// Both "keys" and "variables" are required whatever the kind, so a request that uses just one of
// them must still carry the other. The reason, task and created_at may be missing, and code that
// shows a request has to cope without them.
template <>
constexpr auto record_table<ProjectEnvironmentGetResultRequest> = sdk::record("ProjectEnvironmentGetResultRequest",
    sdk::required("id", &ProjectEnvironmentGetResultRequest::id),
    sdk::required("agent", &ProjectEnvironmentGetResultRequest::agent),
    sdk::required("kind", &ProjectEnvironmentGetResultRequest::kind),
    sdk::required("keys", &ProjectEnvironmentGetResultRequest::keys),
    sdk::required("variables", &ProjectEnvironmentGetResultRequest::variables),
    sdk::optional("reason", &ProjectEnvironmentGetResultRequest::reason),
    sdk::optional("task", &ProjectEnvironmentGetResultRequest::task),
    sdk::optional("created_at", &ProjectEnvironmentGetResultRequest::created_at));

// The environment object is required even when there are no agents or requests, and those two are
// then expected as empty rather than left out.
template <>
constexpr auto record_table<ProjectEnvironmentGetResult> = sdk::record("ProjectEnvironmentGetResult",
    sdk::required("environment", &ProjectEnvironmentGetResult::environment),
    sdk::required("agents", &ProjectEnvironmentGetResult::agents),
    sdk::required("requests", &ProjectEnvironmentGetResult::requests));

// The path goes out with every update, while the other two are sent when set. Changing just the
// sharing flag gives "path" and "shared_with_all_agents" with no "content" key, which is not the
// same as sending an empty content.
template <>
constexpr auto record_table<UpdateEnvironmentRequest> = sdk::record("UpdateEnvironmentRequest",
    sdk::required("path", &UpdateEnvironmentRequest::path),
    sdk::optional("shared_with_all_agents", &UpdateEnvironmentRequest::shared_with_all_agents),
    sdk::optional("content", &UpdateEnvironmentRequest::content));

// A single member still makes an object, {"env_keys":...}, and not a bare value. The key is
// spelled as in ProjectEnvironmentGetResultAgent, but the two rows are separate, so a renamed key
// has to be changed in both.
template <>
constexpr auto record_table<AgentEnvKeys> = sdk::record("AgentEnvKeys", sdk::required("env_keys", &AgentEnvKeys::env_keys));

// The readers and writers.

VURO_SDK_CODEC(ProjectEnvironmentGetResultEnvironment)
VURO_SDK_CODEC(ProjectEnvironmentGetResultAgent)
VURO_SDK_CODEC(ProjectEnvironmentGetResultRequest)
VURO_SDK_CODEC(ProjectEnvironmentGetResult)
VURO_SDK_CODEC(UpdateEnvironmentRequest)
VURO_SDK_CODEC(AgentEnvKeys)

}  // namespace sdk
