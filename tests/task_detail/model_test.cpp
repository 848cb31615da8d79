// The open task's model against a scripted service: the full load and its failures, edits and
// their answers in every order, live events, run controls, reverting and the read report.

#include <gtest/gtest.h>

#include <QDate>

#include "i18n.h"
#include "kit/layers.h"
#include "realtime/hub.h"
#include "realtime/values.h"
#include "rich_text/model.h"
#include "sdk/record_table.h"
#include "task/model.h"
#include "task/reading.h"
#include "task/revert.h"
#include "fixture.h"

using namespace std::chrono_literals;
using task::TaskDetail;
using task::TaskDetailNotice;
using task_test::Json;
using task_test::Reply;
using task_test::Service;
using task_test::StderrCapture;
using test_support::wait_until;

namespace {

// Goes through the decoder with the same JSON the service answers with, so a handed-in task and a
// loaded one differ in nothing but the values given here. The id is t1, the task that `open` asks
// for.
sdk::Task task_record(const std::string& title, std::int64_t priority = 0) {
    return *sdk::decode<sdk::Task>(Service::task_json("t1", title, priority));
}

// Lets answers that may still come arrive (to show that nothing more happens).
void settle(std::chrono::milliseconds time = 300ms) {
    // The condition is never true, so the full time is spent in the same waiting helper that the
    // tests use for real conditions, and answers arriving meanwhile are handled as they are there.
    wait_until([] { return false; }, time);
}

// Joins a scripted HTTP service with a live hub that the tests drive by hand. The model gets a
// pointer to `hub`, and the connections made in `open` write into the members below; a test holds
// the model in a local variable, so it is gone before any of these members.
class TaskDetailTest : public testing::Test {
protected:
    // The signals are connected once the constructor has returned, so anything raised during
    // construction would not be counted. The load starts with the construction, which means its
    // answers have to be scripted before this call.
    std::unique_ptr<TaskDetail> open(std::optional<sdk::Task> initial = std::nullopt) {
        auto detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::move(initial),
                                                   task::TaskDetailOptions{&hub});
        QObject::connect(detail.get(), &TaskDetail::notice_raised, [this](TaskDetailNotice n) { notices.push_back(n); });
        QObject::connect(detail.get(), &TaskDetail::task_changed, [this](const sdk::Task&) { ++task_changed; });
        return detail;
    }
    std::unique_ptr<TaskDetail> open_loaded() {
        auto detail = open();
        // An EXPECT and not an ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns something. After a timeout the test therefore goes on
        // with an unloaded model.
        EXPECT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
        return detail;
    }
    void message(const std::string& event, Json data, const std::string& channel = "presence-projects.p1") {
        // Emitted straight on the hub, and the tests check the model on the next line, so the
        // model has to handle a message within the emit. The default channel is the one belonging
        // to project p1, which `open` passes.
        Q_EMIT hub.event(realtime::RealtimeEvent(realtime::RealtimeEvent::Message{channel, event, std::move(data)}));
    }

    Service service;
    realtime::Realtime hub;
    std::vector<TaskDetailNotice> notices;
    // Counts the model's own announcements of a changed task: one for a finished load, none for a
    // record that arrives as a live event.
    int task_changed = 0;
};

// ------------------------------------------------------------------------------------------
// Loading

TEST_F(TaskDetailTest, LoadsEverythingAndKeepsMembersWithAUser) {
    service.answer_load(Service::task_json("t1", "Fix the login", 3), Json::array({Service::comment_json("c1")}),
                        Json{{"read_until", "2024-01-01T00:00:00Z"}, {"notified_comment_ids", {"c1"}}},
                        Json::array({Service::event_json("e1")}), Json::array({Service::run_json("r1")}),
                        Json::array({Service::automation_json("a1")}),
                        Json::array({Service::member_json("u1"), Service::member_json("u2", false),
                                     Service::member_json("u3")}));
    auto detail = open();
    EXPECT_TRUE(detail->load_state().loading());
    ASSERT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));

    EXPECT_TRUE(detail->load_state().ready());
    EXPECT_EQ(detail->task()->priority, 3);
    EXPECT_EQ(detail->comments().size(), 1u);
    EXPECT_EQ(detail->read()->notified_comment_ids, std::vector<std::string>{"c1"});
    EXPECT_EQ(detail->history().size(), 1u);
    EXPECT_EQ(detail->agent_runs().size(), 1u);
    EXPECT_EQ(detail->automation_runs().size(), 1u);
    ASSERT_EQ(detail->member_users().size(), 2u);
    EXPECT_EQ(detail->member_users()[0].id, "u1");
    EXPECT_EQ(detail->member_users()[1].id, "u3");
    EXPECT_EQ(task_changed, 1);
    // The runs come from the project's run list, filtered by the task.
    const auto runs = service.requests("GET", "/p/acme/agent-runs");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].query.toStdString(), "task=t1");
    EXPECT_EQ(detail->channel(), "presence-projects.p1");
    // The hub counts the subscribers of a channel; opening one task must add exactly one.
    EXPECT_EQ(hub.channels().at("presence-projects.p1"), 1u);
}

// Two states are kept apart here: `ready` means there is a task to show, `is_loaded` that the full
// load has answered. A handed-in task gives the first at once, and the load's answer then replaces
// its title.
TEST_F(TaskDetailTest, AHandedInTaskShowsAtOnce) {
    auto detail = open(task_record("From the board"));
    EXPECT_TRUE(detail->load_state().ready());
    EXPECT_FALSE(detail->is_loaded());
    EXPECT_EQ(detail->task()->title, "From the board");
    ASSERT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
    EXPECT_EQ(detail->task()->title, "Fix the login");
}

// Both requests fail, but one line is reported and one picture shown, those of the comments. The
// 404 of the task would lead to a different picture, so the check tells which error was taken.
TEST_F(TaskDetailTest, CommentsErrorWinsOverTaskError) {
    service.set("GET", "/p/acme/tasks/t1/comments", Service::fail(500, "comments down"));
    service.set("GET", "/p/acme/tasks/t1", Service::fail(404, "no such task"));
    StderrCapture err;
    auto detail = open();
    ASSERT_TRUE(wait_until([&] { return detail->load_state().failed(); }, 10s));
    EXPECT_EQ(detail->load_state().picture(), QStringLiteral("error_server"));  // not the task's 404
    const auto text = err.text();
    EXPECT_EQ(text, "load a task: 500 Internal Server Error: comments down\n");
    EXPECT_FALSE(detail->is_loaded());

    // A later successful reload brings the task; until its answer the load shows Loading.
    service.answer_load(Service::task_json("t1", "Back"));
    detail->reload();
    EXPECT_TRUE(detail->load_state().loading());
    ASSERT_TRUE(wait_until([&] { return detail->load_state().ready(); }, 10s));
    EXPECT_EQ(detail->task()->title, "Back");
}

// The first reload is answered after 400 ms, the second at once. The script is changed only after
// a short wait, or the first request could pick up the quick answer. By the end about 750 ms have
// passed, enough for the older answer to have come in and been ignored.
TEST_F(TaskDetailTest, AnOlderReloadAnsweringLastIsDropped) {
    auto detail = open_loaded();
    service.set("GET", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Older")}}).after(400ms));
    detail->reload();
    settle(50ms);  // the older request is out with its slow answer
    service.set("GET", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Newer")}}));
    detail->reload();
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == "Newer"; }, 10s));
    settle(700ms);  // the older answer is in by now
    EXPECT_EQ(detail->task()->title, "Newer");
    EXPECT_TRUE(detail->load_state().ready());
}

// The failure is still written to the error stream, but it must not replace a task the user
// already sees with an error picture.
TEST_F(TaskDetailTest, AFailedLoadKeepsAHeldTask) {
    service.set("GET", "/p/acme/tasks/t1", Service::fail(404, "gone"));
    StderrCapture err;
    auto detail = open(task_record("Held"));
    // This shows merely that the request has reached the service, not that its failure has been
    // handled, hence the further wait before the checks.
    ASSERT_TRUE(wait_until([&] { return service.count("GET", "/p/acme/tasks/t1") >= 1; }, 10s));
    settle(500ms);
    EXPECT_EQ(err.text(), "load a task: 404 Not Found: gone\n");
    EXPECT_TRUE(detail->load_state().ready());
    EXPECT_EQ(detail->task()->title, "Held");
}

// The answers come in as members at 0 ms, automation runs at 50, agent runs at 100 and history at
// 150, the reverse of the order expected on the error stream. Reporting each failure on arrival
// would turn the lines round. A full reload also empties the lists that failed, while the task
// itself stays.
TEST_F(TaskDetailTest, FailedListsAreReportedInOrderAndEmptied) {
    service.answer_load(Service::task_json("t1", "T"), Json::array(), Service::default_read(),
                        Json::array({Service::event_json("e1")}), Json::array({Service::run_json("r1")}),
                        Json::array({Service::automation_json("a1")}), Json::array({Service::member_json("u1")}));
    auto detail = open_loaded();
    ASSERT_EQ(detail->history().size(), 1u);

    // Answered in reverse order, reported in the fixed one.
    service.set("GET", "/p/acme/members", Service::fail(500, "m"));
    service.set("GET", "/p/acme/tasks/t1/automation-runs", Service::fail(500, "a").after(50ms));
    service.set("GET", "/p/acme/agent-runs", Service::fail(500, "r").after(100ms));
    service.set("GET", "/p/acme/tasks/t1/activity", Service::fail(500, "h").after(150ms));
    StderrCapture err;
    bool reloaded = false;
    // Tells when the reload is through. Waiting for an empty list instead could end before the
    // slower failures are in.
    QObject::connect(detail.get(), &TaskDetail::record_changed, [&] { reloaded = true; });
    detail->reload();
    ASSERT_TRUE(wait_until([&] { return reloaded; }, 10s));
    EXPECT_EQ(err.text(),
              "load the task's history: 500 Internal Server Error: h\n"
              "load the task's agent runs: 500 Internal Server Error: r\n"
              "load the task's automation runs: 500 Internal Server Error: a\n"
              "load the task's members: 500 Internal Server Error: m\n");
    EXPECT_TRUE(detail->history().empty());
    EXPECT_TRUE(detail->agent_runs().empty());
    EXPECT_TRUE(detail->automation_runs().empty());
    EXPECT_TRUE(detail->member_users().empty());
    EXPECT_TRUE(detail->is_loaded());
    EXPECT_EQ(detail->task()->title, "T");
}

// The model goes while its failing answer is still 300 ms away. Its channel has to be released at
// once, and the wait of 600 ms covers the time at which a late report would appear.
TEST_F(TaskDetailTest, AReleasedModelDropsItsLoadUnreported) {
    service.set("GET", "/p/acme/tasks/t1", Service::fail(500, "late").after(300ms));
    StderrCapture err;
    auto detail = open();
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/tasks/t1", 1));
    detail.reset();
    EXPECT_EQ(hub.channels().count("presence-projects.p1"), 0u);
    settle(600ms);
    EXPECT_EQ(err.text().find("load a task"), std::string::npos);
}

TEST_F(TaskDetailTest, ListsAbortedByTheReleaseAreNotReported) {
    // The task itself answers; the lists are still out when the task closes.
    for (const char* path : {"/p/acme/tasks/t1/activity", "/p/acme/agent-runs", "/p/acme/tasks/t1/automation-runs",
                             "/p/acme/members"})
        service.set("GET", path, Service::fail(500, "late").after(400ms));
    StderrCapture err;
    auto detail = open();
    // The members request is the sign that the lists are on their way. The next 100 ms let the
    // task's own answer in, well before the lists fail at 400 ms, so the release falls between the
    // two.
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/members", 1));
    settle(100ms);
    detail.reset();
    settle(700ms);
    EXPECT_EQ(err.text().find("load the task's"), std::string::npos);
}

// A refresh of the history differs from a full reload in what a failure does: the automation runs
// loaded before stay, where `reload` would empty them. The half that succeeds is stored regardless
// of the other.
TEST_F(TaskDetailTest, RefreshKeepsWhatFailed) {
    service.answer_load(Service::task_json("t1", "T"), Json::array(), Service::default_read(),
                        Json::array({Service::event_json("e1")}), Json::array(),
                        Json::array({Service::automation_json("a1")}));
    auto detail = open_loaded();
    service.set("GET", "/p/acme/tasks/t1/activity",
                Service::ok({{"events", Json::array({Service::event_json("e1"), Service::event_json("e2")})}}));
    service.set("GET", "/p/acme/tasks/t1/automation-runs", Service::fail(500, "x"));
    StderrCapture err;
    detail->refresh_history();
    ASSERT_TRUE(wait_until([&] { return detail->history().size() == 2; }, 10s));
    EXPECT_EQ(detail->automation_runs().size(), 1u);
    settle(100ms);
    EXPECT_EQ(err.text(), "load the task's automation runs: 500 Internal Server Error: x\n");
}

// ------------------------------------------------------------------------------------------
// Edits and saving

struct BodyCase {
    const char* name;
    std::function<void(TaskDetail&)> act;
    // Compared as text, so the order of the keys counts, and a key that the edit did not set makes
    // the case fail.
    std::string body;  // the PATCH body exactly
};

class EditBodies : public TaskDetailTest, public testing::WithParamInterface<BodyCase> {};

// The task is loaded with priority 4, so clearing it is a real change. The PATCH answer is
// scripted before the action runs, since the request may reach the service at once.
TEST_P(EditBodies, SendExactlyTheKeysSet) {
    service.answer_load(Service::task_json("t1", "Fix the login", 4));
    auto detail = open_loaded();
    service.set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Fix the login", 4)}}));
    GetParam().act(*detail);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    EXPECT_EQ(task_test::body_text(service.requests("PATCH", "/p/acme/tasks/t1")[0]), GetParam().body);
}

// A cleared date or time goes out as an empty string, not as null and not left out. A title loses
// a no-break space as well as ordinary blanks and tabs. Toggling an attribute or a person that
// cannot be resolved still sends a request, with the list as it was; here that list is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, EditBodies,
    testing::Values(
        BodyCase{"clear_priority", [](TaskDetail& d) { d.clear_priority(); }, R"({"priority":0})"},
        BodyCase{"cleared_schedule", [](TaskDetail& d) { d.set_schedule({}); },
                 R"({"start_date":"","end_date":"","start_time":"","end_time":""})"},
        BodyCase{"start_without_time",
                 [](TaskDetail& d) { d.set_schedule({.start_date = QDate(2024, 3, 9), .end_time = "09:30"}); },
                 R"({"start_date":"2024-03-09","end_date":"","start_time":"","end_time":"09:30"})"},
        BodyCase{"title_trimmed", [](TaskDetail& d) { d.commit_title(std::string_view("\u00a0 Bug \t")); },
                 R"({"title":"Bug"})"},
        BodyCase{"unknown_attribute_repeats_ids", [](TaskDetail& d) { d.toggle_attribute(std::nullopt, "x"); },
                 R"({"attribute_ids":[]})"},
        BodyCase{"non_member_not_assigned", [](TaskDetail& d) { d.toggle_assignee("stranger"); },
                 R"({"assignee_ids":[]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The title is trimmed before it is compared, so blanks around the current title do not make it a
// new one. The return value is false and nothing is sent in either case.
TEST_F(TaskDetailTest, TitlesThatSaveNothing) {
    auto detail = open_loaded();
    EXPECT_FALSE(detail->commit_title(std::string_view("   ")));
    EXPECT_FALSE(detail->commit_title(std::string_view("  Fix the login ")));
    settle(100ms);
    EXPECT_EQ(service.count("PATCH", "/p/acme/tasks/t1"), 0u);
}

TEST_F(TaskDetailTest, ScheduleChangeIsLocalAtOnce) {
    auto detail = open_loaded();
    // The request is never answered, so the values checked below can only come from the local
    // edit. Fields left out of the schedule become absent in the record, although the request
    // carries them as empty strings.
    service.set("PATCH", "/p/acme/tasks/t1", Reply::hang());
    detail->set_schedule({.start_date = QDate(2024, 3, 9), .start_time = "08:00"});
    EXPECT_EQ(detail->task()->start_date, std::optional<std::string>("2024-03-09"));
    EXPECT_EQ(detail->task()->start_time, std::optional<std::string>("08:00"));
    EXPECT_EQ(detail->task()->end_date, std::nullopt);
    EXPECT_EQ(detail->task()->end_time, std::nullopt);
}

TEST_F(TaskDetailTest, AttributesToggleOutAndBackAtTheEnd) {
    Json task = Service::task_json("t1", "T");
    task["attributes"] = Json::array({{{"id", "a"}, {"name", "A"}, {"color", "#111111"}, {"text_color", "#fff"}},
                                      {{"id", "b"}, {"name", "B"}, {"color", "#222222"}, {"text_color", "#fff"}}});
    service.answer_load(task);
    auto detail = open_loaded();
    service.set("PATCH", "/p/acme/tasks/t1", Reply::hang());
    const auto project_types = std::optional(*sdk::decode<std::vector<sdk::TaskType>>(task["attributes"]));
    // The first toggle takes "a" out and leaves ["b"]. The second has to find "a" among the
    // project's types, as the task no longer holds it, and adds it at the end: ["b","a"].
    detail->toggle_attribute(project_types, "a");
    detail->toggle_attribute(project_types, "a");
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    const auto patches = service.requests("PATCH", "/p/acme/tasks/t1");
    // Collected in a set because the two requests may reach the service in either order.
    std::set<std::string> bodies{task_test::body_text(patches[0]), task_test::body_text(patches[1])};
    EXPECT_EQ(bodies, (std::set<std::string>{R"({"attribute_ids":["b"]})", R"({"attribute_ids":["b","a"]})"}));
    ASSERT_EQ(detail->task()->attributes->size(), 2u);
    EXPECT_EQ(detail->task()->attributes->at(1).id, "a");
}

// Priority is an edit shown locally at once, so a refusal has to be followed by a reload to bring
// back the server's value. The title is not changed locally before its answer, so a refused title
// leaves nothing to undo and the count of loads stays at 2.
TEST_F(TaskDetailTest, AFailedEditReportsAndReloadsAFailedSaveDoesNot) {
    auto detail = open_loaded();
    service.set("PATCH", "/p/acme/tasks/t1", Service::fail(422, "nope"));
    StderrCapture err;
    detail->clear_priority();
    ASSERT_TRUE(wait_until([&] { return service.count("GET", "/p/acme/tasks/t1") == 2; }, 10s));
    EXPECT_EQ(notices, std::vector{TaskDetailNotice::SaveFailed});
    settle(200ms);  // the reload is in before the title goes out

    detail->commit_title(std::string_view("Renamed"));
    ASSERT_TRUE(wait_until([&] { return notices.size() == 2; }, 10s));
    settle(200ms);
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), 2u);
    EXPECT_EQ(detail->task()->title, "Fix the login");
    const auto text = err.text();
    EXPECT_EQ(text, "save a task: 422 Unprocessable Entity: nope\nsave a task: 422 Unprocessable Entity: nope\n");
}

// The load never answers, so there is no local record for the edit to change. The request goes out
// all the same and its answer supplies the task, but that does not count as the full load: the
// state stays loading.
TEST_F(TaskDetailTest, AnEditWithoutATaskStillSends) {
    service.set("GET", "/p/acme/tasks/t1", Reply::hang());
    auto detail = open();
    service.set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Saved", 0)}}));
    detail->clear_priority();
    ASSERT_TRUE(wait_until([&] { return detail->has_task(); }, 10s));
    EXPECT_EQ(detail->task()->title, "Saved");
    EXPECT_TRUE(detail->load_state().loading());
    EXPECT_FALSE(detail->is_loaded());
}

// Two edits, their answers in both orders: an answer overtaken by a later edit that is still
// unanswered is not stored; the answer that arrives last decides.
TEST_F(TaskDetailTest, EditsAnsweredInEitherOrder) {
    auto detail = open_loaded();
    // First edit answered late (priority 1 on the server), second at once (priority 2).
    service.on("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "A", 1)}}).after(400ms));
    service.on("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "B", 2)}}));
    detail->set_priority(1);
    // The answers are queued by arrival, so the first edit has to be at the service before the
    // second is made. Otherwise the second could take the delayed answer meant for the first.
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    detail->set_priority(2);
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == "B"; }, 10s));
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == "A"; }, 10s));
    EXPECT_EQ(detail->task()->priority, 1);
}

TEST_F(TaskDetailTest, AnEarlierAnswerDoesNotUndoALaterEditInFlight) {
    auto detail = open_loaded();
    // Answered by what they ask: the first edit soon, the second later.
    service.set_fallback([](const test_support::RecordedRequest& request) -> std::optional<Reply> {
        if (request.method != "PATCH") return std::nullopt;
        if (request.body == R"({"priority":1})") return Service::ok({{"task", Service::task_json("t1", "A", 1)}}).after(100ms);
        return Service::ok({{"task", Service::task_json("t1", "B", 2)}}).after(700ms);
    });
    detail->set_priority(1);
    detail->set_priority(2);
    EXPECT_EQ(detail->task()->priority, 2);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    // Ends between the two answers: the one for priority 1 is in after 100 ms, the one for
    // priority 2 comes at 700 ms.
    wait_until([] { return false; }, 400ms);
    EXPECT_EQ(detail->task()->priority, 2);  // A's answer held back: B's change still shown
    EXPECT_EQ(detail->task()->title, "Fix the login");
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == "B"; }, 10s));
}

// The failure of priority 5 starts a reload while priority 7 is still waiting for its answer at
// 1500 ms. The reload's comments are stored, which is how the test knows it has answered, but its
// record "Stale" with priority 0 must not overwrite the pending 7.
TEST_F(TaskDetailTest, AFailingEditReloadsListsButNotTheRecordWhileAnotherIsInFlight) {
    auto detail = open_loaded();
    service.set_fallback([](const test_support::RecordedRequest& request) -> std::optional<Reply> {
        if (request.method != "PATCH") return std::nullopt;
        if (request.body == R"({"priority":5})") return Service::fail(500, "boom");
        return Service::ok({{"task", Service::task_json("t1", "B", 7)}}).after(1500ms);
    });
    service.answer_load(Service::task_json("t1", "Stale", 0), Json::array({Service::comment_json("c9")}));
    StderrCapture err;
    detail->set_priority(5);
    detail->set_priority(7);
    ASSERT_TRUE(wait_until([&] { return detail->comments().size() == 1; }, 10s));  // the reload's lists
    EXPECT_EQ(detail->task()->priority, 7);
    EXPECT_EQ(detail->task()->title, "Fix the login");
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == "B"; }, 10s));
    EXPECT_NE(err.text().find("save a task: 500"), std::string::npos);
}

// A load that answered while a save was unanswered kept the held record; when that save fails
// the server's state must still show, not the refused local one.
TEST_F(TaskDetailTest, ARefusedEditDoesNotStayWhenTheNextSaveFailsToo) {
    // The server holds priority 4. Setting 9 is refused at once, and the reload that follows
    // cannot store its record because the title save is out for 600 ms.
    service.answer_load(Service::task_json("t1", "Fix the login", 4));
    auto detail = open_loaded();
    service.set_fallback([](const test_support::RecordedRequest& request) -> std::optional<Reply> {
        if (request.method != "PATCH") return std::nullopt;
        if (request.body == R"({"priority":9})") return Service::fail(500, "boom");
        return Service::fail(422, "nope").after(600ms);
    });
    StderrCapture err;
    detail->set_priority(9);
    detail->commit_title(std::string_view("Renamed"));
    // The refused value is still what the record shows at this point, since its refusal has not
    // been handled yet.
    EXPECT_EQ(detail->task()->priority, 9);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 2; }, 10s));
    // A refused title alone would not lead to a load, as an earlier test shows. Here one is owed,
    // because a loaded record was passed over while the save was out; without it the refused 9
    // would stay.
    ASSERT_TRUE(wait_until([&] { return detail->task()->priority == 4; }, 10s));
    EXPECT_EQ(detail->task()->title, "Fix the login");
}

// A reload (after a reconnection, say) skipped while a save was unanswered shows the server's
// state once the save is answered: the answer's record on success, a new load on failure.
struct SkippedReloadCase {
    const char* name;
    Reply save_answer;
    std::string shown_title;
    // All requests for the task, counting the one made on opening. A failed save needs three:
    // opening, the reload, and one more after the failure. A successful save brings the record in
    // its own answer and needs two.
    std::size_t loads;
    // Found by GoogleTest when it prints a parameter; without it the struct would be shown as raw
    // bytes.
    friend void PrintTo(const SkippedReloadCase& c, std::ostream* os) { *os << c.name; }
};

class SkippedReload : public TaskDetailTest, public testing::WithParamInterface<SkippedReloadCase> {};

// The save takes 500 ms, so the reload is asked for and answered while it is out. The title typed
// is not shown meanwhile either, so the old one must still be there. Priority 6 in both outcomes
// proves that the server's record was taken, as the opening load had 0.
TEST_P(SkippedReload, ShowsTheServerOnceTheSaveIsAnswered) {
    auto detail = open_loaded();
    service.set("PATCH", "/p/acme/tasks/t1", GetParam().save_answer);
    StderrCapture err;
    detail->commit_title(std::string_view("Mine"));
    service.answer_load(Service::task_json("t1", "Theirs", 6));
    detail->reload();
    ASSERT_TRUE(wait_until([&] { return service.count("GET", "/p/acme/tasks/t1") == 2; }, 10s));
    settle(100ms);
    EXPECT_EQ(detail->task()->title, "Fix the login");  // the save is still unanswered
    ASSERT_TRUE(wait_until([&] { return detail->task()->title == GetParam().shown_title; }, 10s));
    settle(200ms);
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), GetParam().loads);
    EXPECT_EQ(detail->task()->priority, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedReload,
    testing::Values(
        SkippedReloadCase{"save_fails", Service::fail(422, "nope").after(500ms), "Theirs", 3},
        SkippedReloadCase{"save_succeeds",
                          Service::ok({{"task", Service::task_json("t1", "Mine", 6)}}).after(500ms), "Mine", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------
// Live events

TEST_F(TaskDetailTest, LiveTaskEvents) {
    Json task = Service::task_json("t1", "T");
    task["attributes"] = Json::array({{{"id", "a"}, {"name", "A"}, {"color", "#111111"}, {"text_color", "#fff"}},
                                      {{"id", ""}, {"name", "E"}, {"color", "#111111"}, {"text_color", "#fff"}},
                                      {{"id", "a"}, {"name", "A"}, {"color", "#111111"}, {"text_color", "#fff"}}});
    service.answer_load(task);
    auto detail = open_loaded();
    int notified = 0, deleted = 0;
    QObject::connect(detail.get(), &TaskDetail::changed, [&] { ++notified; });
    QObject::connect(detail.get(), &TaskDetail::task_deleted, [&] { ++deleted; });

    // A numeric id, another task, another channel: ignored.
    message("TaskUpdated", {{"task", {{"id", 1}}}});
    message("TaskUpdated", {{"task", Service::task_json("t2", "Other")}});
    message("TaskUpdated", {{"task", Service::task_json("t1", "Other channel")}}, "presence-projects.p2");
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(detail->task()->title, "T");

    {
        StderrCapture err;
        // The id matches, so the event concerns this task, but the record lacks its title. The
        // decoding error is reported and the held record stays whole; no part of the event is
        // applied.
        message("TaskUpdated", {{"task", {{"id", "t1"}}}});
        EXPECT_EQ(err.text(), "apply the TaskUpdated event to a task: decode: missing field `title`\n");
        EXPECT_EQ(detail->task()->title, "T");
    }

    // Copied from the loaded task so that it carries the same attributes; an update replaces the
    // record, and the type events below still need them.
    Json renamed = task;
    renamed["title"] = "Renamed";
    message("TaskUpdated", {{"task", renamed}});
    EXPECT_EQ(detail->task()->title, "Renamed");
    EXPECT_EQ(task_changed, 1);  // only the load's: a live record is not this client's change

    message("TaskTypeUpdated", {{"task_type", {{"id", "a"}, {"name", "New"}, {"color", "#333333"}, {"text_color", "#000"}}}});
    EXPECT_EQ(detail->task()->attributes->at(0).name, "New");
    EXPECT_EQ(detail->task()->attributes->at(2).name, "New");
    message("TaskTypeDeleted", Json::object());  // no id: only attributes whose id is empty
    ASSERT_EQ(detail->task()->attributes->size(), 2u);
    message("TaskTypeDeleted", {{"id", "a"}});
    EXPECT_TRUE(detail->task()->attributes->empty());

    message("TaskDeleted", {{"id", "t2"}});
    message("TaskDeleted", {{"id", "t1"}});
    EXPECT_EQ(deleted, 1);
    // The deletion is announced to whoever shows the task, while the model itself goes on holding
    // the record.
    EXPECT_TRUE(detail->has_task());
}

// Comments and runs follow different rules. An updated comment is replaced where it stands, so c1
// stays first, and a new one goes to the end. An updated run is moved to the end even when it was
// known.
TEST_F(TaskDetailTest, LiveCommentsAndRuns) {
    service.answer_load(Service::task_json("t1", "T"),
                        Json::array({Service::comment_json("c1"), Service::comment_json("c2")}),
                        Service::default_read(), Json::array(),
                        Json::array({Service::run_json("r1"), Service::run_json("r2")}));
    auto detail = open_loaded();

    Json edited = Service::comment_json("c1");
    edited["body"] = "edited";
    message("TaskCommentUpdated", {{"comment", edited}});
    message("TaskCommentCreated", {{"comment", Service::comment_json("c3")}});
    // Names another task and has no further fields. It has to be dropped quietly, leaving three
    // comments.
    message("TaskCommentCreated", {{"comment", {{"task_id", "t2"}, {"id", "x"}}}});
    ASSERT_EQ(detail->comments().size(), 3u);
    EXPECT_EQ(detail->comments()[0].body, "edited");
    EXPECT_EQ(detail->comments()[2].id, "c3");
    message("TaskCommentDeleted", {{"task_id", "t1"}, {"id", "c2"}});
    ASSERT_EQ(detail->comments().size(), 2u);
    EXPECT_EQ(detail->comments()[1].id, "c3");

    // A known run moves to the end; a run naming the task only in task_ids counts; others drop.
    message("AgentRunUpdated", {{"run", Service::run_json("r1")}});
    Json listed = Service::run_json("r3", "t9");
    listed["task_ids"] = {"t1"};
    message("AgentRunUpdated", {{"run", listed}});
    int notified = 0;
    // Connected after the accepted events, so the counter covers the foreign run alone. The order
    // of the runs goes from r1, r2 to r2, r1 and then, with r3 added, to r2, r1, r3.
    QObject::connect(detail.get(), &TaskDetail::changed, [&] { ++notified; });
    message("AgentRunUpdated", {{"run", Service::run_json("r4", "t9")}});
    EXPECT_EQ(notified, 0);
    ASSERT_EQ(detail->agent_runs().size(), 3u);
    EXPECT_EQ(detail->agent_runs()[0].id, "r2");
    EXPECT_EQ(detail->agent_runs()[1].id, "r1");
    EXPECT_EQ(detail->agent_runs()[2].id, "r3");
}

// Both counts include the opening load, so 2 means a single refresh for the three events together.
// The last event names another subject and mentions t1 only inside its run's list of tasks, after
// an entry whose id is a number and must not disturb the search.
TEST_F(TaskDetailTest, ActivityEventsRefreshOnlyWhenTheyConcernTheTask) {
    auto detail = open_loaded();
    const auto refreshes = [&] { return service.count("GET", "/p/acme/tasks/t1/activity"); };
    message("ActivityRecorded", {{"subject_id", "t1"}, {"verb", "task_commented"}});
    message("ActivityRecorded", {{"subject_id", "t2"}, {"verb", "task_updated"}});
    message("AutomationRunUpdated", {{"subject_id", "t2"}, {"run", {{"tasks", {{{"id", 1}}, {{"id", "t1"}}}}}}});
    ASSERT_TRUE(wait_until([&] { return refreshes() == 2; }, 10s));
    ASSERT_TRUE(wait_until([&] { return service.count("GET", "/p/acme/tasks/t1/automation-runs") == 2; }, 10s));
    settle(200ms);
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), 1u);  // no full reload
}

// The count of 2 is the opening load and one reload. The wait after it gives a surplus request
// time to turn up.
TEST_F(TaskDetailTest, AResyncReloadsOnce) {
    auto detail = open_loaded();
    Q_EMIT hub.event(realtime::RealtimeEvent(realtime::RealtimeEvent::Resynced{}));
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/tasks/t1", 2));
    settle(200ms);
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), 2u);
}

// ------------------------------------------------------------------------------------------
// Runs, reverting and reads

// A failed merge is reported and shows the first field message of the answer, else the general
// failure text; the model shows no toast of its own beside it.
TEST_F(TaskDetailTest, AFailedMergeShowsTheAnswersFieldMessage) {
    auto detail = open_loaded();
    auto& toasts = kit::Toasts::instance();
    struct Case {
        sdk::Error error;
        std::string text;
    };
    const std::string general = i18n::translate("task.pull_requests.failed");
    // The first case has an empty list of messages under "a" before the filled "base", so the
    // search has to go past fields without text. The second has a message but no fields and falls
    // back to the general text, as does the third, which never got an answer.
    const Case cases[] = {
        {sdk::Error::api(422, Json::parse(R"({"message":"Invalid","errors":{"a":[],"base":["Checks are failing"]}})")),
         "Checks are failing"},
        {sdk::Error::api(405, Json::parse(R"({"message":"Not mergeable"})")), general},
        {sdk::Error::connection("reset"), general},
    };
    StderrCapture err;
    for (const auto& c : cases) {
        // The toasts are one shared instance that may already hold some from earlier tests, so the
        // check is on the difference: exactly one more for each failure.
        const int before = toasts.count();
        detail->on_merge_result(c.error);
        ASSERT_EQ(toasts.count(), before + 1);
        EXPECT_EQ(toasts.records().back().text.toStdString(), c.text);
        EXPECT_EQ(toasts.records().back().kind, int(kit::Toasts::Kind::Error));
    }
    // The error stream gets the answer's own message even where the toast shows the general text.
    // A connection error has no status to print.
    EXPECT_EQ(err.text(), "merge a pull request: 422 Unprocessable Entity: Invalid\n"
                          "merge a pull request: 405 Method Not Allowed: Not mergeable\n"
                          "merge a pull request: reset\n");
}

// The flag chooses between stop and restart. A success reloads the task and raises no notice. A
// failure raises one and does not reload, so the count stays at the 2 reached by the successful
// stop.
TEST_F(TaskDetailTest, RunControls) {
    auto detail = open_loaded();
    // The slash in the id "r/1" has to be sent as %2F. Unescaped it would split the path into
    // another segment, and this route would not match.
    service.set("POST", "/p/acme/agent-runs/r%2F1/stop", Service::ok({{"run", Service::run_json("r/1")}}));
    detail->stop_or_restart_run(std::string("r/1"), true);
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/tasks/t1", 2));
    EXPECT_TRUE(notices.empty());

    service.set("POST", "/p/acme/agent-runs/r2/restart", Service::fail(409, "busy"));
    StderrCapture err;
    detail->stop_or_restart_run(std::string("r2"), false);
    ASSERT_TRUE(wait_until([&] { return !notices.empty(); }, 10s));
    EXPECT_EQ(notices, std::vector{TaskDetailNotice::ActionFailed});
    settle(200ms);
    EXPECT_EQ(service.count("GET", "/p/acme/tasks/t1"), 2u);
    EXPECT_EQ(err.text(), "restart a run: 409 Conflict: busy\n");
}

struct RevertCase {
    const char* name;
    Reply answer;
    std::vector<TaskDetailNotice> notices;
};

class Reverts : public TaskDetailTest, public testing::WithParamInterface<RevertCase> {};

// The reload is expected even when the service refuses the revert, so all three rows wait for the
// second load. The request must carry an empty JSON object, not an empty body.
TEST_P(Reverts, PostAnEmptyBodyAndAlwaysReload) {
    auto detail = open_loaded();
    service.set("POST", "/p/acme/activity/e1/revert", GetParam().answer);
    revert::start(*detail, "e1");
    ASSERT_TRUE(service.wait_for("GET", "/p/acme/tasks/t1", 2));
    settle(100ms);
    EXPECT_EQ(task_test::body_text(service.requests("POST", "/p/acme/activity/e1/revert").at(0)), "{}");
    EXPECT_EQ(notices, GetParam().notices);
}

// An answer with status 200 can still mean that nothing was reverted: an entry under "skipped"
// gives a notice of its own, apart from the one for a failed request.
INSTANTIATE_TEST_SUITE_P(
    Table, Reverts,
    testing::Values(
        RevertCase{"reverted",
                   Service::ok({{"reverted", {"e1"}}, {"skipped", Json::array()}, {"tasks", Json::array()},
                                {"deleted_task_ids", Json::array()}}),
                   {}},
        RevertCase{"skipped",
                   Service::ok({{"reverted", Json::array()},
                                {"skipped", {{{"event_id", "e1"}, {"reason", "changed_since"}}}},
                                {"tasks", Json::array()}, {"deleted_task_ids", Json::array()}}),
                   {TaskDetailNotice::RevertSkipped}},
        RevertCase{"failed", Service::fail(500, "x"), {TaskDetailNotice::ActionFailed}}),
    [](const auto& info) { return std::string(info.param.name); });

// The task is closed while the answer is still 300 ms away. Nothing may be written or raised
// afterwards, although the request ends in an error.
TEST_F(TaskDetailTest, AClosedTaskIgnoresItsRevertAnswer) {
    auto detail = open_loaded();
    service.set("POST", "/p/acme/activity/e1/revert", Service::fail(500, "late").after(300ms));
    StderrCapture err;
    revert::start(*detail, "e1");
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/activity/e1/revert", 1));
    detail.reset();
    settle(600ms);
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(notices.empty());
}

TEST_F(TaskDetailTest, AFailedReadReportIsNotRetriedAndLaterReadsStillGoOut) {
    auto detail = open_loaded();
    QObject owner;
    auto state = std::make_shared<reading::ReadingState>();
    // Marks c3 and c4 as highlighted; both are queued as read further down.
    state->highlighted = {"c3", "c4"};
    int inbox_reloads = 0;
    // The failure comes late: the network call runs on a worker, and an instant answer could be
    // back before the first check below.
    service.on("POST", "/p/acme/tasks/t1/comments/read", Service::fail(500, "down").after(200ms));
    service.on("POST", "/p/acme/tasks/t1/comments/read",
               Service::ok({{"read_until", nullptr}, {"unread_notifications", 0}}));

    StderrCapture err;
    state->pending_read = {"c2", "c1"};
    reading::flush_reads(&owner, state, *detail, [&] { ++inbox_reloads; });
    // The pending ids are taken out when the report leaves, not when it is answered. That is what
    // lets c3, seen in the meantime, collect for the next report without being mixed into this
    // one.
    EXPECT_TRUE(state->pending_read.empty());
    EXPECT_TRUE(reading::queue_read(*state, "c3"));  // seen while the report was out
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments/read", 1));
    settle(600ms);  // the failure, answered after 200 ms, has come back
    EXPECT_NE(err.text().find("mark a task's comments read: 500"), std::string::npos);
    // The failed ids c2 and c1 are not put back; just c3, queued while the report was out, is
    // waiting. The inbox is not reloaded either, since nothing changed on the server.
    EXPECT_EQ(state->pending_read, (std::vector<std::string>{"c3"}));
    EXPECT_EQ(inbox_reloads, 0);

    reading::flush_reads(&owner, state, *detail, [&] { ++inbox_reloads; });
    ASSERT_TRUE(wait_until([&] { return inbox_reloads == 1; }, 10s));
    const auto posts = service.requests("POST", "/p/acme/tasks/t1/comments/read");
    ASSERT_EQ(posts.size(), 2u);
    // The ids go out in the order they were queued, not sorted, and the second report holds none
    // from the failed first.
    EXPECT_EQ(task_test::body_text(posts[0]), R"({"comment_ids":["c2","c1"]})");
    EXPECT_EQ(task_test::body_text(posts[1]), R"({"comment_ids":["c3"]})");

    // The next seen comment starts a new report.
    EXPECT_TRUE(reading::queue_read(*state, "c4"));

    // Nothing pending: nothing sent.
    state->pending_read.clear();
    reading::flush_reads(&owner, state, *detail, [&] { ++inbox_reloads; });
    settle(100ms);
    EXPECT_EQ(service.count("POST", "/p/acme/tasks/t1/comments/read"), 2u);
}

// The inbox lives apart from the activity view, so a successful report has to reload it even when
// the owner object was destroyed before the answer. Tying that callback to the owner's lifetime
// would lose the reload.
TEST_F(TaskDetailTest, AReadReportedAfterItsViewWentStillReloadsTheInbox) {
    auto detail = open_loaded();
    auto owner = std::make_unique<QObject>();
    auto state = std::make_shared<reading::ReadingState>();
    int inbox_reloads = 0;
    service.set("POST", "/p/acme/tasks/t1/comments/read",
                Service::ok({{"read_until", nullptr}, {"unread_notifications", 0}}).after(300ms));
    state->pending_read = {"c1"};
    reading::flush_reads(owner.get(), state, *detail, [&] { ++inbox_reloads; });
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments/read", 1));
    owner.reset();  // the activity view goes while the report is out
    EXPECT_TRUE(wait_until([&] { return inbox_reloads == 1; }, 10s));

    // A failed report reloads nothing, whether or not its view is there.
    service.set("POST", "/p/acme/tasks/t1/comments/read", Service::fail(500, "down"));
    QObject kept;
    state->pending_read = {"c2"};
    StderrCapture err;
    reading::flush_reads(&kept, state, *detail, [&] { ++inbox_reloads; });
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments/read", 2));
    settle(300ms);
    EXPECT_NE(err.text().find("mark a task's comments read: 500"), std::string::npos);
    // Still the one from the successful report.
    EXPECT_EQ(inbox_reloads, 1);
    EXPECT_TRUE(state->pending_read.empty());
}

// The view's reading state may go before its owner does: a late failure leaves it alone.
TEST_F(TaskDetailTest, AReadStateReleasedWhileItsReportIsOutIsLeftAlone) {
    auto detail = open_loaded();
    QObject owner;
    auto state = std::make_shared<reading::ReadingState>();
    std::weak_ptr<reading::ReadingState> watched = state;
    service.set("POST", "/p/acme/tasks/t1/comments/read", Service::fail(500, "down").after(200ms));
    state->pending_read = {"c1"};
    StderrCapture err;
    reading::flush_reads(&owner, state, *detail, [] {});
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments/read", 1));
    state.reset();
    // Expires as soon as the test lets go, which proves that the report in flight keeps no owning
    // reference to the state. The owner object is still alive, so its lifetime alone cannot tell
    // the failure handler whether the state may be touched.
    EXPECT_TRUE(watched.expired());
    settle(600ms);  // the failure, answered after 200 ms, has come back
    EXPECT_NE(err.text().find("mark a task's comments read: 500"), std::string::npos);
}

}  // namespace

namespace {

// Holds what one `comment_submitted` signal carried, copied out so that it can be checked after
// the call. An absent `editing` together with a present `parent` means a reply.
struct Submitted {
    std::string document;
    std::string plain;
    std::optional<std::string> editing;
    std::optional<std::string> parent;
};

// The state has both targets set, a reply to c1 and an edit of c2. The edit wins: it goes out as a
// PATCH on c2 and no parent is announced. Once the edit target is cleared, the same state sends a
// reply to c1.
TEST_F(TaskDetailTest, SubmittingSendsTheEditOrTheReply) {
    service.answer_load(Service::task_json("t1", "T"),
                        Json::array({Service::comment_json("c1"), Service::comment_json("c2")}));
    service.set("PATCH", "/p/acme/tasks/t1/comments/c2", Service::ok({{"comment", Service::comment_json("c2")}}));
    service.set("POST", "/p/acme/tasks/t1/comments", Service::ok({{"comment", Service::comment_json("c3")}}));
    auto detail = open_loaded();
    std::vector<Submitted> sent;
    QObject::connect(detail.get(), &TaskDetail::comment_submitted,
                     [&](const Json& doc, const std::string& plain, const std::optional<std::string>& editing,
                         const std::optional<std::string>& parent) { sent.push_back({doc.dump(), plain, editing, parent}); });
    std::vector<bool> answers;
    const auto answer = [&](bool ok) { answers.push_back(ok); };
    task::ComposerState state;
    state.replying_to = detail->comments()[0];
    state.editing_comment = detail->comments()[1];
    rich_text::RichDocument composer;
    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, " ")};
    // A composer with a blank paragraph is refused before anything is sent. The target and the
    // sending flag stay as they were, so the user can go on typing.
    EXPECT_FALSE(task::submit_comment(*detail, state, composer, answer));
    EXPECT_TRUE(state.editing_comment);
    EXPECT_FALSE(state.sending);

    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "a"),
                       rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "b")};
    ASSERT_TRUE(task::submit_comment(*detail, state, composer, answer));
    // Checked without waiting, so the signal has to be raised within the call; the answer callback
    // comes later, with the service's reply.
    ASSERT_EQ(sent.size(), 1u);
    // The plain text joins the blocks with a line break.
    EXPECT_EQ(sent[0].plain, "a\nb");
    EXPECT_EQ(sent[0].editing, std::optional<std::string>("c2"));
    EXPECT_EQ(sent[0].parent, std::nullopt);
    ASSERT_TRUE(wait_until([&] { return answers.size() == 1; }, 10s));
    EXPECT_TRUE(answers[0]);
    EXPECT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1/comments/c2", 1));
    // The owner empties the composer and its targets once the answer came.
    EXPECT_FALSE(task::composer_is_empty(composer));

    state.editing_comment.reset();
    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "thanks")};
    ASSERT_TRUE(task::submit_comment(*detail, state, composer, answer));
    EXPECT_EQ(sent[1].editing, std::nullopt);
    EXPECT_EQ(sent[1].parent, std::optional<std::string>("c1"));
    EXPECT_NE(sent[1].document.find("thanks"), std::string::npos);
    ASSERT_TRUE(wait_until([&] { return answers.size() == 2; }, 10s));
    // The comment from the answer is added to the list by the model itself; no live event is sent
    // in this test.
    EXPECT_EQ(detail->comments().back().id, "c3");
}

}  // namespace
