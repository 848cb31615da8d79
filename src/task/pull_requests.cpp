/*
 * Runs the requests for linked pull requests as coroutines that nobody waits for. Each public
 * function does its immediate part, then starts a coroutine whose result goes to PullRequestChecks
 * for a status, or to TaskDetail for the rest. A state change and an unlink alter the task's
 * record before sending, while a merge leaves it alone until the answer. The panel may close
 * during a request, so the coroutines hold QPointers and test them after each wait before touching
 * either object.
 */
#include "task/pull_requests.h"

#include <algorithm>
#include <chrono>

#include <QPointer>

#include "bridge.h"
#include "sdk/api/task_pull_requests.h"
#include "task/model.h"
#include "view_failure.h"

namespace pull_requests {

namespace {

using Checks = QPointer<PullRequestChecks>;
using Detail = QPointer<task::TaskDetail>;

// Returns a copy, so callers can edit it or loop over it while the task's record is replaced. No
// task and no list both read as empty.
std::vector<sdk::TaskPullRequest> listed(const task::TaskDetail& detail) {
    const auto& task = detail.task();
    if (!task || !task->pull_requests) return {};
    return *task->pull_requests;
}

// The whole time since the epoch goes in as nanoseconds, with zero seconds: 1.5 s is passed as
// 1500000000.
sdk::Instant system_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return sdk::Instant::from_unix(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

// The parameters are taken by value because the coroutine outlives the caller's arguments. The
// detail is used only before the wait, so afterwards only checks has to be alive.
QCoro::Task<> ask_status(Detail detail, Checks checks, std::string id) {
    auto pending = bridge::spawn_network(&sdk::task_pull_requests::status, detail->api(), detail->project_slug(),
                                         detail->task_id(), id);
    auto result = co_await std::move(pending);
    if (!bridge::alive(checks)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("ask GitHub about a pull request")});
    } else if (*result) {
        // An answer without a status stores nothing and keeps any earlier entry. The id was copied
        // into the request, not moved, because it is the key here.
        checks->pull_request_statuses.insert_or_assign(id, **result);
    }
    Q_EMIT checks->changed();
}

QCoro::Task<> send_state(Detail detail, Checks checks, std::string task_id, std::string id, sdk::PullRequestState state) {
    sdk::UpdatePullRequestRequest request{.state = state};
    auto pending = bridge::spawn_network(&sdk::task_pull_requests::update, detail->api(), detail->project_slug(),
                                         std::move(task_id), std::move(id), std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(checks) || !bridge::alive(detail)) co_return;
    // Success and failure both go to the task, which has already been showing the new state.
    detail->on_pull_request_state_result(result);
}

QCoro::Task<> send_unlink(Detail detail, Checks checks, std::string task_id, std::string id) {
    auto pending = bridge::spawn_network(&sdk::task_pull_requests::unlink, detail->api(), detail->project_slug(),
                                         std::move(task_id), std::move(id));
    auto result = co_await std::move(pending);
    if (result) co_return;
    // Reported before the liveness test, so a failed unlink is made known even after the panel has
    // closed; only the task's own handling is skipped then.
    view_failure::handle(result.error(), {.report = view_failure::Report::api("unlink a pull request")});
    if (!bridge::alive(checks) || !bridge::alive(detail)) co_return;
    detail->on_unlink_failed();
}

QCoro::Task<> send_merge(Detail detail, Checks checks, std::string task_id, std::string id,
                         sdk::MergePullRequestRequest request) {
    auto pending = bridge::spawn_network(&sdk::task_pull_requests::merge, detail->api(), detail->project_slug(),
                                         std::move(task_id), std::move(id), std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(checks) || !bridge::alive(detail)) co_return;
    detail->on_merge_result(result);
}

}  // namespace

void check_pull_request(task::TaskDetail& detail, PullRequestChecks& checks) {
    for (const auto& pull_request : listed(detail)) {
        // Those skipped here are not recorded as asked, so one that becomes open later is still
        // asked about then.
        if (!pull_request.is_synced || !(pull_request.state == sdk::PullRequestState::Open)) continue;
        // The id is recorded before the answer arrives, so a record change during the wait sends
        // no second request. A failed request is not repeated either.
        if (!checks.asked_pull_requests.insert(pull_request.id).second) continue;
        ask_status(Detail(&detail), Checks(&checks), pull_request.id);
    }
}

void update_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const std::string& id,
                         sdk::PullRequestState state) {
    const auto list = listed(detail);
    auto found = std::find_if(list.begin(), list.end(), [&](const sdk::TaskPullRequest& entry) { return entry.id == id; });
    if (found == list.end() || found->state == state) return;
    auto changed = *found;
    changed.state = state;
    // The stamp makes the row's age match the change just made, without waiting for the answer.
    changed.updated_at = checks.now ? checks.now() : system_now();
    detail.add_pull_request(std::move(changed));
    send_state(Detail(&detail), Checks(&checks), detail.task_id(), id, state);
}

// The id is read again after the list is replaced, so it must not refer to an entry of the task's
// own list; the row menu passes its own copy.
void unlink_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const std::string& id) {
    auto list = listed(detail);
    std::erase_if(list, [&](const sdk::TaskPullRequest& entry) { return entry.id == id; });
    detail.set_pull_requests(std::move(list));
    send_unlink(Detail(&detail), Checks(&checks), detail.task_id(), id);
}

// Only the id is taken from the pull request, so a copy made when the dialog opened serves as well
// as the current entry.
void merge_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const sdk::TaskPullRequest& pull_request,
                        sdk::MergeMethod method, bool delete_branch) {
    sdk::MergePullRequestRequest request{.method = method, .delete_branch = delete_branch};
    send_merge(Detail(&detail), Checks(&checks), detail.task_id(), pull_request.id, std::move(request));
}

}  // namespace pull_requests
