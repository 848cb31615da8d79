// projects::list against the scripted local server: the request it sends and how each answer
// is read.
#include <gtest/gtest.h>

#include <functional>

#include "sdk/api/projects.h"
#include "support/http_server.h"

using namespace sdk;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// The base object of the table's rows. It holds no optional field, so the required_only row can
// check that absent ones read as empty. The closing brace has to stay the last character, because
// with() cuts it off to append more members.
const char* const required_only =
    R"({"id":"p1","slug":"acme","name":"Acme","public_link":false,"is_member":true,"is_owner":false,)"
    R"("can_manage":true,"can_delete":false,"disable_tests":false})";

// Drops the final brace, then adds a comma, the extra members and a new brace: with
// "tasks_count":1.5 the object ends in "disable_tests":false,"tasks_count":1.5}. The extra text
// must hold at least one member and no comma at either end, or the result is not valid JSON.
std::string with(const std::string& extra) {
    std::string json = required_only;
    json.pop_back();
    return json + "," + extra + "}";
}

// Pastes the text between the brackets as it is, so a row can pass several objects joined by
// commas, or a deliberately broken one.
std::string answer(const std::string& projects) { return R"({"projects":[)" + projects + "]}"; }

// One row of the table. The name becomes the last part of the test's name, so it must be unique
// and made of letters, digits and underscores. The error is compared as the whole text of
// to_string(), not as a part of it.
struct ListCase {
    const char* name;
    std::string body;
    std::string error;  // empty: the list decodes
    // Runs only for rows without an error; the empty default lets failing rows leave it out.
    std::function<void(const std::vector<Project>&)> check = [](const auto&) {};
};

class ProjectsList : public testing::TestWithParam<ListCase> {};

TEST_P(ProjectsList, DecodesTheAnswer) {
    const auto& c = GetParam();
    HttpServer server;
    server.enqueue(Reply::json(200, QByteArray::fromStdString(c.body)));
    auto client = ApiClient::create(server.origin_std() + "/api/v1");
    auto result = test_support::await_value(projects::list(client));

    // An assertion and not an expectation, so that request(0) is not read from an empty log. A
    // count of one also shows that an answer which fails to decode is not asked for again.
    ASSERT_EQ(server.request_count(), 1);
    EXPECT_EQ(server.request(0).method, "GET");
    EXPECT_EQ(server.request(0).target, "/api/v1/projects");
    EXPECT_TRUE(server.request(0).body.isEmpty());
    if (c.error.empty()) {
        // Has to stop the test on failure, because the next line dereferences the result.
        ASSERT_TRUE(result) << result.error().to_string();
        c.check(*result);
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().to_string(), c.error);
    }
}

// Each row runs as a test of its own, such as Table/ProjectsList.DecodesTheAnswer/empty, with a
// fresh server. Null is accepted for description but refused for public_link. 9223372036854775808
// is one above the largest signed 64-bit number, so it must be refused and not wrapped. A body
// that is not JSON and an object without "projects" both end in the same "null, expected a
// sequence" text.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectsList,
    testing::Values(
        ListCase{"empty", R"({"projects":[]})", "", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        ListCase{"required_only", answer(required_only), "",
                 [](const auto& list) {
                     // Guards list[0] below, which does no bounds check of its own.
                     ASSERT_EQ(list.size(), 1u);
                     const Project& p = list[0];
                     EXPECT_EQ(p.id, "p1");
                     EXPECT_EQ(p.slug, "acme");
                     EXPECT_TRUE(p.is_member && p.can_manage && !p.is_owner);
                     // Absent fields must read as empty optionals, not as defaults: a project sent
                     // without tasks_count differs from one with a count of 0.
                     EXPECT_FALSE(p.description || p.abilities || p.columns || p.task_types || p.tasks_count ||
                                  p.members_count || p.created_at || p.show_task_descriptions);
                 }},
        ListCase{"everything",
                 answer(with(R"("description":"d","color":"#fff","abilities":{"edit_tasks":"own","delete":true},)"
                             R"("columns":[{"id":"c1","name":"To do","rank":"a","is_done":false,)"
                             R"("task_move_retry_after":0}],)"
                             R"("task_types":[{"id":"tt","name":"Bug","color":"red","text_color":"white"}],)"
                             R"("tasks_count":12,"members_count":3,"created_at":"2024-01-02T03:04:05+03:00",)"
                             R"("show_task_descriptions":true,"added_by_a_newer_service":{"x":[1]})")),
                 "",
                 [](const auto& list) {
                     // The answer for this row also carries an unknown member,
                     // added_by_a_newer_service; that the list decodes at all shows such members
                     // are skipped.
                     const Project& p = list.at(0);
                     EXPECT_EQ(p.description, "d");
                     ASSERT_TRUE(p.abilities);
                     // Values in this map differ in type: "own" is a string while the next one is
                     // a boolean.
                     EXPECT_EQ(p.abilities->at("edit_tasks"), "own");
                     EXPECT_EQ(p.abilities->at("delete"), true);
                     ASSERT_TRUE(p.columns && p.task_types);
                     EXPECT_EQ(p.columns->at(0).name, "To do");
                     EXPECT_EQ(p.task_types->at(0).name, "Bug");
                     EXPECT_EQ(p.tasks_count, 12);
                     // The offset is applied: 03:04:05 at +03:00 is 00:04:05 UTC.
                     EXPECT_EQ(p.created_at, Instant::from_utc(2024, 1, 2, 0, 4, 5));
                     EXPECT_EQ(p.show_task_descriptions, true);
                 }},
        ListCase{"abilities_null_and_list", answer(with(R"("abilities":null)") + "," + with(R"("abilities":[1])")),
                 "",
                 [](const auto& list) {
                     // Null and a list are told apart: null leaves abilities unset, while [1]
                     // gives a map that is present but empty, its element dropped.
                     EXPECT_FALSE(list.at(0).abilities);
                     ASSERT_TRUE(list.at(1).abilities);
                     EXPECT_TRUE(list.at(1).abilities->empty());
                 }},
        ListCase{"null_description", answer(with(R"("description":null)")), "",
                 [](const auto& list) { EXPECT_FALSE(list.at(0).description); }},
        ListCase{"null_public_link",
                 answer(R"({"id":"p1","slug":"a","name":"A","public_link":null,"is_member":true,"is_owner":false,)"
                        R"("can_manage":true,"can_delete":false,"disable_tests":false})"),
                 "decode: invalid type: null, expected a boolean"},
        ListCase{"missing_disable_tests",
                 answer(R"({"id":"p1","slug":"a","name":"A","public_link":true,"is_member":true,"is_owner":false,)"
                        R"("can_manage":true,"can_delete":false})"),
                 "decode: missing field `disable_tests`"},
        ListCase{"fractional_count", answer(with(R"("tasks_count":1.5)")),
                 "decode: invalid type: floating point `1.5`, expected i64"},
        ListCase{"count_beyond_i64", answer(with(R"("tasks_count":9223372036854775808)")),
                 "decode: invalid value: integer `9223372036854775808`, expected i64"},
        ListCase{"bad_date", answer(with(R"("updated_at":"2024-01-02 garbage")")),
                 "decode: input contains invalid characters"},
        ListCase{"one_bad_element_fails_all", answer(std::string(required_only) + R"(,{"id":"p2"})"),
                 "decode: missing field `slug`"},
        ListCase{"no_projects_member", R"({"items":[]})", "decode: invalid type: null, expected a sequence"},
        ListCase{"not_json", "<html>", "decode: invalid type: null, expected a sequence"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status decides before the body is read as a list. Had this body been decoded, the text would
// begin with "decode:", as it does for the row no_projects_member.
TEST(ProjectsListErrors, StatusErrorsPassThroughUndecoded) {
    HttpServer server;
    server.enqueue(Reply::json(403, R"({"message":"No access"})"));
    auto client = ApiClient::create(server.origin_std() + "/api/v1");
    auto result = test_support::await_value(projects::list(client));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "403 Forbidden: No access");
}

}  // namespace
