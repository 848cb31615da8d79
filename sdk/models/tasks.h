/*
 * Plain records for tasks and what hangs on them, read and written as JSON by the codecs declared
 * at the end. Smaller records nest in larger ones, as a Task holds comments that hold attachments,
 * so a record must be complete before another holds it in std::optional. Texts with a fixed set of
 * values use StringEnum types, whose wire_names follow the order of the enumerators. The member
 * tables live outside this header, so a new member also needs an entry in its table. In request
 * bodies std::optional marks what the caller may leave out.
 */
#pragma once

// Records of the tasks family: tasks and their relatives (types, dependencies, comments,
// attachments, uploads, pull requests, agent runs, automation runs) and the request bodies the
// task endpoints write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/map_or_list.h"
#include "sdk/models/columns.h"
#include "sdk/models/people.h"
#include "sdk/record_table.h"

namespace sdk {

// ---------------------------------------------------------------------------------------------
// Task types (the attributes a task can carry)

struct TaskType {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::string color;
    std::string text_color;
};

struct CreateTaskTypeRequest {
    std::string name;
    std::optional<std::string> description;
    // Both colours may be left out here, although the table of TaskType requires both in an
    // answer.
    std::optional<std::string> color;
    std::optional<std::string> text_color;
};

// Each member is optional, so a change names only what it touches.
struct UpdateTaskTypeRequest {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::string> text_color;
};

// ---------------------------------------------------------------------------------------------
// Dependencies

struct TaskDependency {
    std::string id;
    std::string predecessor_id;
    std::string successor_id;
};

// The pair has a direction. Both ids are strings, so swapping them still compiles but states the
// opposite dependency.
struct TaskDependenciesCreateBody {
    std::string predecessor_id;
    std::string successor_id;
};

// ---------------------------------------------------------------------------------------------
// Attachments

// The result an application attached to a comment or a file; held as sent.
struct TaskCommentApplicationResult {
    std::string application_id;
    std::string application_name;
    std::string installation_id;
    std::string delivery_id;
    std::string source;
    std::string status;
    std::optional<std::string> error_code;
    std::optional<std::string> model;
    // The values are numbers, unlike the MapOrList<Json> members further down.
    std::optional<MapOrList<double>> parameters;
    // Kept as text, not parsed into an Instant like created_at of the attachment that may hold
    // this record.
    std::optional<std::string> occurred_at;
};

struct TaskAttachmentArtifact {
    // Either id may be absent while the number, status and URLs are plain members, so don't use
    // the ids as a key without checking them.
    std::optional<std::string> id;
    std::optional<std::string> version_id;
    std::int64_t number = 0;
    std::string preview_status;
    std::string versions_url;
    std::string version_url;
};

// The names stand in the order of the enumerators, and Unrecognized comes right after the last
// named one. Artifact is 2 and wire_names[2] is "artifact"; Unrecognized is 3, the size of the
// array. The other enumerations here keep the same layout.
struct AttachmentKind : StringEnum<AttachmentKind> {
    enum Value : std::uint16_t { Image, File, Artifact, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"image", "file", "artifact"};
    using StringEnum::StringEnum;
};

struct TaskAttachment {
    std::optional<TaskCommentApplicationResult> application_result;
    // The type does not tie this to kind, so check it before use even when kind is Artifact.
    std::optional<TaskAttachmentArtifact> artifact;
    std::string id;
    std::string task_id;
    // None when the attachment names only its task and no comment.
    std::optional<std::string> comment_id;
    AttachmentKind kind;
    std::string filename;
    std::string mime;
    std::int64_t size = 0;
    std::string url;
    std::optional<std::string> preview_url;
    std::optional<std::string> screen_url;
    std::optional<std::string> uploader_id;
    std::optional<Instant> created_at;
};

struct TaskAttachmentsCreateResult {
    TaskAttachment attachment;
    // The cover has the same name and type as in Task, so a caller that holds the task can take it
    // over after adding or deleting a file.
    std::optional<std::string> cover_url;
};

struct TaskAttachmentsDeleteResult {
    bool ok = false;
    std::optional<std::string> cover_url;
};

struct TaskAttachmentsCreateBody {
    std::string upload;
    std::optional<std::string> comment_id;
};

// ---------------------------------------------------------------------------------------------
// Uploads

struct UploadKind : StringEnum<UploadKind> {
    // File is 0 and Image is 1 here, the reverse of AttachmentKind. Convert between the two by
    // name, not by number.
    enum Value : std::uint16_t { File, Image, Unrecognized };
    static constexpr std::array<std::string_view, 2> wire_names{"file", "image"};
    using StringEnum::StringEnum;
};

struct UploadMethod : StringEnum<UploadMethod> {
    enum Value : std::uint16_t { Put, Post, Get, Delete, Unrecognized };
    // These wire names are in capitals, unlike those of the other enumerations in this header.
    static constexpr std::array<std::string_view, 4> wire_names{"PUT", "POST", "GET", "DELETE"};
    using StringEnum::StringEnum;
};

struct UploadCreateRequest {
    UploadKind kind;
    std::string filename;
    std::int64_t size = 0;
};

struct UploadPartRequest {
    std::string key;
    UploadMethod method;
    std::optional<std::string> upload_id;
    // The upload id and the part number are separate optionals, so a part number without an upload
    // id can be built; the caller keeps the two consistent.
    std::optional<std::int64_t> part_number;
};

struct ProjectUploadsCreateResult {
    std::string id;
    std::string key;
};

// ---------------------------------------------------------------------------------------------
// Pull requests

struct PullRequestState : StringEnum<PullRequestState> {
    // Merged and Closed are separate states, so a test for "no longer open" has to look for both.
    enum Value : std::uint16_t { Open, Merged, Closed, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"open", "merged", "closed"};
    using StringEnum::StringEnum;
};

struct PullRequestProvider : StringEnum<PullRequestProvider> {
    // Other is the provider the server itself calls "other"; Unrecognized stands for a text that
    // is none of the three names.
    enum Value : std::uint16_t { Github, Gitlab, Other, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"github", "gitlab", "other"};
    using StringEnum::StringEnum;
    // Unlike other enumerations, a provider this client does not know keeps no text: every
    // such provider is the one value Unrecognized.
    static PullRequestProvider from_wire(std::string_view text) {
        // The qualification is needed: this function hides the inherited one of the same name, and
        // an unqualified call would call itself without end.
        const PullRequestProvider read = StringEnum::from_wire(text);
        // "gitlab" passes through as read. An unknown "forge" is rebuilt from the bare enumerator,
        // which drops its text.
        return read.is_unrecognized() ? PullRequestProvider(Unrecognized) : read;
    }
};

struct MergeMethod : StringEnum<MergeMethod> {
    enum Value : std::uint16_t { Merge, Squash, Rebase, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"merge", "squash", "rebase"};
    using StringEnum::StringEnum;
};

struct TaskPullRequest {
    std::string id;
    std::string task_id;
    PullRequestProvider provider;
    std::optional<std::string> repository;
    std::int64_t number = 0;
    // Unlike the title this is not optional, so it can stand in where no title came.
    std::string label;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> url;
    std::optional<std::string> head_branch;
    std::optional<std::string> base_branch;
    PullRequestState state;
    bool is_synced = false;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;
};

// A value codec for std::optional of this record is declared at the end too, so the status as a
// whole may be absent.
struct TaskPullRequestsStatusResult {
    // Free text and not an enumeration, so there is no Unrecognized value to test for.
    std::string mergeable_state;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    std::int64_t changed_files = 0;
};

// It carries no id and no task_id, as it describes a pull request and not its link to a task. Its
// number and url can fill the members of the same name in LinkPullRequestRequest.
struct ProjectPullRequestsListResult {
    std::int64_t number = 0;
    std::string title;
    std::string url;
    std::string head_branch;
    std::optional<std::string> author;
};

// No member is required by the type, so it is up to the caller to name the pull request by number
// or by url.
struct LinkPullRequestRequest {
    std::optional<std::int64_t> number;
    std::optional<std::string> url;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<PullRequestState> state;
};

// There is no number or url here, so this body cannot point the link at another pull request.
struct UpdatePullRequestRequest {
    std::optional<PullRequestState> state;
    std::optional<std::string> title;
    std::optional<std::string> description;
};

struct MergePullRequestRequest {
    MergeMethod method;
    // None leaves the choice unsaid, which is different from false.
    std::optional<bool> delete_branch;
};

// ---------------------------------------------------------------------------------------------
// Agent runs

struct AgentRunStatus : StringEnum<AgentRunStatus> {
    // Four of the six end a run: Succeeded, Failed, TimedOut and Cancelled. A test for a finished
    // run must name them all and decide what to do with Unrecognized.
    enum Value : std::uint16_t { Pending, Running, Succeeded, Failed, TimedOut, Cancelled, Unrecognized };
    static constexpr std::array<std::string_view, 6> wire_names{"pending", "running", "succeeded",
                                                                "failed", "timed_out", "cancelled"};
    using StringEnum::StringEnum;
};

struct AgentRunUsage {
    std::int64_t input_tokens = 0;
    std::int64_t output_tokens = 0;
    // None means the count was not sent, which is different from 0. The same goes for the cost:
    // none is unknown, not free.
    std::optional<std::int64_t> cache_read_tokens;
    std::optional<std::int64_t> cache_write_tokens;
    std::optional<double> cost_usd;
};

struct AgentRun {
    std::string id;
    std::string agent_id;
    std::string project_id;
    std::optional<std::string> task_id;
    std::optional<std::string> ticket_id;
    AgentRunStatus status;
    std::optional<std::string> error;
    // The list and the single task_id are separate optionals, and nothing here keeps them in step;
    // look at both to find the tasks of a run. The same holds for comment_id and comment_ids.
    std::optional<std::vector<std::string>> task_ids;
    std::optional<std::string> comment_id;
    std::optional<std::vector<std::string>> comment_ids;
    std::optional<std::string> log_tail;
    std::optional<std::string> step;
    std::optional<AgentRunUsage> usage;
    std::optional<Instant> started_at;
    std::optional<Instant> finished_at;
    std::optional<Instant> created_at;
};

struct AgentRunsListResult {
    std::vector<AgentRun> runs;
    // Here this is an optional MapOrList, while Task holds a member of the same name as raw Json;
    // the two are not interchangeable.
    std::optional<MapOrList<Json>> agent_waiting;
};

// ---------------------------------------------------------------------------------------------
// Comments

struct TaskCommentReaction {
    // One record names one user, so the count for an emoji is the number of elements that carry
    // it.
    std::string emoji;
    std::string user_id;
};

// "null" is a wire string of its own: the four letters, not JSON null.
struct TaskCommentIntent : StringEnum<TaskCommentIntent> {
    enum Value : std::uint16_t { Question, Request, Result, Ack, Notice, Null, Unrecognized };
    static constexpr std::array<std::string_view, 6> wire_names{"question", "request", "result",
                                                                "ack", "notice", "null"};
    using StringEnum::StringEnum;
};

struct TaskComment {
    std::optional<TaskCommentApplicationResult> application_result;
    std::string id;
    std::string task_id;
    std::optional<std::string> parent_id;
    std::string body;
    std::optional<MapOrList<Json>> body_doc;
    std::optional<UserBrief> author;
    // None and TaskCommentIntent::Null are different: the first means no intent was read, the
    // second that the text "null" was.
    std::optional<TaskCommentIntent> intent;
    // Both the author and the guest name may be missing, so a display needs a fallback for a
    // comment with neither.
    std::optional<std::string> guest_name;
    std::optional<std::vector<TaskAttachment>> attachments;
    std::optional<std::vector<TaskCommentReaction>> reactions;
    std::optional<Instant> edited_at;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;
};

struct TaskCommentsListResultRead {
    // Text, not an Instant, so it must be parsed before it is compared with a comment's
    // created_at.
    std::optional<std::string> read_until;
    std::vector<std::string> notified_comment_ids;
};

struct TaskCommentsListResult {
    std::vector<TaskComment> comments;
    TaskCommentsListResultRead read;
};

struct TaskCommentsReadResult {
    std::optional<std::string> read_until;
    std::int64_t unread_notifications = 0;
};

struct ReadCommentsRequest {
    std::vector<std::string> comment_ids;
};

// ---------------------------------------------------------------------------------------------
// Automation runs

struct AutomationRunStatus : StringEnum<AutomationRunStatus> {
    // Close to AgentRunStatus but not the same: the waiting state is Queued instead of Pending,
    // and there is no TimedOut.
    enum Value : std::uint16_t { Queued, Running, Succeeded, Failed, Cancelled, Unrecognized };
    static constexpr std::array<std::string_view, 5> wire_names{"queued", "running", "succeeded",
                                                                "failed", "cancelled"};
    using StringEnum::StringEnum;
};

struct AutomationRunTrigger : StringEnum<AutomationRunTrigger> {
    enum Value : std::uint16_t {
        Column, Manual, TaskCreated, TaskDeleted, CommentCreated, CommentReplied, ServerDeploy,
        AgentRunStarted, AgentRunFinished, CiFinished, PullRequestMerged, DeployFailed, Schedule,
        Automation, Unrecognized
    };
    // A new trigger goes before Unrecognized, with its name at the same position here and the size
    // raised. Too many names fail to compile, but a size raised without a name does compile and
    // leaves an empty last entry.
    static constexpr std::array<std::string_view, 14> wire_names{
        "column", "manual", "task_created", "task_deleted", "comment_created", "comment_replied",
        "server_deploy", "agent_run_started", "agent_run_finished", "ci_finished",
        "pull_request_merged", "deploy_failed", "schedule", "automation"};
    using StringEnum::StringEnum;
};

struct AutomationStepType : StringEnum<AutomationStepType> {
    enum Value : std::uint16_t { RunScript, RunCode, MoveTask, Comment, Notify, FilterTask, WakeAgent, Unrecognized };
    static constexpr std::array<std::string_view, 7> wire_names{
        "run_script", "run_code", "move_task", "comment", "notify", "filter_task", "wake_agent"};
    using StringEnum::StringEnum;
};

struct AutomationStepStatus : StringEnum<AutomationStepStatus> {
    // Steps can be Skipped and runs can be Queued, so the numbers differ: Running is 0 here and 1
    // in AutomationRunStatus.
    enum Value : std::uint16_t { Running, Succeeded, Failed, Skipped, Cancelled, Unrecognized };
    static constexpr std::array<std::string_view, 5> wire_names{"running", "succeeded", "failed",
                                                                "skipped", "cancelled"};
    using StringEnum::StringEnum;
};

struct AutomationRunStep {
    std::string id;
    std::string step_id;
    AutomationStepType type;
    AutomationStepStatus status;
    // None means no code was sent; don't read it as 0, the usual sign of success.
    std::optional<std::int64_t> exit_code;
    std::optional<std::string> error;
    std::optional<std::string> log_tail;
    std::optional<Instant> started_at;
    std::optional<Instant> finished_at;
};

struct AutomationRunTask {
    std::string id;
    std::string title;
    std::string column_id;
    std::string from_column_id;
};

struct AutomationRun {
    std::string id;
    std::string automation_id;
    std::optional<std::string> automation_name;
    std::int64_t number = 0;
    AutomationRunStatus status;
    AutomationRunTrigger trigger;
    std::optional<std::string> trigger_id;
    std::optional<UserBrief> triggered_by;
    std::optional<std::vector<AutomationRunTask>> tasks;
    std::optional<std::vector<MapOrList<Json>>> steps;  // held as sent, not interpreted
    // The typed view of the steps, with the status, exit code and times of each; the list above is
    // raw JSON.
    std::optional<std::vector<AutomationRunStep>> run_steps;
    std::optional<std::string> error;
    std::optional<Instant> started_at;
    std::optional<Instant> finished_at;
    std::optional<Instant> created_at;
};

// A run in a task's list: status and times kept as the text the server wrote.
struct TasksAutomationRunsResult {
    std::string id;
    std::int64_t number = 0;
    std::string automation_name;
    std::string status;
    std::optional<std::string> error;
    std::optional<std::string> started_at;
    std::optional<std::string> finished_at;
    std::optional<std::string> created_at;
};

// ---------------------------------------------------------------------------------------------
// Tasks

struct TaskParent {
    std::string id;
    std::string title;
    std::string column_id;
};

// The table requires id, title, body, excerpt, column_id, rank and priority; the rest may be
// missing. For the lists, none means "not sent" and an empty vector means "sent, with no entries",
// so don't take none as proof that a task has no comments.
struct Task {
    std::string id;
    std::string title;
    std::string body;
    std::optional<MapOrList<Json>> body_doc;
    std::string excerpt;
    std::string column_id;
    std::optional<std::string> parent_id;
    // A short record and not a Task, because std::optional<Task> inside Task would need the type
    // to be complete already.
    std::optional<TaskParent> parent;
    std::optional<std::int64_t> children_count;
    // Goes with children_count: 3 here and 5 there is three of five done. Either may be none, and
    // the total may be 0, so check before dividing.
    std::optional<std::int64_t> children_done_count;
    std::optional<std::int64_t> waiting_count;
    Json agent_waiting;  // held as sent; null when absent
    std::optional<Column> column;
    std::optional<std::vector<TaskType>> attributes;
    std::optional<std::vector<UserBrief>> assignees;
    std::optional<UserBrief> creator;
    std::optional<std::int64_t> comments_count;
    std::optional<std::vector<TaskComment>> comments;
    std::optional<std::vector<TaskAttachment>> attachments;
    std::optional<std::vector<TaskPullRequest>> pull_requests;
    std::optional<std::vector<TaskCommentReaction>> reactions;
    std::optional<std::string> cover_url;
    // A string, so < compares it character by character: "10" sorts before "9".
    std::string rank;
    std::int64_t priority = 0;
    std::optional<std::string> start_date;  // the schedule stays the server's text
    std::optional<std::string> end_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<Instant> created_at;
    std::optional<Instant> updated_at;
};

// The related tasks of one task, each element held as the server sent it.
struct TasksRelationsResult {
    std::vector<Json> waits_for;
    std::vector<Json> blocks;
    // Indirect relations have lists of their own; join them with the direct ones to get the full
    // set.
    std::vector<Json> indirect_waits_for;
    std::vector<Json> indirect_blocks;
    std::vector<Json> ancestors;
    std::vector<Json> children;
};

// ---------------------------------------------------------------------------------------------
// Task request bodies

struct BodyDoc {
    std::string type;
    // The content is a list of strings, while Task::body_doc holds arbitrary JSON, so a body read
    // from a task cannot be assigned to a request as it is.
    std::vector<std::string> content;
};

// Nothing is required by the type, not even the title or the column.
struct CreateTaskRequest {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<BodyDoc> body_doc;
    std::optional<std::string> column_id;
    std::optional<std::vector<std::string>> attribute_ids;
    std::optional<std::vector<std::string>> assignee_ids;
    std::optional<std::string> parent_id;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::int64_t> priority;
};

// The same members as CreateTaskRequest except column_id; changing the column goes through
// MoveTaskRequest.
struct UpdateTaskRequest {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<BodyDoc> body_doc;
    // An empty vector is a value, a list with no entries, and differs from none, which leaves the
    // attributes out of the request. The same holds for the assignees.
    std::optional<std::vector<std::string>> attribute_ids;
    std::optional<std::vector<std::string>> assignee_ids;
    std::optional<std::string> parent_id;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::int64_t> priority;
};

struct MoveTaskRequest {
    std::string column_id;
    // The place is given by the ids of other tasks and not by a rank, so the caller does not
    // compute one. The type allows both, one or neither.
    std::optional<std::string> before_id;
    std::optional<std::string> after_id;
    std::optional<std::string> batch_id;
};

struct BulkTaskAction : StringEnum<BulkTaskAction> {
    enum Value : std::uint16_t { Move, Assign, Unassign, AddAttribute, RemoveAttribute, Delete, Unrecognized };
    static constexpr std::array<std::string_view, 6> wire_names{
        "move", "assign", "unassign", "add_attribute", "remove_attribute", "delete"};
    using StringEnum::StringEnum;
};

// The action decides which optional id matters: column_id for Move, user_id for Assign and
// Unassign, attribute_id for AddAttribute and RemoveAttribute, and none of them for Delete. The
// type does not check this, so the caller must fill in the matching one.
struct BulkTasksRequest {
    BulkTaskAction action;
    std::vector<std::string> task_ids;
    std::optional<std::string> column_id;
    std::optional<std::string> user_id;
    std::optional<std::string> attribute_id;
    std::optional<std::string> batch_id;
};

struct WakeAgentRequest {
    std::string agent_id;
};

// One date serves all the listed tasks; different dates take separate requests.
struct TasksRescheduleBody {
    std::vector<std::string> task_ids;
    std::string date;  // year-month-day
};

// Read and written by sdk/models/tasks.cpp.
VURO_SDK_EXTERN_CODEC(TaskType)
VURO_SDK_EXTERN_CODEC(CreateTaskTypeRequest)
VURO_SDK_EXTERN_CODEC(UpdateTaskTypeRequest)
VURO_SDK_EXTERN_CODEC(TaskDependency)
VURO_SDK_EXTERN_CODEC(TaskDependenciesCreateBody)
VURO_SDK_EXTERN_CODEC(TaskCommentApplicationResult)
VURO_SDK_EXTERN_CODEC(TaskAttachmentArtifact)
VURO_SDK_EXTERN_CODEC(TaskAttachment)
VURO_SDK_EXTERN_CODEC(TaskAttachmentsCreateResult)
VURO_SDK_EXTERN_CODEC(TaskAttachmentsDeleteResult)
VURO_SDK_EXTERN_CODEC(TaskAttachmentsCreateBody)
VURO_SDK_EXTERN_CODEC(UploadCreateRequest)
VURO_SDK_EXTERN_CODEC(UploadPartRequest)
VURO_SDK_EXTERN_CODEC(ProjectUploadsCreateResult)
VURO_SDK_EXTERN_CODEC(TaskPullRequest)
VURO_SDK_EXTERN_CODEC(TaskPullRequestsStatusResult)
VURO_SDK_EXTERN_CODEC(ProjectPullRequestsListResult)
VURO_SDK_EXTERN_CODEC(LinkPullRequestRequest)
VURO_SDK_EXTERN_CODEC(UpdatePullRequestRequest)
VURO_SDK_EXTERN_CODEC(MergePullRequestRequest)
VURO_SDK_EXTERN_CODEC(AgentRunUsage)
VURO_SDK_EXTERN_CODEC(AgentRun)
VURO_SDK_EXTERN_CODEC(AgentRunsListResult)
VURO_SDK_EXTERN_CODEC(TaskCommentReaction)
VURO_SDK_EXTERN_CODEC(TaskComment)
VURO_SDK_EXTERN_CODEC(TaskCommentsListResultRead)
VURO_SDK_EXTERN_CODEC(TaskCommentsListResult)
VURO_SDK_EXTERN_CODEC(TaskCommentsReadResult)
VURO_SDK_EXTERN_CODEC(ReadCommentsRequest)
VURO_SDK_EXTERN_CODEC(AutomationRunStep)
VURO_SDK_EXTERN_CODEC(AutomationRunTask)
VURO_SDK_EXTERN_CODEC(AutomationRun)
VURO_SDK_EXTERN_CODEC(TasksAutomationRunsResult)
VURO_SDK_EXTERN_CODEC(TaskParent)
VURO_SDK_EXTERN_CODEC(Task)
VURO_SDK_EXTERN_CODEC(TasksRelationsResult)
VURO_SDK_EXTERN_CODEC(BodyDoc)
VURO_SDK_EXTERN_CODEC(CreateTaskRequest)
VURO_SDK_EXTERN_CODEC(UpdateTaskRequest)
VURO_SDK_EXTERN_CODEC(MoveTaskRequest)
VURO_SDK_EXTERN_CODEC(BulkTasksRequest)
VURO_SDK_EXTERN_CODEC(WakeAgentRequest)
VURO_SDK_EXTERN_CODEC(TasksRescheduleBody)
VURO_SDK_EXTERN_VALUE_CODEC(AttachmentKind)
VURO_SDK_EXTERN_VALUE_CODEC(UploadKind)
VURO_SDK_EXTERN_VALUE_CODEC(UploadMethod)
VURO_SDK_EXTERN_VALUE_CODEC(PullRequestState)
VURO_SDK_EXTERN_VALUE_CODEC(PullRequestProvider)
VURO_SDK_EXTERN_VALUE_CODEC(MergeMethod)
VURO_SDK_EXTERN_VALUE_CODEC(AgentRunStatus)
VURO_SDK_EXTERN_VALUE_CODEC(TaskCommentIntent)
VURO_SDK_EXTERN_VALUE_CODEC(AutomationRunStatus)
VURO_SDK_EXTERN_VALUE_CODEC(AutomationRunTrigger)
VURO_SDK_EXTERN_VALUE_CODEC(AutomationStepType)
VURO_SDK_EXTERN_VALUE_CODEC(AutomationStepStatus)
VURO_SDK_EXTERN_VALUE_CODEC(BulkTaskAction)
VURO_SDK_EXTERN_VALUE_CODEC(std::optional<TaskPullRequestsStatusResult>)

}  // namespace sdk
