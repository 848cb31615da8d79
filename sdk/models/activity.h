#pragma once

// The activity records: one recorded change of a project, a page of the activity feed, and the
// request and result of undoing changes.

#include <optional>
#include <string>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"
#include "sdk/record_table.h"

namespace sdk {

struct ActivityEventProject {
    std::string id;
    std::string slug;
    std::string name;
    std::optional<std::string> color;
};

struct ActivityEventRevertedBy {
    std::string id;
    std::string batch_id;
    std::optional<Instant> created_at;
    std::optional<UserBrief> actor;
};

// One recorded change; changes made by one user action share a batch id.
struct ActivityEvent {
    std::string id;
    std::string batch_id;
    std::optional<std::string> reverts_event_id;
    bool is_revertible = false;
    std::string verb;
    std::optional<std::string> field;
    Json old_value;  // null when absent
    Json new_value;
    std::optional<MapOrList<Json>> payload;
    std::string subject_type;
    std::string subject_id;
    std::optional<std::string> subject_label;
    std::optional<bool> subject_deleted;
    std::optional<ActivityEventRevertedBy> reverted_by;
    std::optional<ActivityEventProject> project;
    std::optional<UserBrief> actor;
    std::optional<Instant> created_at;
};

struct ActivityListResult {
    std::vector<ActivityEvent> events;
    std::optional<std::string> next_cursor;  // none on the last page
};

// The feed's actor filter; "null" is a four-letter value of its own.
struct ActivityActor : StringEnum<ActivityActor> {
    enum Value : std::uint16_t { People, Agents, Null, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"people", "agents", "null"};
    using StringEnum::StringEnum;
};

struct RevertRequest {
    std::optional<bool> force;
    std::optional<bool> dry_run;
    std::optional<std::string> comment;
};

struct ActivityBatchesRevertResultSkipped {
    std::string event_id;
    std::string reason;  // the service's code, kept as text
};

struct ActivityBatchesRevertResult {
    std::optional<std::string> batch_id;
    std::vector<std::string> reverted;
    std::vector<ActivityBatchesRevertResultSkipped> skipped;
    std::vector<Task> tasks;
    std::vector<std::string> deleted_task_ids;
};

// Read and written by sdk/models/activity.cpp.
VURO_SDK_EXTERN_CODEC(ActivityEventProject)
VURO_SDK_EXTERN_CODEC(ActivityEventRevertedBy)
VURO_SDK_EXTERN_CODEC(ActivityEvent)
VURO_SDK_EXTERN_CODEC(ActivityListResult)
VURO_SDK_EXTERN_CODEC(RevertRequest)
VURO_SDK_EXTERN_CODEC(ActivityBatchesRevertResultSkipped)
VURO_SDK_EXTERN_CODEC(ActivityBatchesRevertResult)
VURO_SDK_EXTERN_VALUE_CODEC(ActivityActor)

}  // namespace sdk
