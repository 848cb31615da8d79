// A task opened without the session's client (signed out meanwhile): its requests fail as
// reported errors instead of stopping the program.

#include <gtest/gtest.h>

#include <QObject>

#include "i18n.h"
#include "kit/layers.h"
#include "realtime/hub.h"
#include "rich_text/model.h"
#include "sdk/record_table.h"
#include "task/comment_actions.h"
#include "task/model.h"
#include "task/reading.h"
#include "task_detail/fixture.h"

namespace {

using namespace std::chrono_literals;
using task::TaskDetail;
using task::TaskDetailNotice;
using task_test::StderrCapture;
using test_support::wait_until;

// Gives the text of each toast on record, in order, so comparing the whole list also catches a
// toast that should not be there.
QStringList toast_texts() {
    QStringList texts;
    for (const auto& toast : kit::Toasts::instance().records()) texts.append(toast.text);
    return texts;
}

// Takes the id of the front toast afresh each round, because every dismissal shifts the rest. The
// loop ends only if a dismissal lowers the count at once. The toast store is one shared instance,
// so leftovers would otherwise show up in the next test.
void clear_toasts() {
    while (kit::Toasts::instance().count() > 0) kit::Toasts::instance().dismiss(kit::Toasts::instance().at(0).id);
}

// A task without a client whose load failed, then filled by hand with comments c1 and c2.
class SessionGoneTask : public testing::Test {
protected:
    void SetUp() override {
        i18n::set_current_locale("en");
        clear_toasts();
        // The failing load has to finish before the task is filled by hand, or its result could
        // arrive on top of the comments applied below. If the wait times out, the fatal assertion
        // in SetUp keeps the test body from running.
        ASSERT_TRUE(wait_until([&] { return detail.load_state().failed(); }, 10s));
        TaskDetail::Loaded loaded;
        loaded.task.id = "t1";
        for (const char* id : {"c1", "c2"}) {
            sdk::TaskComment comment;
            comment.id = id;
            comment.task_id = "t1";
            comment.body = std::string("text ") + id;
            loaded.comments.push_back(comment);
        }
        detail.apply_loaded(std::move(loaded));
        // Connected last, so notices starts empty and the tests can wait for exact counts that
        // come from their own actions.
        QObject::connect(&detail, &TaskDetail::notice_raised, [this](TaskDetailNotice notice) { notices.push_back(notice); });
    }
    void TearDown() override { clear_toasts(); }

    // Keeps the list order, so a comment put back at the wrong position fails the comparison just
    // as a lost one does.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& comment : detail.comments()) out.push_back(comment.id);
        return out;
    }

    // Must stay declared above detail, which is given its address: members are destroyed in
    // reverse order, so the hub outlives the task.
    realtime::Realtime hub;
    TaskDetail detail{nullptr, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub}};
    std::vector<TaskDetailNotice> notices;
};

TEST(SessionGone, TheReadReportFailsWithoutSending) {
    StderrCapture err;
    QObject owner;
    // Empty until the callback runs, which lets the wait tell "no answer yet" from an answer of
    // false.
    std::optional<bool> reported;
    bool reloaded = false;
    reading::mark_read(nullptr, "acme", "t1", {"c1"}, &owner, [&](bool ok) { reported = ok; }, [&] { reloaded = true; });
    ASSERT_TRUE(wait_until([&] { return reported.has_value(); }, 10s));
    EXPECT_FALSE(*reported);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(err.text(), "mark a task's comments read: connection: no signed-in session\n");
}

// Reported and told: the user reads the action failure.
TEST(SessionGone, TheReadReportShowsTheFailureToast) {
    i18n::set_current_locale("en");
    clear_toasts();
    StderrCapture err;
    QObject owner;
    std::optional<bool> reported;
    reading::mark_read(nullptr, "acme", "t1", {"c1"}, &owner, [&](bool ok) { reported = ok; });
    ASSERT_TRUE(wait_until([&] { return reported.has_value(); }, 10s));
    EXPECT_EQ(toast_texts(), QStringList{QString::fromStdString(i18n::translate("task.action_failed"))});
    EXPECT_EQ(kit::Toasts::instance().at(0).kind, int(kit::Toasts::Kind::Error));
    // A plain TEST has no fixture TearDown, so the shared toast store is emptied here.
    clear_toasts();
}

// Each comment action fails as its error, with the same local effect as a failed request: a
// send adds nothing, an edit is put back, a delete puts the comment back at its place.
TEST_F(SessionGoneTask, CommentActionsFailAndPutTheListBack) {
    // Starts after SetUp has seen the load fail, so the text compared at the end holds only what
    // the actions below write.
    StderrCapture err;
    std::vector<bool> answers;
    comment_actions::send(detail, sdk::Json::object(), std::nullopt, [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    EXPECT_EQ(ids(), (std::vector<std::string>{"c1", "c2"}));

    comment_actions::edit(detail, "c1", sdk::Json::object(), "rewritten", [&](bool ok) { answers.push_back(ok); });
    // Checked before any waiting, so the edit must change the list within the call itself, with
    // the failure arriving later.
    EXPECT_EQ(detail.comments()[0].body, "rewritten");  // shown at once
    ASSERT_TRUE(wait_until([&] { return notices.size() == 2; }, 10s));
    EXPECT_EQ(detail.comments()[0].body, "text c1");

    // Deleting the first of two comments makes the position count: appending it again would give
    // c2, c1 instead of c1, c2.
    comment_actions::delete_(detail, "c1");
    EXPECT_EQ(ids(), std::vector<std::string>{"c2"});
    ASSERT_TRUE(wait_until([&] { return notices.size() == 3; }, 10s));
    EXPECT_EQ(ids(), (std::vector<std::string>{"c1", "c2"}));

    // Two answers for three actions: send and edit were given a callback, the delete was not.
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(notices, (std::vector{TaskDetailNotice::SaveFailed, TaskDetailNotice::SaveFailed, TaskDetailNotice::ActionFailed}));
    EXPECT_EQ(err.text(), "send a comment: no signed-in session\n"
                          "edit a comment: no signed-in session\n"
                          "delete a comment: no signed-in session\n");
}

TEST_F(SessionGoneTask, WakingAnAgentFailsAsAnAction) {
    StderrCapture err;
    detail.wake_agent(std::string("a1"));
    ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    EXPECT_EQ(notices, std::vector{TaskDetailNotice::ActionFailed});
    EXPECT_EQ(err.text(), "wake an agent: no signed-in session\n");
}

TEST(SessionGone, StopAndRestartFailAsActions) {
    realtime::Realtime hub;
    TaskDetail detail(nullptr, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    ASSERT_TRUE(wait_until([&] { return detail.load_state().failed(); }, 10s));
    // Created once the load has failed, so stderr output from the load stays out of the comparison
    // below.
    StderrCapture err;

    std::vector<TaskDetailNotice> notices;
    QObject::connect(&detail, &TaskDetail::notice_raised, [&](TaskDetailNotice notice) { notices.push_back(notice); });
    detail.stop_or_restart_run(std::string("r1"), true);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    // Runs only after the stop has raised its notice, which fixes the order of the two stderr
    // lines. The flag picks the action: true stops the run, false restarts it.
    detail.stop_or_restart_run(std::string("r1"), false);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 2; }, 10s));
    EXPECT_EQ(notices, (std::vector{TaskDetailNotice::ActionFailed, TaskDetailNotice::ActionFailed}));
    EXPECT_EQ(err.text(), "stop a run: no signed-in session\n"
                          "restart a run: no signed-in session\n");
}

}  // namespace
