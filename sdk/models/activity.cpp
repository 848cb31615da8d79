// The reader and writer of the records in activity.h, compiled once here.
#include "sdk/models/activity.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ActivityEventProject> = record("ActivityEventProject",
    required("id", &ActivityEventProject::id),
    required("slug", &ActivityEventProject::slug),
    required("name", &ActivityEventProject::name),
    optional("color", &ActivityEventProject::color));

// actor is optional here as it is in ActivityEvent, so code that shows who reverted an event has
// to cope with no actor.
template <>
constexpr auto record_table<ActivityEventRevertedBy> = record("ActivityEventRevertedBy",
    required("id", &ActivityEventRevertedBy::id),
    required("batch_id", &ActivityEventRevertedBy::batch_id),
    optional("created_at", &ActivityEventRevertedBy::created_at),
    optional("actor", &ActivityEventRevertedBy::actor));

// old_value and new_value are the two entries made with defaulted rather than required or
// optional; keep that kind when editing them, as the three are separate ways to declare a member.
// reverts_event_id and reverted_by are separate members as well, and both are optional, as are
// project, actor and created_at, so none of them can be taken for granted.
template <>
constexpr auto record_table<ActivityEvent> = record("ActivityEvent",
    required("id", &ActivityEvent::id),
    required("batch_id", &ActivityEvent::batch_id),
    optional("reverts_event_id", &ActivityEvent::reverts_event_id),
    required("is_revertible", &ActivityEvent::is_revertible),
    required("verb", &ActivityEvent::verb),
    optional("field", &ActivityEvent::field),
    defaulted("old_value", &ActivityEvent::old_value),
    defaulted("new_value", &ActivityEvent::new_value),
    optional("payload", &ActivityEvent::payload),
    required("subject_type", &ActivityEvent::subject_type),
    required("subject_id", &ActivityEvent::subject_id),
    optional("subject_label", &ActivityEvent::subject_label),
    optional("subject_deleted", &ActivityEvent::subject_deleted),
    optional("reverted_by", &ActivityEvent::reverted_by),
    optional("project", &ActivityEvent::project),
    optional("actor", &ActivityEvent::actor),
    optional("created_at", &ActivityEvent::created_at));

// next_cursor is optional while events is required, so a caller that pages through the list must
// handle an answer without a cursor.
template <>
constexpr auto record_table<ActivityListResult> = record("ActivityListResult",
    required("events", &ActivityListResult::events),
    optional("next_cursor", &ActivityListResult::next_cursor));

// No member is required, so a request can set force, dry_run or comment on its own, or none of
// them.
template <>
constexpr auto record_table<RevertRequest> = record("RevertRequest",
    optional("force", &RevertRequest::force),
    optional("dry_run", &RevertRequest::dry_run),
    optional("comment", &RevertRequest::comment));

// Pairs one event id with the reason given for it; both are required, so a skipped entry is
// declared to carry its explanation.
template <>
constexpr auto record_table<ActivityBatchesRevertResultSkipped> = record("ActivityBatchesRevertResultSkipped",
    required("event_id", &ActivityBatchesRevertResultSkipped::event_id),
    required("reason", &ActivityBatchesRevertResultSkipped::reason));

// batch_id is optional here, although ActivityEvent and ActivityEventRevertedBy require a member
// of the same name; check it before using it to look up a batch. The other four members are
// required, and skipped is kept apart from reverted, so a caller should look at both to learn the
// outcome.
template <>
constexpr auto record_table<ActivityBatchesRevertResult> = record("ActivityBatchesRevertResult",
    optional("batch_id", &ActivityBatchesRevertResult::batch_id),
    required("reverted", &ActivityBatchesRevertResult::reverted),
    required("skipped", &ActivityBatchesRevertResult::skipped),
    required("tasks", &ActivityBatchesRevertResult::tasks),
    required("deleted_task_ids", &ActivityBatchesRevertResult::deleted_task_ids));

// The readers and writers.

VURO_SDK_CODEC(ActivityEventProject)
VURO_SDK_CODEC(ActivityEventRevertedBy)
VURO_SDK_CODEC(ActivityEvent)
VURO_SDK_CODEC(ActivityListResult)
VURO_SDK_CODEC(RevertRequest)
VURO_SDK_CODEC(ActivityBatchesRevertResultSkipped)
VURO_SDK_CODEC(ActivityBatchesRevertResult)
VURO_SDK_VALUE_CODEC(ActivityActor)

}  // namespace sdk
