// A task opened without the session's client (signed out meanwhile): its requests fail as
// reported errors instead of stopping the program.

#include <gtest/gtest.h>

#include <QObject>

#include "realtime/hub.h"
#include "task/model.h"
#include "task/reading.h"
#include "task_detail/fixture.h"

namespace {

using namespace std::chrono_literals;
using task::TaskDetail;
using task::TaskDetailNotice;
using task_test::StderrCapture;
using test_support::wait_until;

TEST(SessionGone, TheReadReportFailsWithoutSending) {
    StderrCapture err;
    QObject owner;
    std::optional<bool> reported;
    bool reloaded = false;
    reading::mark_read(nullptr, "acme", "t1", {"c1"}, &owner, [&](bool ok) { reported = ok; }, [&] { reloaded = true; });
    ASSERT_TRUE(wait_until([&] { return reported.has_value(); }, 10s));
    EXPECT_FALSE(*reported);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(err.text(), "mark a task's comments read: connection: no signed-in session\n");
}

TEST(SessionGone, StopAndRestartFailAsActions) {
    realtime::Realtime hub;
    TaskDetail detail(nullptr, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    ASSERT_TRUE(wait_until([&] { return detail.load_state().failed(); }, 10s));
    StderrCapture err;

    std::vector<TaskDetailNotice> notices;
    QObject::connect(&detail, &TaskDetail::notice_raised, [&](TaskDetailNotice notice) { notices.push_back(notice); });
    detail.stop_or_restart_run(std::string("r1"), true);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 1; }, 10s));
    detail.stop_or_restart_run(std::string("r1"), false);
    ASSERT_TRUE(wait_until([&] { return notices.size() == 2; }, 10s));
    EXPECT_EQ(notices, (std::vector{TaskDetailNotice::ActionFailed, TaskDetailNotice::ActionFailed}));
    EXPECT_EQ(err.text(), "stop a run: no signed-in session\n"
                          "restart a run: no signed-in session\n");
}

}  // namespace
