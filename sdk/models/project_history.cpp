// The reader and writer of the records in project_history.h, compiled once here.
#include "sdk/models/project_history.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectHistoryGetResultCommit> = record("ProjectHistoryGetResultCommit",
    required("batch_id", &ProjectHistoryGetResultCommit::batch_id),
    optional("created_at", &ProjectHistoryGetResultCommit::created_at),
    required("events", &ProjectHistoryGetResultCommit::events));

// The id is a string here, unlike the numeric role ids of the team and invite records. Color may
// be missing, so a caller needs a fallback for it.
template <>
constexpr auto record_table<ProjectHistoryGetResultColumn> = record("ProjectHistoryGetResultColumn",
    required("id", &ProjectHistoryGetResultColumn::id),
    required("name", &ProjectHistoryGetResultColumn::name),
    optional("color", &ProjectHistoryGetResultColumn::color));

// The lists are required, so a page without changes holds an empty commits list rather than a
// missing one. next_page is the one optional key: test it before asking for another page. The
// UserBrief, TaskType and ActivityEvent elements have their own codecs, outside this source.
template <>
constexpr auto record_table<ProjectHistoryGetResult> = record("ProjectHistoryGetResult",
    required("commits", &ProjectHistoryGetResult::commits),
    optional("next_page", &ProjectHistoryGetResult::next_page),
    required("members", &ProjectHistoryGetResult::members),
    required("columns", &ProjectHistoryGetResult::columns),
    required("task_types", &ProjectHistoryGetResult::task_types));

// The readers and writers.

VURO_SDK_CODEC(ProjectHistoryGetResultCommit)
VURO_SDK_CODEC(ProjectHistoryGetResultColumn)
VURO_SDK_CODEC(ProjectHistoryGetResult)
VURO_SDK_VALUE_CODEC(ProjectHistoryGetType)
VURO_SDK_VALUE_CODEC(ProjectHistoryGetPeriod)

}  // namespace sdk
