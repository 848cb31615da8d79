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
    EXPECT_FALSE(saver->timer_pending());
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
// user sees "ab", so the next blur sends "ab" again, whichever answer came first.
TEST_F(SaverTest, AFailedSaveAfterAnOvertakenOneThatWasTakenIsSentAgain) {
    editor.set_content(std::nullopt, "ab");
    editor.document.selection = rich_text::Selection::caret({0, 2});
    service.set_fallback([](const test_support::RecordedRequest& request) -> std::optional<test_support::Reply> {
        if (request.method != "PATCH") return std::nullopt;
        if (request.body.contains("abc")) return Service::ok({{"task", Service::task_json("t1", "Fix the login")}});
        return Service::fail(500, "down");
    });
    auto saver = make_saver();
    const auto saved = editor.document;
    type(*saver, "c");
    saver->on_event(rich_text::RichEditorEvent::Blur);
    editor.document = saved;
    saver->on_event(rich_text::RichEditorEvent::Changed);
    {
        StderrCapture err;
        saver->on_event(rich_text::RichEditorEvent::Blur);
        ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 2));
        ASSERT_TRUE(wait_until([&] { return !saver->saving() && notices.size() == 1; }, 10s));
    }
    EXPECT_FALSE(sdk::json_equal(editor.baseline, rich_text::RichDocument::to_json(editor.document.blocks)));
    saver->on_event(rich_text::RichEditorEvent::Blur);
    ASSERT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/t1", 3));
    const auto last = Json::parse(task_test::body_text(service.requests("PATCH", "/p/acme/tasks/t1")[2]));
    EXPECT_EQ(last["body_doc"], rich_text::RichDocument::to_json(editor.document.blocks));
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
        saver.on_event(rich_text::RichEditorEvent::Blur);
        ASSERT_EQ(sent.size(), c.server_holds_abc ? 3u : 2u);
        if (c.server_holds_abc) {
            EXPECT_EQ(sent[2].document, ab);
            sent[2].done(true);
            EXPECT_EQ(editor.baseline, ab);
            saver.on_event(rich_text::RichEditorEvent::Blur);
            EXPECT_EQ(sent.size(), 3u);
        }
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
    const Json older{{"type", "doc"}, {"n", 1}}, newer{{"type", "doc"}, {"n", 2}};
    // A later failure replaces an earlier one; an earlier one coming after changes nothing.
    keep("acme", "d1", 11, older);
    keep("acme", "d1", 12, newer);
    keep("acme", "d1", 10, older);
    EXPECT_EQ(take("acme", "d1"), std::optional<Json>(newer));
    EXPECT_EQ(take("acme", "d1"), std::nullopt);
    // A later save the server took makes the draft stale; a failure older than it is not kept.
    keep("acme", "d2", 21, older);
    taken("acme", "d2", 20);
    taken("acme", "d2", 22);
    EXPECT_EQ(take("acme", "d2"), std::nullopt);
    taken("acme", "d3", 31);
    keep("acme", "d3", 30, older);
    EXPECT_EQ(take("acme", "d3"), std::nullopt);
    // Tasks of other projects keep their own.
    keep("other", "d1", 40, older);
    EXPECT_EQ(take("acme", "d1"), std::nullopt);
    EXPECT_EQ(take("other", "d1"), std::optional<Json>(older));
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
