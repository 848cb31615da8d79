// The activity view-model over a task loaded from a scripted service: loading placeholder, rows
// kept across rebuilds, filter chips, folds, gap reveals, reading marks and comment bodies.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "avatar.h"
#include "i18n.h"
#include "kit/globals.h"
#include "kit/theme.h"
#include "realtime/hub.h"
#include "rich_text/editor_view.h"
#include "sdk/record_table.h"
#include "session.h"
#include "task/activity_probe.h"
#include "task/activity_view.h"
#include "task/attribute_dialog.h"
#include "task/panel.h"
#include "task/model.h"
#include "task_detail/fixture.h"

namespace {

using namespace std::chrono_literals;
using activity::ActivityView;
using activity::RowKind;
using task::TaskDetail;
using task_test::Json;
using task_test::Service;
using test_support::wait_until;

// Times are offsets in seconds from one fixed moment, so at(60) is a minute after at(0) whatever
// day the tests run on.
std::string at(int seconds) {
    return sdk::Instant::from_unix(1'700'000'000 + seconds).to_rfc3339();
}

// One switch for the three abilities: project(false) lists them with the value false rather than
// leaving them out.
sdk::Project project(bool allowed = true) {
    sdk::Project p;
    p.id = "p1";
    p.slug = "acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"comments_create", "comments_delete_any", "history_revert"}) abilities.emplace(name, sdk::Json(allowed));
    p.abilities = abilities;
    return p;
}

// With a parent the comment is a reply, which the view puts in the "replies" of its root's row
// instead of giving it a row of its own.
Json comment(const std::string& id, const std::string& author, int seconds, std::optional<std::string> parent = {}) {
    auto c = Service::comment_json(id, author, at(seconds));
    if (parent) c["parent_id"] = *parent;
    return c;
}

// Actor and time both matter to the tests: neighbouring changes of one actor a few seconds apart
// end up in one group, and another actor starts a new one.
Json change(const std::string& id, const std::string& actor, int seconds) {
    auto e = Service::event_json(id);
    e["actor"] = Service::user_json(actor);
    e["created_at"] = at(seconds);
    return e;
}

// Installs a session on the service's origin for the test's length; restore() signs it in as
// the user GET /user/me answers.
struct SessionAs {
    std::shared_ptr<session::Session> session;
    explicit SessionAs(const std::string& origin) {
        session::Session::Services services;
        // The token is there from the start, so restore() has one to sign in with. Keeping and
        // forgetting do nothing, which leaves the machine's own keyring alone.
        services.read_token = [] { return std::optional<std::string>("good"); };
        services.keep_token = [](std::string) {};
        services.forget_token = [] {};
        // This wait and the poll's sleep end at once, so a test is not held up by the session's
        // pauses.
        services.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.poll_timing.now = [] { return std::chrono::steady_clock::now(); };
        services.poll_timing.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.open_url = [](const QUrl&) { return std::optional<std::string>(); };
        services.report = [](std::string_view, const sdk::Error&) {};
        services.report_text = [](std::string_view, std::string_view) {};
        services.make_client = [](const std::string& base) { return sdk::ApiClient::create(base); };
        const std::string base = origin + "/api/v1";
        // The client is made while `services` still holds make_client; the next step moves the
        // services into the session, so the two cannot change places.
        auto client = services.make_client(base);
        session = std::make_shared<session::Session>(client, base, std::move(services));
        // The globals share ownership of the session with this struct, and views find it there
        // without being handed it.
        kit::Globals::instance().set(std::make_shared<session::GlobalSession>(session::GlobalSession{session}));
    }
    // The globals outlive a test, so the session is taken out again; otherwise views of later
    // tests would find it and take their user from it.
    ~SessionAs() { kit::Globals::instance().remove<session::GlobalSession>(); }
};

// Builds a task and the view over it against a scripted service. The members' order matters at the
// end of a test: they go away in reverse, so the view goes before the task it was given a raw
// pointer to, and the task before the hub and the service it uses.
class ActivityModelTest : public testing::Test {
protected:
    // Labels are compared as English text and the locale is process-wide, so a test that switched
    // it, or stopped half-way, must not decide the language of the next.
    void SetUp() override { i18n::set_current_locale("en"); }

    void load(const Json& comments, const Json& events = Json::array(), const Json& read = Service::default_read(),
              const Json& runs = Json::array()) {
        // The answers have to be scripted before the TaskDetail is made, because it starts loading
        // by itself. Straight after construction no answer has been taken in yet, which is why the
        // view can be checked for its loading state and its empty rows before the wait.
        service.answer_load(Service::task_json("t1", "Fix the login"), comments, read, events, runs);
        detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
        view = std::make_unique<ActivityView>(detail.get(), project(), std::vector<sdk::Column>{});
        // Makes "me" the user whose comments are own, for the tests that install no session. With
        // a session in the globals this id does not last: the view then takes the session's user.
        view->set_user_id("me");
        EXPECT_TRUE(view->load_state().loading());
        EXPECT_EQ(view->rows().rowCount(), 0);
        ASSERT_TRUE(wait_until([&] { return view->load_state().ready(); }, 10s));
    }

    // The keys in the order of the rows, day dividers and gaps included, so that comparing them
    // checks both what is shown and where.
    std::vector<std::string> row_keys() const {
        std::vector<std::string> keys;
        for (const auto& row : view->rows().records()) keys.push_back(row.key);
        return keys;
    }
    // Null when no row has the key, which is how tests check that a row is gone. They look a row
    // up again after a rebuild instead of keeping the pointer.
    const activity::ActivityRow* row(const std::string& key) const { return view->rows().find(key); }

    Service service;
    realtime::Realtime hub;
    std::unique_ptr<TaskDetail> detail;
    std::unique_ptr<ActivityView> view;
};

TEST_F(ActivityModelTest, ANewCommentInsertsRowsAndKeepsTheOthersAndTheirEditors) {
    load(Json::array({comment("a", "u2", 0), comment("b", "u2", 10)}));
    const auto keys = row_keys();
    ASSERT_EQ(keys.size(), 3u);  // day, a, b
    EXPECT_EQ(keys[1], "thread:a");
    auto* editor_a = view->comment_editor("a");
    ASSERT_NE(editor_a, nullptr);

    // Attached after the load, so the spies count only what the changes below do to the rows.
    QSignalSpy reset(&view->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&view->rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&view->rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy updated(&view->rows(), &QAbstractItemModel::dataChanged);
    // A rebuild of an unchanged task changes no row.
    view->rebuild();
    // Only updates are checked here. The totals of resets, removals and inserts are checked
    // further down and so cover this rebuild as well.
    EXPECT_EQ(updated.count(), 0);
    auto& comments = detail->comments_for_update();
    // decode() gives a result that must hold a value before it is dereferenced; the sample JSON is
    // known to be a whole comment.
    comments.push_back(*sdk::decode<sdk::TaskComment>(comment("c", "u3", 20)));
    // The list was edited in place, so the task has to be told before the view can follow.
    detail->notify_comments();
    ASSERT_TRUE(wait_until([&] { return row("thread:c") != nullptr; }, 10s));

    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // One new thread is one insert. The day row is not added again, since 20 s after at(0) is
    // still the same date.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(row_keys().back(), "thread:c");
    EXPECT_EQ(view->comment_editor("a"), editor_a);  // an unchanged comment keeps its editor
    // The newcomer is fresh: it arrived while the view was shown.
    EXPECT_TRUE(row("thread:c")->entry["root"].toMap()["fresh"].toBool());
    EXPECT_FALSE(row("thread:a")->entry["root"].toMap()["fresh"].toBool());
    EXPECT_TRUE(view->arriving());
    // The test never calls frame() here, so the arrival has to end by itself.
    EXPECT_TRUE(wait_until([&] { return !view->arriving(); }, 10s));

    // A changed body gets a new editor; a deleted comment loses its own.
    comments[0].body = "changed";
    // The list is a, b, c at this point, so the second place is b. The changed text of a and the
    // removal of b go out with one notification.
    comments.erase(comments.begin() + 1);
    detail->notify_comments();
    ASSERT_TRUE(wait_until([&] { return row("thread:b") == nullptr; }, 10s));
    EXPECT_NE(view->comment_editor("a"), editor_a);
    EXPECT_EQ(view->comment_editor("b"), nullptr);
    EXPECT_EQ(reset.count(), 0);
}

// The task's failed load is the activity's, with its kind; a retry shows Loading until its answer.
TEST_F(ActivityModelTest, FollowsAFailedAndRetriedLoadOfTheTask) {
    service.set("GET", "/p/acme/tasks/t1", Service::fail(404, "no such task"));
    // Kept for the whole test, so that what the failed load writes to standard error stays out of
    // the test's output.
    test_support::StderrCapture err;
    // Built by hand because load() waits for the ready state, which a 404 does not lead to.
    detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    view = std::make_unique<ActivityView>(detail.get(), project(), std::vector<sdk::Column>{});
    ASSERT_TRUE(wait_until([&] { return view->load_state().failed(); }, 10s));
    EXPECT_EQ(view->load_state().picture(), QStringLiteral("error_lost"));
    EXPECT_EQ(view->rows().rowCount(), 0);

    service.answer_load(Service::task_json("t1", "Back"), Json::array({comment("a", "u2", 0)}));
    // The answer is held back for 300 ms so that the loading state lasts long enough to be seen.
    // The check after reload() gives itself 250 ms, which end before the answer can come.
    service.set("GET", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Back")}}).after(300ms));
    detail->reload();
    EXPECT_TRUE(wait_until([&] { return view->load_state().loading(); }, 250ms));
    ASSERT_TRUE(wait_until([&] { return view->load_state().ready(); }, 10s));
    EXPECT_NE(row("thread:a"), nullptr);
}

TEST_F(ActivityModelTest, ChipsFilterAndTheCount) {
    auto agent_comment = comment("x", "bot", 5);
    agent_comment["author"]["is_agent"] = true;
    load(Json::array({comment("a", "u2", 0), agent_comment}), Json::array({change("e1", "u1", 100)}));
    // Two comments and one change.
    EXPECT_EQ(view->total(), 3);
    QStringList labels;
    for (const auto& chip : view->chips()) labels << QString::fromStdString(chip.label);
    // The agent's comment counts under Agents and not also under Comments, so the numbers of the
    // three kinds add up to the total: 1 + 1 + 1 = 3.
    EXPECT_EQ(labels, (QStringList{"All", "Comments 1", "Agents 1", "Changes 1"}));

    view->set_filter(int(activity::ActivityFilter::Agents));
    // Dividers are made for what the filter leaves: the day row stays because the agent's comment
    // still stands below it.
    EXPECT_EQ(row_keys(), (std::vector<std::string>{"day:" + timeline::date_key(timeline::local_date(*sdk::Instant::parse(at(5)))), "thread:x"}));
    EXPECT_EQ(view->total(), 3);  // counts every assembled entry, whatever the filter

    // One kind besides All: no chips.
    load(Json::array({comment("a", "u2", 0)}));
    // With comments as the only kind, a filter would show the same rows as All.
    EXPECT_TRUE(view->chips().empty());
}

TEST_F(ActivityModelTest, AFoldOpensIntoItsGroups) {
    // Three groups come out of the four changes: e1 alone, e2 alone as its actor differs, and e3
    // with e4.
    load(Json::array(), Json::array({change("e1", "u1", 0), change("e2", "u2", 10), change("e3", "u1", 20), change("e4", "u1", 30)}));
    const auto* fold = row("fold:changes:e1");
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->kind, RowKind::Fold);
    // The two counted are e1 and e2. The fold takes its key from the first change it hides, and e3
    // and e4 stay out of the count.
    EXPECT_EQ(fold->entry["label"].toString(), "2 more changes");
    EXPECT_EQ(row("changes:e2"), nullptr);

    // The texts follow the interface language.
    i18n::set_current_locale("ru");
    // The label is finished text stored in the row when rows are built, so it is rebuilt before
    // reading. The key has no words in it and stays the same in both languages.
    view->rebuild();
    EXPECT_EQ(row("fold:changes:e1")->entry["label"].toString(), QString::fromUtf8("Ещё 2 изменения"));
    i18n::set_current_locale("en");

    // Opening a fold changes the rows before the call returns, so they are read without a wait.
    view->open_fold("fold:changes:e1");
    EXPECT_EQ(row("fold:changes:e1"), nullptr);
    EXPECT_NE(row("changes:e1"), nullptr);
    EXPECT_NE(row("changes:e2"), nullptr);
    // The group of e3 and e4 (one actor, 10 s apart) words both changes.
    EXPECT_EQ(row("changes:e3")->entry["rows"].toList().size(), 2);
}

// A group's icon is the one of its first change, by verb, else by field.
TEST_F(ActivityModelTest, AChangeGroupTakesTheIconOfItsFirstChange) {
    struct Case {
        const char* verb;
        const char* field;
        const char* icon;
    };
    for (const Case& c : {Case{"task_created", "", "circle-plus"}, Case{"task_updated", "attribute_ids", "tag"},
                          Case{"task_updated", "assignee_ids", "users"}, Case{"task_updated", "end_date", "calendar"},
                          Case{"task_updated", "", "pencil"}}) {
        auto first = change("e1", "u1", 0);
        first["verb"] = c.verb;
        // An empty field in the table leaves the sample event's field as event_json() made it.
        if (*c.field) first["field"] = c.field;
        // The same actor 10 s later falls into the same group, and its other verb must not decide
        // the icon.
        auto second = change("e2", "u1", 10);
        second["verb"] = "task_deleted";
        // Each case gets a new task and view. The group's key holds the id of its first change, so
        // it is "changes:e1" every time.
        load(Json::array(), Json::array({first, second}));
        const auto* group = row("changes:e1");
        ASSERT_NE(group, nullptr) << c.verb << " " << c.field;
        EXPECT_EQ(group->entry["icon"].toString(), QString::fromUtf8(c.icon)) << c.verb << " " << c.field;
    }
}

TEST_F(ActivityModelTest, AGapRevealsTwentyAtATimeAndUnseenCommentsAreReportedOnce) {
    // 30 threads; the unread one at position 10 anchors the window: 7..13 and 26..29 shown.
    Json comments = Json::array();
    // One comment a minute by one author, each the root of its own thread, so position i in the
    // list is the thread "c" + i.
    for (int i = 0; i < 30; ++i) comments.push_back(comment("c" + std::to_string(i), "u2", i * 60));
    // The read mark lies far behind the last comment, which is at 29 * 60 = 1740 s, so no comment
    // is unread by its time. Only the notified id makes c10 unread, which fixes the focus to one
    // known entry.
    Json read{{"read_until", at(100000)}, {"notified_comment_ids", Json::array({"c10"})}};
    // The answer for the report that mark_comment_read() leads to at the end of the test.
    service.set("POST", "/p/acme/tasks/t1/comments/read", Service::ok(Json::object()));
    load(comments, Json::array(), read);

    std::vector<std::string> gaps;
    for (const auto& r : view->rows().records())
        if (r.kind == RowKind::Gap) gaps.push_back(r.key);
    // A gap is named after the first entry it hides. With 7 to 13 and 26 to 29 shown, the hidden
    // runs are 0 to 6 and 14 to 25.
    ASSERT_EQ(gaps, (std::vector<std::string>{"gap:thread:c0", "gap:thread:c14"}));
    EXPECT_EQ(view->focus_key(), "thread:c10");
    // The day goes on after each gap: its second divider is told apart by the entry below it.
    const auto day = "day:" + timeline::date_key(timeline::local_date(*sdk::Instant::parse(at(0))));
    const auto keys = row_keys();
    // A set drops repeated keys, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_NE(row(day), nullptr);
    EXPECT_NE(row(day + ":thread:c26"), nullptr);
    // The view opens on the first unread entry, once.
    EXPECT_TRUE(view->scroll_focus());
    // Tells the view that the scroll was done. The rebuild after it checks that new rows do not
    // ask for the scroll a second time.
    view->focus_scrolled();
    view->rebuild();
    EXPECT_FALSE(view->scroll_focus());
    EXPECT_NE(row("new:thread:c10"), nullptr);
    // The hidden entries are c0 to c6.
    EXPECT_EQ(row("gap:thread:c0")->entry["label"].toString(), "Show 7 more events");
    // Above the focus: revealed upwards by a click; below it: as it comes into view.
    EXPECT_FALSE(view->reveals_on_view("gap:thread:c0"));
    EXPECT_TRUE(view->reveals_on_view("gap:thread:c14"));

    view->reveal_gap("gap:thread:c14");  // 12 hidden: all of them
    EXPECT_EQ(row("gap:thread:c14"), nullptr);
    EXPECT_NE(row("thread:c20"), nullptr);
    // Seven hidden entries are fewer than one block of twenty, so a single call shows them up to
    // the very first.
    view->reveal_gap("gap:thread:c0");
    EXPECT_NE(row("thread:c0"), nullptr);

    // The unread comment: queued once, one report 800 ms later.
    EXPECT_TRUE(row("thread:c10")->entry["root"].toMap()["unseen"].toBool());
    // Marked twice on purpose: the id may occur only once in the request's body and must not lead
    // to a second request.
    view->mark_comment_read("c10");
    view->mark_comment_read("c10");
    // The report goes out on a delay, so the test waits for the request to reach the service
    // before reading its body.
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments/read", 1));
    const auto sent = service.requests("POST", "/p/acme/tasks/t1/comments/read");
    EXPECT_EQ(Json::parse(sent[0].body.toStdString()), (Json{{"comment_ids", Json::array({"c10"})}}));
    // The condition never holds, so this just runs the event loop for a second. That is longer
    // than the 800 ms delay, so a second report would have arrived by the time the requests are
    // counted.
    wait_until([] { return false; }, 1000ms);
    EXPECT_EQ(service.count("POST", "/p/acme/tasks/t1/comments/read"), 1u);
}

// Below the focus a gap reveals its first 20 entries, one block per gap however often it is
// asked before the rows are rebuilt (probes that report it in one go), the rest in a gap of
// their own.
TEST_F(ActivityModelTest, AGapBelowTheFocusRevealsTwentyOncePerAsking) {
    Json comments = Json::array();
    // The same spacing as in the test above, but 50 comments make the lower gap 32 entries long,
    // more than one block of twenty.
    for (int i = 0; i < 50; ++i) comments.push_back(comment("c" + std::to_string(i), "u2", i * 60));
    load(comments, Json::array(), Json{{"read_until", at(100000)}, {"notified_comment_ids", Json::array({"c10"})}});
    ASSERT_NE(row("gap:thread:c14"), nullptr);  // c14 … c45
    // Each reveal adds one window to those opened so far, so the size tells how many reveals took
    // effect.
    const auto windows = view->reading_state().opened->windows.size();

    // Asked twice before the event loop runs, as two probes reporting the same gap would do.
    view->reveal_gap_soon("gap:thread:c14");
    view->reveal_gap_soon("gap:thread:c14");
    ASSERT_TRUE(wait_until([&] { return row("gap:thread:c14") == nullptr; }, 5s));
    // Gives a reveal that might still be queued from the second call its chance to run, so that
    // the count below would notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->reading_state().opened->windows.size(), windows + 1);
    // Twenty entries from c14 on end at c33. The rest, c34 to c45, is 12 entries and becomes a gap
    // named after c34.
    EXPECT_NE(row("thread:c33"), nullptr);
    EXPECT_EQ(row("thread:c34"), nullptr);
    ASSERT_NE(row("gap:thread:c34"), nullptr);
    EXPECT_EQ(row("gap:thread:c34")->entry["label"].toString(), "Show 12 more events");
    // The new gap is also below the focus, so it keeps the rule of opening as it comes into view.
    EXPECT_TRUE(row("gap:thread:c34")->entry["on_view"].toBool());

    view->reveal_gap("gap:thread:c34");
    EXPECT_NE(row("thread:c45"), nullptr);
    EXPECT_EQ(row("gap:thread:c34"), nullptr);
    // One window for the block of twenty and one for the last twelve.
    EXPECT_EQ(view->reading_state().opened->windows.size(), windows + 2);
}

// The probes' rule: in view with some visible width and at least min(height / 2, 160) of the
// height visible, whatever the scale.
TEST(Probe, InViewByTheVisiblePartOfTheEntry) {
    const QRectF clip(0, 0, 600, 400);
    // The first cases stand one pixel to either side of the limit. A box 200 high needs its half,
    // 100. For one 400 high the half would be 200, so the cap of 160 decides.
    const struct {
        QRectF box;
        bool in_view;
    } cases[] = {
        {{0, 300, 100, 200}, true},    // 200 high, 100 visible: half of it
        {{0, 301, 100, 200}, false},   // 99 visible
        {{0, 240, 100, 400}, true},    // 400 high, 160 visible
        {{0, 241, 100, 400}, false},   // 159 visible
        {{0, -150, 100, 200}, false},  // cut by the top edge: 50 visible
        {{0, -100, 100, 200}, true},   // 100 visible
        {{590, 0, 100, 40}, true},     // 10 wide inside the right edge
        {{600, 0, 100, 40}, false},    // beside the clip: no visible width
        {{0, 400, 100, 40}, false},    // just below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.x() << "," << c.box.y() << " " << c.box.width() << "x" << c.box.height());
        // The box is cut to the clip first and the rule is applied to what is left, while the full
        // height still sets the limit. For the box at y = 241, 400 - 241 = 159 is visible and
        // min(200, 160) = 160 is needed.
        const auto seen = activity::visible_part(c.box, clip);
        EXPECT_EQ(activity::in_view(seen.width(), seen.height(), c.box.height()), c.in_view);
    }
}

TEST_F(ActivityModelTest, ButtonsFollowOwnershipAndAbilities) {
    load(Json::array({comment("mine", "me", 0), comment("theirs", "u2", 10)}));
    // These maps are copies, so they keep the state from before set_project() while the rows
    // change below.
    const auto mine = row("thread:mine")->entry["root"].toMap();
    const auto theirs = row("thread:theirs")->entry["root"].toMap();
    EXPECT_TRUE(mine["can_edit"].toBool());
    EXPECT_TRUE(mine["can_delete"].toBool());
    EXPECT_FALSE(theirs["can_edit"].toBool());
    EXPECT_TRUE(theirs["can_delete"].toBool());  // comments_delete_any
    // Takes away all three abilities at once; the rows show it as soon as the call returns.
    view->set_project(project(false), {});
    const auto without = row("thread:theirs")->entry["root"].toMap();
    EXPECT_FALSE(without["can_reply"].toBool());
    EXPECT_FALSE(without["can_delete"].toBool());
    // Deleting one's own comment needs no ability, so this button stays.
    EXPECT_TRUE(row("thread:mine")->entry["root"].toMap()["can_delete"].toBool());
}

// Avatars are made at the interface scale (and again when it changes); request cards open the
// task's page and an automation's output its run's page, on the service's origin.
TEST_F(ActivityModelTest, AvatarsFollowTheScaleAndCardsOpenTheServicePages) {
    // The scale and the environment variable belong to the whole process. A destructor puts them
    // back even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() {
            kit::Theme::instance().set_scale(1.0);
            unsetenv("VURO_API_URL");
        }
    } restore;
    // The address ends in a slash, while the links expected below have a single slash before the
    // path.
    setenv("VURO_API_URL", "https://vuro.example/", 1);
    kit::Theme::instance().set_scale(1.5);
    auto asking = comment("c1", "a1", 0);
    // Two cards of different kinds in one comment, so that both kinds are checked for the link to
    // the task's page.
    asking["body_doc"] = {{"type", "doc"},
                          {"content", Json::array({{{"type", "agentRequest"}, {"attrs", {{"proposalId", "r1"}}}},
                                                   {{"type", "automationProposal"}, {"attrs", {{"proposalId", "p2"}}}}})}};
    auto running = Service::run_json("r1");
    running["started_at"] = at(100);
    auto automation = Service::automation_json("au1");
    automation["created_at"] = at(200);
    // Scripted here rather than through load(), which takes no automations or members. The second
    // comment has c1 as its parent and gives the thread a reply with a small avatar.
    service.answer_load(Service::task_json("t1", "Fix the login"), Json::array({asking, comment("c2", "u2", 10, "c1")}),
                        Service::default_read(), Json::array(), Json::array({running}), Json::array({automation}),
                        Json::array({Service::member_json("a1")}));
    detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    view = std::make_unique<ActivityView>(detail.get(), project(), std::vector<sdk::Column>{});
    // The run's row is part of the condition because the checks below dereference it.
    ASSERT_TRUE(wait_until([&] { return view->load_state().ready() && row("agent:r1") != nullptr; }, 10s));

    const auto size = [](const QVariant& avatar) { return avatar.value<avatar::PersonAvatar>().size; };
    // Looked up anew on each call, so that the same helper reads the sizes before and after the
    // scale changes.
    const auto root = [&] { return row("thread:c1")->entry["root"].toMap(); };
    const auto reply = [&] { return row("thread:c1")->entry["replies"].toList().at(0).toMap(); };
    // The size already holds the scale: a root's 28 becomes 28 * 1.5 = 42 and a reply's 22 becomes
    // 33.
    EXPECT_DOUBLE_EQ(size(root()["avatar"]), 42.0);
    ASSERT_EQ(reply()["type"].toString(), "comment");
    EXPECT_DOUBLE_EQ(size(reply()["avatar"]), 33.0);
    EXPECT_DOUBLE_EQ(size(row("agent:r1")->entry["avatar"]), 42.0);
    EXPECT_DOUBLE_EQ(size(row("agent:r1")->entry["small_avatar"]), 33.0);

    const auto cards = root()["proposals"].toList();
    ASSERT_EQ(cards.size(), 2);
    for (const auto& card : cards) EXPECT_EQ(card.toMap()["url"].toString(), "https://vuro.example/p/acme/tasks/t1");
    // The run in the link is named by the automation's id.
    EXPECT_EQ(row("automation:au1")->entry["output_url"].toString(), "https://vuro.example/p/acme/automations?run=au1");

    kit::Theme::instance().set_scale(1.0);
    // The new avatars may come a little after the scale changes, so the first size is awaited; the
    // ones after it are then read directly.
    EXPECT_TRUE(wait_until([&] { return size(root()["avatar"]) == 28.0; }, 10s));
    EXPECT_DOUBLE_EQ(size(reply()["avatar"]), 22.0);
    EXPECT_DOUBLE_EQ(size(row("agent:r1")->entry["avatar"]), 28.0);
}

TEST_F(ActivityModelTest, AnActiveRunTicksTheClockUntilItEnds) {
    auto running = Service::run_json("r1");
    // A run with a start, at a moment long past, that the sample leaves active.
    running["started_at"] = at(0);
    load(Json::array(), Json::array(), Service::default_read(), Json::array({running}));
    EXPECT_TRUE(view->tick_running());
    QSignalSpy ticks(view.get(), &ActivityView::now_changed);
    // Waits for one real tick of the clock and allows it 3 s, so this test takes as long as the
    // tick does.
    EXPECT_TRUE(ticks.wait(3000));
    EXPECT_EQ(row("agent:r1")->entry["status"].toString(), "working");
    // The label reads the clock: started at a fixed moment long ago, it shows hours.
    const auto label = view->run_label("working", row("agent:r1")->entry["started"], QVariant(), view->now_ms());
    EXPECT_TRUE(label.startsWith("working · ")) << label.toStdString();
    // Two colons separate hours, minutes and seconds; the digits themselves depend on when the
    // test runs and are not compared.
    EXPECT_EQ(label.count(':'), 2);
}

// A divider before the first entry of each local date and after each gap; a date that goes on
// after a gap keeps unique row keys.
TEST(DayDividers, OneAfterEachGapAndKeysStayUnique) {
    const auto thread = [](const std::string& id, int seconds) {
        // A thread with an empty list of replies; its key is "thread:" and the comment's id.
        return timeline::TimelineItem{timeline::TimelineItem::Thread{*sdk::decode<sdk::TaskComment>(comment(id, "u2", seconds)), {}}};
    };
    const auto gap = [](const std::string& key, int seconds) {
        return timeline::TimelineItem{timeline::TimelineItem::Gap{key, {*sdk::Instant::parse(at(seconds))}}};
    };
    const auto day_of = [](int seconds) { return "day:" + timeline::date_key(timeline::local_date(*sdk::Instant::parse(at(seconds)))); };
    // Two whole days, so that the local date differs in every time zone, even when one of the days
    // is an hour longer.
    const int next_day = 2 * 86400;
    std::vector<timeline::TimelineItem> items;
    items.push_back(gap("gap:thread:x", 0));
    items.push_back(thread("a", 60));
    items.push_back(gap("gap:thread:y", 120));
    items.push_back(thread("b", 180));
    items.push_back(thread("c", 240));
    items.push_back(gap("gap:thread:z", 300));
    items.push_back(thread("d", next_day));
    items.push_back(gap("gap:thread:w", next_day + 60));
    items.push_back(thread("e", next_day + 120));
    std::vector<std::string> keys;
    for (const auto& item : activity::with_day_dividers(std::move(items))) keys.push_back(item.key());
    // The first divider of a date has the plain key; a later one for the same date adds the key of
    // the entry below it. So b gets one after gap y, while c follows b directly and gets none. A
    // gap gets no divider of its own, not even the one that opens the list.
    EXPECT_EQ(keys, (std::vector<std::string>{"gap:thread:x", day_of(60), "thread:a", "gap:thread:y",
                                              day_of(60) + ":thread:b", "thread:b", "thread:c", "gap:thread:z",
                                              day_of(next_day), "thread:d", "gap:thread:w",
                                              day_of(next_day) + ":thread:e", "thread:e"}));
}

// An arrival eases out over 420 ms (1 ms in low vision) and waits while the clock went back.
TEST(Arrival, ProgressEasesOutOverItsTime) {
    const activity::MonotonicTime seen{std::chrono::seconds(100)};
    struct Case {
        std::chrono::milliseconds age;
        bool low_vision;
        float progress;
    };
    // Half of the time gives 1 - 0.5³ = 0.875, well past the middle, as the movement is quick at
    // first and slow at its end. A negative age stands for a clock that went back and counts as 0.
    for (const auto& c : {Case{0ms, false, 0.0f}, Case{210ms, false, 0.875f}, Case{420ms, false, 1.0f},
                          Case{5000ms, false, 1.0f}, Case{-5ms, false, 0.0f}, Case{0ms, true, 0.0f},
                          Case{1ms, true, 1.0f}, Case{210ms, true, 1.0f}}) {
        EXPECT_NEAR(activity::arrival_progress(seen, seen + c.age, c.low_vision), c.progress, 1e-5)
            << c.age.count() << " ms, low vision " << c.low_vision;
    }
}

// Low vision is followed as it is switched, not read once: a comment that arrives after it was
// switched off takes its full time, and switching it on ends the arrival.
TEST_F(ActivityModelTest, ArrivalsFollowLowVisionAsItIsSwitched) {
    auto& theme = kit::Theme::instance();
    // Switched on before the view is made, so a view that read the setting only at its start would
    // go wrong below.
    theme.set_low_vision(true);
    struct Restore {
        ~Restore() { kit::Theme::instance().set_low_vision(false); }
    } restore;
    load(Json::array({comment("a", "u2", 0)}));
    // The test and the view's clock function share this value, so adding to it moves the view's
    // time. The function holds its own reference because the view, a member of the fixture,
    // outlives the variables of the test body.
    auto clock = std::make_shared<activity::MonotonicTime>(std::chrono::seconds(1000));
    view->set_clocks([clock] { return *clock; }, [] { return *sdk::Instant::parse(at(0)); });
    theme.set_low_vision(false);

    detail->comments_for_update().push_back(*sdk::decode<sdk::TaskComment>(comment("b", "u3", 20)));
    detail->notify_comments();
    ASSERT_TRUE(wait_until([&] { return row("thread:b") != nullptr; }, 10s));
    EXPECT_TRUE(view->arriving());
    // The clock has not moved since the comment came, so its age is zero however long the wait
    // took.
    EXPECT_DOUBLE_EQ(view->arrival("b"), 0.0);
    EXPECT_EQ(view->arrival("a"), -1.0);  // there before: not arriving

    *clock += 210ms;
    QSignalSpy frames(view.get(), &ActivityView::arrival_frame_changed);
    // The frame is asked for by hand, as no window draws here; it announces the new progress once.
    view->frame();
    EXPECT_EQ(frames.count(), 1);
    // Rebuilding in the middle of an arrival must neither end it nor start it over.
    view->rebuild();
    EXPECT_TRUE(row("thread:b")->entry["root"].toMap()["fresh"].toBool());
    // 210 of 420 ms have passed, which is the half-time value again.
    EXPECT_NEAR(view->arrival("b"), 0.875, 1e-5);

    theme.set_low_vision(true);
    // The clock still stands at 210 ms, but the full time is now 1 ms, so the arrival is complete
    // at once.
    EXPECT_DOUBLE_EQ(view->arrival("b"), 1.0);
    ASSERT_TRUE(wait_until([&] { return !view->arriving(); }, 10s));
    EXPECT_FALSE(row("thread:b")->entry["root"].toMap()["fresh"].toBool());
    // Back to the value for a comment that is not arriving.
    EXPECT_EQ(view->arrival("b"), -1.0);
}

// Without a focus entry (nothing unread) the view does not scroll.
TEST_F(ActivityModelTest, NothingUnreadOpensWithoutScrolling) {
    load(Json::array({comment("a", "u2", 0)}));
    // An empty key means that there is no focus entry.
    EXPECT_EQ(view->focus_key(), "");
    EXPECT_FALSE(view->scroll_focus());
}

// Whose comments are own follows the session as each rebuild finds it: a view made before the
// sign-in ended offers Edit on the user's comments once it has, and no longer after a sign-out.
TEST_F(ActivityModelTest, OwnCommentsFollowTheSessionsUser) {
    // The id answered here is the author of comment "a" below; that match is what makes the
    // comment own.
    service.set("GET", "/user/me", Service::ok({{"user", {{"id", "me"}, {"email", "me@example.org"}, {"display_name", "Me"},
                                                           {"username", "me"}, {"is_agent", false}}}}));
    // Installed before load(), so that the view finds a session which has no user yet.
    SessionAs signed_in(service.http.origin_std());
    load(Json::array({comment("a", "me", 0), comment("b", "u2", 10)}));
    const auto can_edit = [&](const std::string& key) { return row(key)->entry["root"].toMap()["can_edit"].toBool(); };
    EXPECT_EQ(view->user_id(), std::nullopt);  // the session is still restoring
    EXPECT_FALSE(can_edit("thread:a"));

    signed_in.session->restore();
    ASSERT_TRUE(wait_until([&] { return signed_in.session->signed_in(); }, 10s));
    // The test asks for no rebuild, so the buttons have to change because the view follows the
    // session.
    ASSERT_TRUE(wait_until([&] { return can_edit("thread:a"); }, 10s));
    EXPECT_EQ(view->user_id(), std::optional<std::string>("me"));
    EXPECT_FALSE(can_edit("thread:b"));

    // Ends the sign-in, after which the view has no user and no comment counts as own.
    signed_in.session->clear();
    ASSERT_TRUE(wait_until([&] { return !can_edit("thread:a"); }, 10s));
    EXPECT_EQ(view->user_id(), std::nullopt);
}

}  // namespace

// The panel's project reaches the activity whatever changed in it: an attribute made later
// names its change rows, and an ability granted alone offers its buttons.
TEST(PanelProject, TheActivityReadsThePanelsCurrentProject) {
    // Lists only the granted abilities, unlike project() above, which names all of them with a
    // value. The attribute is the one the event below refers to by its id.
    const auto with = [](std::vector<const char*> granted, bool with_attribute) {
        sdk::Project p;
        p.id = "p1";
        p.slug = "acme";
        sdk::MapOrList<sdk::Json> abilities;
        for (const char* name : granted) abilities.emplace(name, sdk::Json(true));
        p.abilities = abilities;
        if (with_attribute) p.task_types = std::vector{sdk::TaskType{.id = "ty9", .name = "Bug", .color = "#f00"}};
        return p;
    };
    // The first change in the first group of changes. It is an empty map while there is none, so
    // the waits below can call it before the rows exist.
    const auto first_change = [](activity::ActivityView* view) -> QVariantMap {
        for (const auto& row : view->rows().records())
            if (row.kind == RowKind::Changes) return row.entry["rows"].toList().value(0).toMap();
        return {};
    };
    // A missing list or chip reads as an empty string here, so this too can be used while waiting.
    const auto chip = [](const QVariantMap& change) { return change["chips"].toList().value(0).toMap()["text"].toString(); };

    // This test does not use the fixture and so sets the language itself.
    i18n::set_current_locale("en");
    struct Case {
        const char* name;
        std::function<void(task_panel::TaskPanel&, Service&)> act;
        QString chip;
        bool can_undo;
    };
    // Each case starts from a project without the attribute and without undo, and changes one of
    // the two. The chip and the undo button are both compared, so a case also shows that the other
    // one stayed as it was.
    const std::vector<Case> cases{
        {"the board hands over an attribute added meanwhile",
         [&](task_panel::TaskPanel& panel, Service&) { panel.take_board_state(with({"tasks_title"}, true), {}, {}); },
         "+ Bug", false},
        {"the user makes the attribute from the panel",
         [&](task_panel::TaskPanel& panel, Service& service) {
             // The answer has to be in place before save() sends the request; its id is the one
             // the event holds.
             service.set("POST", "/p/acme/task_types",
                         Service::ok({{"task_type", {{"id", "ty9"}, {"name", "Bug"}, {"color", "#f00"}, {"text_color", "#fff"}}}}));
             service.set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Fix")}}));
             auto* form = panel.new_attribute_form();
             form->set_name("Bug");
             form->save();
             ASSERT_TRUE(service.wait_for("POST", "/p/acme/task_types", 1));
             // The service having answered is not enough: the panel's own project must hold the
             // new attribute before the activity can name it.
             ASSERT_TRUE(wait_until([&] { return panel.project().task_types.has_value(); }, 10s));
         },
         "+ Bug", false},
        {"the board grants undo alone",
         [&](task_panel::TaskPanel& panel, Service&) {
             // The attribute is still left out, so the ability is the only difference from the
             // project the panel was made with.
             panel.take_board_state(with({"tasks_title", "history_revert"}, false), {}, {});
         },
         "+ deleted attribute", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, and declared before the panel, which uses both and is therefore
        // destroyed first.
        realtime::Realtime hub;
        Service service;
        auto event = Service::event_json("e1");
        // The change goes from no attributes to "ty9", which gives one chip with a plus sign. The
        // project does not know that id yet, so the chip calls it a deleted attribute.
        event["field"] = "attribute_ids";
        event["old_value"] = Json::array();
        event["new_value"] = Json::array({"ty9"});
        event["created_at"] = at(0);
        service.answer_load(Service::task_json("t1", "Fix"), Json::array(), Service::default_read(), Json::array({event}));
        task_panel::TaskPanel panel(service.api, with({"tasks_title"}, false), {}, "t1", std::nullopt,
                                    task::TaskDetailOptions{&hub});
        ASSERT_TRUE(wait_until([&] { return !first_change(panel.activity()).isEmpty(); }, 10s));
        // Fixes the starting point, so that what is seen after the step must come from the step.
        EXPECT_EQ(chip(first_change(panel.activity())), "+ deleted attribute");
        EXPECT_FALSE(first_change(panel.activity())["can_undo"].toBool());

        c.act(panel, service);
        // Chip and button are read from one copy of the row and have to match together. On a
        // failure the message shows the last state of both.
        EXPECT_TRUE(wait_until(
            [&] {
                const auto change = first_change(panel.activity());
                return chip(change) == c.chip && change["can_undo"].toBool() == c.can_undo;
            },
            10s))
            << chip(first_change(panel.activity())).toStdString() << " undo "
            << first_change(panel.activity())["can_undo"].toBool();
    }
}
