// The project environment: how its records read, and its endpoints against the local server.
#include <gtest/gtest.h>

#include <string>

#include "sdk/api/project_environment.h"
#include "sdk/json_document.h"
#include "sdk/record_table.h"
#include "support/http_server.h"

using namespace sdk;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Bare member text without outer braces, so a case can put "{" before it and its own members
// behind it. It is spliced into most of the tables below and into the whole answer of the endpoint
// tests.
const std::string file = R"("environment":{"path":".env","shared_with_all_agents":false,"content":"A=1"})";

// The fixed part ends in a comma, so the argument must hold at least one member. Variables are
// left to the caller, which lets one case omit them and get the missing field text.
std::string request_json(const std::string& members) {
    return R"({"id":"q1","agent":"a1","kind":"whatever","keys":["A"],)" + members + "}";
}
// Wraps exactly one request and no agents, so a successful description built from it starts with
// "0/1".
std::string result_with_request(const std::string& request) {
    return "{" + file + R"(,"agents":[],"requests":[)" + request + "]}";
}

// One row of the decode table. The ok flag decides how the expected text is used, and the name
// becomes part of the test name, so it must be unique here and hold only letters, digits and
// underscores.
struct EnvCase {
    const char* name;
    std::string json;
    bool ok;
    std::string expected;  // the requests' variables and created_at, or the exact decode text
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EnvCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

// Flattens a result into one comparable line: both counts, then each agent as id:username, then
// each request. Two agents without a username give "2/0/a:-/b:-", so absent and null look the same
// here.
std::string describe(const ProjectEnvironmentGetResult& r) {
    std::string out = std::to_string(r.agents.size()) + "/" + std::to_string(r.requests.size());
    for (const auto& a : r.agents) out += "/" + a.id + ":" + (a.username ? *a.username : "-");
    for (const auto& q : r.requests) {
        out += "/";
        // The pairs follow the order of the container and not of the JSON: a body listing B before
        // A is expected to give "A=1;B=2;".
        for (const auto& [k, v] : q.variables) out += k + "=" + v + ";";
        out += q.created_at ? *q.created_at : "-";
        if (q.task) out += "/" + q.task->title;
    }
    return out;
}

class EnvironmentRecords : public testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentRecords, Decode) {
    const EnvCase& c = GetParam();
    // Parsing and decoding run in one go, and a case that should fail is judged by the error of
    // the decode step.
    auto result = decode<ProjectEnvironmentGetResult>(JsonDocument::parse(c.json));
    if (c.ok) {
        // This has to be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(result) << result.error().to_string();
        EXPECT_EQ(describe(*result), c.expected);
    } else {
        ASSERT_FALSE(result);
        // The kind of error is settled before as_decode() is dereferenced for its detail.
        ASSERT_TRUE(result.error().is_decode());
        EXPECT_EQ(result.error().as_decode()->detail, c.expected);
    }
}

// Variables may come as an object of strings or as an empty array, which reads as no variables,
// while a number as a value fails the whole result. The closing lambda names each test after its
// row instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentRecords,
    testing::Values(
        EnvCase{"empty_lists", "{" + file + R"(,"agents":[],"requests":[]})", true, "0/0"},
        EnvCase{"without_requests", "{" + file + R"(,"agents":[]})", false, "missing field `requests`"},
        EnvCase{"agent_username_absent_or_null",
                "{" + file + R"(,"agents":[{"id":"a","name":"A","env_keys":[]},{"id":"b","name":"B","username":null,"env_keys":["K"]}],"requests":[]})",
                true, "2/0/a:-/b:-"},
        EnvCase{"agent_env_keys_null", "{" + file + R"(,"agents":[{"id":"a","name":"A","env_keys":null}],"requests":[]})",
                false, "invalid type: null, expected a sequence"},
        EnvCase{"variables_empty_array", result_with_request(request_json(R"("variables":[])")), true, "0/1/-"},
        EnvCase{"variables_one_string_and_free_created_at",
                result_with_request(request_json(R"("variables":{"B":"2","A":"1"},"created_at":"soon")")), true,
                "0/1/A=1;B=2;soon"},
        EnvCase{"variables_number_value", result_with_request(request_json(R"("variables":{"A":1})")), false,
                "data did not match any variant of untagged enum MapOrList"},
        EnvCase{"variables_missing", result_with_request(request_json(R"("reason":"r")")), false,
                "missing field `variables`"},
        EnvCase{"task_with_title", result_with_request(request_json(R"("variables":[],"task":{"id":"t","title":"Fix"})")),
                true, "0/1/-/Fix"},
        EnvCase{"task_without_title", result_with_request(request_json(R"("variables":[],"task":{"id":"t"})")), false,
                "missing field `title`"},
        EnvCase{"file_without_content", R"({"environment":{"path":"p","shared_with_all_agents":true},"agents":[],"requests":[]})",
                false, "missing field `content`"}),
    [](const testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct EnvironmentEndpoints : testing::Test {
    // The server must be declared before the client, whose initializer asks it for its origin.
    // GoogleTest builds a new fixture for each test, so request numbers start again at 0.
    HttpServer server;
    std::shared_ptr<ApiClient> client = ApiClient::create(server.origin_std() + "/api/v1");
    // Joins method and raw target of the request with index i, so one comparison covers the verb
    // and the escaping of the path.
    QByteArray line(int i) const { return server.request(i).method + " " + server.request(i).target; }
};

// Built from the string at the top of the same file. Objects at namespace scope are initialised in
// order of definition, so this one has to stay below it.
const QByteArray whole = QByteArray::fromStdString("{" + file + R"(,"agents":[],"requests":[]})");

// The three calls share one server, so their requests have the indexes 0, 1 and 2. The slash in
// "team/one" must arrive as %2F, or it would split the project into two path segments.
TEST_F(EnvironmentEndpoints, GetAndSaveReadTheWholeAnswer) {
    server.enqueue(Reply::json(200, whole));
    auto got = test_support::await_value(project_environment::get(client, "team/one"));
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(got->environment.content, "A=1");
    EXPECT_EQ(line(0), "GET /api/v1/p/team%2Fone/environment");

    server.enqueue(Reply::json(200, whole));
    // Only the path is set, and the body below holds nothing else: unset members are left out and
    // not sent as null.
    UpdateEnvironmentRequest only_path{.path = ".env"};
    auto saved = test_support::await_value(project_environment::update(client, "team/one", only_path));
    ASSERT_TRUE(saved) << saved.error().to_string();
    EXPECT_EQ(line(1), "PUT /api/v1/p/team%2Fone/environment");
    EXPECT_EQ(server.request(1).body, R"({"path":".env"})");

    // A 200 without a body is still a failure for a save, since the answer is decoded as the whole
    // environment and nothing reads as null. The text from to_string() carries a "decode: " prefix
    // that the bare detail in the table above lacks.
    server.enqueue(Reply::empty(200));
    UpdateEnvironmentRequest full{.path = ".env", .shared_with_all_agents = true, .content = ""};
    auto empty = test_support::await_value(project_environment::update(client, "team/one", full));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().to_string(), "decode: invalid type: null, expected struct ProjectEnvironmentGetResult");
    EXPECT_EQ(server.request(2).body, R"({"path":".env","shared_with_all_agents":true,"content":""})");
}

TEST_F(EnvironmentEndpoints, AgentKeysSendTheWholeListAndNeedAListBack) {
    struct Answer {
        const char* body;
        bool ok;
    };
    // The rows differ only in the answer. A list of strings is accepted, while a list with a
    // number in it, a missing member and null are each decode errors.
    const Answer answers[] = {{R"({"env_keys":[]})", true},
                              {R"({"env_keys":["A",1]})", false},
                              {"{}", false},
                              {R"({"env_keys":null})", false}};
    // Counts requests over the whole loop, because the server keeps earlier ones between passes.
    int index = 0;
    for (const auto& answer : answers) {
        server.enqueue(Reply::json(200, answer.body));
        // The empty list is sent as "env_keys":[] and not dropped. In "a/1?" both the slash and
        // the question mark must be escaped, as a bare question mark would start the query.
        auto keys = test_support::await_value(project_environment::update_agent_keys(client, "p", "a/1?", {}));
        EXPECT_EQ(bool(keys), answer.ok) << answer.body;
        if (keys) { EXPECT_TRUE(keys->empty()); }
        else { EXPECT_TRUE(keys.error().is_decode()) << answer.body; }
        EXPECT_EQ(line(index), "PUT /api/v1/p/p/environment/agents/a%2F1%3F");
        EXPECT_EQ(server.request(index).body, R"({"env_keys":[]})");
        ++index;
    }
}

TEST_F(EnvironmentEndpoints, AnsweringARequestPicksApproveOrDecline) {
    // Both answers are queued up front and used in order: the approval gets an empty 204, the
    // refusal a 200 whose body is not JSON. Both calls must succeed, so the body of a successful
    // answer does not matter.
    server.enqueue(Reply::empty(204));
    server.enqueue(Reply::json(200, "not json"));
    ASSERT_TRUE(test_support::await_value(project_environment::answer_request(client, "p", "q/1", true)));
    ASSERT_TRUE(test_support::await_value(project_environment::answer_request(client, "p", "q/1", false)));
    // Stops the test before requests 0 and 1 are read if either is absent, and shows that each
    // call sent just one request.
    ASSERT_EQ(server.request_count(), 2);
    EXPECT_EQ(line(0), "POST /api/v1/p/p/environment/requests/q%2F1/approve");
    EXPECT_EQ(line(1), "POST /api/v1/p/p/environment/requests/q%2F1/decline");
    EXPECT_TRUE(server.request(0).body.isEmpty());
    EXPECT_TRUE(server.request(1).body.isEmpty());
}

}  // namespace
