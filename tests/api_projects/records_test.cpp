// How the records of the projects family read the service's JSON where a rule of the record
// decides, and how the role request reads and writes back.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "sdk/models/activity.h"
#include "sdk/models/dashboard.h"
#include "sdk/models/invites.h"
#include "sdk/models/project.h"
#include "sdk/models/project_history.h"
#include "sdk/models/project_team.h"
#include "sdk/models/roles.h"
#include "sdk/record_table.h"
#include "support/decode_case.h"

using namespace sdk;

namespace {

using test_support::DecodeCase;
using test_support::reading;

// Readers turn a decoded record into the text a row compares. These two are shared by several
// rows; the others are written in place.
const auto project_id = reading<Project>([](const Project& p) { return p.id; });
const auto role_id = reading<ProjectRole>([](const ProjectRole& r) { return std::to_string(r.id); });

std::string with(const std::string& object, const std::string& member) {
    // Cuts the closing brace and adds the member before a new one: {"a":1} with "b":2 becomes
    // {"a":1,"b":2}. The object must end in its brace, with no trailing whitespace, and hold at
    // least one member, or the comma would make invalid JSON.
    return object.substr(0, object.size() - 1) + "," + member + "}";
}

// A row gives the test name, the reader, the JSON, whether decoding should succeed, and the
// expected text: the reader's output on success, the error message on failure.
std::vector<DecodeCase> cases() {
    // The rows pin where decoding is strict and where it gives way. An absent required key fails
    // by name, and null fails for a plain boolean or number, while unknown keys are ignored.
    // Integers accept neither text nor a float, even a whole one such as 2.0. An empty array
    // passes for an empty abilities map. Times with an offset come back in UTC, so 10:00+03:00
    // reads as 07:00Z.
    return {
        {"user_without_is_agent", reading<UserBrief>([](const auto& u) { return u.id; }),
         R"({"id":"u","email":"e","display_name":null})", false, "missing field `is_agent`"},
        {"member_without_user", reading<ProjectMember>([](const auto& m) { return m.user ? "user" : "none"; }),
         R"({"id":"m","user_id":"u","role":"owner"})", true, "none"},
        {"member_joined_at_word_fails", reading<ProjectMember>([](const auto& m) { return m.id; }),
         R"({"id":"m","user_id":"u","role":"owner","joined_at":"yesterday"})", false,
         "input contains invalid characters"},
        {"team_role_id_as_text_fails", reading<ProjectTeamListResultRole>([](const auto& r) { return r.name; }),
         R"({"id":"7","name":"Editor"})", false, "invalid type: string \"7\", expected i64"},
        {"project_with_only_required_keys", reading<Project>([](const Project& p) {
             // Folds two optional fields into one text, so the row fails if either is set without
             // being in the JSON. The std::string is needed because two string literals can't be
             // joined with +.
             return std::string(p.columns ? "columns" : "no columns") + (p.tasks_count ? "+count" : "");
         }),
         project_json(), true, "no columns"},
        {"project_abilities_array_is_empty_map",
         reading<Project>([](const Project& p) { return std::to_string(p.abilities->size()); }),
         with(project_json(), R"("abilities":[])"), true, "0"},
        {"project_null_public_link_fails", project_id,
         R"({"id":"p","slug":"s","name":"n","public_link":null,"is_member":true,"is_owner":true,)"
         R"("can_manage":true,"can_delete":true,"disable_tests":false})",
         false, "invalid type: null, expected a boolean"},
        {"project_without_disable_tests", project_id,
         R"({"id":"p","slug":"s","name":"n","public_link":true,"is_member":true,"is_owner":true,)"
         R"("can_manage":true,"can_delete":true})",
         false, "missing field `disable_tests`"},
        {"project_fractional_count_fails", project_id, with(project_json(), R"("tasks_count":1.5)"), false,
         "invalid type: floating point `1.5`, expected i64"},
        {"project_unknown_key_ignored", project_id, with(project_json(), R"("brand_new":{"x":[1]})"), true,
         "p-alpha"},
        {"column_task_move_without_moved_count_fails", reading<Column>([](const auto& c) { return c.id; }),
         with(column_json("c"), R"("task_move":{"id":"m","column_id":"c","target_column_id":"d","status":"running","total_count":1})"),
         false, "missing field `moved_count`"},
        {"column_null_retry_after_fails", reading<Column>([](const auto& c) { return c.id; }),
         R"({"id":"c","name":"n","rank":"a","is_done":false,"task_move_retry_after":null})", false, "invalid type: null, expected i64"},
        {"role_with_required_keys_only", role_id, role_json(), true, "7"},
        {"role_id_fraction_fails", role_id, role_json("7.5"), false, "invalid type: floating point `7.5`, expected i64"},
        {"role_null_abilities_fails", role_id, R"({"id":7,"name":"E","is_default":false,"abilities":null})", false,
         "data did not match any variant of untagged enum MapOrList"},
        {"invite_role_data_id_as_text_fails", reading<ProjectInvite>([](const auto& i) { return i.id; }),
         R"({"id":"i","token":"t","url":"u","role_data":{"id":"1","name":"R"}})", false, "invalid type: string \"1\", expected i64"},
        {"invite_expiry_with_offset", reading<ProjectInvite>([](const auto& i) { return i.expires_at->to_rfc3339(); }),
         R"({"id":"i","token":"t","url":"u","role_id":3,"expires_at":"2024-05-01T10:00:00+03:00"})", true,
         "2024-05-01T07:00:00Z"},
        {"invite_project_without_members_count", reading<InvitesGetResult>([](const auto& r) { return r.email.value_or(""); }),
         R"({"status":"valid","project":{"name":"n","slug":"s"}})", false, "missing field `members_count`"},
        {"event_defaults_and_nulls", reading<ActivityEvent>([](const ActivityEvent& e) {
             // The absent old_value dumps as null, next comes {"a":1}, and the null payload and
             // reverted_by add nothing. The time 03:04:05+03:00 ends the text as 00:04:05Z.
             return e.old_value.dump() + e.new_value.dump() + (e.payload ? "payload" : "") +
                    (e.reverted_by ? "reverted" : "") + e.created_at->to_rfc3339();
         }),
         R"({"id":"e","batch_id":"b","is_revertible":true,"verb":"task_updated","new_value":{"a":1},)"
         R"("payload":null,"reverted_by":null,"subject_type":"task","subject_id":"t",)"
         R"("created_at":"2024-01-02T03:04:05+03:00"})",
         true, "null{\"a\":1}2024-01-02T00:04:05Z"},
        {"event_is_revertible_as_number_fails", reading<ActivityEvent>([](const auto& e) { return e.id; }),
         R"({"id":"e","batch_id":"b","is_revertible":0,"verb":"v","subject_type":"task","subject_id":"t"})", false,
         "invalid type: integer `0`, expected a boolean"},
        {"commit_without_batch_id", reading<ProjectHistoryGetResultCommit>([](const auto& c) { return c.batch_id; }),
         R"({"events":[]})", false, "missing field `batch_id`"},
        {"agent_run_without_agent_fails", reading<DashboardGetResultAgentRun>([](const auto& r) { return r.id; }),
         R"({"id":"r","status":"running","project":{"id":"p","slug":"s","name":"n"}})", false,
         "missing field `agent`"},
        {"agent_run_array_with_nulls", reading<DashboardGetResultAgentRun>([](const auto& r) {
             // The record is also accepted as an array, with values taken by position. The null
             // task counts as absent, so the text stays "paused" without "+task".
             return r.status + (r.task ? "+task" : "");
         }),
         R"(["r","paused",null,null,{"id":"a","email":"e","is_agent":true},null,{"id":"p","slug":"s","name":"n"}])",
         true, "paused"},
        {"week_count_as_float_fails", reading<DashboardGetResultMyTasksWeek>([](const auto& w) { return w.date; }),
         R"({"date":"2024-05-01","count":2.0})", false, "invalid type: floating point `2.0`, expected i64"},
    };
}

// Empty on purpose: it only ties the parameter type to a suite name.
class ProjectsRecord : public testing::TestWithParam<DecodeCase> {};

TEST_P(ProjectsRecord, Reads) {
    test_support::check_decode(GetParam());
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Table, ProjectsRecord, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A full set of abilities that decodes as it stands; tests change or erase single keys to get the
// case they want.
Json abilities_json() {
    Json abilities = Json::object();
    for (const char* key : {"tasks_create", "tasks_title", "tasks_description", "tasks_dates", "tasks_priority",
                            "tasks_move", "tasks_assign", "tasks_attributes", "tasks_parent", "tasks_delete",
                            "comments_create", "comments_delete_any", "columns_manage", "attributes_manage",
                            "members_manage", "settings_view", "settings_manage", "history_view", "history_revert",
                            "automations_manage", "automations_run", "repository_github", "repository_ssh"})
        abilities[key] = true;
    // These three take a scope word instead of a boolean, so the true set by the loop is replaced.
    abilities["tasks_title"] = "own";
    abilities["tasks_description"] = "all";
    abilities["tasks_dates"] = "none";
    return abilities;
}

TEST(RoleRequest, ReadFromTheEditorAndWrittenInTableOrder) {
    // The keys are deliberately out of order and two are null, so the written order can't simply
    // be copied from the input.
    Json editor = {{"abilities", abilities_json()}, {"is_default", nullptr}, {"icon", "bot"}, {"name", "Dev"},
                   {"color", nullptr}};
    auto request = decode<SaveProjectRoleRequest>(editor);
    ASSERT_TRUE(request) << request.error().to_string();
    const Json written = to_json(*request);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // The order comes from the record's own table: abilities was first in the input and is written
    // last.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "icon", "abilities"})) << "nulls read as absent, never written";
    std::vector<std::string> ability_keys;
    for (const auto& [key, value] : written["abilities"].items()) ability_keys.push_back(key);
    // As many as abilities_json sets, so no ability is lost or added on the way through. The
    // checks on the first, second and last key then pin the order.
    ASSERT_EQ(ability_keys.size(), 23u);
    EXPECT_EQ(ability_keys.front(), "tasks_create");
    EXPECT_EQ(ability_keys[1], "tasks_title");
    EXPECT_EQ(ability_keys.back(), "repository_ssh");
    EXPECT_EQ(written["abilities"]["tasks_title"], "own");
}

TEST(RoleRequest, UnknownScopeIsKeptAndWrittenBackAsRead) {
    Json abilities = abilities_json();
    // A word outside the scopes the record knows. Decoding must not fail on it, and saving the
    // role again must not turn it into something else.
    abilities["tasks_title"] = "team";
    auto request = decode<SaveProjectRoleRequest>(Json{{"name", "Dev"}, {"abilities", abilities}});
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->abilities->tasks_title.is_unrecognized());
    EXPECT_EQ(to_json(*request)["abilities"]["tasks_title"], "team");
}

TEST(RoleRequest, MissingAbilityAndNonBooleanPlainAbilityFail) {
    Json abilities = abilities_json();
    // Two keys are removed to show which one is reported: tasks_move comes earlier in the table,
    // although repository_ssh sorts first by name.
    abilities.erase("tasks_move");
    abilities.erase("repository_ssh");
    auto missing = decode<SaveProjectRoleRequest>(Json{{"name", "Dev"}, {"abilities", abilities}});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().to_string().find("missing field `tasks_move`"), std::string::npos);

    // Starts again from the full set, since the erased keys would otherwise fail the decode before
    // the wrong type is tested.
    abilities = abilities_json();
    // A plain ability takes only a boolean, unlike tasks_title, where even an unknown word is
    // read.
    abilities["tasks_create"] = "yes";
    auto wrong = decode<SaveProjectRoleRequest>(Json{{"name", "Dev"}, {"abilities", abilities}});
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.error().to_string().find("expected a boolean"), std::string::npos);
}

// The comparison is on the dumped text, so the order of the keys counts as well as their presence.
// A field left unset is omitted and not written as null.
TEST(ProjectRequests, WriteExactlyWhatIsSet) {
    // An update with nothing set is still an object, not null.
    EXPECT_EQ(to_json(ProjectUpdate{}).dump(), "{}");
    EXPECT_EQ(to_json(CreateInviteRequest{.role_id = 3, .role = "editor"}).dump(), R"({"role_id":3,"role":"editor"})");
    EXPECT_EQ(to_json(CreateInviteRequest{.expires_in_minutes = 60}).dump(), R"({"expires_in_minutes":60})");
    EXPECT_EQ(to_json(MoveColumnRequest{.before_id = "c2"}).dump(), R"({"before_id":"c2"})");
    EXPECT_EQ(to_json(SaveColumnRequest{.name = "N"}).dump(), R"({"name":"N"})");
}

}  // namespace
