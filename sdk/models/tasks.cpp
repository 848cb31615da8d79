// The reader and writer of the records in tasks.h, compiled once in sdk. This file holds the
// tasks, their types and dependencies; the files tasks_*.cpp beside it hold the other records
// of the header, a few kinds each, so that no one unit instantiates and optimises them all.
#include "sdk/models/tasks.h"
#include "sdk/models/task_table.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<TaskType> = record("TaskType",
    required("id", &TaskType::id),
    required("name", &TaskType::name),
    optional("description", &TaskType::description),
    required("color", &TaskType::color),
    required("text_color", &TaskType::text_color));

template <>
constexpr auto record_table<CreateTaskTypeRequest> = record("CreateTaskTypeRequest",
    required("name", &CreateTaskTypeRequest::name),
    optional("description", &CreateTaskTypeRequest::description),
    optional("color", &CreateTaskTypeRequest::color),
    optional("text_color", &CreateTaskTypeRequest::text_color));

template <>
constexpr auto record_table<UpdateTaskTypeRequest> = record("UpdateTaskTypeRequest",
    optional("name", &UpdateTaskTypeRequest::name),
    optional("description", &UpdateTaskTypeRequest::description),
    optional("color", &UpdateTaskTypeRequest::color),
    optional("text_color", &UpdateTaskTypeRequest::text_color));

template <>
constexpr auto record_table<TaskDependency> = record("TaskDependency",
    required("id", &TaskDependency::id),
    required("predecessor_id", &TaskDependency::predecessor_id),
    required("successor_id", &TaskDependency::successor_id));

template <>
constexpr auto record_table<TaskDependenciesCreateBody> = record("TaskDependenciesCreateBody",
    required("predecessor_id", &TaskDependenciesCreateBody::predecessor_id),
    required("successor_id", &TaskDependenciesCreateBody::successor_id));

template <>
constexpr auto record_table<TaskParent> = record("TaskParent",
    required("id", &TaskParent::id),
    required("title", &TaskParent::title),
    required("column_id", &TaskParent::column_id));

template <>
constexpr auto record_table<TasksRelationsResult> = record("TasksRelationsResult",
    required("waits_for", &TasksRelationsResult::waits_for),
    required("blocks", &TasksRelationsResult::blocks),
    required("indirect_waits_for", &TasksRelationsResult::indirect_waits_for),
    required("indirect_blocks", &TasksRelationsResult::indirect_blocks),
    required("ancestors", &TasksRelationsResult::ancestors),
    required("children", &TasksRelationsResult::children));

template <>
constexpr auto record_table<BodyDoc> = record("BodyDoc",
    required("type", &BodyDoc::type),
    required("content", &BodyDoc::content));

// The readers and writers.

VURO_SDK_CODEC(TaskType)
VURO_SDK_CODEC(CreateTaskTypeRequest)
VURO_SDK_CODEC(UpdateTaskTypeRequest)
VURO_SDK_CODEC(TaskDependency)
VURO_SDK_CODEC(TaskDependenciesCreateBody)
VURO_SDK_CODEC(TaskParent)
VURO_SDK_CODEC(Task)
VURO_SDK_CODEC(TasksRelationsResult)
VURO_SDK_CODEC(BodyDoc)

}  // namespace sdk
