// Every endpoint of the projects and boards family against the scripted local server.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "sdk/api/activity.h"
#include "sdk/api/call.h"
#include "sdk/api/columns.h"
#include "sdk/api/dashboard.h"
#include "sdk/api/invites.h"
#include "sdk/api/project_history.h"
#include "sdk/api/project_invites.h"
#include "sdk/api/project_members.h"
#include "sdk/api/project_presence.h"
#include "sdk/api/project_roles.h"
#include "sdk/api/project_team.h"
#include "sdk/api/projects.h"
#include "sdk/api/tasks.h"
#include "support/endpoint_case.h"

using namespace sdk;
using test_support::EndpointCase;
using test_support::outcome;
using test_support::Reply;
using test_support::run;

namespace {

const std::string slug = "my proj";  // a space must stay inside one segment

// Gives the size as text, because the expected column of the table is a string; an empty list
// becomes "0".
template <class T>
std::string count(const std::vector<T>& items) {
    return std::to_string(items.size());
}

// Shared by the preview and batch rows. It holds one reverted event, one skipped event with its
// reason, and a batch id, so that each row can pick out the part it checks.
std::string revert_answer() {
    return R"({"batch_id":"b2","reverted":["e1"],"skipped":[{"event_id":"e2","reason":"brand_new"}],)"
           R"("tasks":[],"deleted_task_ids":[]})";
}

// Each row gives the test name, the call, the scripted answer, the expected method, target and
// body, whether the call should succeed, and the expected text. On success that text is what the
// row's lambda draws from the decoded value. On failure it comes from the error, and several rows
// give only a fragment of it.
std::vector<EndpointCase> cases() {
    // The rows outlive this function, so they capture this lambda by copy with [=]; a capture by
    // reference would dangle once the table is returned.
    auto one_project = [](const Project& p) { return p.slug; };
    return {
        {"projects_list_empty",
         [](auto c) { return outcome<std::vector<Project>>(run(projects::list(c)), count<Project>); },
         Reply::json(200, R"({"projects":[]})"), "GET", "/projects", "", true, "0"},
        {"projects_create_sends_slug_then_name",
         [=](auto c) {
             return outcome<Project>(run(projects::create(c, CreateProjectRequest{.slug = "beta", .name = "Beta"})),
                                     one_project);
         },
         Reply::json(201, ("{\"project\":" + project_json("beta") + "}").c_str()), "POST", "/projects",
         R"({"slug":"beta","name":"Beta"})", true, "beta"},
        {"projects_get_without_member_fails",
         [=](auto c) { return outcome<Project>(run(projects::get(c, slug)), one_project); },
         Reply::json(200, "{}"), "GET", "/p/my%20proj", "", false,
         "decode: invalid type: null, expected struct Project"},
        {"projects_update_only_disable_tests",
         [=](auto c) {
             // One field is set and one is sent: the unset members must be left out of the PATCH,
             // not sent as null, or the update would touch more than was asked.
             return outcome<Project>(run(projects::update(c, slug, ProjectUpdate{.disable_tests = true})), one_project);
         },
         Reply::json(200, ("{\"project\":" + project_json() + "}").c_str()), "PATCH", "/p/my%20proj",
         R"({"disable_tests":true})", true, "alpha"},
        {"projects_delete_ignores_the_body",
         [=](auto c) { return outcome(run(projects::delete_(c, slug))); }, Reply::json(200, R"({"x":[1]})"), "DELETE",
         "/p/my%20proj", "", true, ""},
        {"members_list_without_member_fails",
         [=](auto c) { return outcome<std::vector<ProjectMember>>(run(project_members::list(c, slug)), count<ProjectMember>); },
         Reply::json(200, "{}"), "GET", "/p/my%20proj/members", "", false,
         "decode: invalid type: null, expected a sequence"},
        {"members_delete_forbidden",
         [=](auto c) { return outcome(run(project_members::delete_(c, slug, "m/1"))); },
         Reply::json(403, R"({"message":"No"})"), "DELETE", "/p/my%20proj/members/m%2F1", "", false,
         "403 Forbidden: No"},
        {"team_members_as_maps",
         [=](auto c) {
             // A member may arrive as an object or as an empty array, and the array reads as an
             // empty map. The first entry has the two keys id and role, the second has none, which
             // gives "2,0".
             return outcome<ProjectTeamListResult>(run(project_team::list(c, slug)), [](const auto& t) {
                 return std::to_string(t.members[0].size()) + "," + std::to_string(t.members[1].size());
             });
         },
         Reply::json(200, R"({"members":[{"id":"u","role":"owner"},[]],"roles":[],"can_manage":true,)"
                          R"("can_manage_roles":false})"),
         "GET", "/p/my%20proj/team", "", true, "2,0"},
        {"columns_create_with_colour_only",
         [=](auto c) {
             // The description is not set here and is absent from the body. The column update
             // below treats an unset description differently.
             return outcome<Column>(run(columns::create(c, slug, SaveColumnRequest{.name = "Doing", .color = "#fff"})),
                                    [](const auto& col) { return col.id; });
         },
         Reply::json(201, ("{\"column\":" + column_json("c9") + "}").c_str()), "POST", "/p/my%20proj/columns",
         R"({"name":"Doing","color":"#fff"})", true, "c9"},
        {"columns_update_sends_nulls",
         [=](auto c) {
             // Unlike create, this update writes unset optional members as null, so the
             // description and colour are in the body though the caller never named them. A caller
             // that wants to keep their values has to fill them in. The id "c/1" also has to stay
             // one path segment, as c%2F1.
             return outcome<Column>(
                 run(columns::update(c, slug, "c/1", UpdateColumnRequest{.name = "Done", .is_done = true})),
                 [](const auto& col) { return col.id; });
         },
         Reply::json(200, ("{\"column\":" + column_json("c1") + "}").c_str()), "PATCH", "/p/my%20proj/columns/c%2F1",
         R"({"name":"Done","description":null,"color":null,"is_done":true})", true, "c1"},
        {"columns_move_to_the_front",
         [=](auto c) {
             // Only the neighbour that was set is sent: before_id is missing from the body, not
             // null. The table of calls further down covers the opposite case.
             return outcome<Column>(run(columns::move(c, slug, "c3", MoveColumnRequest{.after_id = "c1"})),
                                    [](const auto& col) { return col.id; });
         },
         Reply::json(200, ("{\"column\":" + column_json("c3") + "}").c_str()), "POST", "/p/my%20proj/columns/c3/move",
         R"({"after_id":"c1"})", true, "c3"},
        {"columns_move_tasks",
         [=](auto c) {
             // "Running" with a capital letter is not a status this client recognises, so names
             // are matched by case. An unknown status does not fail the decode; it is kept as an
             // unrecognised value, and the row reports "other".
             return outcome<ColumnTaskMove>(
                 run(columns::move_tasks(c, slug, "c1", MoveColumnTasksRequest{"c2"})),
                 [](const auto& m) { return m.status.is_unrecognized() ? "other" : std::string(m.status.wire()); });
         },
         Reply::json(200, R"({"task_move":{"id":"m","column_id":"c1","target_column_id":"c2","status":"Running",)"
                          R"("total_count":3,"moved_count":0}})"),
         "POST", "/p/my%20proj/columns/c1/task-move", R"({"target_column_id":"c2"})", true, "other"},
        {"columns_cancel_task_move_needs_the_move",
         [=](auto c) {
             // The answer has a retry delay but no task_move, and that one is required. Decoding
             // fails before this lambda is called, so "read" never appears.
             return outcome<ColumnsTaskMoveDestroyResult>(run(columns::cancel_task_move(c, slug, "c1")),
                                                          [](const auto&) { return std::string("read"); });
         },
         Reply::json(200, R"({"task_move_retry_after":5})"), "DELETE", "/p/my%20proj/columns/c1/task-move", "",
         false, "missing field `task_move`"},
        {"columns_delete_with_empty_answer",
         [=](auto c) { return outcome(run(columns::delete_(c, slug, "c1"))); }, Reply::empty(204), "DELETE",
         "/p/my%20proj/columns/c1", "", true, ""},
        {"column_page_cursor_is_form_encoded",
         [=](auto c) {
             // Query values are form encoded while path segments are percent encoded: the space in
             // "t 9" becomes a plus sign, but the one in the slug becomes %20. A real plus must
             // therefore be sent as %2B, or it would read back as a space.
             return outcome<ColumnsTasksResult>(run(columns::tasks(c, slug, "c1", "a&b+c", "t 9")),
                                                [](const auto& p) { return p.has_more ? "more" : "end"; });
         },
         Reply::json(200, R"({"tasks":[],"has_more":false})"), "GET",
         "/p/my%20proj/columns/c1/tasks?after_rank=a%26b%2Bc&after_id=t+9", "", true, "end"},
        {"presence_agents_array_is_empty",
         [=](auto c) {
             // An empty array stands for an empty map here, so the size is 0 and the call
             // succeeds. Only a missing member is an error, as the next row shows.
             return outcome<project_presence::Presence>(run(project_presence::list(c, slug)),
                                                        [](const auto& p) { return std::to_string(p.size()); });
         },
         Reply::json(200, R"({"agents":[]})"), "GET", "/p/my%20proj/presence", "", true, "0"},
        {"presence_without_agents_fails",
         [=](auto c) {
             // Without an "agents" member there is neither a map nor a list to read, so the call
             // fails instead of reporting that nobody is present.
             return outcome<project_presence::Presence>(run(project_presence::list(c, slug)),
                                                        [](const auto& p) { return std::to_string(p.size()); });
         },
         Reply::json(200, "{}"), "GET", "/p/my%20proj/presence", "", false,
         "decode: data did not match any variant of untagged enum MapOrList"},
        {"roles_list_empty",
         [=](auto c) {
             // The two counts are joined as text, not added, so two empty lists give "00".
             return outcome<ProjectRolesListResult>(run(project_roles::list(c, slug)),
                                                    [](const auto& r) { return count(r.roles) + count(r.icons); });
         },
         Reply::json(200, R"({"roles":[],"permissions":[],"icons":[],"can_manage":false})"), "GET",
         "/p/my%20proj/roles", "", true, "00"},
        {"roles_update_negative_id_and_null_icon",
         [=](auto c) {
             // This icon is an enum value whose wire name is the word "null", so the body holds
             // the quoted string and not a JSON null. The role id is signed, and -3 goes into the
             // path with its minus sign.
             SaveProjectRoleRequest request{.name = "R", .icon = SaveProjectRoleRequestIcon::Null};
             return outcome<ProjectRole>(run(project_roles::update(c, slug, -3, request)),
                                         [](const auto& r) { return std::to_string(r.id); });
         },
         Reply::json(200, ("{\"data\":" + role_json("-3") + "}").c_str()), "PATCH", "/p/my%20proj/roles/-3",
         R"({"name":"R","icon":"null"})", true, "-3"},
        {"roles_duplicate_without_data_fails",
         [=](auto c) {
             // The role is expected under "data". An empty object leaves nothing to decode, and
             // the error names the struct that was wanted.
             return outcome<ProjectRole>(run(project_roles::duplicate(c, slug, 42)),
                                         [](const auto& r) { return std::to_string(r.id); });
         },
         Reply::json(200, "{}"), "POST", "/p/my%20proj/roles/42/duplicate", "", false, "struct ProjectRole"},
        {"roles_delete", [=](auto c) { return outcome(run(project_roles::delete_(c, slug, 0))); }, Reply::empty(204),
         "DELETE", "/p/my%20proj/roles/0", "", true, ""},
        {"invite_from_form_trims_white_space",
         [=](auto c) {
             return outcome<ProjectInvite>(
                 run(project_invites::create(c, slug, project_invites::request_from_form("\u00a0 a@b.c \u3000"))),
                 [](const auto& i) { return i.url; });
         },
         Reply::json(201, R"({"invite":{"id":"i","token":"t","url":"https://x/invite/t"}})"), "POST",
         "/p/my%20proj/invites", R"({"email":"a@b.c"})", true, "https://x/invite/t"},
        {"invite_from_blank_form_is_a_link",
         [=](auto c) {
             // A space and a tab trim down to nothing, so the request has no email member at all
             // and the body is an empty object, not an empty string under "email". The null invite
             // in the answer then makes the call fail, even though the status is 201.
             return outcome<ProjectInvite>(run(project_invites::create(c, slug, project_invites::request_from_form(" \t"))),
                                           [](const auto& i) { return i.url; });
         },
         Reply::json(201, R"({"invite":null})"), "POST", "/p/my%20proj/invites", "{}", false,
         "struct ProjectInvite"},
        {"invite_get_unknown_status",
         [](auto c) {
             // "Valid" is not among the known status names, yet the answer still decodes. The
             // project is optional: it is missing here, so the text ends without "+project".
             return outcome<InvitesGetResult>(run(invites::get(c, "to/ken")), [](const auto& r) {
                 return std::string(r.status.is_unrecognized() ? "unrecognized" : "known") +
                        (r.project ? "+project" : "");
             });
         },
         Reply::json(200, R"({"status":"Valid"})"), "GET", "/invites/to%2Fken", "", true, "unrecognized"},
        {"invite_accept_gives_the_slug",
         [](auto c) {
             // Members the client does not know, such as "other", are skipped without an error.
             return outcome<InvitesAcceptResult>(run(invites::accept(c, "to/ken")), [](const auto& r) { return r.slug; });
         },
         Reply::json(200, R"({"project":{"id":"p","slug":"alpha","name":"A"},"other":1})"), "POST",
         "/invites/to%2Fken/accept", "", true, "alpha"},
        {"activity_without_filters_has_no_query",
         [](auto c) {
             // With no filter set, the target must end at the path, without even a bare question
             // mark. A null cursor reads as unset, which marks the last page.
             return outcome<ActivityListResult>(run(activity::list(c)),
                                                [](const auto& p) { return p.next_cursor ? *p.next_cursor : "last"; });
         },
         Reply::json(200, R"({"events":[],"next_cursor":null})"), "GET", "/activity", "", true, "last"},
        {"activity_with_every_filter_in_order",
         [](auto c) {
             // The parameters go out in a fixed order: cursor, project, actor, from, to.
             // ActivityActor::Null is sent as the word "null", which differs from leaving the
             // filter out. The answer has no next_cursor, so a missing one is accepted just like a
             // null one.
             return outcome<ActivityListResult>(
                 run(activity::list(c, {.cursor = "k", .project = "p", .actor = ActivityActor::Null, .from = "f", .to = "t"})),
                 [](const auto& p) { return count(p.events); });
         },
         Reply::json(200, R"({"events":[]})"), "GET", "/activity?cursor=k&project=p&actor=null&from=f&to=t", "", true,
         "0"},
        {"activity_empty_body_fails",
         [](auto c) {
             // An empty body is fine for calls that return nothing, such as the deletes above, but
             // not for one that must return a value, even with status 200.
             return outcome<ActivityListResult>(run(activity::list(c)), [](const auto& p) { return count(p.events); });
         },
         Reply::empty(200), "GET", "/activity", "", false, "struct ActivityListResult"},
        {"revert_preview_body",
         [=](auto c) {
             // The kind chooses the last path segment and the id goes before it, giving
             // e%201/rollback. Here force is explicitly false and is sent; the next row leaves
             // both flags unset and sends an empty object.
             return outcome<ActivityBatchesRevertResult>(
                 run(activity::revert(c, {activity::RevertTarget::Kind::Rollback, "e 1"}, slug,
                                      RevertRequest{.force = false, .dry_run = true})),
                 [](const auto& r) { return count(r.reverted) + "/" + r.skipped[0].reason; });
         },
         Reply::json(200, revert_answer().c_str()), "POST", "/p/my%20proj/activity/e%201/rollback",
         R"({"force":false,"dry_run":true})", true, "1/brand_new"},
        {"revert_batch_with_nothing_set",
         [=](auto c) {
             // The batch id is optional in the result. Reading it directly is fine in this row
             // because the shared answer contains "b2".
             return outcome<ActivityBatchesRevertResult>(run(activity::revert_batch(c, slug, "b/1", RevertRequest{})),
                                                         [](const auto& r) { return *r.batch_id; });
         },
         Reply::json(200, revert_answer().c_str()), "POST", "/p/my%20proj/activity/batches/b%2F1/revert", "{}", true,
         "b2"},
        {"revert_answer_without_deleted_task_ids_fails",
         [=](auto c) {
             // The answer lacks both batch_id and deleted_task_ids, but only the second is
             // reported: the batch id may be missing, the list may not.
             return outcome<ActivityBatchesRevertResult>(run(activity::revert_event(c, slug, "e", RevertRequest{})),
                                                         [](const auto& r) { return count(r.reverted); });
         },
         Reply::json(200, R"({"reverted":[],"skipped":[],"tasks":[]})"), "POST", "/p/my%20proj/activity/e/revert", "{}",
         false, "missing field `deleted_task_ids`"},
        {"history_without_filters",
         [=](auto c) {
             // A missing next_page reads as unset, so callers can take it as the end of the
             // history.
             return outcome<ProjectHistoryGetResult>(run(project_history::get(c, slug)),
                                                     [](const auto& h) { return h.next_page ? "more" : "last"; });
         },
         Reply::json(200, R"({"commits":[],"members":[],"columns":[],"task_types":[]})"), "GET", "/p/my%20proj/history",
         "", true, "last"},
        {"history_filters_in_order",
         [=](auto c) {
             // The order on the wire is fixed and differs from the order of the fields: types,
             // search, period, page. Each type becomes its own types[] parameter, with the
             // brackets encoded as %5B%5D. The empty actors list adds no parameter, though the
             // optional holding it is set.
             project_history::Filters filters{.page = 2,
                                              .period = ProjectHistoryGetPeriod::Week,
                                              .search = "abc",
                                              .types = std::vector<ProjectHistoryGetType>{ProjectHistoryGetType::Moves,
                                                                                          ProjectHistoryGetType::Edits},
                                              .actors = std::vector<std::string>{}};
             return outcome<ProjectHistoryGetResult>(run(project_history::get(c, slug, filters)),
                                                     [](const auto& h) { return std::to_string(*h.next_page); });
         },
         Reply::json(200, R"({"commits":[],"next_page":3,"members":[],"columns":[],"task_types":[]})"), "GET",
         "/p/my%20proj/history?types%5B%5D=moves&types%5B%5D=edits&search=abc&period=week&page=2", "", true, "3"},
        {"history_next_page_as_float_fails",
         [=](auto c) {
             // The page number must be written as an integer. 3.0 has the same value but is
             // refused, not rounded or converted.
             return outcome<ProjectHistoryGetResult>(run(project_history::get(c, slug)),
                                                     [](const auto&) { return std::string(); });
         },
         Reply::json(200, R"({"commits":[],"next_page":3.0,"members":[],"columns":[],"task_types":[]})"), "GET",
         "/p/my%20proj/history", "", false, "expected i64"},
        {"dashboard",
         [](auto c) {
             // The answer lists p2 before p1, and the expected text has p1 first, so the decoded
             // map is walked in key order. The p2 entry is an array read by position: [2,1] gives
             // mine 2 and overdue 1, the same shape as the named members of p1.
             return outcome<DashboardGetResult>(run(dashboard::get(c)), [](const auto& d) {
                 std::string keys;
                 for (const auto& [key, value] : d.my_tasks.projects)
                     keys += key + "=" + std::to_string(value.mine) + "/" + std::to_string(value.overdue) + ";";
                 return keys;
             });
         },
         Reply::json(200, R"({"projects":[],"agent_runs":[],"my_tasks":{"counts":{"all":1,"overdue":0,"today":0,)"
                          R"("week":0,"none":1},"week":[],"projects":{"p2":[2,1],"p1":{"mine":1,"overdue":0}},"items":[]}})"),
         "GET", "/dashboard", "", true, "p1=1/0;p2=2/1;"},
        {"dashboard_project_entry_without_overdue_fails",
         [](auto c) {
             // An object entry must have both members. One with only "mine" fits neither the map
             // form nor the list form, and it fails the whole dashboard instead of counting
             // overdue as 0.
             return outcome<DashboardGetResult>(run(dashboard::get(c)), [](const auto&) { return std::string(); });
         },
         Reply::json(200, R"({"projects":[],"agent_runs":[],"my_tasks":{"counts":{"all":1,"overdue":0,"today":0,)"
                          R"("week":0,"none":1},"week":[],"projects":{"p1":{"mine":1}},"items":[]}})"),
         "GET", "/dashboard", "", false, "decode: data did not match any variant of untagged enum MapOrList"},
    };
}

// One parameterised suite serves both tables below, so an endpoint function and a bare call go
// through the same checks.
class Endpoint : public testing::TestWithParam<EndpointCase> {};

TEST_P(Endpoint, SendsTheRequestAndReadsTheAnswer) {
    test_support::check_endpoint(GetParam());
}

// The row's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique within its table.
INSTANTIATE_TEST_SUITE_P(ProjectsFamily, Endpoint, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The calls a caller with its own transport sends (the board): each sent as it is, on the wire
// exactly as its endpoint function sends it.
EndpointCase call_case(const char* name, api::Call call, std::string method, std::string target, std::string body = "") {
    // Builds a table row around a ready-made call. The call is captured by copy because the row is
    // run long after the caller's argument has gone. The expected outcome is fixed to success with
    // empty text, so these rows are about the request alone.
    return {name,
            [call](auto c) {
                // Sending a bare call does not decode the answer into a type. That is why "{}"
                // does for each row here, while projects::get above fails on the same body.
                const auto answer = run(api::send(c, call));
                return answer ? test_support::Outcome{true, ""} : test_support::Outcome{false, answer.error().to_string()};
            },
            Reply::json(200, "{}"), std::move(method), std::move(target), std::move(body), true, ""};
}

// Slashes, spaces and form-encoded cursors appear again here, because a caller sending these calls
// itself depends on the target and body already being complete. The column update also shows its
// default: is_done goes out as false when it was not set.
std::vector<EndpointCase> calls() {
    // The space checks that task ids are encoded as path segments too, giving t%201.
    const std::string task = "t 1";
    return {
        call_case("project", projects::get_call(slug), "GET", "/p/my%20proj"),
        call_case("members", project_members::list_call(slug), "GET", "/p/my%20proj/members"),
        call_case("presence", project_presence::list_call(slug), "GET", "/p/my%20proj/presence"),
        call_case("columns", columns::list_call(slug), "GET", "/p/my%20proj/columns"),
        call_case("first_page", columns::tasks_call(slug, "c/1"), "GET", "/p/my%20proj/columns/c%2F1/tasks"),
        call_case("next_page_rank_then_id", columns::tasks_call(slug, "c1", "a&b+c", "t 9"), "GET",
                  "/p/my%20proj/columns/c1/tasks?after_rank=a%26b%2Bc&after_id=t+9"),
        call_case("column_create", columns::create_call(slug, SaveColumnRequest{.name = "Doing"}), "POST",
                  "/p/my%20proj/columns", R"({"name":"Doing"})"),
        call_case("column_update_sends_nulls", columns::update_call(slug, "c1", UpdateColumnRequest{.name = "Done"}),
                  "PATCH", "/p/my%20proj/columns/c1", R"({"name":"Done","description":null,"color":null,"is_done":false})"),
        call_case("column_delete", columns::delete_call(slug, "c1"), "DELETE", "/p/my%20proj/columns/c1"),
        call_case("column_move", columns::move_call(slug, "c3", MoveColumnRequest{.before_id = "c2"}), "POST",
                  "/p/my%20proj/columns/c3/move", R"({"before_id":"c2"})"),
        call_case("column_tasks_move", columns::move_tasks_call(slug, "c1", MoveColumnTasksRequest{"c2"}), "POST",
                  "/p/my%20proj/columns/c1/task-move", R"({"target_column_id":"c2"})"),
        call_case("column_tasks_move_cancel", columns::cancel_task_move_call(slug, "c1"), "DELETE",
                  "/p/my%20proj/columns/c1/task-move"),
        call_case("task_create", tasks::create_call(slug, CreateTaskRequest{.title = "Fix", .column_id = "c1"}), "POST",
                  "/p/my%20proj/tasks", R"({"title":"Fix","column_id":"c1"})"),
        call_case("task_priority", tasks::update_call(slug, task, UpdateTaskRequest{.priority = 7}), "PATCH",
                  "/p/my%20proj/tasks/t%201", R"({"priority":7})"),
        call_case("task_move", tasks::move_call(slug, task, MoveTaskRequest{.column_id = "c2", .after_id = "t0"}), "POST",
                  "/p/my%20proj/tasks/t%201/move", R"({"column_id":"c2","after_id":"t0"})"),
        call_case("tasks_bulk_delete",
                  tasks::bulk_call(slug, BulkTasksRequest{.action = BulkTaskAction::Delete, .task_ids = {"t1"}, .batch_id = "b1"}),
                  "POST", "/p/my%20proj/tasks/bulk", R"({"action":"delete","task_ids":["t1"],"batch_id":"b1"})"),
        call_case("task_relations", tasks::relations_call(slug, task), "GET", "/p/my%20proj/tasks/t%201/relations"),
        call_case("batch_revert", activity::revert_batch_call(slug, "b/1", RevertRequest{}), "POST",
                  "/p/my%20proj/activity/batches/b%2F1/revert", "{}"),
    };
}

// A second prefix keeps the two tables apart, so a name used in both would still give two
// different tests.
INSTANTIATE_TEST_SUITE_P(Calls, Endpoint, testing::ValuesIn(calls()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
