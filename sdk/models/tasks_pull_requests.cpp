// The reader and writer of the records in tasks.h for pull requests, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<TaskPullRequest> = record("TaskPullRequest",
    required("id", &TaskPullRequest::id),
    required("task_id", &TaskPullRequest::task_id),
    required("provider", &TaskPullRequest::provider),
    optional("repository", &TaskPullRequest::repository),
    required("number", &TaskPullRequest::number),
    required("label", &TaskPullRequest::label),
    optional("title", &TaskPullRequest::title),
    optional("description", &TaskPullRequest::description),
    optional("url", &TaskPullRequest::url),
    optional("head_branch", &TaskPullRequest::head_branch),
    optional("base_branch", &TaskPullRequest::base_branch),
    required("state", &TaskPullRequest::state),
    required("is_synced", &TaskPullRequest::is_synced),
    optional("created_at", &TaskPullRequest::created_at),
    optional("updated_at", &TaskPullRequest::updated_at));

// This record is also compiled as a std::optional below. Read that way, a null gives an empty
// optional; read as the plain record, a null is an invalid type. Once an object is there, the four
// members must all be present.
template <>
constexpr auto record_table<TaskPullRequestsStatusResult> = record("TaskPullRequestsStatusResult",
    required("mergeable_state", &TaskPullRequestsStatusResult::mergeable_state),
    required("additions", &TaskPullRequestsStatusResult::additions),
    required("deletions", &TaskPullRequestsStatusResult::deletions),
    required("changed_files", &TaskPullRequestsStatusResult::changed_files));

// author is the one member that may be absent, and it stands last, so an array of four elements is
// complete. A listed pull request without its number, title, url or head_branch fails the read.
template <>
constexpr auto record_table<ProjectPullRequestsListResult> = record("ProjectPullRequestsListResult",
    required("number", &ProjectPullRequestsListResult::number),
    required("title", &ProjectPullRequestsListResult::title),
    required("url", &ProjectPullRequestsListResult::url),
    required("head_branch", &ProjectPullRequestsListResult::head_branch),
    optional("author", &ProjectPullRequestsListResult::author));

// No member is required, so an empty object is a valid value, and the table does not check that
// number or url is given. The writer puts in just the members that are set, in this order.
template <>
constexpr auto record_table<LinkPullRequestRequest> = record("LinkPullRequestRequest",
    optional("number", &LinkPullRequestRequest::number),
    optional("url", &LinkPullRequestRequest::url),
    optional("title", &LinkPullRequestRequest::title),
    optional("description", &LinkPullRequestRequest::description),
    optional("state", &LinkPullRequestRequest::state));

// Unset members are left out, so setting only title gives a body with that one key. state comes
// first here but last in LinkPullRequestRequest, which matters for the array form and for the
// order of the written keys.
template <>
constexpr auto record_table<UpdatePullRequestRequest> = record("UpdatePullRequestRequest",
    optional("state", &UpdatePullRequestRequest::state),
    optional("title", &UpdatePullRequestRequest::title),
    optional("description", &UpdatePullRequestRequest::description));

// An unset delete_branch leaves the key out, while one set to false is written, because the writer
// tests whether the optional holds a value and not the value itself.
template <>
constexpr auto record_table<MergePullRequestRequest> = record("MergePullRequestRequest",
    required("method", &MergePullRequestRequest::method),
    optional("delete_branch", &MergePullRequestRequest::delete_branch));

// The readers and writers.

VURO_SDK_CODEC(TaskPullRequest)
VURO_SDK_CODEC(TaskPullRequestsStatusResult)
VURO_SDK_CODEC(ProjectPullRequestsListResult)
VURO_SDK_CODEC(LinkPullRequestRequest)
VURO_SDK_CODEC(UpdatePullRequestRequest)
VURO_SDK_CODEC(MergePullRequestRequest)
VURO_SDK_VALUE_CODEC(PullRequestState)
VURO_SDK_VALUE_CODEC(PullRequestProvider)
VURO_SDK_VALUE_CODEC(MergeMethod)
VURO_SDK_VALUE_CODEC(std::optional<TaskPullRequestsStatusResult>)

}  // namespace sdk
