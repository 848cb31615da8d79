// Every endpoint of the tasks family against the scripted local server: the request line, the
// query, the body bytes, and how the answer is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "sdk/api/agent_runs.h"
#include "sdk/api/task_attachments.h"
#include "sdk/api/task_comments.h"
#include "sdk/api/task_dependencies.h"
#include "sdk/api/task_pull_requests.h"
#include "sdk/api/task_types.h"
#include "sdk/api/tasks.h"
#include "sdk/api/uploads.h"
#include "support/endpoint_case.h"
#include "support/http_server.h"

using namespace sdk;
using test_support::HttpServer;
using test_support::Reply;

namespace {

using test_support::EndpointCase;
using test_support::outcome;
using test_support::run;

// Joins the ids with commas, so tasks a and b give "a,b" and an empty list gives "". The separator
// depends on whether anything has been written yet, which is why no comma leads the text. The list
// rows use this as their picker, so both the number and the order of the tasks show in one string.
std::string ids(const std::vector<Task>& tasks) {
    std::string out;
    for (const auto& task : tasks) out += (out.empty() ? "" : ",") + task.id;
    return out;
}

// The lambdas in cases() use this constant and the next without capturing them, which works
// because both have static storage duration. Moved into cases() as locals, they would have to be
// captured.
const std::string project = "team/one";  // a slash must stay inside one segment
// The space has to reach the server as %20, so this id appears as t%201 in the expected paths.
const std::string task = "t 1";

// A row holds, in order, the test name, the call, the scripted reply, the expected method, the
// path with its query, the body, whether the call should succeed, and the expected text. On
// success that text is what the picker takes from the decoded value; on failure it comes from the
// error message. Calls with no value to show use outcome() without a picker and expect "". An
// empty body column means that no JSON is expected in the request.
std::vector<EndpointCase> cases() {
    return {
        {"update_only_priority",
         [](auto c) {
             // Members not named in the initializer stay unset and must not appear in the body.
             // The reply carries the id t9 while the path carries "t 1", so the expected t9 can
             // come only from the decoded answer.
             return outcome<Task>(run(tasks::update(c, project, task, UpdateTaskRequest{.priority = 7})),
                                  [](const Task& t) { return t.id; });
         },
         Reply::json(200, ("{\"task\":" + task_json("t9") + "}").c_str()), "PATCH",
         "/p/team%2Fone/tasks/t%201", R"({"priority":7})", true, "t9"},
        {"update_nothing_is_an_empty_object",
         [](auto c) {
             // With no member set, the body is still a JSON object, {}, and not an empty string.
             return outcome<Task>(run(tasks::update(c, project, task, UpdateTaskRequest{})),
                                  [](const Task& t) { return t.id; });
         },
         Reply::json(200, ("{\"task\":" + task_json() + "}").c_str()), "PATCH", "/p/team%2Fone/tasks/t%201",
         "{}", true, "t1"},
        {"update_empty_assignees_is_kept",
         [](auto c) {
             // A list that is set but empty differs from one that is unset: it is written as [],
             // which tells the service to have no assignees, while the row above leaves the member
             // out.
             return outcome<Task>(
                 run(tasks::update(c, project, task, UpdateTaskRequest{.assignee_ids = std::vector<std::string>{}})),
                 [](const Task& t) { return t.id; });
         },
         Reply::json(200, ("{\"task\":" + task_json() + "}").c_str()), "PATCH", "/p/team%2Fone/tasks/t%201",
         R"({"assignee_ids":[]})", true, "t1"},
        {"create_writes_members_in_declaration_order",
         [](auto c) {
             // The column is assigned before the title on purpose: the body must still have title
             // first, so the order comes from the record and not from the order of assignment.
             CreateTaskRequest request;
             request.column_id = "c1";
             request.title = "New";
             return outcome<Task>(run(tasks::create(c, project, request)), [](const Task& t) { return t.id; });
         },
         Reply::json(201, ("{\"task\":" + task_json("t2") + "}").c_str()), "POST", "/p/team%2Fone/tasks",
         R"({"title":"New","column_id":"c1"})", true, "t2"},
        {"move_with_only_a_column",
         [](auto c) {
             // The request asks for c2 but the fixture's task sits in c1, and c1 is expected. This
             // shows that the returned task is read from the reply and is not an echo of the
             // request.
             return outcome<Task>(run(tasks::move(c, project, task, MoveTaskRequest{.column_id = "c2"})),
                                  [](const Task& t) { return t.column_id; });
         },
         Reply::json(200, ("{\"task\":" + task_json() + "}").c_str()), "POST",
         "/p/team%2Fone/tasks/t%201/move", R"({"column_id":"c2"})", true, "c1"},
        {"move_after_a_task",
         [](auto c) {
             // With both members set, after_id follows column_id in the body. The row above shows
             // that an unset after_id is left out instead of being written as null.
             return outcome<Task>(
                 run(tasks::move(c, project, task, MoveTaskRequest{.column_id = "c2", .after_id = "t0"})),
                 [](const Task& t) { return t.id; });
         },
         Reply::json(200, ("{\"task\":" + task_json() + "}").c_str()), "POST",
         "/p/team%2Fone/tasks/t%201/move", R"({"column_id":"c2","after_id":"t0"})", true, "t1"},
        {"move_answered_with_null_task_fails",
         [](auto c) {
             // A 200 status does not make the call succeed by itself. The task member is present
             // but null, and since a move has to return a Task, the null ends in a decode error
             // and not in an empty record.
             return outcome<Task>(run(tasks::move(c, project, task, MoveTaskRequest{.column_id = "c2"})),
                                  [](const Task& t) { return t.id; });
         },
         Reply::json(200, R"({"task":null})"), "POST", "/p/team%2Fone/tasks/t%201/move", R"({"column_id":"c2"})",
         false, "decode: invalid type: null, expected struct Task"},
        {"bulk_delete_leaves_out_unset_members",
         [](auto c) {
             // The action is written as the lower-case word "delete", and the members not set here
             // stay out of the body. The reply has an empty list, which ids() turns into "", so
             // the expected text is empty although the call succeeds.
             BulkTasksRequest request{.action = BulkTaskAction::Delete, .task_ids = {"a", "b"}, .batch_id = "B"};
             return outcome<std::vector<Task>>(run(tasks::bulk(c, project, request)), ids);
         },
         Reply::json(200, R"({"tasks":[]})"), "POST", "/p/team%2Fone/tasks/bulk",
         R"({"action":"delete","task_ids":["a","b"],"batch_id":"B"})", true, ""},
        {"bulk_answer_without_tasks_fails",
         [](auto c) {
             // task_ids is not set here, yet the body still has "task_ids":[]. It is always
             // written, unlike the optional assignee_ids of an update. In the answer, a missing
             // tasks member is an error and is not taken for an empty list.
             BulkTasksRequest request{.action = BulkTaskAction::Delete};
             return outcome<std::vector<Task>>(run(tasks::bulk(c, project, request)), ids);
         },
         Reply::json(200, "{}"), "POST", "/p/team%2Fone/tasks/bulk", R"({"action":"delete","task_ids":[]})", false,
         "expected a sequence"},
        {"reschedule_has_a_fixed_path",
         [](auto c) {
             // This call takes no project, so its path has no /p/ segment. The body is initialized
             // by position, first the ids and then the date, so reordering the members of
             // TasksRescheduleBody would break this line.
             return outcome<std::vector<Task>>(
                 run(tasks::reschedule(c, TasksRescheduleBody{{"a"}, "2024-05-02"})), ids);
         },
         Reply::json(200, ("{\"tasks\":[" + task_json("a") + "]}").c_str()), "POST", "/tasks/reschedule",
         R"({"task_ids":["a"],"date":"2024-05-02"})", true, "a"},
        {"wake_gives_the_event_id",
         [](auto c) {
             // The caller gets the bare string found under wake_event_id, without the object
             // around it, so the picker has nothing to select and returns it unchanged.
             return outcome<std::string>(run(tasks::wake_agent(c, project, task, WakeAgentRequest{"ag"})),
                                         [](const std::string& id) { return id; });
         },
         Reply::json(200, R"({"wake_event_id":"w1"})"), "POST", "/p/team%2Fone/tasks/t%201/agent-wakes",
         R"({"agent_id":"ag"})", true, "w1"},
        {"wake_with_a_number_fails",
         [](auto c) {
             // A number is not converted to text: 17 gives a decode error, not the id "17".
             return outcome<std::string>(run(tasks::wake_agent(c, project, task, WakeAgentRequest{"ag"})),
                                         [](const std::string& id) { return id; });
         },
         Reply::json(200, R"({"wake_event_id":17})"), "POST", "/p/team%2Fone/tasks/t%201/agent-wakes",
         R"({"agent_id":"ag"})", false, "decode: invalid type: integer `17`"},
        {"list_sends_only_the_search",
         [](auto c) {
             // The page is unset, so the query is search=login with no page parameter at all,
             // neither empty nor zero.
             return outcome<std::vector<Task>>(run(tasks::list(c, project, {.search = "login"})), ids);
         },
         Reply::json(200, ("{\"tasks\":[" + task_json("x") + "]}").c_str()), "GET",
         "/p/team%2Fone/tasks?search=login", "", true, "x"},
        {"list_search_before_page_and_empty_search_still_sent",
         [](auto c) {
             // What counts is whether a filter is set, not whether it has text: a set but empty
             // search is sent as "search=". It also stays ahead of page in the query.
             return outcome<std::vector<Task>>(run(tasks::list(c, project, {.search = "", .page = 2})), ids);
         },
         Reply::json(200, R"({"tasks":[]})"), "GET", "/p/team%2Fone/tasks?search=&page=2", "", true, ""},
        {"relations_must_be_at_the_top_level",
         [](auto c) {
             // The task calls above unwrap a named member, but this answer is read directly from
             // the top-level object. Wrapped in "relations", it lacks all its lists, and the error
             // names waits_for, the first of them.
             return outcome<TasksRelationsResult>(run(tasks::relations(c, project, task)),
                                                  [](const auto& r) { return std::to_string(r.children.size()); });
         },
         Reply::json(200, R"({"relations":{"waits_for":[]}})"), "GET", "/p/team%2Fone/tasks/t%201/relations", "",
         false, "missing field `waits_for`"},
        {"relations_read",
         [](auto c) {
             // All six lists are present here, five of them empty. The single child has nothing
             // but an id, which is enough for it to be read, so the count is 1.
             return outcome<TasksRelationsResult>(run(tasks::relations(c, project, task)),
                                                  [](const auto& r) { return std::to_string(r.children.size()); });
         },
         Reply::json(200, R"({"waits_for":[],"blocks":[],"indirect_waits_for":[],"indirect_blocks":[],)"
                          R"("ancestors":[],"children":[{"id":"k"}]})"),
         "GET", "/p/team%2Fone/tasks/t%201/relations", "", true, "1"},
        {"activity_reads_events",
         [](auto c) {
             // front() needs at least one element, so the scripted reply has to keep its event.
             // The same holds for the other rows whose picker calls front().
             return outcome<std::vector<ActivityEvent>>(run(tasks::activity(c, project, task)),
                                                        [](const auto& e) { return e.front().verb; });
         },
         Reply::json(200, R"({"events":[{"id":"e","batch_id":"b","is_revertible":true,"verb":"task_moved",)"
                          R"("subject_type":"task","subject_id":"t"}]})"),
         "GET", "/p/team%2Fone/tasks/t%201/activity", "", true, "task_moved"},
        {"automation_runs_keep_status_text",
         [](auto c) {
             // The start time "yesterday" is no date, yet the run is read, so this result does not
             // parse started_at as a date-time. The status likewise comes back as the text that
             // was sent.
             return outcome<std::vector<TasksAutomationRunsResult>>(
                 run(tasks::automation_runs(c, project, task)), [](const auto& r) { return r.front().status; });
         },
         Reply::json(200, R"({"runs":[{"id":"r","number":1,"automation_name":"n","status":"paused",)"
                          R"("started_at":"yesterday"}]})"),
         "GET", "/p/team%2Fone/tasks/t%201/automation-runs", "", true, "paused"},
        {"dependency_create",
         [](auto c) {
             // The reply has an extra member x that the record does not know. It is skipped, so
             // the service can add members without breaking this call.
             return outcome<TaskDependency>(
                 run(task_dependencies::create(c, project, TaskDependenciesCreateBody{"a", "b"})),
                 [](const auto& d) { return d.id; });
         },
         Reply::json(201, R"({"dependency":{"id":"d","predecessor_id":"a","successor_id":"b","x":1}})"), "POST",
         "/p/team%2Fone/dependencies", R"({"predecessor_id":"a","successor_id":"b"})", true, "d"},
        {"dependency_create_with_empty_body_fails",
         [](auto c) {
             // A 201 with no body is a failure here, because the call has to return the created
             // dependency and there is nothing to decode. The delete in the next row returns no
             // value and accepts an empty 204.
             return outcome<TaskDependency>(
                 run(task_dependencies::create(c, project, TaskDependenciesCreateBody{"a", "b"})),
                 [](const auto& d) { return d.id; });
         },
         Reply::empty(201), "POST", "/p/team%2Fone/dependencies", R"({"predecessor_id":"a","successor_id":"b"})",
         false, "struct TaskDependency"},
        {"dependency_delete_with_empty_answer",
         [](auto c) { return outcome(run(task_dependencies::delete_(c, project, "d/1"))); }, Reply::empty(204),
         "DELETE", "/p/team%2Fone/dependencies/d%2F1", "", true, ""},
        {"dependency_delete_not_found",
         [](auto c) { return outcome(run(task_dependencies::delete_(c, project, "d"))); },
         Reply::json(404, R"({"message":"Gone"})"), "DELETE", "/p/team%2Fone/dependencies/d", "", false,
         "404 Not Found: Gone"},
        {"task_types_list",
         [](auto c) {
             // An empty list that is present is a normal answer with size 0, unlike a missing
             // list, which fails in other rows.
             return outcome<std::vector<TaskType>>(run(task_types::list(c, project)),
                                                   [](const auto& t) { return std::to_string(t.size()); });
         },
         Reply::json(200, R"({"task_types":[]})"), "GET", "/p/team%2Fone/task_types", "", true, "0"},
        {"attribute_dialog_creates_without_empty_description",
         [](auto c) {
             // With no id, save() creates: it sends a POST to the collection. The description is
             // empty here and is left out of the body.
             return outcome<TaskType>(
                 run(task_types::save(c, project, {.name = "Bug", .color = "#ff0000", .text_color = "#ffffff"})),
                 [](const auto& t) { return t.id; });
         },
         Reply::json(201, R"({"task_type":{"id":"tt","name":"Bug","color":"#ff0000","text_color":"#ffffff"}})"),
         "POST", "/p/team%2Fone/task_types", R"({"name":"Bug","color":"#ff0000","text_color":"#ffffff"})", true,
         "tt"},
        {"attribute_dialog_sends_an_emptied_description",
         [](auto c) {
             // With an id, save() updates that type with a PATCH. The empty description is now
             // sent as "", because leaving it out would keep the old text on the server after a
             // user has cleared it.
             return outcome<TaskType>(run(task_types::save(c, project, {.id = "tt", .name = "Bug", .color = "#f00000",
                                                                        .text_color = "#fff000"})),
                                      [](const auto& t) { return t.name; });
         },
         Reply::json(200, R"({"task_type":{"id":"tt","name":"Bug","color":"#f00000","text_color":"#fff000"}})"),
         "PATCH", "/p/team%2Fone/task_types/tt",
         R"({"name":"Bug","description":"","color":"#f00000","text_color":"#fff000"})", true, "Bug"},
        {"task_type_answer_null_fails",
         [](auto c) {
             // Calling update directly, and not through save(), writes just the name that is set,
             // with no empty description. A null task_type in the answer is an error, as with a
             // null task.
             return outcome<TaskType>(run(task_types::update(c, project, "tt", UpdateTaskTypeRequest{.name = "N"})),
                                      [](const auto& t) { return t.id; });
         },
         Reply::json(200, R"({"task_type":null})"), "PATCH", "/p/team%2Fone/task_types/tt", R"({"name":"N"})", false,
         "struct TaskType"},
        {"comment_delete",
         [](auto c) { return outcome(run(task_comments::delete_(c, project, task, "c 9"))); }, Reply::empty(200),
         "DELETE", "/p/team%2Fone/tasks/t%201/comments/c%209", "", true, ""},
        {"mark_read_with_no_ids_still_sends_the_list",
         [](auto c) {
             // The {} is an empty list of ids, and the body still carries comment_ids as []. In
             // the answer a null read_until is accepted, and the count -1 is passed on as it is,
             // without being raised to zero.
             return outcome<TaskCommentsReadResult>(
                 run(task_comments::mark_read(c, project, task, {})),
                 [](const auto& r) { return std::to_string(r.unread_notifications); });
         },
         Reply::json(200, R"({"read_until":null,"unread_notifications":-1})"), "POST",
         "/p/team%2Fone/tasks/t%201/comments/read", R"({"comment_ids":[]})", true, "-1"},
        {"mark_read_with_empty_answer_fails",
         [](auto c) {
             // This result has a count that must come from the service, so an empty body is an
             // error even with status 200. Compare the attachment delete below, where an empty
             // body is a success.
             return outcome<TaskCommentsReadResult>(
                 run(task_comments::mark_read(c, project, task, {"c1"})),
                 [](const auto& r) { return std::to_string(r.unread_notifications); });
         },
         Reply::empty(200), "POST", "/p/team%2Fone/tasks/t%201/comments/read", R"({"comment_ids":["c1"]})", false,
         "struct TaskCommentsReadResult"},
        {"attachments_list_needs_the_member",
         [](auto c) {
             // An object without the attachments member is an error, so a caller never mistakes a
             // malformed answer for a task that has no attachments.
             return outcome<std::vector<TaskAttachment>>(run(task_attachments::list(c, project, task)),
                                                         [](const auto& a) { return std::to_string(a.size()); });
         },
         Reply::json(200, "{}"), "GET", "/p/team%2Fone/tasks/t%201/attachments", "", false, "a sequence"},
        {"attachment_delete_with_empty_success_body",
         [](auto c) {
             // An empty 204 has no ok member to read, so the call itself supplies ok = true.
             return outcome<TaskAttachmentsDeleteResult>(run(task_attachments::delete_(c, project, task, "a1")),
                                                         [](const auto& r) { return r.ok ? "ok" : "not ok"; });
         },
         Reply::empty(204), "DELETE", "/p/team%2Fone/tasks/t%201/attachments/a1", "", true, "ok"},
        {"attachment_delete_with_ok_as_number_fails",
         [](auto c) {
             // When there is a body, it is decoded strictly: the number 1 is not taken for true,
             // and the call fails instead of reporting "ok".
             return outcome<TaskAttachmentsDeleteResult>(run(task_attachments::delete_(c, project, task, "a1")),
                                                         [](const auto& r) { return r.ok ? "ok" : "not ok"; });
         },
         Reply::json(200, R"({"ok":1})"), "DELETE", "/p/team%2Fone/tasks/t%201/attachments/a1", "", false,
         "expected a boolean"},
        {"pull_request_status_null_is_none",
         [](auto c) {
             // The reply leaves the status member out altogether, and the call still succeeds with
             // an empty optional. A missing status is therefore an answer, not an error.
             return outcome<std::optional<TaskPullRequestsStatusResult>>(
                 run(task_pull_requests::status(c, project, task, "pr")),
                 [](const auto& s) { return s ? "some" : "none"; });
         },
         Reply::json(200, "{}"), "GET", "/p/team%2Fone/tasks/t%201/pull-requests/pr/status", "", true, "none"},
        {"pull_request_status_empty_object_fails",
         [](auto c) {
             // Once status is an object, it has to be a complete one. {} is not treated as "no
             // status" but fails on mergeable_state.
             return outcome<std::optional<TaskPullRequestsStatusResult>>(
                 run(task_pull_requests::status(c, project, task, "pr")),
                 [](const auto& s) { return s ? "some" : "none"; });
         },
         Reply::json(200, R"({"status":{}})"), "GET", "/p/team%2Fone/tasks/t%201/pull-requests/pr/status", "", false,
         "missing field `mergeable_state`"},
        {"pull_request_merge_squash",
         [](auto c) {
             // Both members are set, so both are written, the method as the word "squash". The
             // reply names the provider bitbucket, which is not a known one, and the pull request
             // is still read. The picker uses wire(), the text form of the state.
             return outcome<TaskPullRequest>(
                 run(task_pull_requests::merge(c, project, task, "pr",
                                               MergePullRequestRequest{.method = MergeMethod::Squash,
                                                                       .delete_branch = true})),
                 [](const auto& p) { return std::string(p.state.wire()); });
         },
         Reply::json(200, R"({"pull_request":{"id":"pr","task_id":"t","provider":"bitbucket","number":4,)"
                          R"("label":"#4","state":"merged","is_synced":true}})"),
         "POST", "/p/team%2Fone/tasks/t%201/pull-requests/pr/merge", R"({"method":"squash","delete_branch":true})",
         true, "merged"},
        {"pull_request_unlink",
         [](auto c) { return outcome(run(task_pull_requests::unlink(c, project, task, "pr"))); },
         Reply::json(200, R"({"whatever":1})"), "DELETE", "/p/team%2Fone/tasks/t%201/pull-requests/pr", "", true,
         ""},
        {"project_pull_requests",
         [](auto c) {
             // Each pull request comes as an array, not an object, and is read by position: in
             // [1,"T","u","h"] the title is the second element.
             return outcome<std::vector<ProjectPullRequestsListResult>>(
                 run(project_pull_requests::list(c, project)), [](const auto& l) { return l.front().title; });
         },
         Reply::json(200, R"({"pull_requests":[[1,"T","u","h"]]})"), "GET", "/p/team%2Fone/pull-requests", "",
         true, "T"},
        {"agent_runs_without_a_task_send_no_query",
         [](auto c) {
             // Without a task argument the path ends with no question mark or query. The reply has
             // no agent_waiting either, and the optional map stays empty instead of failing the
             // call.
             return outcome<AgentRunsListResult>(run(agent_runs::list(c, project)), [](const auto& r) {
                 return r.agent_waiting ? "map" : "none";
             });
         },
         Reply::json(200, R"({"runs":[]})"), "GET", "/p/team%2Fone/agent-runs", "", true, "none"},
        {"agent_runs_for_a_task",
         [](auto c) {
             // The slash in the task id is escaped in the query too, so t/1 is sent as task=t%2F1.
             return outcome<AgentRunsListResult>(run(agent_runs::list(c, project, "t/1")), [](const auto& r) {
                 // The map is dereferenced without a check, so the reply must contain
                 // agent_waiting. It lists b before a, while the expected text is "ab": iteration
                 // goes by key and not by order of arrival. The key a is kept although its value
                 // is null.
                 std::string keys;
                 for (const auto& [key, value] : *r.agent_waiting) keys += key;
                 return keys;
             });
         },
         Reply::json(200, R"({"runs":[],"agent_waiting":{"b":1,"a":null}})"), "GET",
         "/p/team%2Fone/agent-runs?task=t%2F1", "", true, "ab"},
        {"agent_run_restart_refuses_numbers",
         [](auto c) {
             // The restart is a POST with nothing in the body. One element of the wrong type fails
             // the whole list: 7 is neither skipped nor turned into "7".
             return outcome<std::vector<std::string>>(run(agent_runs::restart(c, project, "r 1")),
                                                      [](const auto& ids) { return std::to_string(ids.size()); });
         },
         Reply::json(200, R"({"wake_event_ids":[7]})"), "POST", "/p/team%2Fone/agent-runs/r%201/restart", "", false,
         "expected a string"},
        {"agent_run_stop",
         [](auto c) { return outcome(run(agent_runs::stop_or_restart(c, project, "r", true))); },
         Reply::json(200, R"({"run":{"id":"r","agent_id":"a","project_id":"p","status":"cancelled"}})"), "POST",
         "/p/team%2Fone/agent-runs/r/stop", "", true, ""},
        {"upload_create_writes_all_three_keys",
         [](auto c) {
             // A size of 0 is a real value and has to be written, not dropped as if it were unset.
             // The picker joins id and key, giving "u1/k1", so one text covers both members of the
             // answer.
             return outcome<ProjectUploadsCreateResult>(
                 run(uploads::create(c, UploadCreateRequest{.kind = UploadKind::File, .filename = "a.txt", .size = 0})),
                 [](const auto& u) { return u.id + "/" + u.key; });
         },
         Reply::json(201, R"({"upload":{"id":"u1","key":"k1"}})"), "POST", "/uploads",
         R"({"kind":"file","filename":"a.txt","size":0})", true, "u1/k1"},
        {"upload_without_key_fails",
         [](auto c) {
             // The answer has an id but no key. Both are required, so the call fails and does not
             // return an upload with an empty key.
             return outcome<ProjectUploadsCreateResult>(
                 run(uploads::create(c, UploadCreateRequest{.kind = UploadKind::Image, .filename = "a", .size = 1})),
                 [](const auto& u) { return u.id; });
         },
         Reply::json(201, R"({"upload":{"id":"u1"}})"), "POST", "/uploads",
         R"({"kind":"image","filename":"a","size":1})", false, "missing field `key`"},
        {"sign_writes_only_key_and_method",
         [](auto c) {
             // The method is written in capitals as "PUT", while the upload kinds above are
             // lower-case words. The members left unset do not appear in the body, and the url is
             // returned as a bare string.
             return outcome<std::string>(
                 run(uploads::sign(c, UploadPartRequest{.key = "k1", .method = UploadMethod::Put})),
                 [](const auto& url) { return url; });
         },
         Reply::json(200, R"({"url":"https://storage/x"})"), "POST", "/uploads/signatures",
         R"({"key":"k1","method":"PUT"})", true, "https://storage/x"},
    };
}

// Has no set-up or state of its own; it gives the rows a parameter type and the suite a name.
class Endpoint : public testing::TestWithParam<EndpointCase> {};

// The body runs once per row, and the checking itself is in check_endpoint, so a new endpoint case
// needs a new row and no new test code.
TEST_P(Endpoint, SendsTheRequestAndReadsTheAnswer) {
    test_support::check_endpoint(GetParam());
}

// The row name becomes the end of the test name, as in
// TasksFamily/Endpoint.SendsTheRequestAndReadsTheAnswer/update_nothing_is_an_empty_object.
// GoogleTest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TasksFamily, Endpoint, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// This is separate from the table because it counts requests. The table's suite is registered as
// TasksFamily/Endpoint, so this plain Endpoint suite does not mix with its fixture class.
TEST(Endpoint, AMoveIsSentOnceEvenWhenTheServerIsUnavailable) {
    // Declared before the client and therefore destroyed after it, so the server outlives the
    // client that talks to it.
    HttpServer server;
    // The reply is queued before the call, because run() gives back the finished result and leaves
    // no later moment to supply one.
    server.enqueue(Reply::json(503, "{}"));
    auto client = ApiClient::create(server.origin_std() + "/api/v1");
    auto moved = run(tasks::move(client, project, task, MoveTaskRequest{.column_id = "c"}));
    // This has to be an ASSERT: error() on the next line has a meaning only when the call failed,
    // so the test must stop here otherwise.
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().status(), 503);
    // A repeat of the move after the 503 would raise this count to 2. The status check alone would
    // not notice it.
    EXPECT_EQ(server.request_count(), 1);
}

}  // namespace
