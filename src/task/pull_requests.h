#pragma once

// The operations on the pull requests linked to the open task: asking the code host's status of
// synced open ones (each at most once while the panel lives), changing the state of one kept by
// hand, unlinking and merging. The list itself lives in the task's record in TaskDetail; the
// status answers live here, in the panel's PullRequestChecks.
//
//   pull_requests::check_pull_request(detail, checks);  // on every change of the task's model
//   pull_requests::update_pull_request(detail, checks, id, sdk::PullRequestState::Merged);

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QObject>

#include "sdk/error.h"
#include "sdk/instant.h"
#include "sdk/models/tasks.h"

namespace task {
class TaskDetail;
}

namespace pull_requests {

// What the task panel keeps of the status answers, for as long as it lives.
class PullRequestChecks final : public QObject {
    Q_OBJECT

public:
    explicit PullRequestChecks(QObject* parent = nullptr) : QObject(parent) {}

    // The last status received per pull request id.
    std::map<std::string, sdk::TaskPullRequestsStatusResult> pull_request_statuses;
    // Ids asked about; only ever grows, so each is asked once.
    std::set<std::string> asked_pull_requests;
    // The time an optimistic state change stamps; tests fix it.
    std::function<sdk::Instant()> now;

Q_SIGNALS:
    // A status answer came (with a status, without one, or failed): the panel renders again.
    void changed();
};

// Asks for the status of every synced open pull request not asked about yet.
void check_pull_request(task::TaskDetail& detail, PullRequestChecks& checks);
// Shows the new state at once (stamped now) and sends it; a failure reloads the task. Nothing for
// an unknown id or the state it already has.
void update_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const std::string& id,
                         sdk::PullRequestState state);
// Removes the row at once; a failure reloads the task while the panel lives.
void unlink_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const std::string& id);
// Merges through the code host; the answer goes to the task while the panel lives.
void merge_pull_request(task::TaskDetail& detail, PullRequestChecks& checks, const sdk::TaskPullRequest& pull_request,
                        sdk::MergeMethod method, bool delete_branch);

}  // namespace pull_requests
