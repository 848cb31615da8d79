// The Board against a recording network and hub: loading and its coalescing, moves with their
// rollbacks, realtime events, presence, creation, task and column actions.

#include <gtest/gtest.h>

#include "abilities.h"
#include "board/model.h"
#include "board/relatives.h"
#include "board/task_actions.h"
#include "board/task_create.h"
#include "board_harness.h"
#include "bridge.h"

namespace {

using board::BoardEvent;
using board::RowChange;
using board_test::FakeNetwork;
using board_test::SeedColumn;
using board_test::task_json;

// Drives a Board through its public calls while a fake network keeps each request until the test
// answers it and a fake hub hands events straight in. Creating the board sends the first request
// of a load; make_loaded answers that load, and a test then acts, answers the open requests in the
// order it wants to try, and compares the columns with the recorded changes and events. Order is
// the main subject: loads, moves, edits and events overlap, and the board must end in the right
// state whichever finishes first. The remaining tests cover abilities, the card menu, batch ids
// and the relatives focus.
class BoardTest : public testing::Test {
protected:
    void SetUp() override {
        // Fixture and services share the fake network and hub, so a test can still read what was
        // sent and logged after the board is destroyed.
        services.network = network;
        services.hub = hub;
        // The clock reads the fixture's field at each call, so a test moves time by adding to now;
        // it never advances alone.
        services.now = [this] { return now; };
        services.today = [] { return QDate(2026, 3, 9); };
        services.user_id = [] { return std::optional<std::string>("me"); };
        services.link_origin = "https://vuro.test";
    }

    // A board loaded with columns c1 (tasks 1, 2, 3) and c2 (empty).
    void make_loaded() {
        // A test that called make itself keeps that board, which lets it look at the state before
        // the load is answered.
        if (!board) make();
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b"),
                                                         task_json("3", "c1", "c")}},
                                           {"c2", "b", {}}});
        ASSERT_TRUE(board->loaded());
    }
    // Starts over with a new board and nothing sent.
    void fresh() {
        // The board goes before the lists are emptied, so nothing it does while ending is left in
        // them. The hub's log, its triggers and the clock are not reset, so their contents carry
        // over from one round of a loop to the next.
        board.reset();
        network->sent.clear();
        changes.clear();
        events.clear();
    }
    void make() {
        // The constructor already starts the load, but the fake network answers only when told to,
        // so no signal is lost before the two connections below are made. They end with the board
        // that sends them.
        board = std::make_unique<board::Board>(services, "acme");
        QObject::connect(board.get(), &board::Board::rows_changed,
                         [this](const board::BoardChange& change) { changes.push_back(change); });
        QObject::connect(board.get(), &board::Board::event, [this](const BoardEvent& e) { events.push_back(e); });
    }

    // An unknown column gives the same empty list as a column without tasks; where the difference
    // matters, compare column_ids or use column, which throws.
    std::vector<std::string> ids(const std::string& column) const {
        std::vector<std::string> out;
        for (const auto& c : *board->columns())
            if (c->column.id == column)
                for (const auto& t : c->tasks) out.push_back(t->id);
        return out;
    }
    // The reference points into the board's present columns. A change may replace them, so ask
    // again after each step instead of keeping it.
    const board::BoardColumn& column(const std::string& id) const {
        for (const auto& c : *board->columns())
            if (c->column.id == id) return *c;
        throw std::runtime_error("no column " + id);
    }
    std::vector<std::string> column_ids() const {
        std::vector<std::string> out;
        for (const auto& c : *board->columns()) out.push_back(c->column.id);
        return out;
    }
    // The task row changes of the last change of the board, for one column.
    std::vector<RowChange> last_rows(const std::string& column) const {
        // Only the newest change is looked at. If it did not touch the column the result is empty,
        // so call this directly after the step under test.
        if (changes.empty()) return {};
        for (const auto& c : changes.back().tasks)
            if (c.column_id == column) return c.rows;
        return {};
    }
    // The channel carries the project id "p1", the one answer_load gives by default. A board
    // loaded under another id, or not loaded yet, does not listen to these events.
    void message(const std::string& name, sdk::Json data) { hub->message("presence-projects.p1", name, std::move(data)); }
    // Creating and moving a task are both answered in this shape: the full record under "task".
    static sdk::Json task_answer(const std::string& id, const std::string& column, const std::string& rank) {
        return {{"task", task_json(id, column, rank)}};
    }

    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::shared_ptr<board_test::FakeHub> hub = std::make_shared<board_test::FakeHub>();
    board::Services services;
    // Starts at the clock's epoch; only differences matter, such as the two seconds after which a
    // new task is no longer recent.
    board::Clock::time_point now{};
    // Declared after the network, hub, services and clock, so it is destroyed before them: a board
    // leaves its channel while ending and needs the hub for that.
    std::unique_ptr<board::Board> board;
    std::vector<board::BoardChange> changes;
    std::vector<BoardEvent> events;
};

// ---- Loading

TEST_F(BoardTest, LoadsProjectColumnsPagesAndMembersThenJoinsTheChannel) {
    make();
    EXPECT_TRUE(board->load_state().loading());
    EXPECT_TRUE(board->loading());
    // The channel's name contains the project's id, which only the project answer brings, so there
    // is nothing to join yet.
    EXPECT_TRUE(hub->log.empty());
    make_loaded();
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(hub->log, (std::vector<std::string>{"+presence-projects.p1"}));
    EXPECT_EQ(board->channel(), "presence-projects.p1");
    EXPECT_NE(network->find("GET", "/p/acme/presence"), nullptr);  // who is in the tasks
    // The first applied load says which columns arrived, never a reset.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().columns.size(), 2u);
    EXPECT_EQ(changes.back().columns[0].kind, RowChange::Kind::Inserted);

    // Ending the board must leave the channel it joined; otherwise the subscription would outlive
    // the board that asked for it.
    board.reset();
    EXPECT_EQ(hub->log.back(), "-presence-projects.p1");
}

TEST_F(BoardTest, AFailedFirstLoadTellsWhy) {
    struct Case {
        std::optional<std::uint16_t> status;
        kit::LoadState::Failure failure;
    };
    using Failure = kit::LoadState::Failure;
    for (const Case& c : {Case{404, Failure::Lost},
                          Case{403, Failure::Forbidden},
                          Case{500, Failure::Server},
                          Case{std::nullopt, Failure::Offline}}) {
        fresh();
        make();
        // The project is the first thing a load asks for, so failing this one request is enough to
        // end the load. The case without a status stands for no answer at all and reads as
        // Offline.
        auto& first = *network->find("GET", "/p/acme");
        if (c.status) FakeNetwork::fail(first, *c.status);
        else FakeNetwork::answer(first, sdk::Error::connection("refused"));
        EXPECT_EQ(board->load_state(), kit::LoadState::failed_with(c.failure));
        EXPECT_FALSE(board->loading());
    }
}

TEST_F(BoardTest, AFailedPageFailsTheLoadAndAFailedReloadKeepsTheBoard) {
    make_loaded();
    board->reload();
    FakeNetwork::ok(*network->find("GET", "/p/acme"), {{"project", board_test::project_json("p1")}});
    FakeNetwork::ok(*network->find("GET", "/p/acme/columns"),
                    {{"columns", {board_test::column_json("c1", "a"), board_test::column_json("c2", "b")}}});
    // The page of c1 is still unanswered here: one failed page ends the whole load at once. As
    // this is a reload, the board stays loaded with its three old tasks instead of showing a
    // failure.
    FakeNetwork::fail(*network->find("GET", "/p/acme/columns/c2/tasks"), 500);
    EXPECT_TRUE(board->loaded());
    EXPECT_FALSE(board->loading());
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(BoardTest, ABoardGoneDuringItsLoadEndsTheLoadAndIgnoresLateAnswers) {
    // The fixture and the services hold the network; a running load holds it too.
    const long idle = network.use_count();
    struct Case {
        const char* name;
        int answered;  // how many of the load's requests were answered before the board went
    };
    // The number of answers decides where the load is stopped: after none it waits for the
    // project, after one for the columns, after two for the pages and the members together.
    for (const Case& c : {Case{"waiting for the project", 0}, Case{"waiting for the columns", 1},
                          Case{"waiting for the pages and members", 2}}) {
        SCOPED_TRACE(c.name);
        fresh();
        make();
        if (c.answered > 0) FakeNetwork::ok(network->get("GET", "/p/acme"), {{"project", board_test::project_json("p1")}});
        if (c.answered > 1)
            FakeNetwork::ok(network->get("GET", "/p/acme/columns"), {{"columns", {board_test::column_json("c1", "a")}}});
        // A count above the idle one proves that the load is still holding the network. Without
        // this check the comparison after the reset could succeed with no load running.
        EXPECT_GT(network.use_count(), idle);
        // Capturing starts before the board is destroyed, so a complaint made while the load is
        // being ended is caught as well as one caused by the late answers.
        testing::internal::CaptureStderr();
        board.reset();
        // Nothing of the load is left waiting, and nothing of it was reported.
        EXPECT_EQ(network.use_count(), idle);
        // The requests left over get one and the same body, whatever they asked for. The fake
        // network runs a callback only while the request's owner lives, so these answers must have
        // no effect.
        for (auto* open : network->open()) FakeNetwork::ok(*open, {{"members", sdk::Json::array()}});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(BoardTest, ReloadsDuringALoadCollapseIntoOneMore) {
    make();
    // Three calls during the first load only set one flag, so the request count stays at 1. The
    // end of that load starts a second and clears the flag, and the end of the second starts
    // nothing: the count stops at 2.
    for (int i = 0; i < 3; ++i) board->reload();
    EXPECT_TRUE(board->reload_again());
    EXPECT_EQ(network->count("GET", "/p/acme"), 1u);
    board_test::answer_load(*network, {{"c1", "a", {}}});
    EXPECT_EQ(network->count("GET", "/p/acme"), 2u);  // exactly one further load
    EXPECT_FALSE(board->reload_again());
    board_test::answer_load(*network, {{"c1", "a", {}}});
    EXPECT_EQ(network->count("GET", "/p/acme"), 2u);
}

TEST_F(BoardTest, ALoadAnsweredDuringAMoveIsSetAsideAndRunsAgainAfterIt) {
    make_loaded();
    // The move goes out first, so the reload below cannot start and is only remembered.
    board->move_task("1", "c2", 0);
    board->reload();  // deferred: a move is unanswered
    EXPECT_EQ(network->count("GET", "/p/acme"), 1u);
    EXPECT_TRUE(board->reload_again());
    // A load that began before the move ends while it is in flight.
    auto fresh = std::make_shared<FakeNetwork>();
    // The end of a drag is another moment at which a remembered reload could start, so it is tried
    // here while the move is still unanswered.
    board->set_dragging(true);
    board->set_dragging(false);  // the drop does not run it either: the move is still out
    EXPECT_EQ(network->count("GET", "/p/acme"), 1u);
    // With this answer no move is left in flight, which lets the remembered reload go out: the
    // count rises from 1 to 2.
    FakeNetwork::ok(*network->find("POST", "/p/acme/tasks/1/move"), task_answer("1", "c2", "x"));
    EXPECT_EQ(network->count("GET", "/p/acme"), 2u);
    EXPECT_TRUE(board->loading());
    // Task 3 is left out of this answer on purpose: its absence from c1 below shows that the new
    // columns really replaced the old ones.
    board_test::answer_load(*network, {{"c1", "a", {task_json("2", "c1", "b")}}, {"c2", "b", {task_json("1", "c2", "x")}}});
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"2"}));
}

TEST_F(BoardTest, ASuccessfulLoadDuringAMoveChangesNothing) {
    make_loaded();
    // Here the reload is sent before the move, so its answer arrives while the move is out.
    board->reload();
    board->move_task("1", "c2", 0);
    // Both columns come back empty. Had the board applied them, the moved card would have
    // vanished; instead the answer is set aside and another reload is noted.
    board_test::answer_load(*network, {{"c1", "a", {}}, {"c2", "b", {}}});
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"1"}));  // the card stays where it was dropped
    EXPECT_TRUE(board->reload_again());
}

TEST_F(BoardTest, HeldEventsReplayOverTheNewColumns) {
    make_loaded();
    // From here until the load is answered, events on the channel wait in a queue. It grows to two
    // and must be empty once the new columns have been applied and the events replayed over them.
    board->reload();
    auto updated = task_json("2", "c1", "b");
    updated["title"] = "Renamed while loading";
    message("TaskUpdated", {{"task", updated}});
    EXPECT_EQ(board->pending_event_count(), 1u);
    message("SomethingNew", {{"x", 1}});  // unknown names are held too
    EXPECT_EQ(board->pending_event_count(), 2u);
    // The load read the task before the event: the event wins.
    board_test::answer_load(*network, {{"c1", "a", {task_json("2", "c1", "b")}}, {"c2", "b", {}}});
    EXPECT_EQ(board->pending_event_count(), 0u);
    EXPECT_EQ(column("c1").tasks[0]->title, "Renamed while loading");
}

TEST_F(BoardTest, AChannelUnderAnotherNameIsLeftBeforeJoining) {
    make_loaded();
    board->reload();
    // The same address now answers with project id "p2", which changes the channel's name. The old
    // channel must be left, or the board would go on receiving another project's events.
    board_test::answer_load(*network, {{"c1", "a", {}}}, "p2");
    EXPECT_EQ(hub->log, (std::vector<std::string>{"+presence-projects.p1", "-presence-projects.p1",
                                                  "+presence-projects.p2"}));
}

TEST_F(BoardTest, LoadMorePagesByTheLastTaskOnce) {
    make();
    // The rank contains a space to show that it reaches the request unchanged; the fake network
    // joins the query without escaping it.
    board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a b")}, true}});
    board->load_more("c1");
    board->load_more("c1");  // a second scroll during the fetch sends nothing
    // The two requests are the load's first page and a single further page, although load_more was
    // called twice.
    ASSERT_EQ(network->count("GET", "/p/acme/columns/c1/tasks"), 2u);
    auto* page = network->find("GET", "/p/acme/columns/c1/tasks");
    EXPECT_EQ(page->path, "/p/acme/columns/c1/tasks?after_rank=a b&after_id=1");
    EXPECT_TRUE(column("c1").loading_more);
    // The page repeats task 1, which the column already shows. Only task 2 may be added, so the
    // recorded change is one insertion at row 1; its old row is -1 because an inserted row had
    // none.
    FakeNetwork::ok(*page, {{"tasks", {task_json("1", "c1", "a b"), task_json("2", "c1", "c")}}, {"has_more", false}});
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(column("c1").loading_more);
    EXPECT_EQ(last_rows("c1"), (std::vector<RowChange>{{RowChange::Kind::Inserted, -1, 1, "2"}}));
    board->load_more("c1");  // nothing more on the server
    EXPECT_EQ(network->count("GET", "/p/acme/columns/c1/tasks"), 2u);
}

// A page asked for before a reload and answered after it would land after the reloaded first
// page, leaving the tasks between them out for good; it is dropped, answered or failed.
TEST_F(BoardTest, APageAskedForBeforeAReloadIsDropped) {
    for (const bool page_fails : {false, true}) {
        fresh();
        make();
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b")}, true}});
        board->load_more("c1");
        FakeNetwork::ok(network->get("GET", "/p/acme/columns/c1/tasks"),
                        {{"tasks", {task_json("3", "c1", "c"), task_json("4", "c1", "d")}}, {"has_more", true}});
        ASSERT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3", "4"}));
        board->load_more("c1");
        auto* stale = network->find("GET", "/p/acme/columns/c1/tasks");
        ASSERT_NE(stale, nullptr);
        EXPECT_EQ(stale->path, "/p/acme/columns/c1/tasks?after_rank=d&after_id=4");
        board->reload();
        // The stale request and the reload's first page have the same path without the query, and
        // the fake network hands out the oldest open match. Marking the stale one answered makes
        // answer_load reach the newer one; the mark is taken back below so that it can be answered
        // late.
        stale->answered = true;  // the reload's first page is answered first
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b")}, true}});
        stale->answered = false;
        ASSERT_EQ(ids("c1"), (std::vector<std::string>{"1", "2"}));
        if (page_fails) FakeNetwork::fail(*stale, 500);
        else FakeNetwork::ok(*stale, {{"tasks", {task_json("5", "c1", "e"), task_json("6", "c1", "f")}}, {"has_more", false}});
        EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2"})) << page_fails;
        // The stale page said there was nothing more. Taking over that flag alone, without its
        // tasks, would already stop the column from paging on.
        EXPECT_TRUE(column("c1").has_more) << page_fails;
        // The column goes on from its own last task.
        board->load_more("c1");
        auto* next = network->find("GET", "/p/acme/columns/c1/tasks");
        ASSERT_NE(next, nullptr);
        // Paging resumes after task 2, the last one of the reloaded page, and not after task 4,
        // where the dropped request had stood.
        EXPECT_EQ(next->path, "/p/acme/columns/c1/tasks?after_rank=b&after_id=2") << page_fails;
        EXPECT_TRUE(column("c1").loading_more) << page_fails;
    }
}

// ---- Moves

TEST_F(BoardTest, MoveBodiesNameOneNeighbour) {
    struct Case {
        const char* task;
        const char* column;
        std::size_t index;
        const char* body;
    };
    // The index counts places with the moved task taken out. Task 1 sent to index 2 of its own
    // column leaves 2 and 3, so it lands behind 3 and the body says after_id 3. At index 0 the
    // body names the task it goes before, and an empty column offers no neighbour to name.
    for (const Case& c : {Case{"1", "c2", 0, R"({"column_id":"c2"})"},
                          Case{"3", "c1", 0, R"({"column_id":"c1","before_id":"1"})"},
                          Case{"1", "c1", 2, R"({"column_id":"c1","after_id":"3"})"}}) {
        fresh();
        make_loaded();
        board->move_task(c.task, c.column, c.index);
        auto* sent = network->find("POST", std::string("/p/acme/tasks/") + c.task + "/move");
        ASSERT_NE(sent, nullptr) << c.body;
        EXPECT_EQ(sent->body, c.body);
    }
}

TEST_F(BoardTest, AMoveAppliesAtOnceAndIsConfirmedOrRolledBack) {
    for (const bool succeed : {true, false}) {
        fresh();
        make_loaded();
        // The load's own changes are dropped so that the size check below counts the move alone.
        changes.clear();
        board->move_task("1", "c2", 0);
        EXPECT_EQ(ids("c2"), (std::vector<std::string>{"1"}));
        // moves counts the unanswered moves of each task; a task without any has no entry, which
        // is why the map is empty at the end of both branches.
        EXPECT_EQ(board->moves().at("1"), 1);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].tasks.size(), 2u);  // removed from c1, inserted into c2
        auto* sent = network->find("POST", "/p/acme/tasks/1/move");
        if (succeed) {
            auto answer = task_answer("1", "c2", "server-rank");
            FakeNetwork::ok(*sent, answer);
            // The task already stands in the right place, so the confirmation only brings the
            // server's rank and is reported as an update of row 0, not as a second move.
            EXPECT_EQ(column("c2").tasks[0]->rank, "server-rank");
            EXPECT_EQ(last_rows("c2"), (std::vector<RowChange>{{RowChange::Kind::Updated, -1, 0, "1"}}));
            EXPECT_TRUE(events.empty());
        } else {
            FakeNetwork::fail(*sent, 422);
            EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"}));
            EXPECT_TRUE(ids("c2").empty());
            // The rollback puts the task back at its old row 0, ahead of 2 and 3, not at the end
            // of the column.
            EXPECT_EQ(last_rows("c1"), (std::vector<RowChange>{{RowChange::Kind::Inserted, -1, 0, "1"}}));
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, BoardEvent::Kind::MoveFailed);
        }
        EXPECT_TRUE(board->moves().empty());
    }
}

TEST_F(BoardTest, TwoMovesOfOneTaskAnsweredInEitherOrder) {
    // first move c1→c2, then c2→c1 at 2; answers in every order, success or failure.
    struct Case {
        bool first_ok, second_ok, first_answers_first;
        std::vector<std::string> c1, c2;
        bool reload_again;
    };
    // After both moves c1 reads 2, 3, 1. If the second fails, the task returns to c2, where it
    // stood before that move. If the first fails after the second succeeded, the newer place
    // stays. If both fail, c2 still shows the task although the server never moved it, and only
    // the reload can put that right; hence a failed first move asks for one.
    for (const Case& c : {Case{true, true, true, {"2", "3", "1"}, {}, false},
                          Case{true, true, false, {"2", "3", "1"}, {}, false},
                          Case{true, false, true, {"2", "3"}, {"1"}, false},
                          Case{false, true, false, {"2", "3", "1"}, {}, true},
                          Case{false, false, true, {"2", "3"}, {"1"}, true}}) {
        fresh();
        make_loaded();
        board->move_task("1", "c2", 0);
        board->move_task("1", "c1", 2);
        EXPECT_EQ(board->moves().at("1"), 2);
        auto* first = network->find("POST", "/p/acme/tasks/1/move");
        // Both requests have the same method and path, and find returns the oldest open one, so
        // the first must be hidden for a moment to reach the second.
        first->answered = true;  // take it out of the search for the second
        auto* second = network->find("POST", "/p/acme/tasks/1/move");
        first->answered = false;
        const auto answer = [&](board_test::Sent* s, bool ok, const char* column) {
            if (ok) FakeNetwork::ok(*s, task_answer("1", column, "r"));
            else FakeNetwork::fail(*s, 500);
        };
        if (c.first_answers_first) {
            answer(first, c.first_ok, "c2");
            EXPECT_EQ(board->moves().count("1"), 1u);  // the task stays in flight until its last answer
            answer(second, c.second_ok, "c1");
        } else {
            answer(second, c.second_ok, "c1");
            answer(first, c.first_ok, "c2");
        }
        EXPECT_TRUE(board->moves().empty());
        EXPECT_EQ(ids("c1"), c.c1);
        EXPECT_EQ(ids("c2"), c.c2);
        // The failed older move asked for a reload, which then ran.
        EXPECT_EQ(network->count("GET", "/p/acme") == 2, c.reload_again);
    }
}

TEST_F(BoardTest, ColumnMovesSendBothNeighboursAndRollBack) {
    make();
    board_test::answer_load(*network, {{"a", "a", {}}, {"b", "b", {}}, {"c", "c", {}}});
    board->move_column("a", 1);
    auto* sent = network->find("POST", "/p/acme/columns/a/move");
    // Column a now stands between b and c. In this body before_id is the column in front of the
    // moved one and after_id the column behind it, the other way round from task moves, where
    // before_id names the task that the moved one goes in front of.
    EXPECT_EQ(sent->body, R"({"before_id":"b","after_id":"c"})");
    EXPECT_EQ(changes.back().columns, (std::vector<RowChange>{{RowChange::Kind::Moved, 0, 1, "a"}}));
    FakeNetwork::fail(*sent, 500);
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::MoveFailed);
}

TEST_F(BoardTest, TaskRecordsFromThePanelWaitForAnUnansweredMove) {
    make_loaded();
    board->move_task("1", "c2", 0);
    // This record still places task 1 in c1, as a panel opened before the move would have it.
    // Applying it now would pull the card back out of c2.
    auto saved = *sdk::decode<sdk::Task>(task_json("1", "c1", "a"));
    board->apply_task(saved);
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"1"}));
    // The same record under the id of a task that is not moving is applied at once, so it is the
    // unanswered move that holds back the other, not the way the record arrives.
    saved.id = "2";
    saved.title = "From the panel";
    saved.rank = "b";
    board->apply_task(saved);
    EXPECT_EQ(column("c1").tasks[0]->title, "From the panel");
}

// ---- Realtime

TEST_F(BoardTest, TaskEventsPatchTheBoard) {
    make_loaded();
    message("TaskCreated", {{"task", task_json("4", "c2", "m")}});
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(board->is_recent("4"));
    message("TaskCreated", {{"task", task_json("4", "c2", "m")}});  // again: replaced, not doubled
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"4"}));
    // The second identical event must not be counted again: the count would read 2 for a single
    // card.
    EXPECT_EQ(column("c2").column.tasks_count, 1);
    message("TaskDeleted", {{"id", "2"}});
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "3"}));
    message("TaskDescriptionUpdated", {{"id", "1"}, {"excerpt", "text"}});
    EXPECT_EQ(column("c1").tasks[0]->excerpt, "text");
    // A null excerpt is valid and empties the text, whereas an excerpt of another type makes the
    // event malformed and leaves the card alone.
    message("TaskDescriptionUpdated", {{"id", "1"}, {"excerpt", nullptr}});
    EXPECT_EQ(column("c1").tasks[0]->excerpt, "");
    message("TaskCommentCreated", {{"task_id", "3"}, {"comments_count", 5}});
    // Task 2 was deleted above, so task 3 is now at row 1.
    EXPECT_EQ(column("c1").tasks[1]->comments_count, 5);
    // Rank "0" sorts before "a", so the new column belongs at the front; adding it at the end
    // would break the order by rank.
    message("ColumnCreated", {{"column", board_test::column_json("c0", "0")}});
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"c0", "c1", "c2"}));
    message("ColumnDeleted", {{"id", "c0"}});
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"c1", "c2"}));
    // The mark set by the creation runs out with time. It is judged against the services' clock,
    // so moving now is enough and the test need not wait.
    now += std::chrono::seconds(2);
    EXPECT_FALSE(board->is_recent("4"));
}

TEST_F(BoardTest, MalformedEventsChangeNothing) {
    make_loaded();
    // This compares the pointer and not the contents: an event that rebuilt equal columns would
    // fail the check too. A refused event must leave the very same columns object in place.
    const auto before = board->columns();
    for (const auto& [name, data] : std::vector<std::pair<std::string, sdk::Json>>{
             {"TaskCreated", {{"task", {{"id", "x"}}}}},
             {"TaskUpdated", sdk::Json::array()},
             {"TaskDeleted", {{"id", 7}}},
             {"TaskDescriptionUpdated", {{"id", "1"}, {"excerpt", 3}}},
             {"TaskCommentCreated", {{"task_id", "1"}, {"comments_count", 2.5}}},
             {"TaskCommentDeleted", {{"comments_count", 1}}},
             {"ColumnUpdated", {{"column", nullptr}}},
             {"ColumnDeleted", sdk::Json::object()},
         }) {
        message(name, data);
        EXPECT_EQ(board->columns(), before) << name;
    }
    message("client-presence", {{"task_id", "1"}});  // no id: ignored
    EXPECT_TRUE(board->peers().empty());
}

TEST_F(BoardTest, AnUpdateOfAMovingTaskIsIgnored) {
    make_loaded();
    board->move_task("1", "c2", 0);
    // The pushed record still has the old column and rank. While the move is unanswered the board
    // trusts its own placement, or the card would jump back and forth.
    message("TaskUpdated", {{"task", task_json("1", "c1", "a")}});
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"1"}));
}

TEST_F(BoardTest, TaskMoveProgressSetsCountsThenReloads) {
    make_loaded();
    // Entries are judged one by one: a bad one is skipped without spoiling the rest. The id 7 is
    // not a string and 2.5 is not a whole number, so only c1 takes a count.
    message("ColumnTaskMoveUpdated",
            {{"columns", {{{"id", "c1"}, {"tasks_count", 40}}, {{"id", 7}, {"tasks_count", 1}},
                          {{"id", "c2"}, {"tasks_count", 2.5}}}}});
    EXPECT_EQ(column("c1").column.tasks_count, 40);
    EXPECT_EQ(column("c2").column.tasks_count, std::nullopt);
    // The counts are shown at once, but the event does not say which tasks moved, so a second load
    // follows to fetch them.
    EXPECT_EQ(network->count("GET", "/p/acme"), 2u);
    message("ColumnTaskMoveUpdated", {{"columns", sdk::Json::array()}});  // during that load: one more later
    EXPECT_TRUE(board->reload_again());
}

TEST_F(BoardTest, EventsOfOtherChannelsAndBeforeTheLoadAreIgnored) {
    make();
    EXPECT_FALSE(hub->handler);  // not following the hub before the first load
    make_loaded();
    hub->message("presence-projects.other", "TaskDeleted", {{"id", "1"}});
    EXPECT_EQ(ids("c1").size(), 3u);
    // Resynced names no task or column, so the board cannot patch anything from it and loads
    // again.
    hub->emit_event(realtime::RealtimeEvent::Resynced{});
    EXPECT_TRUE(board->loading());
}

TEST_F(BoardTest, ProjectEventsKeepPeopleAgentsAndTypes) {
    make_loaded();
    const sdk::Json person = {{"id", "u1"}, {"email", "a@b"}, {"is_agent", false}};
    message("ProjectMemberCreated", {{"member", person}});
    // The same person announced twice must stay one member, since members are kept by id.
    message("ProjectMemberCreated", {{"member", person}});
    EXPECT_EQ(board->members().size(), 1u);
    message("ProjectMemberDeleted", {{"user_id", "u1"}});
    EXPECT_TRUE(board->members().empty());

    message("AgentPresenceChanged", {{"task_id", "1"}, {"member", {{"id", "bot"}, {"name", "Bot"}}}, {"present", true}});
    ASSERT_EQ(board->agents().at("1").size(), 1u);
    EXPECT_EQ(board->agents().at("1")[0].display_name, "Bot");
    // Only a true boolean means present. The text "yes" therefore counts as leaving, and with its
    // last agent gone the task loses its entry altogether.
    message("AgentPresenceChanged", {{"task_id", "1"}, {"member", {{"id", "bot"}}}, {"present", "yes"}});
    EXPECT_FALSE(board->agents().contains("1"));

    auto typed = task_json("9", "c2", "z");
    typed["attributes"] = {{{"id", "t1"}, {"name", "Bug"}, {"color", "red"}, {"text_color", "white"}}};
    message("TaskCreated", {{"task", typed}});
    // The change reaches the copy of the type held by the card. The project came without any
    // types, so the update also adds the unknown type to its list, which the size check shows.
    message("TaskTypeUpdated", {{"task_type", {{"id", "t1"}, {"name", "Defect"}, {"color", "red"}, {"text_color", "w"}}}});
    EXPECT_EQ((*column("c2").tasks[0]->attributes)[0].name, "Defect");
    EXPECT_EQ(board->project()->task_types->size(), 1u);
    message("TaskTypeDeleted", {{"id", "t1"}});
    EXPECT_TRUE(column("c2").tasks[0]->attributes->empty());
    EXPECT_TRUE(board->project()->task_types->empty());

    // The event carries no project data, so the board asks for the project and takes the new name
    // from that answer.
    message("ProjectUpdated", sdk::Json::object());
    auto project = board_test::project_json("p1");
    project["name"] = "Renamed";
    FakeNetwork::ok(*network->find("GET", "/p/acme"), {{"project", project}});
    EXPECT_EQ(board->project()->name, "Renamed");
}

// ---- Presence

TEST_F(BoardTest, PresenceGoesOutOnlyOnChangeAndOnlyWithAChannel) {
    make();
    // Without a channel the presence is only stored. Setting the same value after the load is then
    // no change and sends nothing either.
    board->set_presence("1", false);
    EXPECT_TRUE(hub->triggers.empty());  // no channel yet
    make_loaded();
    board->set_presence("1", false);  // stored before the load: no change now
    EXPECT_TRUE(hub->triggers.empty());
    // The first member list makes the board announce the stored presence, which is the first
    // trigger below. The repeated call after it adds nothing, and the switch to away without a
    // task is the second.
    hub->emit_event(realtime::RealtimeEvent::Members{"presence-projects.p1", {}});  // the first member list
    board->set_presence("1", false);
    board->set_presence(std::nullopt, true);
    ASSERT_EQ(hub->triggers.size(), 2u);
    EXPECT_EQ(hub->triggers[0].event, "presence");
    EXPECT_EQ(hub->triggers[0].data.dump(), R"({"id":"me","task_id":"1","status":"active"})");
    EXPECT_EQ(hub->triggers[1].data.dump(), R"({"id":"me","task_id":null,"status":"away"})");
}

TEST_F(BoardTest, MembersPrunePeersAndReannounce) {
    make_loaded();
    message("client-presence", {{"id", "u1"}, {"task_id", "1"}, {"status", "Away"}});
    message("client-presence", {{"id", "u2"}, {"status", "away"}});
    EXPECT_FALSE(board->peers().at("u1").away);  // only "away" is away
    EXPECT_TRUE(board->peers().at("u2").away);
    int notified = 0;
    QObject::connect(board.get(), &board::Board::changed, [&] { ++notified; });
    // A repeated presence with the same content must not signal a change, or each repeat would
    // make the listeners refresh for nothing.
    message("client-presence", {{"id", "u2"}, {"status", "away"}});
    EXPECT_EQ(notified, 0);
    // The list names u1 and u3, so the peer u2 is dropped while u1 stays. Viewers come from the
    // list itself: the name fills the email field when no email is given, and a null record leaves
    // it empty.
    hub->emit_event(realtime::RealtimeEvent::Members{"presence-projects.p1", {{"u1", {{"name", "Ann"}}}, {"u3", nullptr}}});
    EXPECT_EQ(board->peers().size(), 1u);
    ASSERT_EQ(board->viewers().size(), 2u);
    EXPECT_EQ(board->viewers()[0].email, "Ann");
    EXPECT_EQ(board->viewers()[1].email, "");
    EXPECT_EQ(hub->triggers.size(), 1u);  // re-announced for whoever joined
}

// ---- Creation

TEST_F(BoardTest, CreationShowsAPlaceholderUntilTheAnswer) {
    for (const bool succeed : {true, false}) {
        fresh();
        make_loaded();
        board->create_task("c1", "New", true);
        // The placeholder goes to the top of the column, ahead of the three loaded tasks.
        const std::string placeholder = ids("c1")[0];
        EXPECT_TRUE(task_create::is_placeholder(placeholder));
        EXPECT_EQ(column("c1").tasks[0]->start_date, "2026-03-09");
        // The three loaded tasks and the placeholder make 4. The answer swaps the placeholder for
        // the real task and must leave the count alone; a failure takes it back to 3.
        EXPECT_EQ(column("c1").column.tasks_count, 4);
        auto* sent = network->find("POST", "/p/acme/tasks");
        EXPECT_EQ(sent->body, R"({"title":"New","column_id":"c1"})");
        if (succeed) {
            FakeNetwork::ok(*sent, task_answer("n1", "c1", "0"));
            EXPECT_EQ(ids("c1"), (std::vector<std::string>{"n1", "1", "2", "3"}));
            EXPECT_EQ(column("c1").column.tasks_count, 4);
            // The event comes from the last argument of create_task, which asks for the new task
            // to be opened. It carries the server's id, since the placeholder's id is gone by
            // then.
            EXPECT_EQ(events, (std::vector<BoardEvent>{{.kind = BoardEvent::Kind::OpenTask, .task_id = "n1"}}));
        } else {
            FakeNetwork::fail(*sent, 422);
            EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"}));
            EXPECT_EQ(column("c1").column.tasks_count, 3);
            EXPECT_EQ(events, (std::vector<BoardEvent>{
                                  {.kind = BoardEvent::Kind::CreateFailed, .column_id = "c1", .title = "New"}}));
        }
    }
}

TEST_F(BoardTest, PlaceholdersCountUpAndCreationSendsWhileLoading) {
    make();
    const auto a = task_create::placeholder("c", "t", QDate(2026, 1, 1)).id;
    const auto b = task_create::placeholder("c", "t", QDate(2026, 1, 1)).id;
    // The number starts after the first eight characters of the id, and two placeholders made in a
    // row differ by one, so cards still being created never share an id.
    EXPECT_EQ(std::stoull(b.substr(8)), std::stoull(a.substr(8)) + 1);
    // No request has been answered, so the board has no columns to show a placeholder in; the
    // creation must go out all the same.
    board->create_task("c1", "Early", false);
    EXPECT_NE(network->find("POST", "/p/acme/tasks"), nullptr);
}

// ---- Task actions

TEST_F(BoardTest, DeletingTasksSendsTheFoundIdsAndRollsBack) {
    make_loaded();
    // The list holds an unknown id and a repeated one. Both are dropped and the order asked for is
    // kept, so the request names 3 and then 1.
    board->delete_tasks({"3", "missing", "1", "3"});
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"2"}));
    auto* sent = network->find("POST", "/p/acme/tasks/bulk");
    // The body is parsed instead of compared as text because each deletion carries a fresh batch
    // id.
    const auto body = sdk::Json::parse(sent->body);
    EXPECT_EQ(body["action"], "delete");
    EXPECT_EQ(body["task_ids"], sdk::Json({"3", "1"}));
    const std::string batch = body["batch_id"];
    FakeNetwork::fail(*sent, 500);
    // Each task returns to its old place although they were removed in the order 3, 1.
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::TaskDeleteFailed);

    board->delete_tasks({"missing"});
    EXPECT_EQ(network->count("POST", "/p/acme/tasks/bulk"), 1u);  // nothing found, nothing sent
    board->delete_tasks({"missing"}, board::DeleteFrom::Overlay);   // the overlay's panel closes anyway
    auto* overlay = network->find("POST", "/p/acme/tasks/bulk");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(sdk::Json::parse(overlay->body)["task_ids"], sdk::Json({"missing"}));
    FakeNetwork::ok(*overlay, {{"tasks", sdk::Json::array()}});
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::TasksDeleted);
    // The count is the number of tasks asked for, not the length of the answer's list, which is
    // empty here.
    EXPECT_EQ(events.back().count, 1);
}

TEST_F(BoardTest, NothingIsDeletedBeforeTheBoardLoads) {
    make();
    board->delete_tasks({"1"});
    EXPECT_EQ(network->count("POST", "/p/acme/tasks/bulk"), 0u);
    EXPECT_TRUE(events.empty());
}

// A card still being created has no task on the server: deleting, moving or re-prioritising it
// does nothing and sends nothing; once the creation answers, the real task takes the actions.
TEST_F(BoardTest, APlaceholderTakesNoActions) {
    make_loaded();
    board->create_task("c1", "New", false);
    const std::string pending = ids("c1").front();
    ASSERT_TRUE(task_create::is_placeholder(pending));
    // The creation request has already been sent; from here on the requests are counted to show
    // that the placeholder adds none.
    const std::size_t before = network->sent.size();
    // A mixed selection is not refused as a whole: the placeholder is left out and task 1 is
    // deleted.
    board->delete_tasks({pending, "1"});
    board->delete_tasks({pending}, board::DeleteFrom::Overlay);  // not even from the overlay
    board->move_task(pending, "c2", 0);
    board->change_priority(pending, 7);
    ASSERT_EQ(network->sent.size(), before + 1);  // the deletion of task 1 alone
    for (std::size_t i = before; i < network->sent.size(); ++i) {
        EXPECT_EQ(network->sent[i].path.find("pending"), std::string::npos) << network->sent[i].path;
        EXPECT_EQ(network->sent[i].body.find("pending"), std::string::npos) << network->sent[i].body;
    }
    EXPECT_EQ(sdk::Json::parse(network->get("POST", "/p/acme/tasks/bulk").body)["task_ids"], sdk::Json({"1"}));
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{pending, "2", "3"}));
    // A refused priority change must not show on the card either; a value set only here would be
    // lost when the real task replaces the placeholder.
    EXPECT_EQ(column("c1").tasks.front()->priority, 0);
    // The creation answers, then the deletion fails: the created task and task 1 show, and no
    // ghost of the placeholder comes back.
    FakeNetwork::ok(network->get("POST", "/p/acme/tasks"), task_answer("9", "c1", "0"));
    FakeNetwork::fail(network->get("POST", "/p/acme/tasks/bulk"), 500);
    EXPECT_EQ(ids("c1"), (std::vector<std::string>{"9", "1", "2", "3"}));
    EXPECT_EQ(column("c1").column.tasks_count.value_or(-1), 4);
}

// A 2xx answer counts only when it reads as the deleted tasks; anything else (a proxy's page,
// an answer of another shape) deleted nothing that the client can tell, so the tasks come back.
TEST_F(BoardTest, ADeletionAnswerThatDoesNotReadAsTasksRollsBack) {
    struct Case {
        const char* name;
        sdk::JsonDocument answer;
        bool deleted;
    };
    // The shape decides, not the content: an empty list under "tasks" still reads as a deletion
    // that succeeded, while a missing list, a wrong type or a task that does not decode rolls it
    // back.
    Case cases[] = {
        {"tasks", sdk::JsonDocument::from_json({{"tasks", {task_json("2", "c1", "b")}}}), true},
        {"no tasks", sdk::JsonDocument::from_json({{"tasks", sdk::Json::array()}}), true},
        {"empty object", sdk::JsonDocument::from_json(sdk::Json::object()), false},
        {"tasks not a list", sdk::JsonDocument::from_json({{"tasks", "deleted"}}), false},
        {"a task of another shape", sdk::JsonDocument::from_json({{"tasks", {{{"id", 2}}}}}), false},
        {"not JSON", sdk::JsonDocument::parse("<html>Signed out</html>"), false},
        {"empty body", sdk::JsonDocument::parse(""), false},
    };
    for (auto& c : cases) {
        fresh();
        make_loaded();
        board->delete_tasks({"2"});
        ASSERT_EQ(ids("c1"), (std::vector<std::string>{"1", "3"})) << c.name;
        // The prepared answer is moved out of the table, which is why the loop takes each case by
        // a reference that is not const and uses it only once.
        FakeNetwork::answer(network->get("POST", "/p/acme/tasks/bulk"), std::move(c.answer));
        ASSERT_FALSE(events.empty()) << c.name;
        if (c.deleted) {
            EXPECT_EQ(events.back().kind, BoardEvent::Kind::TasksDeleted) << c.name;
            EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "3"})) << c.name;
        } else {
            EXPECT_EQ(events.back().kind, BoardEvent::Kind::TaskDeleteFailed) << c.name;
            EXPECT_EQ(ids("c1"), (std::vector<std::string>{"1", "2", "3"})) << c.name;
            EXPECT_EQ(column("c1").column.tasks_count.value_or(-1), 3) << c.name;
        }
    }
}

TEST(TaskActions, BatchIdsAreFreshVersion4Uuids) {
    const auto a = task_actions::new_batch_id();
    EXPECT_NE(a, task_actions::new_batch_id());
    ASSERT_EQ(a.size(), 36u);
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(a[dash], '-');
    // In the 8-4-4-4-12 layout the third group begins at index 14 with the version digit, and the
    // fourth at index 19 with the variant, which is 8, 9, a or b.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef-"), std::string::npos);
}

TEST_F(BoardTest, TwoPriorityChangesAnsweredInEveryOrder) {
    // 0 → 5 (first) → 8 (second); the server answers each with its own value or fails.
    struct Case {
        bool first_ok, second_ok, first_answers_first;
        std::int64_t shown;
    };
    // What shows is the newest value that has not failed. When only the 8 fails, the card shows 5,
    // whether that answer comes first or last; when both fail it returns to 0, the value before
    // either change. A late answer to the first change never replaces an accepted 8.
    for (const Case& c : {Case{true, true, true, 8}, Case{true, true, false, 8}, Case{false, true, false, 8},
                          Case{true, false, true, 5}, Case{true, false, false, 5}, Case{false, false, true, 0},
                          Case{false, true, true, 8}}) {
        fresh();
        make_loaded();
        board->change_priority("1", 5);
        board->change_priority("1", 8);
        EXPECT_EQ(column("c1").tasks[0]->priority, 8);
        auto* first = network->find("PATCH", "/p/acme/tasks/1");
        EXPECT_EQ(first->body, R"({"priority":5})");
        first->answered = true;
        auto* second = network->find("PATCH", "/p/acme/tasks/1");
        first->answered = false;
        const auto answer = [&](board_test::Sent* s, bool ok, std::int64_t value) {
            auto t = task_json("1", "c1", "a");
            t["priority"] = value;
            if (ok) FakeNetwork::ok(*s, {{"task", t}});
            else FakeNetwork::fail(*s, 500);
        };
        if (c.first_answers_first) {
            answer(first, c.first_ok, 5);
            answer(second, c.second_ok, 8);
        } else {
            answer(second, c.second_ok, 8);
            answer(first, c.first_ok, 5);
        }
        EXPECT_EQ(column("c1").tasks[0]->priority, c.shown)
            << c.first_ok << c.second_ok << c.first_answers_first;
        // Each failed change is told separately, so two failures give two events, and accepted
        // ones give none.
        EXPECT_EQ(events.size(), std::size_t(!c.first_ok) + std::size_t(!c.second_ok));
    }
}

TEST_F(BoardTest, RestoringPutsTasksBackOrTellsItFailed) {
    make_loaded();
    board->restore_deleted("b-1");
    auto* sent = network->find("POST", "/p/acme/activity/batches/b-1/revert");
    EXPECT_EQ(sent->body, "{}");
    FakeNetwork::ok(*sent, {{"reverted", {"e1", "e2"}},
                            {"skipped", {{{"event_id", "e3"}, {"reason", "changed"}}}},
                            {"tasks", {task_json("9", "c2", "a")}},
                            {"deleted_task_ids", sdk::Json::array()}});
    EXPECT_EQ(ids("c2"), (std::vector<std::string>{"9"}));
    EXPECT_TRUE(board->is_recent("9"));
    // Two entries were reverted and one was skipped, which makes the restore a partial one: the
    // event gives 2 and 1, taken from the lengths of the two lists.
    EXPECT_EQ(events.back(), (BoardEvent{.kind = BoardEvent::Kind::RestoredPartly, .restored = 2, .skipped = 1}));
    board->restore_deleted("b-2");
    FakeNetwork::fail(*network->find("POST", "/p/acme/activity/batches/b-2/revert"), 500);
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::SaveFailed);
}

// ---- Columns

TEST_F(BoardTest, AColumnUpdateAppliesAndRollsBackButNotOverADeletion) {
    make_loaded();
    board->update_column("c1", {.name = "Doing", .description = std::nullopt, .color = std::nullopt, .is_done = false});
    EXPECT_EQ(column("c1").column.name, "Doing");
    auto* sent = network->find("PATCH", "/p/acme/columns/c1");
    // The whole form is sent, and an absent description or color goes out as null instead of being
    // left out.
    EXPECT_EQ(sent->body, R"({"name":"Doing","description":null,"color":null,"is_done":false})");
    FakeNetwork::fail(*sent, 500);
    EXPECT_EQ(column("c1").column.name, "Column c1");
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::SaveFailed);

    board->update_column("c1", {.name = "Doing"});
    // The deletion arrives while the update is still unanswered. The successful answer that
    // follows carries a full record of c1, and adding it would bring back a column that is gone.
    message("ColumnDeleted", {{"id", "c1"}});
    auto record = board_test::column_json("c1", "a");
    FakeNetwork::ok(*network->find("PATCH", "/p/acme/columns/c1"), {{"column", record}});
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"c2"}));
}

TEST_F(BoardTest, ColumnDeletionAndTaskMoveCancellation) {
    make_loaded();
    board->delete_column("c1");
    EXPECT_EQ(column_ids(), (std::vector<std::string>{"c2"}));
    // A failed column deletion is not undone from memory, unlike a failed update: the board tells
    // of it and loads again, since the column's tasks went with it.
    FakeNetwork::fail(*network->find("DELETE", "/p/acme/columns/c1"), 500);
    EXPECT_EQ(events.back().kind, BoardEvent::Kind::DeleteFailed);
    EXPECT_TRUE(board->loading());  // the reload brings it back
    // This ends the reload caused by the deletion, so that the loading check further down can only
    // be met by the failed cancel.
    board_test::answer_load(*network, {{"c1", "a", {}}, {"c2", "b", {}}});

    // A failed cancel only reloads: the column's state shows whether the move still runs.
    const std::size_t told = events.size();
    board->cancel_column_tasks_move("c1");
    FakeNetwork::fail(*network->find("DELETE", "/p/acme/columns/c1/task-move"), 500);
    EXPECT_EQ(events.size(), told);
    EXPECT_TRUE(board->loading());
}

// ---- Helpers

TEST(Abilities, OnlyTrueAllAndOwnGrant) {
    // The values near the border are here on purpose: the number 1 is not true, and "owner" only
    // begins like "own", so neither grants anything.
    const sdk::MapOrList<sdk::Json> record{{"a", true},   {"b", false}, {"c", "all"}, {"d", "own"},
                                           {"e", "none"}, {"f", 1},     {"g", nullptr}, {"h", "owner"}};
    const std::optional<sdk::MapOrList<sdk::Json>> abilities = record;
    for (const auto& [name, granted] : std::vector<std::pair<std::string, bool>>{
             {"a", true}, {"b", false}, {"c", true}, {"d", true}, {"e", false}, {"f", false}, {"g", false},
             {"h", false}, {"missing", false}})
        EXPECT_EQ(abilities::has(abilities, name), granted) << name;
    // Without an abilities record nothing is granted, the same as for a name the record does not
    // hold.
    EXPECT_FALSE(abilities::has(std::nullopt, "a"));
}

TEST(CardMenu, EntriesFollowTheAbilitiesAndRelatives) {
    using task_actions::MenuAction;
    const auto actions = [](const task_actions::CardMenuContext& context, std::int64_t children, bool parent) {
        std::vector<MenuAction> out;
        for (const auto& entry : task_actions::card_menu(context, children, parent)) out.push_back(entry.action);
        return out;
    };
    const task_actions::CardMenuContext none{}, all{"acme", true, true, true};
    EXPECT_EQ(actions(none, 0, false), (std::vector{MenuAction::Open, MenuAction::CopyLink}));
    // A separator stands only between groups that have entries: with no abilities and no children
    // there is a single one, ahead of the parent entry.
    EXPECT_EQ(actions(none, 0, true), (std::vector{MenuAction::Open, MenuAction::CopyLink, MenuAction::Separator,
                                                   MenuAction::ShowParent}));
    EXPECT_EQ(actions(all, 3, true),
              (std::vector{MenuAction::Open, MenuAction::CopyLink, MenuAction::Priority, MenuAction::Separator,
                           MenuAction::ShowChildren, MenuAction::ShowParent, MenuAction::Separator, MenuAction::Delete}));
    const auto entries = task_actions::card_menu(all, 3, false);
    // Index 4 is ShowChildren, after Open, CopyLink, Priority and a separator; its hint is the
    // number of children.
    EXPECT_EQ(entries[4].hint, "3");
    EXPECT_TRUE(entries.back().danger);
    EXPECT_EQ(entries.back().hint, "Del");
}

// A relations answer: the lists the focus does not read are empty.
sdk::Json relations_answer(sdk::Json ancestors, sdk::Json children) {
    // The lists are present even where they are empty, because an answer without "ancestors" does
    // not count as a relations record and ends the focus.
    return {{"waits_for", sdk::Json::array()},       {"blocks", sdk::Json::array()},
            {"indirect_waits_for", sdk::Json::array()}, {"indirect_blocks", sdk::Json::array()},
            {"ancestors", std::move(ancestors)},       {"children", std::move(children)}};
}

TEST(Relatives, RowsComeFromTheLastAncestorOrTheChildren) {
    const auto relations = sdk::decode<sdk::TasksRelationsResult>(relations_answer(
        {{{"id", "g"}}, {{"id", "p"}, {"title", "Parent"}, {"column_id", 4}}},
        {{{"title", "no id"}}, 5, {{"id", "a"}, {"title", nullptr}}, {{"id", "b"}, {"column_id", "c1"}}}));
    ASSERT_TRUE(relations);
    // Ancestors run from the farthest to the nearest, so the parent is the last one, p, and g is
    // passed over. Its column id is a number and not a string, so the row has none.
    EXPECT_EQ(relatives::rows_of(*relations, true),
              (std::vector<relatives::RelativeRow>{{"p", std::nullopt, "Parent"}}));
    // Entries without an id and entries that are not objects are left out, as nothing could be
    // opened from them. A missing or null title only becomes empty text.
    EXPECT_EQ(relatives::rows_of(*relations, false),
              (std::vector<relatives::RelativeRow>{{"a", std::nullopt, ""}, {"b", "c1", ""}}));
    EXPECT_TRUE(relatives::rows_of(sdk::TasksRelationsResult{}, true).empty());
}

TEST_F(BoardTest, ARelativesAnswerForAnotherFocusIsDropped) {
    make_loaded();
    relatives::RelativesFocus focus(board.get());
    focus.load("1", "One", false);
    focus.load("2", "Two", true);
    auto* first = network->find("GET", "/p/acme/tasks/1/relations");
    // The answer for task 1 comes after the focus has gone on to task 2. Its child x must not
    // appear, and the focus must keep waiting for its own answer.
    FakeNetwork::ok(*first, relations_answer(sdk::Json::array(), {{{"id", "x"}}}));
    EXPECT_TRUE(focus.load_state().loading());
    EXPECT_TRUE(focus.rows().empty());
    FakeNetwork::ok(*network->find("GET", "/p/acme/tasks/2/relations"),
                    relations_answer({{{"id", "p"}, {"title", "Parent"}}}, sdk::Json::array()));
    EXPECT_TRUE(focus.load_state().ready());
    EXPECT_TRUE(focus.in_family("p"));
    // A focus on the parent takes its title from the parent's row, replacing the "Two" it was
    // loaded with.
    EXPECT_EQ(focus.title(), "Parent");
    EXPECT_EQ(board->task_link("1"), "https://vuro.test/p/acme/tasks/1");
}

// A refusal, a lost connection and a 2xx answer that is not the relations record all fail the
// load: the focus ends (the board shows everything again) rather than showing no relatives.
TEST_F(BoardTest, AFailedOrMisshapenRelativesAnswerEndsTheFocus) {
    using Failure = kit::LoadState::Failure;
    struct Case {
        const char* name;
        std::function<void(board_test::Sent&)> answer;
        Failure failure;
    };
    const Case cases[] = {
        {"server error", [](board_test::Sent& s) { FakeNetwork::fail(s, 500); }, Failure::Server},
        {"task gone", [](board_test::Sent& s) { FakeNetwork::fail(s, 404); }, Failure::Lost},
        {"no ancestors", [](board_test::Sent& s) { FakeNetwork::ok(s, {{"children", sdk::Json::array()}}); },
         Failure::Server},
        {"ancestors not a list",
         [](board_test::Sent& s) {
             auto answer = relations_answer(sdk::Json::array(), sdk::Json::array());
             answer["ancestors"] = "none";
             FakeNetwork::ok(s, answer);
         },
         Failure::Server},
        {"not JSON", [](board_test::Sent& s) { FakeNetwork::answer(s, sdk::JsonDocument::parse("<html></html>")); },
         Failure::Server},
    };
    make_loaded();
    for (const auto& c : cases) {
        // Each case starts with a new focus, so the number of signals counts for that case alone;
        // the board is shared and stays loaded.
        relatives::RelativesFocus focus(board.get());
        int changes_seen = 0;
        int arrivals = 0;
        QObject::connect(&focus, &relatives::RelativesFocus::changed, [&] { ++changes_seen; });
        QObject::connect(&focus, &relatives::RelativesFocus::arrived, [&] { ++arrivals; });
        focus.load("1", "One", true);
        ASSERT_TRUE(focus.active()) << c.name;
        ASSERT_TRUE(focus.load_state().loading()) << c.name;
        c.answer(network->get("GET", "/p/acme/tasks/1/relations"));
        EXPECT_FALSE(focus.active()) << c.name;
        EXPECT_EQ(focus.load_state(), kit::LoadState::failed_with(c.failure)) << c.name;
        // One signal comes when the load starts and one when it fails. The arrival signal is kept
        // for an answer that can be shown.
        EXPECT_EQ(changes_seen, 2) << c.name;
        EXPECT_EQ(arrivals, 0) << c.name;
    }
}

// Asked again after a failure, the focus shows Loading until its answer; leaving it is Idle.
TEST_F(BoardTest, ARelativesRetryLoadsUntilItsAnswerAndLeavingIsIdle) {
    make_loaded();
    relatives::RelativesFocus focus(board.get());
    int arrivals = 0;
    QObject::connect(&focus, &relatives::RelativesFocus::arrived, [&] { ++arrivals; });
    EXPECT_TRUE(focus.load_state().idle());
    focus.load("1", "One", false);
    FakeNetwork::fail(network->get("GET", "/p/acme/tasks/1/relations"), 500);
    ASSERT_TRUE(focus.load_state().failed());
    // Asking for the same task again must send a new request and clear the failure; the get below
    // would throw if nothing had been sent.
    focus.load("1", "One", false);
    EXPECT_TRUE(focus.load_state().loading());
    FakeNetwork::ok(network->get("GET", "/p/acme/tasks/1/relations"),
                    relations_answer(sdk::Json::array(), {{{"id", "c"}}}));
    EXPECT_TRUE(focus.load_state().ready());
    // The failed first attempt is not an arrival, so only the retry counts.
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(focus.in_family("c"));
    // Leaving the focus must return it to Idle, the state it had before its first load, and not
    // leave it Ready with old rows.
    focus.clear();
    EXPECT_TRUE(focus.load_state().idle());
    EXPECT_FALSE(focus.active());
}

}  // namespace
