// The pull request operations on the open task: status asks, state changes, unlinking and
// merging, each against a scripted service, with their optimistic changes and reloads.

#include <gtest/gtest.h>

#include "realtime/hub.h"
#include "sdk/field_error.h"
#include "relations_fixture.h"
#include "task/model.h"
#include "task/pull_requests.h"

using namespace relations_test;
using pull_requests::PullRequestChecks;
using task::TaskDetail;

namespace {

// Loads a task from JSON into a TaskDetail, calls one pull request operation on it, and checks
// both the task's list and the requests the service received. The detail holds the list that the
// operations change. The checks object beside it holds the statuses received, the ids already
// asked and the clock used for new dates, and a merge answer counts only while that object lives.
// Slow answers separate the two moments that matter: what the list shows right after the call, and
// what it shows once the service has replied.
Json pull_request_json(const std::string& id, const std::string& state, bool synced,
                       const std::optional<std::string>& updated_at = std::nullopt) {
    Json pr{{"id", id},       {"task_id", "t1"}, {"provider", "github"}, {"number", 1},
            {"label", "#" + id}, {"state", state}, {"is_synced", synced}};
    if (updated_at) pr["updated_at"] = *updated_at;
    return pr;
}

Json task_with(const Json& pull_requests) {
    auto task = Service::task_json("t1", "Fix the login");
    task["pull_requests"] = pull_requests;
    return task;
}

class PullRequestsTest : public testing::Test {
protected:
    // The answer is registered before the detail is built, because building it starts the load.
    // The same answer stays in place for later loads, which is how a reload after a failure brings
    // the original list back.
    void open(const Json& pull_requests) {
        service.answer_load(task_with(pull_requests));
        detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
        ASSERT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
        // A fixed clock, later than the dates in the test records, lets a test recognise a date
        // written by the operation itself.
        checks.now = [] { return sdk::Instant::from_utc(2030, 1, 1); };
        QObject::connect(&checks, &PullRequestChecks::changed, [this] { ++renders; });
    }

    // Gives the list as "id:state" in its current order, so one comparison covers content, state
    // and order. A task without a list counts as an empty one.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (auto& pr : detail->task()->pull_requests.value_or(std::vector<sdk::TaskPullRequest>{}))
            out.push_back(pr.id + ":" + std::string(pr.state.wire()));
        return out;
    }

    // The service and the hub come before the detail, which is built on them; members are
    // destroyed in reverse order, so both outlive it.
    Service service;
    realtime::Realtime hub;
    std::unique_ptr<TaskDetail> detail;
    PullRequestChecks checks;
    int renders = 0;
};

const std::string status_path(const std::string& id) { return "/p/acme/tasks/t1/pull-requests/" + id + "/status"; }

TEST_F(PullRequestsTest, AsksOnceForEachSyncedOpenPullRequest) {
    open(Json::array({pull_request_json("a", "open", true), pull_request_json("b", "open", false),
                      pull_request_json("c", "open", true), pull_request_json("d", "merged", true)}));
    // Only a and c qualify: b is not synced and d is already merged. The last check of this test
    // confirms that neither of those was asked.
    service.set("GET", status_path("a"),
                Service::ok({{"status", {{"mergeable_state", "dirty"}, {"additions", 3}, {"deletions", 1}, {"changed_files", 2}}}}));
    service.set("GET", status_path("c"), Service::ok(Json::object()));  // no status
    pull_requests::check_pull_request(*detail, checks);
    // Two changes are expected although only one status is stored. The empty answer for c still
    // reports a change but leaves no entry in the map.
    ASSERT_TRUE(wait_until([&] { return renders == 2; }, 10s));
    EXPECT_EQ(checks.pull_request_statuses.size(), 1u);
    EXPECT_EQ(checks.pull_request_statuses.at("a").mergeable_state, "dirty");
    // c is remembered as asked even though it got no status. This record, and not the status map,
    // is what keeps the second check from asking for it again.
    EXPECT_EQ(checks.asked_pull_requests, (std::set<std::string>{"a", "c"}));

    // A later change of the task asks nothing again.
    service.set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", task_with(Json::array({pull_request_json("a", "open", true),
        pull_request_json("b", "open", false), pull_request_json("c", "open", true), pull_request_json("d", "merged", true)}))}}));
    detail->commit_title(std::string_view("Fix the login page"));
    settle(300ms);
    pull_requests::check_pull_request(*detail, checks);
    settle(300ms);
    EXPECT_EQ(service.count("GET", status_path("a")) + service.count("GET", status_path("c")), 2u);
    EXPECT_EQ(service.count("GET", status_path("b")) + service.count("GET", status_path("d")), 0u);
}

TEST_F(PullRequestsTest, StateChangeShowsAtOnceAndAFailureReloads) {
    open(Json::array({pull_request_json("a", "open", false, "2026-01-02T00:00:00Z"),
                      pull_request_json("b", "open", false, "2026-01-01T00:00:00Z")}));
    auto slow = Service::fail(500, "down");
    service.set("PATCH", "/p/acme/tasks/t1/pull-requests/a", slow.after(300ms));
    // Taken before the change, so that the load which follows the failure can be told apart from
    // the first one.
    const auto loads = service.count("GET", "/p/acme/tasks/t1");
    pull_requests::update_pull_request(*detail, checks, "a", sdk::PullRequestState::Merged);
    // The answer is still 300 ms away, so this is the optimistic state: the merged one has moved
    // behind the one that is still open.
    EXPECT_EQ(listed(), (std::vector<std::string>{"b:open", "a:merged"}));
    // The new date comes from the clock in checks, not from the service, which has not answered
    // yet.
    EXPECT_EQ(detail->task()->pull_requests->back().updated_at, sdk::Instant::from_utc(2030, 1, 1));
    ASSERT_TRUE(wait_until([&] { return listed().front() == "a:open"; }, 10s));
    EXPECT_GT(service.count("GET", "/p/acme/tasks/t1"), loads);
    auto patches = service.requests("PATCH", "/p/acme/tasks/t1/pull-requests/a");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(task_test::body_text(patches[0]), R"({"state":"merged"})");

    // The state it already has, or an unknown id: nothing is sent.
    pull_requests::update_pull_request(*detail, checks, "a", sdk::PullRequestState::Open);
    pull_requests::update_pull_request(*detail, checks, "zz", sdk::PullRequestState::Closed);
    settle(300ms);
    EXPECT_EQ(service.count("PATCH", "/p/acme/tasks/t1/pull-requests/a"), 1u);
    EXPECT_EQ(service.count("PATCH", "/p/acme/tasks/t1/pull-requests/zz"), 0u);
}

TEST_F(PullRequestsTest, UnlinkRemovesAtOnceAndAFailureBringsItBack) {
    open(Json::array({pull_request_json("a", "open", false), pull_request_json("b", "closed", false)}));
    auto slow = Service::fail(500, "down");
    // The delay leaves time to see the list without a before the failure arrives and the reload
    // returns both entries.
    service.set("DELETE", "/p/acme/tasks/t1/pull-requests/a", slow.after(300ms));
    pull_requests::unlink_pull_request(*detail, checks, "a");
    EXPECT_EQ(listed(), std::vector<std::string>{"b:closed"});
    ASSERT_TRUE(wait_until([&] { return listed().size() == 2; }, 10s));
}

TEST_F(PullRequestsTest, MergeAnswerReplacesTheRecordOnlyWhileThePanelLives) {
    open(Json::array({pull_request_json("a", "open", true)}));
    service.set("POST", "/p/acme/tasks/t1/pull-requests/a/merge",
                Service::ok({{"pull_request", pull_request_json("a", "merged", true)}}));
    // A copy is taken because the answer replaces the record in the task's list.
    auto pr = detail->task()->pull_requests->front();
    pull_requests::merge_pull_request(*detail, checks, pr, sdk::MergeMethod::Squash, true);
    ASSERT_TRUE(wait_until([&] { return listed() == std::vector<std::string>{"a:merged"}; }, 10s));
    EXPECT_EQ(task_test::body_text(service.requests("POST", "/p/acme/tasks/t1/pull-requests/a/merge")[0]),
              R"({"method":"squash","delete_branch":true})");

    // The panel is gone before the answer: nothing changes.
    open(Json::array({pull_request_json("a", "open", true)}));
    auto slow = Service::ok({{"pull_request", pull_request_json("a", "merged", true)}});
    service.set("POST", "/p/acme/tasks/t1/pull-requests/a/merge", slow.after(300ms));
    // This panel is separate from the fixture's checks, so it can be destroyed during the request
    // while the detail lives on. That shows it is the panel's lifetime that decides.
    auto panel = std::make_unique<PullRequestChecks>();
    pull_requests::merge_pull_request(*detail, *panel, detail->task()->pull_requests->front(), sdk::MergeMethod::Merge, false);
    panel.reset();
    // Waits longer than the 300 ms delay, so the answer has had time to arrive and an unchanged
    // list means it was ignored.
    settle(600ms);
    EXPECT_EQ(listed(), std::vector<std::string>{"a:open"});
}

TEST(FirstFieldError, FirstMessageOfTheFirstFieldWithMessages) {
    struct Case {
        const char* body;
        std::optional<std::string> message;
    };
    // In the first case "b1" is expected because "method" has no messages, and only the first of
    // the two messages under "branch" is taken. An empty field list and a body without errors both
    // give no message.
    for (const auto& c : {Case{R"({"message":"bad","errors":{"method":[],"branch":["b1","b2"],"z":["z1"]}})", "b1"},
                          Case{R"({"message":"bad","errors":{"a":[]}})", std::nullopt},
                          Case{R"({"message":"bad"})", std::nullopt}}) {
        const auto error = sdk::Error::api(422, Json::parse(c.body));
        EXPECT_EQ(sdk::first_field_error(error), c.message) << c.body;
    }
    // Connection and decoding failures carry no fields, so the result is empty and the caller can
    // fall back to a general text.
    EXPECT_EQ(sdk::first_field_error(sdk::Error::connection("refused")), std::nullopt);
    EXPECT_EQ(sdk::first_field_error(sdk::Error::decode("odd")), std::nullopt);
}

}  // namespace
