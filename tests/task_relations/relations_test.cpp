// The relations model: reading relation entries, the search term, and every operation against a
// scripted service, with its optimistic change and rollback.

#include <gtest/gtest.h>

#include "relations_fixture.h"
#include "task/chain.h"

using namespace relations_test;
using relations::LinkedTask;
using relations::TaskRelations;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading entries

struct EntryCase {
    const char* name;
    const char* json;
    // Empty when the entry must be rejected as a whole, as opposed to one read with some fields
    // left out.
    std::optional<LinkedTask> expected;
};

class ReadLinkedTask : public testing::TestWithParam<EntryCase> {};

// Only the id decides whether an entry is read. A numeric id gives nullopt, while a title of 5
// next to a good id just leaves the title empty.
TEST_P(ReadLinkedTask, KeepsOnlyStringFields) {
    const auto& c = GetParam();
    EXPECT_EQ(relations::read_linked_task(Json::parse(c.json)), c.expected) << c.json;
}

// The two via cases differ: a via that is a plain string is ignored altogether, but a via object
// with a numeric title still yields its id. Designated initialisers leave the fields not named at
// their defaults, so each expected value also asserts that nothing else was filled in.
INSTANTIATE_TEST_SUITE_P(Table, ReadLinkedTask, testing::Values(
    EntryCase{"full", R"({"id":"a","title":"A","column_id":"c","end_date":"2026-01-02","dependency_id":"d",
                          "via":{"id":"v","title":"V"},"extra":1})",
              LinkedTask{"a", "A", "c", "2026-01-02", "d", "v", "V"}},
    EntryCase{"numeric_id_skipped", R"({"id":7,"title":"A"})", std::nullopt},
    EntryCase{"no_id_skipped", R"({"title":"A"})", std::nullopt},
    EntryCase{"not_an_object", R"("a")", std::nullopt},
    EntryCase{"no_title_is_empty", R"({"id":"a"})", LinkedTask{.id = "a"}},
    EntryCase{"non_string_fields_none", R"({"id":"a","title":5,"column_id":3,"end_date":null,"dependency_id":{}})",
              LinkedTask{.id = "a"}},
    EntryCase{"via_a_string", R"({"id":"a","via":"v"})", LinkedTask{.id = "a"}},
    EntryCase{"via_without_title", R"({"id":"a","via":{"id":"v","title":2}})",
              LinkedTask{.id = "a", .via_id = "v"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rejected element does not end the reading: {"id":1} and 3 are passed over, and "b" after them
// is still taken.
TEST(ReadLinkedTasks, SkipsEntriesThatDoNotRead) {
    const auto list = relations::read_linked_tasks(Json::parse(R"([{"id":"a"},{"id":1},3,{"id":"b"}])"));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "b"}));
}

// ---------------------------------------------------------------------------------------------
// The search term

struct TermCase {
    const char* name;
    std::string query;
    std::string term;
};

class SearchTerm : public testing::TestWithParam<TermCase> {};

// An id found anywhere in the text wins over the words around it, so a pasted link searches for
// the id at its end. Without one, the words themselves are the term, with the whitespace at both
// ends removed.
TEST_P(SearchTerm, IsTheFirstTaskIdElseTheTrimmedQuery) {
    const auto& c = GetParam();
    EXPECT_EQ(relations::search_term(c.query), c.term);
}

// The letters of an id keep their case, as 8DEF shows. In "second_run_qualifies" the hyphenated
// "dead-beef" comes first but is not shaped like an id, so the scan must go on past it. Trimming
// has to cover the no-break space U+00A0 as well as tabs, and a query of spaces ends as an empty
// term.
INSTANTIATE_TEST_SUITE_P(Table, SearchTerm, testing::Values(
    TermCase{"pasted_link", "https://vuro.example/p/acme/tasks/0a1b2c3d-0000-4abc-8DEF-0123456789ab",
             "0a1b2c3d-0000-4abc-8DEF-0123456789ab"},
    TermCase{"last_group_of_ten", " 0a1b2c3d-0000-4abc-8def-0123456789 ", "0a1b2c3d-0000-4abc-8def-0123456789"},
    TermCase{"id_inside_a_sentence", "see 0a1b2c3d-0000-4abc-8def-0123456789ab please",
             "0a1b2c3d-0000-4abc-8def-0123456789ab"},
    TermCase{"second_run_qualifies", "dead-beef 0a1b2c3d-0000-4abc-8def-0123456789ab",
             "0a1b2c3d-0000-4abc-8def-0123456789ab"},
    TermCase{"plain_title", "\u00a0 fix the login\t", "fix the login"},
    TermCase{"spaces_only", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted shape is 8-4-4-4-12 bytes between hyphens. A trailing hyphen makes a sixth part,
// and a last part of eleven bytes is too short, so both are refused.
TEST(IsTaskId, CountsBytesOfFiveParts) {
    EXPECT_TRUE(relations::is_task_id("0a1b2c3d-0000-4abc-8def-0123456789ab"));
    EXPECT_TRUE(relations::is_task_id("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz"));  // characters do not matter
    EXPECT_FALSE(relations::is_task_id("0a1b2c3d-0000-4abc-8def-0123456789ab-"));
    EXPECT_FALSE(relations::is_task_id("0a1b2c3d-0000-4abc-8def-0123456789a"));
    EXPECT_FALSE(relations::is_task_id("0a1b2c3d00004abc8def0123456789ab"));
    EXPECT_FALSE(relations::is_task_id(""));
}

// ---------------------------------------------------------------------------------------------
// The model against the service

class RelationsTest : public testing::Test {
protected:
    // The answer is registered here because creating the model already sends the first request. A
    // test that needs other lists must change initial and register the route again before it calls
    // start().
    RelationsTest() { service.set("GET", relations_path, Service::ok(initial)); }

    // new_state begins the load by itself, so no load() call appears here. The signals are
    // connected before the answer is waited for, which is why a finished start() leaves changes at
    // 1.
    void start() {
        model = relations::new_state(service.api, "acme", task_id, timer.wait());
        QObject::connect(model.get(), &TaskRelations::changed, [this] { ++changes; });
        QObject::connect(model.get(), &TaskRelations::save_failed, [this] { ++failures; });
        ASSERT_TRUE(wait_until([&] { return model->load_state().ready(); }, 10s));
    }

    // The route is registered without its query string, so the same answer serves whichever term
    // is sent. A later call replaces the answer, and because the request goes out when the wait
    // fires, it is enough to call this before fire_all().
    void answer_search(const Json& tasks, std::chrono::milliseconds delay = 0ms) {
        auto reply = Service::ok({{"tasks", tasks}});
        service.set("GET", "/p/acme/tasks", reply.after(delay));
    }

    // Gives the query strings as sent, such as "search=abc", one for each request in the service's
    // record, so both the number of searches and their terms can be checked.
    std::vector<std::string> search_terms() const {
        std::vector<std::string> out;
        for (auto& request : service.requests("GET", "/p/acme/tasks")) out.push_back(request.query.toStdString());
        return out;
    }

    // One entry for each direct list, so a test can tell which list changed. w1 and b1 carry
    // dependency ids and can therefore be unlinked. The ancestors run from the root down to the
    // parent, and iw is reached through w1, with no column of its own.
    Json initial = relations_json(Json::array({entry("w1", "", {{"dependency_id", "d1"}})}),
                                  Json::array({entry("b1", "", {{"dependency_id", "d2"}})}),
                                  Json::array({entry("c1")}), Json::array({entry("root"), entry("p1")}),
                                  Json::array({entry("iw", "", {{"via", {{"id", "w1"}, {"title", "W"}}}})}));
    Service service;
    ManualWait timer;
    // Declared after service and timer, so it is destroyed before them. The model holds the
    // service's api and a wait that points into timer, and both must still exist while it goes
    // away.
    std::unique_ptr<TaskRelations> model;
    int changes = 0;
    int failures = 0;
};

// The ancestors are root then p1, so the parent is p1 and not the top of the tree.
TEST_F(RelationsTest, LoadFillsTheListsAndTakesTheLastAncestorAsParent) {
    start();
    EXPECT_EQ(ids(model->waits_for()), std::vector<std::string>{"w1"});
    EXPECT_EQ(ids(model->blocks()), std::vector<std::string>{"b1"});
    EXPECT_EQ(ids(model->children()), std::vector<std::string>{"c1"});
    EXPECT_EQ(model->indirect_waits_for().at(0).via_id, "w1");
    EXPECT_EQ(model->parent_id(), "p1");
    // A load fills all the lists and then reports once, so a listener does not see some lists new
    // and others old.
    EXPECT_EQ(changes, 1);
}

// There is no falling back to an earlier ancestor: when p1 is followed by an entry whose id is 4,
// the parent is none rather than p1.
TEST_F(RelationsTest, ParentIsNoneUnlessTheLastAncestorHasAStringId) {
    for (const auto& ancestors : {Json::array(), Json::array({entry("p1"), Json{{"id", 4}}}),
                                  Json::array({entry("p1"), Json("p2")})}) {
        // The answer has to be in place before new_state, which sends the request. Each case gets
        // a fresh model, so no parent from the case before can linger.
        service.set("GET", relations_path, Service::ok(relations_json(Json::array(), Json::array(), Json::array(), ancestors)));
        auto relations = relations::new_state(service.api, "acme", task_id, timer.wait());
        ASSERT_TRUE(wait_until([&] { return relations->load_state().ready(); }, 10s)) << ancestors.dump();
        EXPECT_EQ(relations->parent_id(), std::nullopt) << ancestors.dump();
    }
}

// A failed reload keeps the lists shown; a failed first load fails with the answer's kind, and
// a retry shows Loading until its answer.
TEST_F(RelationsTest, AFailedLoadKeepsShownListsAndFailsAFirstLoad) {
    start();
    service.set("GET", relations_path, Service::fail(500, "down"));
    const auto before = changes;
    model->load();
    // A reload does not go back to Loading while there are lists to show, so the state is ready
    // both right after the call and after the failure.
    EXPECT_TRUE(model->load_state().ready());
    // The failed reload also raises changed. The state does not move in this case, so that signal
    // is the sign that the answer has arrived.
    ASSERT_TRUE(wait_until([&] { return changes > before; }, 10s));
    EXPECT_TRUE(model->load_state().ready());
    EXPECT_EQ(ids(model->waits_for()), std::vector<std::string>{"w1"});
    EXPECT_EQ(model->parent_id(), "p1");

    service.set("GET", relations_path, Service::fail(403, "not yours"));
    auto failed_first = relations::new_state(service.api, "acme", task_id, timer.wait());
    EXPECT_TRUE(failed_first->load_state().loading());
    ASSERT_TRUE(wait_until([&] { return failed_first->load_state().failed(); }, 10s));
    // The picture follows the kind of failure: a 403 answer gives the forbidden one.
    EXPECT_EQ(failed_first->load_state().picture(), QStringLiteral("error_forbidden"));
    EXPECT_TRUE(failed_first->waits_for().empty());

    service.set("GET", relations_path, Service::ok(initial));
    failed_first->load();
    // With nothing loaded yet, a retry does return to Loading, unlike the reload above, which had
    // lists to keep.
    EXPECT_TRUE(failed_first->load_state().loading());
    ASSERT_TRUE(wait_until([&] { return failed_first->load_state().ready(); }, 10s));
    EXPECT_EQ(ids(failed_first->waits_for()), std::vector<std::string>{"w1"});
}

// An older load failing while a newer one is on its way leaves Loading to the newer one.
TEST_F(RelationsTest, OnlyTheNewestLoadSetsTheState) {
    // The first request takes the answer given to set(), the second the one added by on(). The
    // failure comes after 600 ms and the success after 1500 ms, so the pause of 900 ms ends
    // between the two. If the older failure were applied, the state would be failed at that point.
    service.set("GET", relations_path, Service::fail(500, "down").after(600ms));
    service.on("GET", relations_path, Service::ok(initial).after(1500ms));
    auto relations = relations::new_state(service.api, "acme", task_id, timer.wait());
    // One request after the other, so that each takes its own answer.
    ASSERT_TRUE(service.wait_for("GET", relations_path, 1));
    relations->load();
    ASSERT_TRUE(service.wait_for("GET", relations_path, 2));
    settle(900ms);  // the first answer is in, the second not yet
    EXPECT_TRUE(relations->load_state().loading());
    ASSERT_TRUE(wait_until([&] { return relations->load_state().ready(); }, 10s));
    EXPECT_EQ(ids(relations->waits_for()), std::vector<std::string>{"w1"});
}

// The answers arrive in the reverse order of their requests. The empty lists of the newer load
// come first; about 600 ms after its request the older answer arrives and would bring w1 and c1
// back if it were applied.
TEST_F(RelationsTest, AnOlderLoadArrivingLateIsDropped) {
    start();
    auto slow = Service::ok(initial);
    service.set("GET", relations_path, slow.after(600ms));
    service.on("GET", relations_path, Service::ok(relations_json()));
    model->load();  // answered late, with the old lists
    ASSERT_TRUE(service.wait_for("GET", relations_path, 2));
    model->load();  // answered at once, with the task unlinked
    settle(1000ms);
    // The load from start(), the slow one and the quick one. The count confirms that both reloads
    // were really sent, so the empty lists below are not the work of the slow one being skipped.
    ASSERT_EQ(service.count("GET", relations_path), 3u);
    EXPECT_TRUE(model->waits_for().empty());
    EXPECT_TRUE(model->children().empty());
}

// A first search is run to its end so that there are results to clear. The blank query then has to
// empty them inside the call, without starting a wait.
TEST_F(RelationsTest, BlankQueryClearsAtOnceAndSendsNothing) {
    start();
    answer_search(Json::array({task_json("n1")}));
    model->search("n");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->searching(); }, 10s));
    ASSERT_EQ(model->results().size(), 1u);

    const auto before = changes;
    model->search("  \t ");
    // The query keeps its blanks as typed; only the term made from it is trimmed, and here that
    // term is empty.
    EXPECT_EQ(model->query(), "  \t ");
    EXPECT_TRUE(model->results().empty());
    EXPECT_FALSE(model->searching());
    EXPECT_TRUE(timer.pending.empty());
    // The new query and the emptied results are reported together, as one change.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(search_terms().size(), 1u);
}

// Each call starts its own 200 ms wait and the earlier one is not taken back, so both callbacks
// are still pending when fire_all() runs. The one for "ab" must notice that the query has moved on
// and send nothing.
TEST_F(RelationsTest, TypingWithinThePauseSendsOneSearch) {
    start();
    answer_search(Json::array({task_json("n1")}));
    model->search("ab");
    model->search("abc ");
    // Searching is true from the moment of typing, before any request has gone out.
    EXPECT_TRUE(model->searching());
    EXPECT_EQ(timer.delays, (std::vector<std::chrono::milliseconds>{200ms, 200ms}));
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->searching(); }, 10s));
    // The term is "abc" although the query ends in a space.
    EXPECT_EQ(search_terms(), std::vector<std::string>{"search=abc"});
    EXPECT_EQ(model->query(), "abc ");  // stored untrimmed
    EXPECT_EQ(ids(model->results()), std::vector<std::string>{"n1"});
}

// Here the older search has already been sent when the query changes, so dropping it at the wait
// is too late and its answer has to be refused on arrival.
TEST_F(RelationsTest, AnAnswerForAnOlderQueryIsDropped) {
    start();
    answer_search(Json::array({task_json("old")}), 400ms);
    model->search("ab");
    timer.fire_all();
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/tasks", 1));
    model->search("abc");
    // The old answer takes 400 ms, so after 700 ms it is in. The wait for "abc" has not been
    // fired, so nothing else could have changed the results.
    settle(700ms);
    EXPECT_TRUE(model->results().empty());
    EXPECT_TRUE(model->searching());  // the newer search settles it

    // The new answer is registered before the wait fires, since firing is what sends the request.
    answer_search(Json::array({task_json("new")}));
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->searching(); }, 10s));
    EXPECT_EQ(ids(model->results()), std::vector<std::string>{"new"});
}

// The task itself, its parent p1, its child c1 and its direct neighbours w1 and b1 are dropped, in
// whatever order the service lists them. iw is related only through w1, so it can still be linked
// directly and stays, ahead of n1 as in the answer.
TEST_F(RelationsTest, ResultsLeaveOutDirectRelationsButKeepIndirectOnes) {
    start();
    answer_search(Json::array({task_json(task_id), task_json("p1"), task_json("c1"), task_json("w1"),
                               task_json("b1"), task_json("iw"), task_json("n1")}));
    model->search("task");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->searching(); }, 10s));
    EXPECT_EQ(ids(model->results()), (std::vector<std::string>{"iw", "n1"}));
    // This is a column id taken from the found task; it happens to read like the id of the child
    // c1.
    EXPECT_EQ(model->results().at(0).column_id, "c1");
    // A found task has no dependency id, because no link to it exists yet.
    EXPECT_EQ(model->results().at(0).dependency_id, std::nullopt);
}

// The first search leaves a result behind, so the empty list after the failure shows that old
// results are removed and not kept under a query they do not match.
TEST_F(RelationsTest, FailedSearchEmptiesTheResults) {
    start();
    answer_search(Json::array({task_json("n1")}));
    model->search("n");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->results().empty(); }, 10s));
    service.set("GET", "/p/acme/tasks", Service::fail(500, "down"));
    model->search("n2");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !model->searching(); }, 10s));
    EXPECT_TRUE(model->results().empty());
    // A failed search is not reported through save_failed, which the other tests see after failed
    // writes.
    EXPECT_EQ(failures, 0);
}

// The entry is listed at once without a dependency id, gets its id from the answer, and is at last
// replaced by what the reload brings. The delays below hold these three stages apart so that each
// can be seen.
TEST_F(RelationsTest, LinkSendsTheDirectionAndSetsTheDependencyBeforeTheReload) {
    start();
    struct Case {
        bool blocks;
        std::string body;
    };
    // With blocks set, this task is the predecessor and n1 the successor; without it the two
    // change places. The bodies are compared as text, so the order of the members counts too.
    for (const auto& c : {Case{true, R"({"predecessor_id":")" + task_id + R"(","successor_id":"n1"})"},
                          Case{false, R"({"predecessor_id":"n1","successor_id":")" + task_id + R"("})"}}) {
        // Both passes share one service and its record of requests, so counts are taken relative
        // to the start of the pass.
        const auto posts_before = service.count("POST", "/p/acme/dependencies");
        const auto loads_before = service.count("GET", relations_path);
        // The ends "x" and "y" match neither task. The entry stays n1 all the same and takes just
        // the id dep9 from the answer.
        service.set("POST", "/p/acme/dependencies",
                    Service::ok({{"dependency", {{"id", "dep9"}, {"predecessor_id", "x"}, {"successor_id", "y"}}}}));
        // The reload is held back for 800 ms, which leaves time to see dep9 on the entry before
        // the list is replaced.
        auto slow = Service::ok(initial);
        service.set("GET", relations_path, slow.after(800ms));
        // Typing first gives the model a query and a pending search, so that the clearing done by
        // link() shows.
        model->search("n");
        model->link(c.blocks, LinkedTask{.id = "n1", .title = "N"});
        // This has to refer to the model's own list, because the checks below read it again after
        // the answers have come in.
        const auto& list = c.blocks ? model->blocks() : model->waits_for();
        EXPECT_EQ(ids(list).back(), "n1");
        EXPECT_EQ(model->query(), "");
        EXPECT_FALSE(model->searching());
        ASSERT_TRUE(wait_until([&] { return list.back().dependency_id == "dep9"; }, 10s));
        EXPECT_EQ(ids(list).back(), "n1");  // the reload has not come yet
        auto posts = service.requests("POST", "/p/acme/dependencies");
        ASSERT_EQ(posts.size(), posts_before + 1);
        EXPECT_EQ(task_test::body_text(posts.back()), c.body);
        EXPECT_TRUE(service.wait_for("GET", relations_path, loads_before + 1));
        // The reloaded lists do not contain n1, so its going marks the end of the reload. The next
        // pass then starts from the first lists again.
        ASSERT_TRUE(wait_until([&] { return list.back().id != "n1"; }, 10s));
    }
    EXPECT_EQ(failures, 0);
}

// The service refuses the link, so the entry that was added at once must go again and w1 must
// stay.
TEST_F(RelationsTest, FailedLinkRemovesTheEntryAndReportsOnce) {
    start();
    service.set("POST", "/p/acme/dependencies", Service::fail(422, "cycle"));
    // Capturing starts before link(), so that the line written on failure falls inside it.
    task_test::StderrCapture capture;
    model->search("n");
    model->link(false, LinkedTask{.id = "n1"});
    ASSERT_TRUE(wait_until([&] { return failures == 1; }, 10s));
    // The pause gives a second report time to appear before the count is checked again.
    settle();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ids(model->waits_for()), std::vector<std::string>{"w1"});
    // The rollback covers the list alone: the query cleared by link() is not brought back.
    EXPECT_EQ(model->query(), "");
    EXPECT_NE(capture.text().find("link tasks: "), std::string::npos);
}

// The listed w1 does have the dependency d1, but the value passed in has none. unlink() goes by
// what it is given and does not look the id up, so neither the list nor the service is touched.
TEST_F(RelationsTest, UnlinkWithoutADependencyDoesNothing) {
    start();
    const auto before = changes;
    model->unlink(false, LinkedTask{.id = "w1"});
    settle();
    EXPECT_EQ(ids(model->waits_for()), std::vector<std::string>{"w1"});
    EXPECT_EQ(changes, before);
    // All requests are counted, whatever their method, which rules out a deletion as well as a
    // reload.
    EXPECT_EQ(service.http.requests().size(), 1u);  // the first load only
}

TEST_F(RelationsTest, UnlinkRemovesAtOnceAndReloadsOnSuccess) {
    start();
    service.set("DELETE", "/p/acme/dependencies/d1", Reply::empty(204));
    // Unlinking takes w1 out by itself, so the proof that the reload was applied is b1, which
    // disappears only through this empty answer.
    service.set("GET", relations_path, Service::ok(relations_json()));
    model->unlink(false, model->waits_for().at(0));
    EXPECT_TRUE(model->waits_for().empty());
    EXPECT_TRUE(service.wait_for("GET", relations_path, 2));
    ASSERT_TRUE(wait_until([&] { return model->blocks().empty(); }, 10s));
    EXPECT_EQ(failures, 0);
}

// The place is remembered when the entry is taken out. b was at index 1 of a, b, c, and after the
// failure it goes back between a and c with its dependency id intact, so it can be unlinked again.
TEST_F(RelationsTest, FailedUnlinkPutsTheEntryBackAtItsPlaceClamped) {
    initial = relations_json(Json::array({entry("a", "", {{"dependency_id", "da"}}), entry("b", "", {{"dependency_id", "db"}}),
                                          entry("c", "", {{"dependency_id", "dc"}})}));
    // The constructor has already registered the default lists, so changing initial is not enough
    // without setting the route again.
    service.set("GET", relations_path, Service::ok(initial));
    start();
    service.set("DELETE", "/p/acme/dependencies/db", Service::fail(500, "down"));
    model->unlink(false, model->waits_for().at(1));
    EXPECT_EQ(ids(model->waits_for()), (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(wait_until([&] { return failures == 1; }, 10s));
    EXPECT_EQ(ids(model->waits_for()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(model->waits_for().at(1).dependency_id, "db");

    // The list shrank to one entry while the deletion was on its way: the entry goes to the end.
    auto slow = Service::fail(500, "down");
    service.set("DELETE", "/p/acme/dependencies/db", slow.after(500ms));
    // The reload answers at once and the deletion after 500 ms, so the list goes from a, c to just
    // c before the rollback. Index 1 is then the end of the list, which gives c, b.
    service.set("GET", relations_path, Service::ok(relations_json(Json::array({entry("c")}))));
    model->unlink(false, model->waits_for().at(1));
    model->load();
    ASSERT_TRUE(wait_until([&] { return failures == 2; }, 10s));
    EXPECT_EQ(ids(model->waits_for()), (std::vector<std::string>{"c", "b"}));
}

// The rollback takes out n1 by its id, wherever it stands, and leaves the other children alone.
TEST_F(RelationsTest, TakeAsChildAppendsAtOnceAndRollsBackById) {
    start();
    service.set("PATCH", "/p/acme/tasks/n1", Service::fail(403, "no"));
    model->search("n");
    model->take_as_child(LinkedTask{.id = "n1"});
    EXPECT_EQ(ids(model->children()), (std::vector<std::string>{"c1", "n1"}));
    EXPECT_EQ(model->query(), "");
    ASSERT_TRUE(wait_until([&] { return failures == 1; }, 10s));
    EXPECT_EQ(ids(model->children()), std::vector<std::string>{"c1"});
    auto patches = service.requests("PATCH", "/p/acme/tasks/n1");
    ASSERT_EQ(patches.size(), 1u);
    // The change is sent to the child's own path, and the body names this task as its parent.
    EXPECT_EQ(task_test::body_text(patches[0]), R"({"parent_id":")" + task_id + R"("})");

    service.set("PATCH", "/p/acme/tasks/n2", Service::ok({{"task", task_json("n2")}}));
    model->take_as_child(LinkedTask{.id = "n2"});
    // On success the entry added at once is final. The pause leaves time for a reload that must
    // not come, unlike after a link, where the dependency id and the indirect lists depend on the
    // service.
    settle(400ms);
    EXPECT_EQ(ids(model->children()), (std::vector<std::string>{"c1", "n2"}));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(service.count("GET", relations_path), 1u);  // no reload
}

// Unlike the other additions this one waits for the answer: the call has just a title, and the id
// of the new task comes from the service.
TEST_F(RelationsTest, CreateChildAppendsTheCreatedTaskOnlyOnSuccess) {
    start();
    service.set("POST", "/p/acme/tasks", Service::ok({{"task", task_json("new")}}));
    model->create_child("Write notes");
    EXPECT_EQ(ids(model->children()), std::vector<std::string>{"c1"});
    ASSERT_TRUE(wait_until([&] { return model->children().size() == 2; }, 10s));
    // Id, title and column are read from the answer, so the title is "Task new" and not the "Write
    // notes" that was sent.
    EXPECT_EQ(model->children().back(), (LinkedTask{.id = "new", .title = "Task new", .column_id = "c1"}));
    auto posts = service.requests("POST", "/p/acme/tasks");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(task_test::body_text(posts[0]), R"({"title":"Write notes","parent_id":")" + task_id + R"("})");

    service.set("POST", "/p/acme/tasks", Service::fail(500, "down"));
    const auto before = changes;
    model->create_child("Other");
    ASSERT_TRUE(wait_until([&] { return failures == 1; }, 10s));
    EXPECT_EQ(model->children().size(), 2u);
    // Nothing had been added, so there is nothing to take back: the failure is reported without a
    // change.
    EXPECT_EQ(changes, before);
}

// w1 is toggled twice and ends closed, which leaves b1 alone. Both sets belong to the view state
// and must survive a reload, hence the load() and the pause before the checks.
TEST_F(RelationsTest, ChainsToggleAndShowInFull) {
    start();
    model->toggle_chain("w1");
    model->toggle_chain("b1");
    model->toggle_chain("w1");
    model->show_full_chain("b1");
    model->load();
    settle(300ms);
    EXPECT_EQ(model->open_chains(), std::set<std::string>{"b1"});
    EXPECT_EQ(model->full_chains(), std::set<std::string>{"b1"});
}

// The first number is 1 for an earlier chain, 0 for a later one, and 2 when nothing lies behind
// the neighbour in that direction, as for b1 until indirect_blocks is filled. Done or not is
// decided by the columns passed in, so the same model gives different sums for open and done.
TEST_F(RelationsTest, ChainSummaryOfEachNeighbour) {
    start();
    using chain::Direction;
    const std::vector<sdk::Column> open{sdk::Column{.id = "c1"}};
    const std::vector<sdk::Column> done{sdk::Column{.id = "c1", .is_done = true}};
    // "iw" runs through w1 and has no column: never done.
    EXPECT_EQ(chain::summary("w1", Direction::Earlier, *model, done), (chain::Summary{1, 1}));
    EXPECT_EQ(chain::summary("b1", Direction::Later, *model, open), (chain::Summary{2, 0}));
    EXPECT_EQ(chain::summary("w1", Direction::Later, *model, open), (chain::Summary{2, 0}));

    // iw now has column c1, so its state follows the columns: one task left with open, none with
    // done.
    initial["indirect_waits_for"] = Json::array({entry("iw", "", {{"column_id", "c1"}, {"via", {{"id", "w1"}}}})});
    initial["indirect_blocks"] = Json::array({entry("ib", "", {{"via", {{"id", "b1"}}}})});
    service.set("GET", relations_path, Service::ok(initial));
    model->load();
    // The state stays ready during a reload and cannot be waited on. indirect_blocks was empty so
    // far, so its filling shows that the new lists are in.
    ASSERT_TRUE(wait_until([&] { return !model->indirect_blocks().empty(); }, 10s));
    EXPECT_EQ(chain::summary("w1", Direction::Earlier, *model, done), (chain::Summary{1, 0}));
    EXPECT_EQ(chain::summary("w1", Direction::Earlier, *model, open), (chain::Summary{1, 1}));
    EXPECT_EQ(chain::summary("b1", Direction::Later, *model, open), (chain::Summary{0, 2}));
}

}  // namespace
