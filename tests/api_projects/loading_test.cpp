// The board load against the local server: the project, the columns, then every first page and
// the members at once.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "board/loading.h"
#include "sdk/stop.h"
#include "fixtures.h"
#include "support/http_server.h"
#include "support/wait.h"

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// The handler reads these settings when a request arrives, so a test changes them after
// construction and before the load starts. There is no lock around them: changing one mid-load
// would race with the server's thread.
struct BoardServer {
    std::vector<std::string> columns{"c1", "c2", "c3"};
    // Checked before hanging_pages, so a column id named in both answers 500 instead of hanging.
    std::string failing_page;
    std::set<std::string> hanging_pages;  // never answered
    bool members_fail = false;
    // Wins over members_fail when both are set.
    bool members_hang = false;
    // Last, so it stops before the settings its thread answers from are gone.
    HttpServer server;

    BoardServer() {
        server.set_handler([this](const RecordedRequest& request) {
            const std::string path = request.path.toStdString();
            if (path == "/api/v1/p/alpha") return Reply::json(200, ("{\"project\":" + project_json() + "}").c_str());
            if (path == "/api/v1/p/alpha/columns") {
                std::string list;
                // The comma goes in only once the list has text, so a project without columns
                // still gets a valid empty array.
                for (const auto& id : columns) list += (list.empty() ? "" : ",") + column_json(id);
                return Reply::json(200, ("{\"columns\":[" + list + "]}").c_str());
            }
            if (path == "/api/v1/p/alpha/members") {
                if (members_hang) return Reply::hang();
                if (members_fail) return Reply::json(404, R"({"message":"gone"})");
                // m2 comes without a user object, which makes it the one entry the loaded board
                // must leave out.
                return Reply::json(200, R"({"members":[{"id":"m1","user_id":"u1","role":"owner",)"
                                        R"("user":{"id":"u1","email":"a@x","is_agent":false}},)"
                                        R"({"id":"m2","user_id":"u2","role":"member"},)"
                                        R"({"id":"m3","user_id":"u3","role":"member",)"
                                        R"("user":{"id":"u3","email":"c@x","is_agent":true}}]})");
            }
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const auto& id = columns[i];
                if (path != "/api/v1/p/alpha/columns/" + id + "/tasks") continue;
                if (id == failing_page) return Reply::json(500, R"({"message":"broken page"})");
                if (hanging_pages.contains(id)) return Reply::hang();
                // The first column answers last, so pages arrive out of order.
                const auto delay = std::chrono::milliseconds(150 - 50 * int(i));
                // Only the second page claims more tasks, and each task id carries its column's
                // id, so a page paired with the wrong column shows up in the assertions. The
                // delays come to 150 ms for c1, 100 for c2 and 50 for c3.
                return Reply::json(200, ("{\"tasks\":[" + task_json(id + "-t") + "],\"has_more\":" +
                                         (i == 1 ? "true" : "false") + "}").c_str())
                    .after(delay);
            }
            // A path the fixture doesn't know gets a 404, so a misspelt URL isn't mistaken for an
            // answer.
            return Reply::empty(404);
        });
    }

    // Must stay below server, because its initialiser needs the origin of a server that already
    // exists.
    std::shared_ptr<sdk::ApiClient> client = sdk::ApiClient::create(server.origin_std() + "/api/v1");

    sdk::Result<loading::LoadedBoard> load() { return test_support::await_value(loading::load_board(client, "alpha")); }

    // Whether anything of the load still holds the client (a request coroutine not ended).
    bool client_held() {
        // The weak pointer is taken before the fixture drops its own reference, so it stays alive
        // only if someone else still owns the client. This leaves client null: call it last, since
        // another load would have no client and a second call would return false.
        const std::weak_ptr<sdk::ApiClient> weak = client;
        client.reset();
        return !weak.expired();
    }
};

TEST(BoardLoad, PairsPagesWithTheirColumnsAndKeepsMembersWithAPerson) {
    BoardServer fixture;
    // A failed member request is reported on stderr. The capture is read back straight after the
    // load, before an ASSERT can leave the test with it still open.
    testing::internal::CaptureStderr();
    auto board = fixture.load();
    const std::string reports = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(board) << board.error().to_string();
    EXPECT_EQ(board->project.slug, "alpha");
    ASSERT_EQ(board->columns.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(board->columns[i].column.id, fixture.columns[i]);
        ASSERT_EQ(board->columns[i].tasks.size(), 1u);
        EXPECT_EQ(board->columns[i].tasks[0]->id, fixture.columns[i] + "-t");
        EXPECT_EQ(board->columns[i].has_more, i == 1);
        EXPECT_FALSE(board->columns[i].loading_more);
    }
    // Three members were sent and the one without a user is dropped. The ids compared are those of
    // the users, not the memberships m1 and m3.
    ASSERT_EQ(board->members.size(), 2u);
    EXPECT_EQ(board->members[0].id, "u1");
    EXPECT_EQ(board->members[1].id, "u3");
    EXPECT_EQ(reports.find("load the members"), std::string::npos);

    // The project, then the columns, then the pages and members together.
    const auto requests = fixture.server.requests();
    // One project, one column list, three pages and one member list.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].path, QByteArray("/api/v1/p/alpha"));
    EXPECT_EQ(requests[1].path, QByteArray("/api/v1/p/alpha/columns"));
    // The last four may arrive in any order, so the paths go into a set; four distinct ones mean
    // that none was asked twice.
    std::set<std::string> rest;
    for (std::size_t i = 2; i < requests.size(); ++i) {
        rest.insert(requests[i].path.toStdString());
        EXPECT_FALSE(requests[i].has_query) << "a first page is asked without a cursor";
    }
    EXPECT_EQ(rest.size(), 4u);
    // Sent one by one, the second page would wait for c1's 150 ms answer, which already breaks
    // this limit.
    EXPECT_LT(requests.back().received_at - requests[2].received_at, 100ms)
        << "the page requests go out together, not one after the other";
}

// Both the second page and the members fail here. The page's 500 has to be the load's error, and
// the member failure must leave no report, as there is no board to show without them.
TEST(BoardLoad, AFailedPageFailsTheLoadAndTheMembersAreNotReported) {
    BoardServer fixture;
    fixture.failing_page = "c2";
    fixture.members_fail = true;
    testing::internal::CaptureStderr();
    auto board = fixture.load();
    const std::string reports = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(board);
    EXPECT_EQ(board.error().status(), 500);
    EXPECT_EQ(reports.find("load the members"), std::string::npos) << reports;
}

TEST(BoardLoad, AFailedPageAbortsThePagesStillOnTheirWayBeforeTheLoadEnds) {
    BoardServer fixture;
    fixture.failing_page = "c2";
    // These two never answer, so the load can end only by giving up on them once c2 has failed.
    fixture.hanging_pages = {"c1", "c3"};
    auto board = fixture.load();
    ASSERT_FALSE(board);
    EXPECT_EQ(board.error().status(), 500);
    EXPECT_FALSE(fixture.client_held()) << "an abandoned page request outlived the load";
}

TEST(BoardLoad, StoppingTheLoadsTokenAbortsThePagesAndTheMembers) {
    BoardServer fixture;
    fixture.hanging_pages = {"c1", "c2", "c3"};
    fixture.members_hang = true;
    std::stop_source stop;
    // The lambda runs at once, so the scope is gone when it returns while the load is still under
    // way. The load therefore has to pick up the token during the call for the later stop to reach
    // it.
    auto load = [&] {
        const sdk::StopScope scope(stop.get_token());
        return loading::load_board(fixture.client, "alpha");
    }();
    // The project, the columns, three pages and the members.
    ASSERT_TRUE(fixture.server.wait_for_requests(6));
    // Stopping only after all six requests have arrived makes sure that the pages and members are
    // what gets aborted, not the earlier project or column request.
    stop.request_stop();
    auto board = test_support::await_value(std::move(load), 10s);
    ASSERT_FALSE(board);
    // The stop surfaces as a connection error, not as an HTTP status.
    EXPECT_EQ(board.error().to_string(), "connection: the request was abandoned");
    EXPECT_FALSE(fixture.client_held());
}

TEST(BoardLoad, MembersAbortedByAStopAreNotReportedAsAFailure) {
    BoardServer fixture;
    fixture.members_hang = true;
    std::stop_source stop;
    testing::internal::CaptureStderr();
    auto load = [&] {
        const sdk::StopScope scope(stop.get_token());
        return loading::load_board(fixture.client, "alpha");
    }();
    ASSERT_TRUE(fixture.server.wait_for_requests(6));
    // Every page has answered (the slowest after 150 ms); only the members are still out.
    test_support::wait_until([] { return false; }, 400ms);
    stop.request_stop();
    auto board = test_support::await_value(std::move(load), 10s);
    const std::string reports = testing::internal::GetCapturedStderr();
    // With the pages already in, a stop costs only the members: the load still succeeds, with an
    // empty member list and no report.
    ASSERT_TRUE(board) << board.error().to_string();
    EXPECT_TRUE(board->members.empty());
    EXPECT_EQ(reports.find("load the members"), std::string::npos) << reports;
}

TEST(BoardLoad, FailedMembersAreReportedOnceAndTheBoardLoadsWithoutThem) {
    BoardServer fixture;
    fixture.members_fail = true;
    testing::internal::CaptureStderr();
    auto board = fixture.load();
    const std::string reports = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(board) << board.error().to_string();
    EXPECT_TRUE(board->members.empty());
    EXPECT_EQ(board->columns.size(), 3u);
    // The report carries the status line and the message from the response body, here "gone".
    EXPECT_NE(reports.find("load the members: 404 Not Found: gone"), std::string::npos) << reports;
}

TEST(BoardLoad, AProjectWithoutColumnsStillAsksForTheMembers) {
    BoardServer fixture;
    fixture.columns.clear();
    auto board = fixture.load();
    ASSERT_TRUE(board) << board.error().to_string();
    EXPECT_TRUE(board->columns.empty());
    EXPECT_EQ(board->members.size(), 2u);
    // The project, the columns and the members; with no columns there is no page to ask for.
    EXPECT_EQ(fixture.server.request_count(), 3);
}

// Three columns meet two pages, so c3 has no partner and is left out. The flag on the second page
// shows that pairing goes by index.
TEST(BoardLoad, CollectColumnsStopsAtTheShorterList) {
    std::vector<sdk::Column> columns(3);
    columns[2].id = "c3";
    std::vector<board::CardPage> pages(2);
    pages[1].has_more = true;
    const auto collected = loading::collect_columns(columns, pages);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_TRUE(collected[1].has_more);
}

}  // namespace
