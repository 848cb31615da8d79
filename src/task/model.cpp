/*
 * Keeps one task's record, comments, history, runs and members in step with the service. A full
 * load fetches its parts in parallel on the network runtime and applies them in one go; edits show
 * at once and are then sent, and realtime messages patch the same fields in between. Two counters
 * decide which answer may overwrite the record: the load generation drops the results of older
 * reloads, and the list of unanswered edits holds back records that predate an edit. Each
 * coroutine of the model checks after its wait that the object still exists, and changes are
 * announced by signals.
 */
#include "task/model.h"

#include <algorithm>
#include <coroutine>
#include <utility>

#include <QTimer>

#include "bridge.h"
#include "realtime/hub.h"
#include "realtime/values.h"
#include "rich_text/model.h"
#include "rich_text/unicode.h"
#include "sdk/api/agent_runs.h"
#include "sdk/api/path.h"
#include "sdk/api/project_members.h"
#include "sdk/api/task_comments.h"
#include "sdk/api/tasks.h"
#include "sdk/record_table.h"
#include "sdk/stop.h"
#include "task/comment_actions.h"
#include "view_failure.h"
#include "view_notice.h"

namespace task {

// ---------------------------------------------------------------------------------------------
// The full load: six requests at once on the network runtime.

namespace {

// Waits on the network thread until every request of a join has answered. The waiting
// coroutine is resumed from the event loop, not from inside the request that finished last.
struct Join {
    // Requests still without an answer. The fields have no lock, so counting and waiting must stay
    // on one thread.
    int left = 0;
    std::coroutine_handle<> waiter;

    void finished_one() {
        // There is no waiter yet when the requests finish before the starter reaches its co_await;
        // await_ready then sees zero and does not suspend at all.
        if (--left > 0 || !waiter) return;
        // Taking the handle out of the join makes sure that it is resumed only once.
        auto handle = std::exchange(waiter, {});
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
};

// Suspends only while a request is outstanding: with none left, nobody would call finished_one and
// the coroutine would sleep for good. The shared pointer keeps the count alive during the wait.
struct JoinAwaiter {
    std::shared_ptr<Join> join;
    bool await_ready() const { return join->left == 0; }
    void await_suspend(std::coroutine_handle<> handle) { join->waiter = handle; }
    void await_resume() const {}
};

// Runs one request and stores its answer. The join and the slot are shared pointers taken by
// value, so they live in the coroutine's frame after start() has returned.
template <class R>
QCoro::Task<> collect(std::shared_ptr<Join> join, QCoro::Task<R> request, std::shared_ptr<std::optional<R>> slot) {
    auto value = co_await std::move(request);
    *slot = std::move(value);
    // Must come after the slot is filled: once the count is zero the waiter reads the slots
    // without testing them.
    join->finished_one();
}

// Counts the request before running it, so the count never drops below zero even if the answer is
// there at once. The task that collect returns is let go; a QCoro task runs on without its handle,
// and the slot is the way to its answer.
template <class R>
std::shared_ptr<std::optional<R>> start(const std::shared_ptr<Join>& join, QCoro::Task<R> request) {
    auto slot = std::make_shared<std::optional<R>>();
    ++join->left;
    collect(join, std::move(request), slot);
    return slot;
}

// A list of a full load: its records, or empty and reported. A load abandoned by its owner (the
// task closed) failed only because it was stopped: that is no failure to report.
template <class T>
std::vector<T> list_or_empty(std::optional<sdk::Result<std::vector<T>>>& result, const char* name,
                             const std::stop_token& stop) {
    // One dereference opens the optional, which the join has filled by now; the test is on the
    // Result inside it.
    if (!*result) {
        view_failure::handle(result->error(),
                             {.report = view_failure::Report::failure(std::string("load the task's ") + name), .stop = stop});
        return {};
    }
    return std::move(**result);
}

// A task opened without the session's client (signed out meanwhile) fails its requests as errors
// instead of sending them.
sdk::Error no_session() { return sdk::Error::connection("no signed-in session"); }

// Takes its arguments by value, because a coroutine may outlive the caller's variables, and turns
// a missing client into an error result before anything is sent.
QCoro::Task<sdk::Result<void>> stop_or_restart(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                               std::string run, bool stopping) {
    if (!client) co_return no_session();
    auto answer = co_await sdk::agent_runs::stop_or_restart(std::move(client), std::move(project), std::move(run), stopping);
    co_return answer;
}

// Does not test the client: load_all does so before it starts this request.
QCoro::Task<sdk::Result<sdk::TaskCommentsListResult>> list_comments(std::shared_ptr<sdk::ApiClient> client,
                                                                     std::string project, std::string task_id) {
    auto answer = co_await client->send("GET", sdk::api::path("/p/{}/tasks/{}/comments", project, task_id));
    co_return sdk::decode<sdk::TaskCommentsListResult>(answer);
}

QCoro::Task<sdk::Result<TaskDetail::Loaded>> load_all(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                                      std::string task_id) {
    if (!client) co_return no_session();
    // Read before the first suspension: the token of whoever started the load.
    const std::stop_token stop = sdk::current_stop_token();
    auto join = std::make_shared<Join>();
    auto task = start(join, sdk::tasks::get(client, project, task_id));
    auto comments = start(join, list_comments(client, project, task_id));
    auto history = start(join, sdk::tasks::activity(client, project, task_id));
    auto runs = start(join, sdk::agent_runs::list(client, project, task_id));
    auto automation = start(join, sdk::tasks::automation_runs(client, project, task_id));
    auto members = start(join, sdk::project_members::list(client, project));
    JoinAwaiter all{join};
    co_await all;

    // Every slot is filled after the join, so the dereferences need no test: the first opens the
    // pointer, the second the optional, a third the Result. Only the task and the comments are
    // essential and end the load when they fail; if both fail, the comments' error is the one
    // returned. The other four requests fall back to empty lists and are reported.
    if (!**comments) co_return std::move(**comments).error();
    if (!**task) co_return std::move(**task).error();
    TaskDetail::Loaded loaded;
    loaded.task = std::move(***task);
    loaded.comments = std::move((**comments)->comments);
    loaded.read = std::move((**comments)->read);
    loaded.history = list_or_empty(*history, "history", stop);
    // This answer is an object with the list inside, not a bare list, so list_or_empty does not
    // fit and its steps are repeated here.
    if (!**runs) {
        view_failure::handle((**runs).error(), {.report = view_failure::Report::failure("load the task's agent runs"), .stop = stop});
    } else {
        loaded.agent_runs = std::move((**runs)->runs);
    }
    loaded.automation_runs = list_or_empty(*automation, "automation runs", stop);
    // Members without a user record are left out, so the list can be shorter than the project's
    // membership.
    for (auto& member : list_or_empty(*members, "members", stop))
        if (member.user) loaded.member_users.push_back(std::move(*member.user));
    co_return loaded;
}

// Both lists start as errors, so a default-made value can never pass for a successful, empty
// answer.
struct Refreshed {
    sdk::Result<std::vector<sdk::ActivityEvent>> history = sdk::Error::connection("");
    sdk::Result<std::vector<sdk::TasksAutomationRunsResult>> automation_runs = sdk::Error::connection("");
};

// Unlike load_all, neither request is essential: both results go back as they are, and
// run_refresh_history treats each by itself.
QCoro::Task<Refreshed> refresh_all(std::shared_ptr<sdk::ApiClient> client, std::string project, std::string task_id) {
    if (!client) co_return Refreshed{no_session(), no_session()};
    auto join = std::make_shared<Join>();
    auto history = start(join, sdk::tasks::activity(client, project, task_id));
    auto automation = start(join, sdk::tasks::automation_runs(client, project, task_id));
    JoinAwaiter both{join};
    co_await both;
    co_return Refreshed{std::move(**history), std::move(**automation)};
}

// JSON lookups that give nothing for a missing key or a non-object.
const sdk::Json* member(const sdk::Json& data, std::string_view key) {
    if (!data.is_object()) return nullptr;
    const auto found = data.find(std::string(key));
    // The pointer aims into `data` and is valid only as long as that value lives unchanged.
    return found == data.end() ? nullptr : &*found;
}

// Follows the keys inwards and stops at the first one missing: {"task", "id"} on {"task": {"id":
// "7"}} reaches "7", on {"task": 7} it gives null.
const sdk::Json* pointer(const sdk::Json& data, std::initializer_list<std::string_view> keys) {
    const sdk::Json* at = &data;
    for (auto key : keys) {
        at = member(*at, key);
        if (!at) return nullptr;
    }
    return at;
}

// A null pointer or a value of another type is simply no match: the number 7 does not equal the
// text "7".
bool is_text(const sdk::Json* value, const std::string& text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

std::string text_or_empty(const sdk::Json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A missing member is decoded as JSON null, so the caller meets an absent key and an explicit null
// in the same way and has one error path.
template <class T>
sdk::Result<T> decode_member(const sdk::Json& data, std::string_view key) {
    const auto* value = member(data, key);
    return value ? sdk::decode<T>(*value) : sdk::decode<T>(sdk::Json());
}

// Removes each record with the id; an unknown id leaves the list as it was.
template <class T>
void remove_by_id(std::vector<T>& list, const std::string& id) {
    std::erase_if(list, [&](const T& item) { return item.id == id; });
}

// A known record is replaced where it stands, so the list keeps its order; a new one goes to the
// end.
template <class T>
void upsert_by_id(std::vector<T>& list, T record) {
    auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == record.id; });
    if (found != list.end()) {
        *found = std::move(record);
    } else {
        list.push_back(std::move(record));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and loading

TaskDetail::TaskDetail(std::shared_ptr<sdk::ApiClient> api, std::string project_slug, std::string task_id,
                       std::string project_id, std::optional<sdk::Task> initial, TaskDetailOptions options, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      hub_(options.hub ? options.hub : &realtime::Realtime::global()),
      task_(std::move(initial)),
      project_slug_(std::move(project_slug)),
      task_id_(std::move(task_id)),
      channel_("presence-projects." + project_id),
      load_state_(task_ ? kit::LoadState::done() : kit::LoadState::started()) {
    // A record passed in makes the state done from the start, so the task can be shown while the
    // load fetches the rest. The subscription and the connection come before the load, so messages
    // already count while it is under way.
    hub_->subscribe(channel_);
    connect(hub_, &realtime::Realtime::event, this, &TaskDetail::on_realtime_event);
    reload();
}

TaskDetail::~TaskDetail() {
    // Gives back the subscription taken in the constructor; both calls must name the same channel.
    if (hub_) hub_->unsubscribe(channel_);
}

QString TaskDetail::title() const { return task_ ? QString::fromStdString(task_->title) : QString(); }

// 0 stands both for a record not there yet and for a cleared priority.
int TaskDetail::priority() const { return task_ ? static_cast<int>(task_->priority) : 0; }

void TaskDetail::reload() {
    // A retry after a failed load shows Loading until its answer.
    if (load_state_.failed()) {
        load_state_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    // Each call takes a new number, and run_reload applies an answer only if its number is still
    // the latest. With reloads 3 and 4 under way, the answer to 3 is dropped whenever it comes.
    run_reload(++load_generation_);
}

QCoro::Task<> TaskDetail::run_reload(std::uint64_t generation) {
    QPointer<TaskDetail> self(this);
    auto pending = bridge::spawn_network(&load_all, api_, project_slug_, task_id_);
    // Ties the load to this object, so that it is stopped when the task closes. run_update and
    // run_control make no such tie for their requests.
    pending.stop_with(this);
    auto result = co_await std::move(pending);
    // The object may have been deleted during the wait, so no member may be touched before this
    // test.
    if (!bridge::alive(self)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("load a task")});
        // The failed state is only for a task with nothing to show, and only the latest load may
        // set it. With a record present the old data stay in view and the failure is just
        // reported.
        if (!task_ && generation == load_generation_)
            load_state_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        Q_EMIT changed();
        co_return;
    }
    // An older reload that answers after a newer one was asked for brings an older record.
    if (generation != load_generation_) co_return;
    apply_loaded(std::move(*result));
}

void TaskDetail::apply_loaded(Loaded loaded) {
    // A reload that answers while an edit is unanswered carries the server's record from before
    // that edit: its lists are stored, the record waits for the edit's answer.
    const bool keep_record = task_ && !unanswered_.empty();
    // Tells run_update that a loaded record was passed over and has to be made good. A load that
    // does store its record clears the mark.
    record_behind_ = keep_record;
    if (!keep_record) {
        // The signal must go out before the next line moves the record away. A slot that asks the
        // model at this point still gets the old record.
        Q_EMIT task_changed(loaded.task);
        task_ = std::move(loaded.task);
    }
    comments_ = std::move(loaded.comments);
    read_ = std::move(loaded.read);
    history_ = std::move(loaded.history);
    agent_runs_ = std::move(loaded.agent_runs);
    automation_runs_ = std::move(loaded.automation_runs);
    member_users_ = std::move(loaded.member_users);
    is_loaded_ = true;
    load_state_ = kit::LoadState::done();
    // These signals follow only after all lists are stored, so a slot for one of them never reads
    // a mixture of old and new lists.
    if (!keep_record) Q_EMIT record_changed();
    Q_EMIT comments_changed();
    Q_EMIT history_changed();
    Q_EMIT runs_changed();
    Q_EMIT members_changed();
    Q_EMIT changed();
}

void TaskDetail::refresh_history() { run_refresh_history(); }

// Fetches only the history and the automation runs. Each is judged by itself: a list that fails is
// reported and keeps its old content while the other is replaced.
QCoro::Task<> TaskDetail::run_refresh_history() {
    QPointer<TaskDetail> self(this);
    auto pending = bridge::spawn_network(&refresh_all, api_, project_slug_, task_id_);
    pending.stop_with(this);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (result.history) {
        history_ = std::move(*result.history);
        Q_EMIT history_changed();
    } else {
        view_failure::handle(result.history.error(), {.report = view_failure::Report::failure("load the task's history")});
    }
    if (result.automation_runs) {
        automation_runs_ = std::move(*result.automation_runs);
        Q_EMIT runs_changed();
    } else {
        view_failure::handle(result.automation_runs.error(), {.report = view_failure::Report::failure("load the task's automation runs")});
    }
    Q_EMIT changed();
}

// The one way to replace the record and tell the listeners of task_changed about it afterwards.
// The parameter stays a copy apart from `task_`, so a slot that sets the record again does not
// alter the value still being delivered to others.
void TaskDetail::set_task(sdk::Task task) {
    task_ = task;
    Q_EMIT task_changed(task);
    Q_EMIT record_changed();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Edits and saving

void TaskDetail::edit(sdk::UpdateTaskRequest request, TaskChange change) {
    if (task_) {
        // The change is made on a copy and put in through set_task, so listeners see the edit
        // before the request leaves. Without a record there is nothing to change, but the request
        // is still sent.
        sdk::Task copy = *task_;
        if (change) change(copy);
        set_task(std::move(copy));
    }
    // The number is listed before the request starts, so a reload that answers from here on
    // already knows of the edit and keeps its older record out.
    const auto sequence = ++next_sequence_;
    unanswered_.push_back(sequence);
    run_update(std::move(request), true, sequence);
}

// Sends without touching the shown record, which changes only with the answer. A refusal therefore
// leaves nothing to undo, and run_update is told not to reload for it.
void TaskDetail::save(sdk::UpdateTaskRequest request) {
    const auto sequence = ++next_sequence_;
    unanswered_.push_back(sequence);
    run_update(std::move(request), false, sequence);
}

// Goes past the tests of set_priority: the request is sent even if the priority is 0 already or no
// record is there.
void TaskDetail::clear_priority() {
    edit(sdk::UpdateTaskRequest{.priority = 0}, [](sdk::Task& task) { task.priority = 0; });
}

// Numbers only grow, so a larger one means a later edit. With 4 and 5 unanswered this is true for
// 4 and false for 5.
bool TaskDetail::later_edit_unanswered(std::uint64_t sequence) const {
    return std::any_of(unanswered_.begin(), unanswered_.end(), [&](auto other) { return other > sequence; });
}

// Sends one edit and settles the record when the answer comes. `sequence` must already be in
// `unanswered_`; `reload_on_failure` says that the edit is on show and has to be taken back if it
// is refused.
QCoro::Task<> TaskDetail::run_update(sdk::UpdateTaskRequest request, bool reload_on_failure, std::uint64_t sequence) {
    QPointer<TaskDetail> self(this);
    auto pending = bridge::spawn_network(&sdk::tasks::update, api_, project_slug_, task_id_, std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    // Comes before the tests below and for failures too: a number left behind would keep later
    // loads from ever storing their record.
    std::erase(unanswered_, sequence);
    // A load skipped for an unanswered edit is made good by the last answer: its record on
    // success, a new load on failure, so that neither a refused edit nor a stale record stays.
    const bool catch_up = record_behind_ && unanswered_.empty();
    if (catch_up) record_behind_ = false;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("save a task")});
        Q_EMIT notice_raised(TaskDetailNotice::SaveFailed);
        // The values from before the edit are not kept, so a refused edit is undone by loading the
        // task again.
        if (reload_on_failure || catch_up) reload();
        co_return;
    }
    // An answer overtaken by a later edit still in flight would put back the state from before
    // that edit; the later answer decides.
    if (later_edit_unanswered(sequence)) co_return;
    // The service's record replaces the locally edited copy. When a load was passed over and this
    // was the last answer, no later edit can exist, so this line is reached and makes up for that
    // load.
    set_task(std::move(*result));
}

// ---------------------------------------------------------------------------------------------
// Property edits

void TaskDetail::toggle_attribute(const std::optional<std::vector<sdk::TaskType>>& project_task_types,
                                  const std::string& attribute_id) {
    if (!task_) return;
    // An absent list counts as an empty one, so the first attribute can be added to a task that
    // has none.
    auto attributes = task_->attributes.value_or(std::vector<sdk::TaskType>{});
    const bool carried = std::any_of(attributes.begin(), attributes.end(),
                                     [&](const sdk::TaskType& type) { return type.id == attribute_id; });
    if (carried) {
        remove_by_id(attributes, attribute_id);
    } else if (project_task_types) {
        // The full record is needed to show the attribute at once, so it is looked up among the
        // project's types; an id not found there adds nothing.
        const auto found = std::find_if(project_task_types->begin(), project_task_types->end(),
                                        [&](const sdk::TaskType& type) { return type.id == attribute_id; });
        if (found != project_task_types->end()) attributes.push_back(*found);
    }
    // The request names the whole resulting list, not the one that changed: with a and b carried,
    // toggling b sends just a.
    std::vector<std::string> ids;
    for (const auto& type : attributes) ids.push_back(type.id);
    edit(sdk::UpdateTaskRequest{.attribute_ids = std::move(ids)},
         [attributes](sdk::Task& task) { task.attributes = attributes; });
}

// The new type has to be in the project's list before the toggle, which looks it up there. The
// caller's list is changed, and created if it was absent.
void TaskDetail::apply_new_attribute(std::optional<std::vector<sdk::TaskType>>& project_task_types,
                                     const sdk::TaskType& attribute) {
    if (!project_task_types) project_task_types.emplace();
    project_task_types->push_back(attribute);
    toggle_attribute(project_task_types, attribute.id);
}

// Works like toggle_attribute, but finds the person to add in `member_users_`. Until a load or
// take_member_users has filled that list, only removing has an effect on the assignees.
void TaskDetail::toggle_assignee(const std::string& user_id) {
    if (!task_) return;
    auto assignees = task_->assignees.value_or(std::vector<sdk::UserBrief>{});
    const bool assigned = std::any_of(assignees.begin(), assignees.end(),
                                      [&](const sdk::UserBrief& user) { return user.id == user_id; });
    if (assigned) {
        remove_by_id(assignees, user_id);
    } else {
        const auto found = std::find_if(member_users_.begin(), member_users_.end(),
                                        [&](const sdk::UserBrief& user) { return user.id == user_id; });
        if (found != member_users_.end()) assignees.push_back(*found);
    }
    std::vector<std::string> ids;
    for (const auto& user : assignees) ids.push_back(user.id);
    edit(sdk::UpdateTaskRequest{.assignee_ids = std::move(ids)},
         [assignees](sdk::Task& task) { task.assignees = assignees; });
}

void TaskDetail::set_schedule(const Schedule& schedule) {
    // A date that is set but invalid is treated like one that is not set.
    const auto date_text = [](const std::optional<QDate>& date) -> std::optional<std::string> {
        if (!date || !date->isValid()) return std::nullopt;
        return date->toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    };
    const auto start_date = date_text(schedule.start_date);
    const auto end_date = date_text(schedule.end_date);
    // A missing date or time goes out as an empty string, so the field is still named in the
    // request; the local record below holds no value for it instead.
    sdk::UpdateTaskRequest request{
        .start_date = start_date.value_or(""),
        .end_date = end_date.value_or(""),
        .start_time = schedule.start_time.value_or(""),
        .end_time = schedule.end_time.value_or(""),
    };
    edit(std::move(request), [start_date, end_date, schedule](sdk::Task& task) {
        task.start_date = start_date;
        task.end_date = end_date;
        task.start_time = schedule.start_time;
        task.end_time = schedule.end_time;
    });
}

// True means that an edit was sent, not that it was saved. An unchanged priority or a missing
// record sends nothing.
bool TaskDetail::set_priority(std::int64_t priority) {
    if (!task_ || task_->priority == priority) return false;
    edit(sdk::UpdateTaskRequest{.priority = priority}, [priority](sdk::Task& task) { task.priority = priority; });
    return true;
}

// Replaces the people toggle_assignee can add, without a signal; the next full load replaces them
// again.
void TaskDetail::take_member_users(std::vector<sdk::UserBrief> users) { member_users_ = std::move(users); }

// A blank title or the one already shown is not sent: "  Plan " on a task named "Plan" returns
// false. Because it goes through save, a new title appears only with the service's answer.
bool TaskDetail::commit_title(std::string_view text) {
    const auto trimmed = std::string(rich_text::unicode::trim(text));
    if (trimmed.empty()) return false;
    if (task_ && task_->title == trimmed) return false;
    save(sdk::UpdateTaskRequest{.title = trimmed});
    return true;
}

// ---------------------------------------------------------------------------------------------
// Live events

void TaskDetail::on_realtime_event(const realtime::RealtimeEvent& event) {
    // A resync is answered with a full load, not with a patch of single fields.
    if (event.is<realtime::RealtimeEvent::Resynced>()) {
        reload();
        return;
    }
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    // The hub's signal also brings messages of other channels. They must be turned away here,
    // since apply_message does not see the channel.
    if (!message || message->channel != channel_) return;
    apply_message(message->event, message->data);
}

void TaskDetail::report_decode(const std::string& event, const std::string& error) const {
    view_failure::handle_text(error, {.report = view_failure::Report::failure("apply the " + event + " event to a task")});
}

// Patches the model from one message. The channel belongs to the project, so messages about tasks,
// comments and runs are matched against this task's id, while task types are shared and need no
// such match. A payload that does not decode is reported and changes nothing, and unknown event
// names are ignored.
void TaskDetail::apply_message(const std::string& event, const sdk::Json& data) {
    if (event == "TaskUpdated") {
        // Tested before decoding, so that a record of another task is neither decoded nor reported
        // here.
        if (!is_text(pointer(data, {"task", "id"}), task_id_)) return;
        auto decoded = decode_member<sdk::Task>(data, "task");
        if (!decoded) return report_decode(event, decoded.error().to_string());
        // task_changed is not sent for a record that came in by message; set_task would send it.
        task_ = std::move(*decoded);
        Q_EMIT record_changed();
        Q_EMIT changed();
    } else if (event == "TaskDeleted") {
        // The model keeps its record; what a deletion leads to is up to the receivers of the
        // signal.
        if (is_text(member(data, "id"), task_id_)) Q_EMIT task_deleted();
    } else if (event == "TaskTypeCreated" || event == "TaskTypeUpdated") {
        auto decoded = decode_member<sdk::TaskType>(data, "task_type");
        if (!decoded) return report_decode(event, decoded.error().to_string());
        // The task holds its own copies of its types, so a renamed type has to be replaced inside
        // the record too. A type the task does not carry alters nothing, though the signals still
        // go out.
        if (task_ && task_->attributes) {
            for (auto& type : *task_->attributes)
                if (type.id == decoded->id) type = *decoded;
        }
        Q_EMIT record_changed();
        Q_EMIT changed();
    } else if (event == "TaskTypeDeleted") {
        const auto id = text_or_empty(member(data, "id"));
        if (task_ && task_->attributes) remove_by_id(*task_->attributes, id);
        Q_EMIT record_changed();
        Q_EMIT changed();
    } else if (event == "ActivityRecorded" || event == "AutomationRunUpdated") {
        bool concerns = is_text(member(data, "subject_id"), task_id_);
        if (!concerns) {
            // Besides a direct "subject_id", a message may list several tasks under its run; one
            // match among them is enough.
            const auto* tasks = pointer(data, {"run", "tasks"});
            if (tasks && tasks->is_array()) {
                concerns = std::any_of(tasks->begin(), tasks->end(),
                                       [&](const sdk::Json& item) { return is_text(member(item, "id"), task_id_); });
            }
        }
        // Activity about comments is left out, as comments come through their own events below.
        if (!concerns || is_text(member(data, "verb"), "task_commented")) return;
        // The message serves only as a prompt: its content is not used, and both lists are fetched
        // again.
        refresh_history();
    } else if (event == "TaskCommentCreated" || event == "TaskCommentUpdated") {
        if (!is_text(pointer(data, {"comment", "task_id"}), task_id_)) return;
        auto decoded = decode_member<sdk::TaskComment>(data, "comment");
        if (!decoded) return report_decode(event, decoded.error().to_string());
        upsert_comment(std::move(*decoded));
        notify_comments();
    } else if (event == "TaskCommentDeleted") {
        // Unlike the other comment events, a deletion carries its ids at the top level, not inside
        // "comment".
        if (!is_text(member(data, "task_id"), task_id_)) return;
        remove_by_id(comments_, text_or_empty(member(data, "id")));
        notify_comments();
    } else if (event == "AgentRunUpdated") {
        auto decoded = decode_member<sdk::AgentRun>(data, "run");
        if (!decoded) return report_decode(event, decoded.error().to_string());
        // A run can name one task, a list of tasks or both, and either place counts. The ids are
        // read from the decoded run, so decoding has to come first here.
        const bool concerns =
            (decoded->task_id && *decoded->task_id == task_id_) ||
            (decoded->task_ids && std::find(decoded->task_ids->begin(), decoded->task_ids->end(), task_id_) !=
                                      decoded->task_ids->end());
        if (!concerns) return;
        // Removing and appending, unlike upsert_by_id, moves a known run to the end: the run
        // updated last by message stands last.
        remove_by_id(agent_runs_, decoded->id);
        agent_runs_.push_back(std::move(*decoded));
        Q_EMIT runs_changed();
        Q_EMIT changed();
    }
}

// Stores without a signal; a caller has to follow it with notify_comments for the views to learn
// of it.
void TaskDetail::upsert_comment(sdk::TaskComment comment) { upsert_by_id(comments_, std::move(comment)); }

void TaskDetail::notify_comments() {
    Q_EMIT comments_changed();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Runs and pull requests

void TaskDetail::stop_or_restart_run(std::string run_id, bool stop) { run_control(std::move(run_id), stop); }

// Nothing is changed in the model before the answer, so a failure needs only a report and a
// notice, with no state to put back.
QCoro::Task<> TaskDetail::run_control(std::string run_id, bool stop) {
    QPointer<TaskDetail> self(this);
    auto pending = bridge::spawn_network(&stop_or_restart, api_, project_slug_, run_id, stop);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api(stop ? "stop a run" : "restart a run")});
        Q_EMIT notice_raised(TaskDetailNotice::ActionFailed);
        co_return;
    }
    // The answer itself is not read; the run's new state comes with the load.
    reload();
}

// Open pull requests come first, then those with an update time, then the latest update. An open
// one without a time still stands before a closed one updated today. The sort is stable, so equal
// entries keep their order.
void sort_pull_requests(std::vector<sdk::TaskPullRequest>& pull_requests) {
    std::stable_sort(pull_requests.begin(), pull_requests.end(),
                     [](const sdk::TaskPullRequest& a, const sdk::TaskPullRequest& b) {
                         const bool a_open = a.state == sdk::PullRequestState::Open;
                         const bool b_open = b.state == sdk::PullRequestState::Open;
                         if (a_open != b_open) return a_open;
                         if (a.updated_at.has_value() != b.updated_at.has_value()) return a.updated_at.has_value();
                         // Here either both times are set or neither is. Two without a time must
                         // compare as equal, and leaving now keeps the next line from
                         // dereferencing an empty value.
                         if (!a.updated_at) return false;
                         return *b.updated_at < *a.updated_at;
                     });
}

// Changes only the local record and sends no request. Sorting here means that callers may pass the
// list in any order.
void TaskDetail::set_pull_requests(std::vector<sdk::TaskPullRequest> pull_requests) {
    if (!task_) return;
    sdk::Task copy = *task_;
    sort_pull_requests(pull_requests);
    copy.pull_requests = std::move(pull_requests);
    set_task(std::move(copy));
}

void TaskDetail::add_pull_request(sdk::TaskPullRequest pull_request) {
    if (!task_) return;
    auto list = task_->pull_requests.value_or(std::vector<sdk::TaskPullRequest>{});
    // An older copy is removed first, so a known pull request is replaced and not listed twice;
    // its place comes from the sort, not from the append.
    remove_by_id(list, pull_request.id);
    list.push_back(std::move(pull_request));
    set_pull_requests(std::move(list));
}

void TaskDetail::on_merge_result(const sdk::Result<sdk::TaskPullRequest>& result) {
    if (result) {
        // The answer is the pull request after the merge, so it takes the place of the copy with
        // the same id without a reload.
        add_pull_request(*result);
        return;
    }
    view_failure::handle(result.error(), {
        .report = view_failure::Report::api("merge a pull request"),
        .toast = view_failure::Toast::field_message("task.pull_requests.failed"),
    });
}

// A success is not applied here. After a failure the task is loaded again, so that the list shows
// the state the service holds.
void TaskDetail::on_pull_request_state_result(const sdk::Result<sdk::TaskPullRequest>& result) {
    if (result) return;
    view_failure::handle(result.error(), {.report = view_failure::Report::api("change a pull request's state")});
    reload();
}

void TaskDetail::on_unlink_failed() { reload(); }

// ---------------------------------------------------------------------------------------------
// Comments from the composer

void TaskDetail::submit_comment(sdk::Json document, std::string plain_text, std::optional<std::string> editing_id,
                                std::optional<std::string> parent_id, std::function<void(bool ok)> done) {
    // Must stay ahead of the calls below, which move the arguments away. It tells of the attempt,
    // before any answer is known.
    Q_EMIT comment_submitted(document, plain_text, editing_id, parent_id);
    // With an id the comment is rewritten and `parent_id` goes unused; without one a new comment
    // is sent, and the plain text reaches only the signal above.
    if (editing_id)
        comment_actions::edit(*this, std::move(*editing_id), std::move(document), std::move(plain_text), std::move(done));
    else
        comment_actions::send(*this, std::move(document), std::move(parent_id), std::move(done));
}

// A document with no blocks is empty as well. A list item or any block other than a paragraph
// counts as content even without text, while paragraphs of spaces do not.
bool composer_is_empty(const rich_text::RichDocument& document) {
    return std::all_of(document.blocks.begin(), document.blocks.end(), [](const rich_text::Block& block) {
        return block.kind == rich_text::BlockKind::Paragraph && block.list.empty() &&
               rich_text::unicode::trim(block.plain_text()).empty();
    });
}

// Sends what the composer holds as a new comment, a reply or a rewrite, depending on `state`. True
// means only that it was handed on; the outcome comes through `done`. False means that nothing was
// sent and `done` will not be called.
bool submit_comment(TaskDetail& detail, ComposerState& state, const rich_text::RichDocument& composer,
                    std::function<void(bool ok)> done) {
    if (state.sending || composer_is_empty(composer)) return false;
    auto json = rich_text::RichDocument::to_json(composer.blocks);
    const auto lines = rich_text::RichDocument::plain_lines(composer.blocks);
    std::string plain;
    // The break goes between lines, not after the last: "a" and "b" become "a\nb".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) plain += '\n';
        plain += lines[i];
    }
    // Blocks a second submission until the answer. It is set before the comment is handed on, so
    // that `finish` clears it even if it runs at once.
    state.sending = true;
    // The state outlives the answer only while its owner does: the owner's `done` checks that.
    auto finish = [&state, done = std::move(done)](bool ok) {
        state.sending = false;
        if (done) done(ok);
    };
    if (state.editing_comment) {
        // The comment being rewritten was deleted meanwhile: there is nothing to edit. The text
        // and the target stay in the composer (to copy, or to cancel), and the user is told.
        const auto& comments = detail.comments();
        const auto id = state.editing_comment->id;
        if (std::none_of(comments.begin(), comments.end(), [&](const sdk::TaskComment& c) { return c.id == id; })) {
            // `finish` is never called on this path, so the flag has to be cleared by hand or the
            // composer would stay locked.
            state.sending = false;
            view_notice::show(view_notice::Kind::Warning, "task.comment_edit_gone");
            return false;
        }
        detail.submit_comment(std::move(json), std::move(plain), id, std::nullopt, std::move(finish));
    } else {
        // A reply names the comment it answers as its parent; otherwise there is none. The plain
        // text stays empty because sending does not use it.
        detail.submit_comment(std::move(json), {}, std::nullopt,
                              state.replying_to ? std::optional<std::string>(state.replying_to->id) : std::nullopt,
                              std::move(finish));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Notices

const char* notice_key(TaskDetailNotice notice) {
    // With no default case, compilers can warn when a new notice has no key; the return after the
    // switch covers values outside the enumeration.
    switch (notice) {
    case TaskDetailNotice::SaveFailed: return "task.save_failed";
    case TaskDetailNotice::ActionFailed: return "task.action_failed";
    case TaskDetailNotice::RevertSkipped: return "task.revert_skipped";
    }
    return "task.action_failed";
}

void show_notice(TaskDetailNotice notice) { view_failure::show(view_failure::Toast::text(notice_key(notice))); }

}  // namespace task
