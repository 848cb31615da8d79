#pragma once

// The pull requests section of the task panel: one row per pull request linked to the task, in
// the order the task keeps them (the open ones first), split into the open group and the rest;
// the state and row menus; and the openers of the merge and link dialogs. The rows are one
// record list rebuilt whenever the task's model or a status answer changes; PullRequestsView.qml
// draws them.
//
//   auto* section = new pull_requests::PullRequestSection(detail, panel);
//   section->set_context(may_edit, synced);

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/popup_menu.h"
#include "kit/record_list_model.h"
#include "sdk/instant.h"
#include "sdk/models/tasks.h"
#include "task/pull_request_dialogs.h"
#include "task/pull_requests.h"

namespace task {
class TaskDetail;
}

namespace pull_requests {

// How long ago a moment was ("5 minutes ago", or the local date from 30 days on). The program
// sets the dashboard's wording at start; until then the local date is shown.
using TimeAgo = std::function<std::string(const sdk::Instant&)>;
void set_time_ago(TimeAgo time_ago);
std::string time_ago(const sdk::Instant& then);

// The translated label of a state; Unrecognized reads as open.
std::string state_label(sdk::PullRequestState state);

// One row as the view draws it.
struct PullRequestRow {
    std::string id;
    QString element_id;     // "pull-request-{id}"
    QString heading;        // the group's heading on its first row, when both groups have rows
    int state = 0;          // 0 open, 1 merged, 2 closed, 3 unrecognised (drawn as open)
    QString icon;
    QString state_label;
    QString title;          // the label when there is no title
    bool title_muted = false;
    QString label;
    bool has_description = false;
    QString description;
    bool has_repository = false;
    QString repository;
    bool has_branch = false;
    QString branch;
    QString age;
    bool has_status = false;
    QString additions;      // "+12"
    QString deletions;      // "−3", with the minus sign
    QString blocker;        // empty: no blocker line
    bool blocker_danger = false;
    bool merge_offered = false;
    bool merge_enabled = false;
    bool mark_offered = false;
    bool state_menu = false;
    bool operator==(const PullRequestRow&) const = default;
};

// The row of one pull request; `status` is the last status answer for it, if any.
PullRequestRow row(const sdk::TaskPullRequest& pull_request, const sdk::TaskPullRequestsStatusResult* status,
                   bool may_edit);
// Every row in the task's order, with the group headings.
std::vector<PullRequestRow> rows(const std::vector<sdk::TaskPullRequest>& list,
                                 const std::map<std::string, sdk::TaskPullRequestsStatusResult>& statuses, bool may_edit);
// "2 open · 1 merged"; empty for an empty list. An unrecognised state counts as closed.
std::string summary(const std::vector<sdk::TaskPullRequest>& list);

// The state menu: open, merged, closed, the current one checked; each asks for that state.
void state_menu(kit::PopupMenu& menu, sdk::PullRequestState current, std::function<void(sdk::PullRequestState)> choose);
// The row menu: open on the site (http and https addresses only) and copy the link when there is
// an address; unlink for those who may edit, after a separator when something precedes it.
void row_menu(kit::PopupMenu& menu, const std::optional<std::string>& url, bool may_edit,
              std::function<void(const std::string&)> open_url, std::function<void(const std::string&)> copy,
              std::function<void()> unlink);
// Whether an address may go to the desktop's opener: http and https only.
bool openable(const std::string& url);

class PullRequestSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    Q_PROPERTY(kit::RecordListModelBase* rows READ row_model CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool may_edit READ may_edit NOTIFY changed)
    Q_PROPERTY(bool synced READ synced NOTIFY changed)
    Q_PROPERTY(QString summary READ summary_text NOTIFY changed)

public:
    explicit PullRequestSection(task::TaskDetail* detail, QObject* parent = nullptr);

    // Whether the user may change the task's pull requests ("tasks_attributes") and whether the
    // project's pull requests are synced with its repository.
    void set_context(bool may_edit, bool synced);
    PullRequestChecks& checks() { return checks_; }
    // Opens addresses (the desktop's opener unless a test sets another).
    void set_opener(std::function<void(const std::string&)> open) { open_url_ = std::move(open); }

    kit::RecordListModelBase* row_model() { return &rows_; }
    const std::vector<PullRequestRow>& rows() const { return rows_.records(); }
    bool shown() const { return !rows_.records().empty() || may_edit_; }
    bool may_edit() const { return may_edit_; }
    bool synced() const { return synced_; }
    QString summary_text() const { return summary_; }

    Q_INVOKABLE void fill_state_menu(kit::PopupMenu* menu, const QString& id);
    Q_INVOKABLE void fill_row_menu(kit::PopupMenu* menu, const QString& id);
    Q_INVOKABLE void mark_merged(const QString& id);
    // The merge dialog's form for one pull request (nothing for an unknown id); the view owns it.
    Q_INVOKABLE pull_request_dialogs::MergeForm* merge_form(const QString& id);
    // The link dialog's form; linked pull requests go to the task while this section lives.
    Q_INVOKABLE pull_request_dialogs::LinkForm* link_form();
    // A dialog closed: its form goes (a form made here only).
    Q_INVOKABLE void drop_form(QObject* form) {
        if (form && form->parent() == this) form->deleteLater();
    }

    void rebuild();

Q_SIGNALS:
    void changed();

private:
    const sdk::TaskPullRequest* find(const std::string& id) const;

    QPointer<task::TaskDetail> detail_;
    PullRequestChecks checks_;
    bool may_edit_ = false;
    bool synced_ = false;
    QString summary_;
    std::function<void(const std::string&)> open_url_;
    kit::RecordListModel<PullRequestRow> rows_;
};

}  // namespace pull_requests
