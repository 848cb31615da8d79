// The reader and writer of the records in tasks.h for comments, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<TaskCommentApplicationResult> = record("TaskCommentApplicationResult",
    required("application_id", &TaskCommentApplicationResult::application_id),
    required("application_name", &TaskCommentApplicationResult::application_name),
    required("installation_id", &TaskCommentApplicationResult::installation_id),
    required("delivery_id", &TaskCommentApplicationResult::delivery_id),
    required("source", &TaskCommentApplicationResult::source),
    required("status", &TaskCommentApplicationResult::status),
    optional("error_code", &TaskCommentApplicationResult::error_code),
    optional("model", &TaskCommentApplicationResult::model),
    optional("parameters", &TaskCommentApplicationResult::parameters),
    optional("occurred_at", &TaskCommentApplicationResult::occurred_at));

// A reaction without its emoji or its user_id is refused, and the array form must hold exactly two
// elements in this order.
template <>
constexpr auto record_table<TaskCommentReaction> = record("TaskCommentReaction",
    required("emoji", &TaskCommentReaction::emoji),
    required("user_id", &TaskCommentReaction::user_id));

// Only id, task_id and body must be present. The rest, such as author, guest_name or parent_id,
// read as empty when they are absent or null, so code that uses them has to test them first.
template <>
constexpr auto record_table<TaskComment> = record("TaskComment",
    optional("application_result", &TaskComment::application_result),
    required("id", &TaskComment::id),
    required("task_id", &TaskComment::task_id),
    optional("parent_id", &TaskComment::parent_id),
    required("body", &TaskComment::body),
    optional("body_doc", &TaskComment::body_doc),
    optional("author", &TaskComment::author),
    optional("intent", &TaskComment::intent),
    optional("guest_name", &TaskComment::guest_name),
    optional("attachments", &TaskComment::attachments),
    optional("reactions", &TaskComment::reactions),
    optional("edited_at", &TaskComment::edited_at),
    optional("created_at", &TaskComment::created_at),
    optional("updated_at", &TaskComment::updated_at));

// read_until may be missing or null, but notified_comment_ids must be present: an answer with
// nothing to report still has to carry the key.
template <>
constexpr auto record_table<TaskCommentsListResultRead> = record("TaskCommentsListResultRead",
    optional("read_until", &TaskCommentsListResultRead::read_until),
    required("notified_comment_ids", &TaskCommentsListResultRead::notified_comment_ids));

// Both keys are needed, and a value refused by either member's reader fails the whole answer, so
// one malformed entry means no list at all.
template <>
constexpr auto record_table<TaskCommentsListResult> = record("TaskCommentsListResult",
    required("comments", &TaskCommentsListResult::comments),
    required("read", &TaskCommentsListResult::read));

// read_until comes first though it may be empty, so in the array form a null has to hold its
// place. An array of one element fails at position 1, where unread_notifications is required.
template <>
constexpr auto record_table<TaskCommentsReadResult> = record("TaskCommentsReadResult",
    optional("read_until", &TaskCommentsReadResult::read_until),
    required("unread_notifications", &TaskCommentsReadResult::unread_notifications));

// Being required, comment_ids is written even when it holds nothing, so the body has this key in
// every case.
template <>
constexpr auto record_table<ReadCommentsRequest> = record("ReadCommentsRequest",
    required("comment_ids", &ReadCommentsRequest::comment_ids));

// The readers and writers.

VURO_SDK_CODEC(TaskCommentApplicationResult)
VURO_SDK_CODEC(TaskCommentReaction)
VURO_SDK_CODEC(TaskComment)
VURO_SDK_CODEC(TaskCommentsListResultRead)
VURO_SDK_CODEC(TaskCommentsListResult)
VURO_SDK_CODEC(TaskCommentsReadResult)
VURO_SDK_CODEC(ReadCommentsRequest)
VURO_SDK_VALUE_CODEC(TaskCommentIntent)

}  // namespace sdk
