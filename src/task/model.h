#pragma once

// The open task's model: the task record with its comments, reading marks, history, agent and
// automation runs and the project's member users; loaded in one go, edited optimistically,
// kept current by the project channel's live events.
//
//   auto* detail = new task::TaskDetail(api, project.slug, task_id, project.id, board_copy);
//   connect(detail, &task::TaskDetail::notice_raised, panel, &TaskPanel::show_notice);
//   detail->clear_priority();                    // shown at once, PATCHed, repaired on failure
//
// Every change notifies through `changed()`; the finer signals say which part changed so that a
// view showing one part does not redo its layout for another (an edit of the record does not
// touch the activity).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "abilities.h"
#include "kit/load_state.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/models/activity.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"
#include "task/schedule.h"

namespace realtime {
class Realtime;
struct RealtimeEvent;
}  // namespace realtime

namespace rich_text {
class RichDocument;
}

namespace task {

// A change of the local copy of the task, applied by an optimistic edit.
using TaskChange = std::function<void(sdk::Task&)>;

struct TaskDetailOptions {
    // The hub whose project channel the model joins; nullptr: realtime::Realtime::global().
    realtime::Realtime* hub = nullptr;
};

class TaskDetail final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    // Failed only while no task came: a later failed reload keeps the task shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool is_loaded READ is_loaded NOTIFY changed)
    Q_PROPERTY(bool has_task READ has_task NOTIFY record_changed)
    Q_PROPERTY(QString title READ title NOTIFY record_changed)
    Q_PROPERTY(int priority READ priority NOTIFY record_changed)
    Q_PROPERTY(QString task_id READ task_id_text CONSTANT)
    Q_PROPERTY(QString project_slug READ project_slug_text CONSTANT)

public:
    enum class TaskDetailNotice : std::uint8_t { SaveFailed = 0, ActionFailed = 1, RevertSkipped = 2 };
    Q_ENUM(TaskDetailNotice)

    // What a full load brings (made on the network runtime).
    struct Loaded {
        sdk::Task task;
        std::vector<sdk::TaskComment> comments;
        std::optional<sdk::TaskCommentsListResultRead> read;
        std::vector<sdk::ActivityEvent> history;
        std::vector<sdk::AgentRun> agent_runs;
        std::vector<sdk::TasksAutomationRunsResult> automation_runs;
        std::vector<sdk::UserBrief> member_users;
    };

    // Joins "presence-projects.{project_id}" and starts the full load. A task handed in is shown
    // at once (Ready); without one the model is Loading.
    TaskDetail(std::shared_ptr<sdk::ApiClient> api, std::string project_slug, std::string task_id,
               std::string project_id, std::optional<sdk::Task> initial, TaskDetailOptions options = {},
               QObject* parent = nullptr);
    // Leaves the project channel; requests in flight finish and their results are dropped.
    ~TaskDetail() override;

    // Fields.
    const std::optional<sdk::Task>& task() const { return task_; }
    const std::string& project_slug() const { return project_slug_; }
    const std::string& task_id() const { return task_id_; }
    const std::string& channel() const { return channel_; }
    const std::vector<sdk::TaskComment>& comments() const { return comments_; }
    const std::vector<sdk::ActivityEvent>& history() const { return history_; }
    const std::vector<sdk::AgentRun>& agent_runs() const { return agent_runs_; }
    const std::vector<sdk::TasksAutomationRunsResult>& automation_runs() const { return automation_runs_; }
    const std::vector<sdk::UserBrief>& member_users() const { return member_users_; }
    const std::optional<sdk::TaskCommentsListResultRead>& read() const { return read_; }
    bool is_loaded() const { return is_loaded_; }
    kit::LoadState load_state() const { return load_state_; }
    const std::shared_ptr<sdk::ApiClient>& api() const { return api_; }

    bool has_task() const { return task_.has_value(); }
    QString title() const;
    int priority() const;

    // Loading.
    Q_INVOKABLE void reload();
    void refresh_history();
    // The continuation of a successful full load: stores the record (unless an edit is still
    // unanswered) and every list, and notifies once per part.
    void apply_loaded(Loaded loaded);
    // Replaces the record, emits task_changed, notifies. Leaves load_state and the lists alone.
    void set_task(sdk::Task task);

    // Edits and saving. edit: the change is applied to a copy at once, then PATCHed; a failure
    // reports "save a task", raises SaveFailed and reloads. save: no local change; a failure
    // does not reload.
    void edit(sdk::UpdateTaskRequest request, TaskChange change);
    void save(sdk::UpdateTaskRequest request);
    Q_INVOKABLE void clear_priority();

    // Property edits of the panel.
    // Adds the attribute (looked up in the project's attributes) or removes every copy of it.
    void toggle_attribute(const std::optional<std::vector<sdk::TaskType>>& project_task_types,
                          const std::string& attribute_id);
    // A newly created attribute: appended to the project's attributes and to the task.
    void apply_new_attribute(std::optional<std::vector<sdk::TaskType>>& project_task_types,
                             const sdk::TaskType& attribute);
    // Assigns a member (looked up in member_users) or unassigns every copy of the user.
    void toggle_assignee(const std::string& user_id);
    // Always the four keys, "" for an absent value.
    void set_schedule(const Schedule& schedule);
    // An edit of the priority when it differs from the held one; whether one was sent.
    bool set_priority(std::int64_t priority);
    // The board's member users; no notification (the board's own change redraws the panel).
    void take_member_users(std::vector<sdk::UserBrief> users);

    // The title input's commit: trimmed of White_Space; nothing for an empty or unchanged title.
    // Whether a save was sent.
    bool commit_title(std::string_view text);
    Q_INVOKABLE bool commit_title(const QString& text) {
        const std::string typed = text.toStdString();
        return commit_title(std::string_view(typed));
    }

    // Live events.
    void on_realtime_event(const realtime::RealtimeEvent& event);
    // Replaces the first comment with the same id, or appends it; the caller notifies.
    void upsert_comment(sdk::TaskComment comment);
    // Notifies the comments' observers after a change made through comments_for_update().
    std::vector<sdk::TaskComment>& comments_for_update() { return comments_; }
    void notify_comments();

    // Runs and pull requests.
    Q_INVOKABLE void stop_or_restart_run(const QString& run_id, bool stop) {
        stop_or_restart_run(run_id.toStdString(), stop);
    }
    void stop_or_restart_run(std::string run_id, bool stop);
    // Sorted (open first, most recently updated first, stable) into the held record.
    void set_pull_requests(std::vector<sdk::TaskPullRequest> pull_requests);
    // The list without records of the same id, plus this one.
    void add_pull_request(sdk::TaskPullRequest pull_request);
    // The panel's results of the pull-request requests.
    void on_merge_result(const sdk::Result<sdk::TaskPullRequest>& result);
    void on_pull_request_state_result(const sdk::Result<sdk::TaskPullRequest>& result);
    void on_unlink_failed();

    // A comment from the composer: sent as new (with its parent when replying) or as the edit
    // of `editing_id` (comment_actions); `done` hears whether the answer was a success.
    void submit_comment(sdk::Json document, std::string plain_text, std::optional<std::string> editing_id,
                        std::optional<std::string> parent_id, std::function<void(bool ok)> done = {});

    // POST /p/{project}/tasks/{task}/agent-wakes {"agent_id"}: success reloads the task; a
    // failure reports "wake an agent" and raises ActionFailed (agents_here.cpp).
    void wake_agent(std::string agent_id);
    Q_INVOKABLE void wake_agent(const QString& agent_id) { wake_agent(agent_id.toStdString()); }

    // Raises the notice (continuations of other files use it).
    void raise_notice(TaskDetailNotice notice) { Q_EMIT notice_raised(notice); }

Q_SIGNALS:
    // Every notification: any part below, load_state, is_loaded.
    void changed();
    // Per part.
    void record_changed();
    void comments_changed();
    void history_changed();
    void runs_changed();  // agent runs and automation runs
    void members_changed();

    // Events.
    void task_changed(const sdk::Task& task);  // TaskChanged: the record was replaced by this client
    void task_deleted();                        // TaskDeleted: the server deleted the open task
    void notice_raised(task::TaskDetail::TaskDetailNotice notice);
    // A comment handed to the comment operations to send or edit.
    void comment_submitted(const sdk::Json& document, const std::string& plain_text,
                           const std::optional<std::string>& editing_id,
                           const std::optional<std::string>& parent_id);

private:
    QCoro::Task<> run_reload(std::uint64_t generation);
    QCoro::Task<> run_refresh_history();
    QCoro::Task<> run_update(sdk::UpdateTaskRequest request, bool reload_on_failure, std::uint64_t sequence);
    QCoro::Task<> run_control(std::string run_id, bool stop);
    bool later_edit_unanswered(std::uint64_t sequence) const;
    void apply_message(const std::string& event, const sdk::Json& data);
    void report_decode(const std::string& event, const std::string& error) const;
    QString task_id_text() const { return QString::fromStdString(task_id_); }
    QString project_slug_text() const { return QString::fromStdString(project_slug_); }

    std::shared_ptr<sdk::ApiClient> api_;
    QPointer<realtime::Realtime> hub_;
    std::optional<sdk::Task> task_;
    std::string project_slug_;
    std::string task_id_;
    std::string channel_;
    std::vector<sdk::TaskComment> comments_;
    std::vector<sdk::ActivityEvent> history_;
    std::vector<sdk::AgentRun> agent_runs_;
    std::vector<sdk::TasksAutomationRunsResult> automation_runs_;
    std::vector<sdk::UserBrief> member_users_;
    std::optional<sdk::TaskCommentsListResultRead> read_;
    bool is_loaded_ = false;
    kit::LoadState load_state_ = kit::LoadState::started();
    std::uint64_t load_generation_ = 0;  // of the newest reload: only its answer counts
    // Edits and saves whose answer has not come: a record older than the newest of them is not
    // stored over its local change.
    std::uint64_t next_sequence_ = 0;
    std::vector<std::uint64_t> unanswered_;
    bool record_behind_ = false;  // a load's record was skipped for an unanswered edit
};

using TaskDetailNotice = TaskDetail::TaskDetailNotice;

// The locale key of a notice's toast.
const char* notice_key(TaskDetailNotice notice);
// Shows the notice as an error toast of the kit.
void show_notice(TaskDetailNotice notice);

// Sorts pull requests into their display order (stable).
void sort_pull_requests(std::vector<sdk::TaskPullRequest>& pull_requests);

// Whether the comment composer holds nothing to send: only paragraphs outside lists and quotes
// whose text is blank. An empty list item is content.
bool composer_is_empty(const rich_text::RichDocument& document);

// What the comment composer is answering or editing (the panel's fields).
struct ComposerState {
    std::optional<sdk::TaskComment> editing_comment;
    std::optional<sdk::TaskComment> replying_to;
    // A send or an edit of the composer's text is waiting for its answer.
    bool sending = false;
};

// The composer's submit: nothing for an empty document or while a send is waiting; otherwise
// the edit of `editing_comment` or a new comment (a reply to `replying_to`) goes out and
// `state.sending` is set. The text and the targets stay until the answer: `done` hears it
// (after `sending` was cleared) and the owner empties the composer and the targets on success
// only, so a failed send loses nothing typed. An edit of a comment deleted meanwhile sends
// nothing, keeps text and target and shows the notice "task.comment_edit_gone". Whether anything
// was submitted.
bool submit_comment(TaskDetail& detail, ComposerState& state, const rich_text::RichDocument& composer,
                    std::function<void(bool ok)> done);

}  // namespace task
