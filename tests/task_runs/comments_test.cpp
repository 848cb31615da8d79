// The comment operations against a scripted service: the bodies sent, what the list shows before
// and after each answer, rollbacks, and the composer that keeps its text until the answer.

#include <gtest/gtest.h>

#include "i18n.h"
#include "kit/layers.h"
#include "realtime/hub.h"
#include "realtime/values.h"
#include "rich_text/model.h"
#include "sdk/record_table.h"
#include "task/comment_actions.h"
#include "task/model.h"
#include "task_detail/fixture.h"

using namespace std::chrono_literals;
using task::TaskDetail;
using task::TaskDetailNotice;
using task_test::Json;
using task_test::Service;
using task_test::StderrCapture;
using test_support::wait_until;

namespace {

// The condition never comes true, so the wait uses up its whole time. Tests call this before
// asserting that something did not happen, since an absence gives no event to wait for.
void settle(std::chrono::milliseconds time = 300ms) { wait_until([] { return false; }, time); }

// Builds a document of one paragraph holding one text node. Both content values are arrays of a
// single object, hence the extra braces. The tests dump this same value into the expected request
// body, so it must stay equal to what they pass to the operation.
Json doc(const std::string& text) {
    return {{"type", "doc"}, {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
}

// Wraps a comment the way the service answers a create or an edit, under a "comment" key. The body
// differs from the one sent wherever a test must tell the service's copy from the local one.
Json answered(const std::string& id, const std::string& body) {
    Json comment = Service::comment_json(id);
    comment["body"] = body;
    return {{"comment", comment}};
}

// Each test gets its own service, hub and list of notices. The model is a local of the test body,
// so it is destroyed before these members, which it and its notice handler refer to.
class CommentActionsTest : public testing::Test {
protected:
    // The answers have to be scripted before the model is built, because the model is then awaited
    // without any further request from the test. The comments appear in the order of the given
    // ids.
    std::unique_ptr<TaskDetail> open_with(const std::vector<std::string>& comment_ids) {
        Json comments = Json::array();
        for (const auto& id : comment_ids) comments.push_back(Service::comment_json(id));
        service.answer_load(Service::task_json("t1", "T"), comments);
        auto detail = std::make_unique<TaskDetail>(service.api, "acme", "t1", "p1", std::nullopt,
                                                   task::TaskDetailOptions{&hub});
        // Connected before the wait, so a notice raised while loading is recorded too and would
        // upset a later check that there are none.
        QObject::connect(detail.get(), &TaskDetail::notice_raised, [this](TaskDetailNotice n) { notices.push_back(n); });
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one. After a timeout the failure is recorded and the model is
        // still handed back.
        EXPECT_TRUE(wait_until([&] { return detail->is_loaded(); }, 10s));
        return detail;
    }
    // Comparing the ids in list order catches a lost, doubled or misplaced comment in one check.
    static std::vector<std::string> ids(const TaskDetail& detail) {
        std::vector<std::string> out;
        for (const auto& c : detail.comments()) out.push_back(c.id);
        return out;
    }
    // Plays a realtime event by emitting the hub's signal directly, on the channel of project p1,
    // the one the model is opened with. Tests look at the list right after this call, so they rely
    // on the event being handled during the emit.
    void message(const std::string& event, Json data) {
        Q_EMIT hub.event(realtime::RealtimeEvent(
            realtime::RealtimeEvent::Message{"presence-projects.p1", event, std::move(data)}));
    }

    Service service;
    realtime::Realtime hub;
    // Shared by every model a test opens, so tests that loop over cases clear it at the start of
    // each pass.
    std::vector<TaskDetailNotice> notices;
};

TEST_F(CommentActionsTest, SendAlwaysCarriesTheParentKey) {
    auto detail = open_with({"c1"});
    service.set("POST", "/p/acme/tasks/t1/comments", Service::ok(answered("c2", "hi")));
    std::vector<bool> done;
    // Collecting the results in a vector, not a flag, makes a second call of the callback visible
    // as an extra element.
    comment_actions::send(*detail, doc("hi"), std::nullopt, [&](bool ok) { done.push_back(ok); });
    EXPECT_EQ(ids(*detail), std::vector<std::string>{"c1"});  // nothing before the answer
    ASSERT_TRUE(wait_until([&] { return done.size() == 1; }, 10s));
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(ids(*detail), (std::vector<std::string>{"c1", "c2"}));

    // Replaces the answer for the same path, so the reply comes back as c3. The requests already
    // recorded stay, which is why two posts are expected below.
    service.set("POST", "/p/acme/tasks/t1/comments", Service::ok(answered("c3", "re")));
    comment_actions::send(*detail, doc("re"), std::string("c1"), [&](bool ok) { done.push_back(ok); });
    ASSERT_TRUE(wait_until([&] { return done.size() == 2; }, 10s));
    const auto posts = service.requests("POST", "/p/acme/tasks/t1/comments");
    ASSERT_EQ(posts.size(), 2u);
    // The whole body is compared as text: a top-level comment must carry parent_id as an explicit
    // null, not leave the key out, and nothing else may be sent along.
    EXPECT_EQ(task_test::body_text(posts[0]), R"({"body_doc":)" + doc("hi").dump() + R"(,"parent_id":null})");
    EXPECT_EQ(task_test::body_text(posts[1]), R"({"body_doc":)" + doc("re").dump() + R"(,"parent_id":"c1"})");
    EXPECT_TRUE(notices.empty());
}

TEST_F(CommentActionsTest, AFailedSendLeavesTheListAndSaysSo) {
    auto detail = open_with({"c1"});
    struct Case {
        const char* name;
        test_support::Reply reply;
        // Compared as a prefix. The refused case spells out the full line with its newline, while
        // the decode case fixes just the beginning and leaves the decoder's own wording open.
        std::string line;
    };
    // Two ways to fail: the service refuses with a status, or it answers with success but without
    // the "comment" member. Both must end the same way for the caller.
    const std::vector<Case> cases = {
        {"refused", Service::fail(422, "too long"), "send a comment: 422 Unprocessable Entity: too long\n"},
        {"no_comment_member", Service::ok({{"id", "c9"}}), "send a comment: decode"},
    };
    // One model serves both cases, so the second also shows that a failed send does not block the
    // next one.
    for (const auto& c : cases) {
        notices.clear();
        service.set("POST", "/p/acme/tasks/t1/comments", c.reply);
        // Capturing has to start before the send, or the line written for the failure could be
        // missed.
        StderrCapture err;
        std::vector<bool> done;
        comment_actions::send(*detail, doc("x"), std::nullopt, [&](bool ok) { done.push_back(ok); });
        ASSERT_TRUE(wait_until([&] { return !done.empty(); }, 10s)) << c.name;
        EXPECT_EQ(done, std::vector<bool>{false}) << c.name;
        EXPECT_EQ(ids(*detail), std::vector<std::string>{"c1"}) << c.name;
        EXPECT_EQ(notices, std::vector<TaskDetailNotice>{TaskDetailNotice::SaveFailed}) << c.name;
        EXPECT_EQ(err.text().substr(0, c.line.size()), c.line) << c.name;
    }
}

TEST_F(CommentActionsTest, TheAnswerAndTheEventOfOneCommentGiveOneEntryInEitherOrder) {
    // A fresh model for each order, because the first pass leaves c2 in its list.
    for (const bool event_first : {false, true}) {
        auto detail = open_with({"c1"});
        // The 300ms delay leaves room for the event to be handled before the answer when
        // event_first is true.
        service.set("POST", "/p/acme/tasks/t1/comments", Service::ok(answered("c2", "from answer")).after(300ms));
        bool done = false;
        comment_actions::send(*detail, doc("x"), std::nullopt, [&](bool) { done = true; });
        Json event = Service::comment_json("c2");
        event["body"] = "from event";
        if (event_first) message("TaskCommentCreated", {{"comment", event}});
        ASSERT_TRUE(wait_until([&] { return done; }, 10s));
        if (!event_first) message("TaskCommentCreated", {{"comment", event}});
        EXPECT_EQ(ids(*detail), (std::vector<std::string>{"c1", "c2"})) << event_first;
        // Whichever copy arrives last replaces the earlier one in place. With the event first, the
        // answer comes later and its body stays; with the answer first, the event's body does.
        EXPECT_EQ(detail->comments()[1].body, event_first ? "from answer" : "from event");
    }
}

TEST_F(CommentActionsTest, AnEditShowsAtOnceAndTakesTheServersCopy) {
    auto detail = open_with({"c1", "c2"});
    // The delay keeps the request open while the checks right after the edit look at the local
    // text.
    service.set("PATCH", "/p/acme/tasks/t1/comments/c1", Service::ok(answered("c1", "server text")).after(200ms));
    bool done = false;
    // The edit takes both the document and its plain text: the text becomes the body shown at
    // once, the document is what is sent.
    comment_actions::edit(*detail, "c1", doc("mine"), "mine", [&](bool ok) { done = ok; });
    EXPECT_EQ(detail->comments()[0].body, "mine");
    // ASSERT, because the next line dereferences the document.
    ASSERT_TRUE(detail->comments()[0].body_doc);
    EXPECT_EQ(detail->comments()[0].body_doc->at("type"), "doc");
    ASSERT_TRUE(wait_until([&] { return done; }, 10s));
    EXPECT_EQ(detail->comments()[0].body, "server text");
    // The answer replaces the comment where it stands; it is neither moved nor added a second
    // time.
    EXPECT_EQ(ids(*detail), (std::vector<std::string>{"c1", "c2"}));
    const auto patches = service.requests("PATCH", "/p/acme/tasks/t1/comments/c1");
    ASSERT_EQ(patches.size(), 1u);
    // The plain text does not travel as a field of its own; the body holds the document alone.
    EXPECT_EQ(task_test::body_text(patches[0]), R"({"body_doc":)" + doc("mine").dump() + "}");
}

TEST_F(CommentActionsTest, AFailedEditPutsTheCommentBack) {
    auto detail = open_with({"c1"});
    service.set("PATCH", "/p/acme/tasks/t1/comments/c1", Service::fail(403, "not yours"));
    StderrCapture err;
    // An optional tells a callback that has not run from one that ran with false.
    std::optional<bool> done;
    comment_actions::edit(*detail, "c1", doc("mine"), "mine", [&](bool ok) { done = ok; });
    ASSERT_TRUE(wait_until([&] { return done.has_value(); }, 10s));
    EXPECT_FALSE(*done);
    // The rollback restores the whole comment as it was loaded: the old body, and no document,
    // although the edit had set one.
    EXPECT_EQ(detail->comments()[0].body, "text c1");
    EXPECT_FALSE(detail->comments()[0].body_doc);
    EXPECT_EQ(notices, std::vector<TaskDetailNotice>{TaskDetailNotice::SaveFailed});
    EXPECT_EQ(err.text(), "edit a comment: 403 Forbidden: not yours\n");
}

TEST_F(CommentActionsTest, ADeleteGoesAtOnceAndAFailurePutsItBackClamped) {
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        std::string deleted;
        // Ids that realtime events delete while the request is still open, so the remembered
        // position may lie past the end of the list when the failure arrives.
        std::vector<std::string> removed_meanwhile;
        std::vector<std::string> after;
        // The deleted comment comes back through realtime before the failure (created or updated).
        const char* back_meanwhile = nullptr;
    };
    // In the clamped case c3 leaves index 2, then c1 and c2 go as well, so index 2 is cut to 0 and
    // the list is just c3. In the last two cases the event has already appended the comment at the
    // end; the rollback must then insert nothing, or the id would appear twice.
    const std::vector<Case> cases = {
        {"last_back_at_the_end", {"c1", "c2", "c3"}, "c3", {}, {"c1", "c2", "c3"}},
        {"middle_back_in_place", {"c1", "c2", "c3"}, "c2", {}, {"c1", "c2", "c3"}},
        {"clamped_after_others_left", {"c1", "c2", "c3"}, "c3", {"c1", "c2"}, {"c3"}},
        {"created_again_meanwhile", {"c1", "c2", "c3"}, "c1", {}, {"c2", "c3", "c1"}, "TaskCommentCreated"},
        {"updated_meanwhile", {"c1", "c2", "c3"}, "c2", {}, {"c1", "c3", "c2"}, "TaskCommentUpdated"},
    };
    for (const auto& c : cases) {
        notices.clear();
        auto detail = open_with(c.comments);
        // The failure is held back for 300ms so that the immediate removal can be checked and the
        // events played before it arrives.
        service.set("DELETE", "/p/acme/tasks/t1/comments/" + c.deleted, Service::fail(500, "down").after(300ms));
        StderrCapture err;
        comment_actions::delete_(*detail, c.deleted);
        auto expected_now = c.comments;
        std::erase(expected_now, c.deleted);
        EXPECT_EQ(ids(*detail), expected_now) << c.name;
        for (const auto& id : c.removed_meanwhile) message("TaskCommentDeleted", {{"id", id}, {"task_id", "t1"}});
        if (c.back_meanwhile) {
            auto back = Service::comment_json(c.deleted);
            back["body"] = "newer";
            message(c.back_meanwhile, {{"comment", back}});
        }
        // Deleting takes no callback, so the notice is the sign that the failure was handled. The
        // list is checked straight after, so the rollback must be done by then.
        ASSERT_TRUE(wait_until([&] { return !notices.empty(); }, 10s)) << c.name;
        EXPECT_EQ(ids(*detail), c.after) << c.name;
        // The copy that came back is the one kept.
        if (c.back_meanwhile) {
            // In both cases with an event the returned comment stands last, so back() is the one
            // to check. "newer" shows that the copy saved at the deletion did not overwrite it.
            EXPECT_EQ(detail->comments().back().body, "newer") << c.name;
        }
        // A failed delete raises ActionFailed, while a failed send or edit raises SaveFailed.
        EXPECT_EQ(notices, std::vector<TaskDetailNotice>{TaskDetailNotice::ActionFailed}) << c.name;
        EXPECT_EQ(err.text(), "delete a comment: 500 Internal Server Error: down\n") << c.name;
    }
}

TEST_F(CommentActionsTest, ADeleteThatSucceedsStaysGone) {
    auto detail = open_with({"c1", "c2"});
    // A 204 without a body must count as success; nothing is there to decode.
    service.set("DELETE", "/p/acme/tasks/t1/comments/c1", test_support::Reply::empty(204));
    comment_actions::delete_(*detail, "c1");
    // Success gives no signal, so the test waits for the request to reach the service and then
    // leaves time for the answer to be handled.
    ASSERT_TRUE(service.wait_for("DELETE", "/p/acme/tasks/t1/comments/c1", 1));
    settle();
    EXPECT_EQ(ids(*detail), std::vector<std::string>{"c2"});
    EXPECT_TRUE(notices.empty());
}

TEST_F(CommentActionsTest, UnknownIdsSendNothing) {
    auto detail = open_with({"c1"});
    bool called = false;
    // An edit of an id not in the list does not run its callback at all, not even with false, so a
    // caller cannot wait for it.
    comment_actions::edit(*detail, "nope", doc("x"), "x", [&](bool) { called = true; });
    comment_actions::delete_(*detail, "nope");
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(service.count("PATCH", "/p/acme/tasks/t1/comments/nope"), 0u);
    EXPECT_EQ(service.count("DELETE", "/p/acme/tasks/t1/comments/nope"), 0u);
    EXPECT_EQ(ids(*detail), std::vector<std::string>{"c1"});
}

TEST_F(CommentActionsTest, AModelGoneBeforeTheAnswerDropsIt) {
    auto detail = open_with({"c1"});
    service.set("POST", "/p/acme/tasks/t1/comments", Service::fail(500, "down").after(200ms));
    StderrCapture err;
    bool called = false;
    comment_actions::send(*detail, doc("x"), std::nullopt, [&](bool) { called = true; });
    // The model must go after the request has reached the service but before its answer, which the
    // 200ms delay makes possible.
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks/t1/comments", 1));
    detail.reset();
    // Far longer than the answer's delay, so a late callback or error line would have shown up by
    // now.
    settle(1500ms);
    EXPECT_FALSE(called);
    EXPECT_EQ(err.text(), "");
}

// The composer: its text and targets stay, read-only, until the answer; a success empties them,
// a failure leaves them as they were.
TEST_F(CommentActionsTest, TheComposerKeepsItsTextUntilTheAnswer) {
    auto detail = open_with({"c1"});
    task::ComposerState state;
    // The id of this comment becomes the parent_id of the request.
    state.replying_to = detail->comments()[0];
    rich_text::RichDocument composer;
    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "keep me")};

    service.set("POST", "/p/acme/tasks/t1/comments", Service::fail(500, "down").after(200ms));
    std::vector<bool> answers;
    // True means that a request was started, not that the comment was saved; the outcome comes
    // through the callback.
    ASSERT_TRUE(task::submit_comment(*detail, state, composer, [&](bool ok) { answers.push_back(ok); }));
    EXPECT_TRUE(state.sending);
    // A second submit while the first waits sends nothing.
    EXPECT_FALSE(task::submit_comment(*detail, state, composer, [&](bool ok) { answers.push_back(ok); }));
    ASSERT_TRUE(wait_until([&] { return answers.size() == 1; }, 10s));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(state.sending);
    EXPECT_TRUE(state.replying_to);
    EXPECT_FALSE(task::composer_is_empty(composer));
    // Two submits, one request: the refused second one did not reach the service, and its callback
    // did not run either.
    EXPECT_EQ(service.count("POST", "/p/acme/tasks/t1/comments"), 1u);

    // The retry uses the same state and composer without refilling them, so it works only if the
    // failure left both as they were.
    service.set("POST", "/p/acme/tasks/t1/comments", Service::ok(answered("c2", "keep me")));
    ASSERT_TRUE(task::submit_comment(*detail, state, composer, [&](bool ok) { answers.push_back(ok); }));
    ASSERT_TRUE(wait_until([&] { return answers.size() == 2; }, 10s));
    EXPECT_TRUE(answers[1]);
    const auto posts = service.requests("POST", "/p/acme/tasks/t1/comments");
    ASSERT_EQ(posts.size(), 2u);
    // The failed request is in the list too, so index 1 is the retry. Its parent_id shows that the
    // reply target survived the failure.
    EXPECT_NE(task_test::body_text(posts[1]).find(R"("parent_id":"c1")"), std::string::npos);
}

TEST_F(CommentActionsTest, AnEmptyComposerSendsNothing) {
    auto detail = open_with({"c1"});
    task::ComposerState state;
    rich_text::RichDocument composer;
    // Whitespace counts as empty, and so do several blank paragraphs together; the number of
    // blocks does not make the composer full.
    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, " \t"),
                       rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "")};
    EXPECT_FALSE(task::submit_comment(*detail, state, composer, {}));
    EXPECT_FALSE(state.sending);
    settle(100ms);
    EXPECT_EQ(service.count("POST", "/p/acme/tasks/t1/comments"), 0u);
}

// The comment being rewritten was deleted meanwhile (elsewhere, or by a realtime event): the
// submit sends nothing, keeps the text and the target, and tells the user why.
TEST_F(CommentActionsTest, AnEditOfADeletedCommentKeepsTheTextAndSaysSo) {
    i18n::set_current_locale("en");
    // The toasts are one instance for the whole process. Those left by earlier tests are dismissed
    // first, as the check below expects exactly one.
    auto& toasts = kit::Toasts::instance();
    while (toasts.count() > 0) toasts.dismiss(toasts.at(0).id);
    auto detail = open_with({"c1", "c2"});
    task::ComposerState state;
    // Taken before the comment is erased, so the state keeps a target whose id is no longer in the
    // list.
    state.editing_comment = detail->comments()[0];
    detail->comments_for_update().erase(detail->comments_for_update().begin());
    // The list was changed directly, so the model has to be told to announce it.
    detail->notify_comments();
    rich_text::RichDocument composer;
    composer.blocks = {rich_text::Block::with_text(rich_text::BlockKind::Paragraph, "my rewrite")};

    bool answered_at_all = false;
    EXPECT_FALSE(task::submit_comment(*detail, state, composer, [&](bool) { answered_at_all = true; }));
    EXPECT_FALSE(state.sending);
    ASSERT_TRUE(state.editing_comment);
    EXPECT_EQ(state.editing_comment->id, "c1");
    EXPECT_FALSE(task::composer_is_empty(composer));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).text, QString::fromStdString(i18n::translate("task.comment_edit_gone")));
    EXPECT_EQ(toasts.at(0).kind, int(kit::Toasts::Kind::Warning));
    settle(100ms);
    EXPECT_FALSE(answered_at_all);
    EXPECT_EQ(service.count("PATCH", "/p/acme/tasks/t1/comments/c1"), 0u);
    // The edit must not turn into a new comment either, so posts are counted as well as patches.
    EXPECT_EQ(service.count("POST", "/p/acme/tasks/t1/comments"), 0u);
    while (toasts.count() > 0) toasts.dismiss(toasts.at(0).id);
}

}  // namespace
