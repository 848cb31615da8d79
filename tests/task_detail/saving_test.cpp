// What the panel owns beside the model: the description saver on a timer driven by the test,
// and the attachment list with its events.

#include <gtest/gtest.h>

#include "realtime/hub.h"
#include "rich_text/editor.h"
#include "rich_text/model.h"
#include "sdk/json_equal.h"
#include "sdk/record_table.h"
#include "task/attachments.h"
#include "task/description.h"
#include "task/model.h"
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

void settle(std::chrono::milliseconds time = 300ms) { wait_until([] { return false; }, time); }

// A single-shot timer on a clock that moves only when the test says.
class ManualTimer final : public task::SaveTimer {
public:
    explicit ManualTimer(std::chrono::milliseconds& now) : now_(now) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        due_ = now_ + delay;
        fire_ = std::move(fire);
    }
    void stop() override { due_.reset(); }
    bool active() const override { return due_.has_value(); }
    void check() {
        if (due_ && now_ >= *due_) {
            due_.reset();
            fire_();
        }
    }

private:
    std::chrono::milliseconds& now_;
    std::optional<std::chrono::milliseconds> due_;
    std::function<void()> fire_;
};

class SaverTest : public testing::Test {
protected:
    SaverTest() {
        detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt,
                                              task::TaskDetailOptions{&hub});
        QObject::connect(detail.get(), &TaskDetail::notice_raised, [this](TaskDetailNotice n) { notices.push_back(n); });
        EXPECT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
        editor.set_content(std::nullopt, "");
        service.set("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Fix the login")}}));
    }
    std::unique_ptr<task::DescriptionSaver> make_saver(std::function<bool()> live = {}) {
        auto manual = std::make_unique<ManualTimer>(now);
        timer = manual.get();
        return std::make_unique<task::DescriptionSaver>(detail.get(), &editor, std::move(live), std::move(manual));
    }
    void type(task::DescriptionSaver& saver, std::string_view text) {
        editor.document.insert_text(text);
        saver.on_event(rich_text::RichEditorEvent::Changed);
    }
    void advance(std::chrono::milliseconds by) {
        now += by;
        timer->check();
    }
    std::size_t patches() const { return service.count("PATCH", "/p/acme/tasks/t1"); }

    Service service;
    realtime::Realtime hub;
    std::unique_ptr<TaskDetail> detail;
    rich_text::EditorCore editor;
    std::chrono::milliseconds now{0};
    ManualTimer* timer = nullptr;
    std::vector<TaskDetailNotice> notices;
};

TEST_F(SaverTest, TenSecondsOfTypingSendOnePatchTwoSecondsAfterTheLastKey) {
    auto saver = make_saver();
    for (int i = 0; i < 100; ++i) {
        type(*saver, "a");
        advance(100ms);
    }
    advance(1800ms);
    settle(100ms);
    EXPECT_EQ(patches(), 0u);
    advance(100ms);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    const auto body = Json::parse(task_test::body_text(service.requests("PATCH", "/p/acme/tasks/t1")[0]));
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body["body_doc"], rich_text::RichDocument::to_json(editor.document.blocks));
    // Saved: the baseline moves, so a blur sends nothing more.
    ASSERT_TRUE(wait_until([&] { return editor.baseline == body["body_doc"]; }, 10s));
    saver->on_event(rich_text::RichEditorEvent::Blur);
    settle(100ms);
    EXPECT_EQ(patches(), 1u);
}

TEST_F(SaverTest, BlurSendsAtOnceAndCancelsTheTimer) {
    auto saver = make_saver();
    type(*saver, "hello");
    saver->on_event(rich_text::RichEditorEvent::Blur);
    EXPECT_FALSE(saver->timer_pending());
    // The same document again (submit while the first save is out) is not sent twice.
    saver->on_event(rich_text::RichEditorEvent::Submit);
    advance(5s);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    settle(200ms);
    EXPECT_EQ(patches(), 1u);
}

// The shared description loading while a send waits for its quiet time (after a change, or
// after a refused save) takes the text over: the timer sends nothing.
TEST_F(SaverTest, AWaitingSendGivesWayToASharedDescriptionThatLoads) {
    for (const bool after_refusal : {false, true}) {
        SCOPED_TRACE(after_refusal ? "after a refused save" : "after a change");
        editor.set_content(std::nullopt, "");
        bool live = false;
        std::vector<std::function<void(bool)>> sent;
        auto manual = std::make_unique<ManualTimer>(now);
        timer = manual.get();
        task::DescriptionSaver saver(detail.get(), &editor, [&] { return live; }, std::move(manual),
                                     [&](Json, std::function<void(bool)> done) { sent.push_back(std::move(done)); });
        type(saver, "typed");
        if (after_refusal) {
            saver.on_event(rich_text::RichEditorEvent::Blur);
            ASSERT_EQ(sent.size(), 1u);
            sent[0](false);
        }
        ASSERT_TRUE(saver.timer_pending());
        live = true;
        advance(task::DescriptionSaver::quiet_time);
        EXPECT_EQ(sent.size(), after_refusal ? 1u : 0u);
    }
}

TEST_F(SaverTest, ALiveSharedDescriptionSendsNothing) {
    auto saver = make_saver([] { return true; });
    type(*saver, "shared");
    saver->on_event(rich_text::RichEditorEvent::Blur);
    saver->on_event(rich_text::RichEditorEvent::Submit);
    advance(5s);
    saver.reset();
    settle(200ms);
    EXPECT_EQ(patches(), 0u);
}

TEST_F(SaverTest, AFailedSaveKeepsTheTextToSendAgain) {
    service.set("PATCH", "/p/acme/tasks/t1", Service::fail(500, "down"));
    service.on("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Fix the login")}}));
    auto saver = make_saver();
    const auto before = editor.baseline;
    type(*saver, "draft");
    StderrCapture err;
    saver->on_event(rich_text::RichEditorEvent::Blur);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    EXPECT_EQ(err.text(), "save a description: 500 Internal Server Error: down\n");
    EXPECT_EQ(editor.baseline, before);
    EXPECT_EQ(notices, std::vector{TaskDetailNotice::SaveFailed});

    saver->on_event(rich_text::RichEditorEvent::Blur);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    const auto posts = service.requests("PATCH", "/p/acme/tasks/t1");
    EXPECT_EQ(posts[0].body, posts[1].body);
}

TEST_F(SaverTest, ClosingWithAChangeWaitingSendsIt) {
    auto saver = make_saver();
    type(*saver, "last words");
    advance(500ms);
    saver.reset();
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    EXPECT_NE(task_test::body_text(service.requests("PATCH", "/p/acme/tasks/t1")[0]).find("last words"),
              std::string::npos);
}

// The failed text is still the user's: the panel going away sends it once more, but a save
// still on its way with the same text is not doubled, and a saved text is not sent again.
TEST_F(SaverTest, ClosingAfterAFailedSaveSendsTheTextAgain) {
    service.set("PATCH", "/p/acme/tasks/t1", Service::fail(500, "down"));
    service.on("PATCH", "/p/acme/tasks/t1", Service::ok({{"task", Service::task_json("t1", "Fix the login")}}));
    auto saver = make_saver();
    type(*saver, "unsaved draft");
    {
        StderrCapture err;
        saver->on_event(rich_text::RichEditorEvent::Blur);
        ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    }
    // A re-send waits for the quiet time; closing does not wait for it.
    EXPECT_TRUE(saver->timer_pending());
    saver.reset();
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    const auto posts = service.requests("PATCH", "/p/acme/tasks/t1");
    EXPECT_EQ(posts[0].body, posts[1].body);
    EXPECT_NE(task_test::body_text(posts[1]).find("unsaved draft"), std::string::npos);
}

TEST_F(SaverTest, ClosingSendsNothingTwice) {
    // Saved before closing: nothing to send.
    auto saver = make_saver();
    type(*saver, "kept");
    saver->on_event(rich_text::RichEditorEvent::Blur);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 1));
    ASSERT_TRUE(wait_until(
        [&] { return sdk::json_equal(editor.baseline, rich_text::RichDocument::to_json(editor.document.blocks)); }, 10s));
    saver.reset();
    settle(200ms);
    EXPECT_EQ(patches(), 1u);

    // Closed while the same text is on its way: it goes once.
    service.set("PATCH", "/p/acme/tasks/t1",
                Service::ok({{"task", Service::task_json("t1", "Fix the login")}}).after(std::chrono::milliseconds(300)));
    saver = make_saver();
    type(*saver, " more");
    saver->on_event(rich_text::RichEditorEvent::Submit);
    saver.reset();
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    settle(600ms);
    EXPECT_EQ(patches(), 2u);
}

// A save on its way, then an undo back to the saved text, then a blur: the server is about to
// hold the undone text, so the restored one goes too, and the baseline ends on it.
TEST_F(SaverTest, UndoingBackToTheSavedTextWhileASaveIsOutSendsIt) {
    service.set("PATCH", "/p/acme/tasks/t1",
                Service::ok({{"task", Service::task_json("t1", "Fix the login")}}).after(std::chrono::milliseconds(300)));
    auto saver = make_saver();
    const auto saved = editor.document;
    const auto before = editor.baseline;
    type(*saver, "abc");
    saver->on_event(rich_text::RichEditorEvent::Blur);
    editor.document = saved;
    saver->on_event(rich_text::RichEditorEvent::Changed);
    saver->on_event(rich_text::RichEditorEvent::Blur);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
    // Both answers are held back alike, so the two requests may be recorded in either order.
    const auto posts = service.requests("PATCH", "/p/acme/tasks/t1");
    ASSERT_EQ(posts.size(), 2u);
    std::vector<Json> sent_docs;
    for (const auto& post : posts) sent_docs.push_back(Json::parse(task_test::body_text(post))["body_doc"]);
    EXPECT_NE(sent_docs[0], sent_docs[1]);
    EXPECT_TRUE(sent_docs[0] == before || sent_docs[1] == before);
    // The answer to "abc" comes first and is overtaken: the baseline stays on the later text.
    ASSERT_TRUE(wait_until([&] { return !saver->saving(); }, 10s));
    settle(400ms);
    EXPECT_EQ(editor.baseline, before);
    EXPECT_EQ(patches(), 2u);
}

// The server takes "abc" and refuses the undone "ab" sent after it: it holds "abc" while the
// user sees "ab", so "ab" goes again after the quiet time with no blur, whichever answer the
// service holds back. Refused again, it waits for the next blur rather than looping.
TEST_F(SaverTest, AFailedSaveAfterAnOvertakenOneThatWasTakenIsSentAgain) {
    for (const bool abc_held_back : {true, false}) {
        SCOPED_TRACE(abc_held_back ? "\"ab\" refused before \"abc\" is answered" : "\"abc\" answered first");
        editor.set_content(std::nullopt, "ab");
        editor.document.selection = rich_text::Selection::caret({0, 2});
        notices.clear();
        const std::size_t before = patches();
        service.set_fallback([abc_held_back](const test_support::RecordedRequest& request)
                                 -> std::optional<test_support::Reply> {
            if (request.method != "PATCH") return std::nullopt;
            const auto held = std::chrono::milliseconds(400);
            if (request.body.contains("abc")) {
                auto reply = Service::ok({{"task", Service::task_json("t1", "Fix the login")}});
                return abc_held_back ? reply.after(held) : reply;
            }
            auto reply = Service::fail(500, "down");
            return abc_held_back ? reply : reply.after(held);
        });
        auto saver = make_saver();
        // The baseline when the refusal of "ab" comes: "abc" once that one has been answered.
        std::vector<Json> at_refusal;
        QObject scope;
        QObject::connect(detail.get(), &TaskDetail::notice_raised, &scope,
                         [&](TaskDetailNotice) { at_refusal.push_back(editor.baseline); });
        const auto saved = editor.document;
        type(*saver, "c");
        const Json abc = rich_text::RichDocument::to_json(editor.document.blocks);
        saver->on_event(rich_text::RichEditorEvent::Blur);
        editor.document = saved;
        saver->on_event(rich_text::RichEditorEvent::Changed);
        {
            StderrCapture err;
            saver->on_event(rich_text::RichEditorEvent::Blur);
            ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", before + 2));
            ASSERT_TRUE(wait_until([&] { return !saver->saving() && notices.size() == 1; }, 10s));
        }
        const Json ab = rich_text::RichDocument::to_json(editor.document.blocks);
        ASSERT_EQ(at_refusal.size(), 1u);
        EXPECT_EQ(at_refusal[0], abc_held_back ? ab : abc);
        EXPECT_EQ(editor.baseline, abc);
        // Nothing is out: "ab" goes again once the quiet time has passed, with no blur.
        ASSERT_TRUE(saver->timer_pending());
        {
            StderrCapture err;
            advance(task::DescriptionSaver::quiet_time);
            ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", before + 3));
            ASSERT_TRUE(wait_until([&] { return !saver->saving() && notices.size() == 2; }, 10s));
        }
        const auto posts = service.requests("PATCH", "/p/acme/tasks/t1");
        EXPECT_EQ(Json::parse(task_test::body_text(posts[before + 2]))["body_doc"], ab);
        // Refused once more: no loop of re-sends; the next blur sends it.
        EXPECT_FALSE(saver->timer_pending());
        advance(task::DescriptionSaver::quiet_time);
        settle(200ms);
        EXPECT_EQ(patches(), before + 3);
        service.set_fallback({});
        saver->on_event(rich_text::RichEditorEvent::Blur);
        ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", before + 4));
        const auto last = Json::parse(task_test::body_text(service.requests("PATCH", "/p/acme/tasks/t1")[before + 3]));
        EXPECT_EQ(last["body_doc"], ab);
        ASSERT_TRUE(wait_until([&] { return !saver->saving(); }, 10s));
        EXPECT_EQ(editor.baseline, ab);
        EXPECT_FALSE(saver->timer_pending());
        saver.reset();
        settle(100ms);
        EXPECT_EQ(patches(), before + 4);
    }
}

// Two saves out at once, "abc" and then the undone "ab": the server holds the text of the
// latest save it took in the order they were sent, whatever order the answers come in. The
// baseline follows it, and the next flush sends "ab" exactly when the server holds "abc".
TEST_F(SaverTest, TheBaselineFollowsTheLatestSaveTakenBySendOrder) {
    struct Case {
        const char* name;
        bool abc_taken;
        bool ab_taken;
        bool ab_answered_first;
        bool server_holds_abc;
    };
    const Case cases[] = {
        {"both taken, in order", true, true, false, false},
        {"both taken, ab answered first", true, true, true, false},
        {"abc taken, ab refused after it", true, false, false, true},
        {"abc taken, ab refused before it", true, false, true, true},
        {"abc refused, ab taken after it", false, true, false, false},
        {"abc refused, ab taken before it", false, true, true, false},
        {"both refused, in order", false, false, false, false},
        {"both refused, ab answered first", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.set_content(std::nullopt, "ab");
        editor.document.selection = rich_text::Selection::caret({0, 2});
        const auto ab = editor.baseline;
        struct Sent {
            Json document;
            std::function<void(bool)> done;
        };
        std::vector<Sent> sent;
        auto manual = std::make_unique<ManualTimer>(now);
        timer = manual.get();
        task::DescriptionSaver saver(detail.get(), &editor, {}, std::move(manual),
                                     [&](Json document, std::function<void(bool)> done) {
                                         sent.push_back({std::move(document), std::move(done)});
                                     });
        const auto saved = editor.document;
        type(saver, "c");
        const auto abc = rich_text::RichDocument::to_json(editor.document.blocks);
        saver.on_event(rich_text::RichEditorEvent::Blur);
        editor.document = saved;
        saver.on_event(rich_text::RichEditorEvent::Changed);
        saver.on_event(rich_text::RichEditorEvent::Blur);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].document, abc);
        EXPECT_EQ(sent[1].document, ab);
        if (c.ab_answered_first) {
            sent[1].done(c.ab_taken);
            sent[0].done(c.abc_taken);
        } else {
            sent[0].done(c.abc_taken);
            sent[1].done(c.ab_taken);
        }
        EXPECT_FALSE(saver.saving());
        EXPECT_EQ(editor.baseline, c.server_holds_abc ? abc : ab);
        // With no blur nor change, "ab" goes again after the quiet time exactly when the server
        // holds "abc".
        EXPECT_EQ(saver.timer_pending(), c.server_holds_abc);
        advance(task::DescriptionSaver::quiet_time);
        ASSERT_EQ(sent.size(), c.server_holds_abc ? 3u : 2u);
        if (c.server_holds_abc) {
            EXPECT_EQ(sent[2].document, ab);
            // Refused again: it is not repeated on its own, but the next blur sends it.
            sent[2].done(false);
            EXPECT_FALSE(saver.timer_pending());
            advance(task::DescriptionSaver::quiet_time);
            ASSERT_EQ(sent.size(), 3u);
            saver.on_event(rich_text::RichEditorEvent::Blur);
            ASSERT_EQ(sent.size(), 4u);
            EXPECT_EQ(sent[3].document, ab);
            sent[3].done(true);
            EXPECT_EQ(editor.baseline, ab);
            EXPECT_FALSE(saver.timer_pending());
        }
        saver.on_event(rich_text::RichEditorEvent::Blur);
        EXPECT_EQ(sent.size(), c.server_holds_abc ? 4u : 2u);
    }
}

// A text the user changes while its save is out: each answer that leaves the document unsaved
// and nothing on its way starts the quiet time again, whichever order the answers come in; an
// answer while another save is out waits for that one.
TEST_F(SaverTest, AnAnswerLeavingTheDocumentUnsavedSendsItAgainOnceNothingIsOut) {
    struct Case {
        const char* name;
        bool first_taken;
        bool second_taken;
        bool second_answered_first;
        bool sent_again;
    };
    const Case cases[] = {
        {"both taken", true, true, false, false},
        {"both taken, crossing", true, true, true, false},
        {"the later refused", true, false, false, true},
        {"the later refused, crossing", true, false, true, true},
        {"the earlier refused", false, true, false, false},
        {"the earlier refused, crossing", false, true, true, false},
        {"both refused", false, false, false, true},
        {"both refused, crossing", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.set_content(std::nullopt, "");
        std::vector<std::pair<Json, std::function<void(bool)>>> sent;
        auto manual = std::make_unique<ManualTimer>(now);
        timer = manual.get();
        task::DescriptionSaver saver(detail.get(), &editor, {}, std::move(manual),
                                     [&](Json document, std::function<void(bool)> done) {
                                         sent.emplace_back(std::move(document), std::move(done));
                                     });
        type(saver, "one");
        saver.on_event(rich_text::RichEditorEvent::Blur);
        type(saver, " two");
        advance(task::DescriptionSaver::quiet_time);
        ASSERT_EQ(sent.size(), 2u);
        const Json latest = rich_text::RichDocument::to_json(editor.document.blocks);
        EXPECT_EQ(sent[1].first, latest);
        sent[c.second_answered_first ? 1 : 0].second(c.second_answered_first ? c.second_taken : c.first_taken);
        EXPECT_FALSE(saver.timer_pending());
        sent[c.second_answered_first ? 0 : 1].second(c.second_answered_first ? c.first_taken : c.second_taken);
        EXPECT_EQ(saver.timer_pending(), c.sent_again);
        advance(task::DescriptionSaver::quiet_time);
        ASSERT_EQ(sent.size(), c.sent_again ? 3u : 2u);
        if (c.sent_again) {
            EXPECT_EQ(sent[2].first, latest);
            sent[2].second(true);
        }
        EXPECT_EQ(editor.baseline, latest);
        EXPECT_FALSE(saver.timer_pending());
    }
}

// ------------------------------------------------------------------------------------------
// Attachments

Json attachment(const std::string& id, const std::optional<std::string>& comment_id = std::nullopt) {
    Json a{{"id", id},     {"task_id", "t1"}, {"kind", "file"}, {"filename", id + ".txt"},
           {"mime", "text/plain"}, {"size", 3}, {"url", "https://files.example.org/" + id}};
    if (comment_id) a["comment_id"] = *comment_id;
    return a;
}

// Kept drafts follow the order the saves were sent in, whatever order their answers come in.
TEST(DescriptionDrafts, ALaterSaveTakenOrKeptWins) {
    using namespace description::drafts;
    const Json base{{"type", "doc"}, {"n", 0}};
    const Json older{{"type", "doc"}, {"n", 1}}, newer{{"type", "doc"}, {"n", 2}};
    const auto draft = [&base](const Json& document) { return std::optional<Draft>(Draft{base, document}); };
    // A later failure replaces an earlier one; an earlier one coming after changes nothing.
    keep("u1", "acme", "d1", 11, *draft(older));
    keep("u1", "acme", "d1", 12, *draft(newer));
    keep("u1", "acme", "d1", 10, *draft(older));
    EXPECT_EQ(take("u1", "acme", "d1"), draft(newer));
    EXPECT_EQ(take("u1", "acme", "d1"), std::nullopt);
    // A later save the server took makes the draft stale; a failure older than it is not kept.
    keep("u1", "acme", "d2", 21, *draft(older));
    taken("u1", "acme", "d2", 20);
    taken("u1", "acme", "d2", 22);
    EXPECT_EQ(take("u1", "acme", "d2"), std::nullopt);
    taken("u1", "acme", "d3", 31);
    keep("u1", "acme", "d3", 30, *draft(older));
    EXPECT_EQ(take("u1", "acme", "d3"), std::nullopt);
    // Tasks of other projects keep their own.
    keep("u1", "other", "d1", 40, *draft(older));
    EXPECT_EQ(take("u1", "acme", "d1"), std::nullopt);
    EXPECT_EQ(take("u1", "other", "d1"), draft(older));
}

// A draft is its user's: another account opening the task finds none, and a change of the
// session drops the drafts of whoever is no longer signed in.
TEST(DescriptionDrafts, BelongToTheUserWhoTypedThem) {
    using namespace description::drafts;
    const Json base{{"type", "doc"}, {"n", 0}}, typed{{"type", "doc"}, {"n", 1}};
    keep("u1", "acme", "t1", 50, Draft{base, typed});
    EXPECT_EQ(take("u2", "acme", "t1"), std::nullopt);
    EXPECT_EQ(take("u1", "acme", "t1"), std::optional<Draft>(Draft{base, typed}));

    keep("u1", "acme", "t1", 51, Draft{base, typed});
    keep("u2", "acme", "t2", 52, Draft{base, typed});
    keep_only("u2");
    EXPECT_EQ(take("u1", "acme", "t1"), std::nullopt);
    EXPECT_EQ(take("u2", "acme", "t2"), std::optional<Draft>(Draft{base, typed}));
    keep("u2", "acme", "t2", 53, Draft{base, typed});
    keep_only(std::nullopt);
    EXPECT_EQ(take("u2", "acme", "t2"), std::nullopt);
}

TEST_F(SaverTest, AttachmentEventsReachTheListAndTheComments) {
    Json with_files = Service::comment_json("c1");
    with_files["attachments"] = Json::array({attachment("f1", "c1")});
    Json also_holds = Service::comment_json("c2");
    also_holds["attachments"] = Json::array({attachment("f1", "c2")});
    service.answer_load(Service::task_json("t1", "T"),
                        Json::array({Service::comment_json("c0"), with_files, also_holds}));
    detail->reload();
    ASSERT_TRUE(wait_until([&] { return detail->comments().size() == 3; }, 10s));

    task::AttachmentList files;
    // Before the list is loaded, a task file is dropped (the load brings it).
    EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskAttachmentCreated", {{"attachment", attachment("a0")}}));
    EXPECT_EQ(files.count(), 0);
    files.set_loaded({});
    EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskAttachmentCreated", {{"attachment", attachment("a1")}}));
    EXPECT_EQ(files.count(), 1);

    // A comment without a list gets one; an unknown comment changes nothing.
    EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskAttachmentUpdated",
                                           {{"attachment", attachment("f2", "c0")}}));
    ASSERT_TRUE(detail->comments()[0].attachments);
    EXPECT_EQ(detail->comments()[0].attachments->size(), 1u);

    // Deleted from the list and from the first comment that holds it only.
    EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskAttachmentDeleted", {{"id", "f1"}}));
    EXPECT_TRUE(detail->comments()[1].attachments->empty());
    EXPECT_EQ(detail->comments()[2].attachments->size(), 1u);

    const auto error = task::on_attachment_event(*detail, files, "TaskAttachmentCreated", {{"attachment", {{"id", 1}}}});
    ASSERT_TRUE(error);
    EXPECT_EQ(files.count(), 1);
    // A deletion that names no file (its id missing, no string, or empty) is no decoding
    // failure: nothing is reported, removed or announced.
    int comment_changes = 0;
    QObject::connect(detail.get(), &task::TaskDetail::comments_changed, [&] { ++comment_changes; });
    for (const Json& bad : {Json::object(), Json{{"id", 7}}, Json{{"id", ""}}, Json::array()})
        EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskAttachmentDeleted", bad)) << bad.dump();
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(detail->comments()[0].attachments->size(), 1u);
    EXPECT_EQ(detail->comments()[2].attachments->size(), 1u);
    EXPECT_EQ(comment_changes, 0);
    EXPECT_FALSE(task::on_attachment_event(*detail, files, "TaskUpdated", Json::object()));
}

}  // namespace
