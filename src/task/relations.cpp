/*
 * Keeps the children, dependencies and parent of one task, and searches the project for tasks to
 * link. A load replaces all lists with the server's answer. Taking a child, linking and unlinking
 * change the lists first and send the request afterwards; a failure undoes the local change and
 * emits save_failed. Each request runs as a coroutine that checks after its await that the object
 * still lives before touching members. Two guards drop outdated answers: a generation number for
 * loads and the current query text for searches.
 */
#include "task/relations.h"

#include <algorithm>

#include <QTimer>

#include "bridge.h"
#include "rich_text/unicode.h"
#include "sdk/api/task_dependencies.h"
#include "sdk/api/tasks.h"
#include "view_failure.h"

namespace relations {

namespace {

// A value of another type, such as null or a number, reads the same as a missing key.
std::optional<std::string> string_at(const sdk::Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The hyphen is included so that a whole hyphenated id stays one run in hex_runs.
bool is_hex_or_hyphen(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

void report(const sdk::Error& error, std::string action) {
    view_failure::handle(error, {.report = view_failure::Report::api(std::move(action))});
}

// Goes by id and not by position, because the list may have been replaced while a request was out.
// An id that is not there is no error.
void remove_id(std::vector<LinkedTask>& list, const std::string& id) {
    std::erase_if(list, [&](const LinkedTask& entry) { return entry.id == id; });
}

}  // namespace

LinkedTask LinkedTask::from_task(const sdk::Task& task) {
    return LinkedTask{.id = task.id, .title = task.title, .column_id = task.column_id, .end_date = task.end_date};
}

// Only the id is required: without it the value is dropped, while a missing title becomes empty
// and the other fields stay unset.
std::optional<LinkedTask> read_linked_task(const sdk::Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = string_at(value, "id");
    if (!id) return std::nullopt;
    LinkedTask task{.id = std::move(*id), .title = string_at(value, "title").value_or(std::string())};
    task.column_id = string_at(value, "column_id");
    task.end_date = string_at(value, "end_date");
    task.dependency_id = string_at(value, "dependency_id");
    auto via = value.find("via");
    if (via != value.end() && via->is_object()) {
        task.via_id = string_at(*via, "id");
        task.via_title = string_at(*via, "title");
    }
    return task;
}

// Unreadable values are skipped, so the result can be shorter than the input; the order is kept.
std::vector<LinkedTask> read_linked_tasks(const std::vector<sdk::Json>& values) {
    std::vector<LinkedTask> out;
    out.reserve(values.size());
    for (const auto& value : values)
        if (auto task = read_linked_task(value)) out.push_back(std::move(*task));
    return out;
}

std::vector<LinkedTask> read_linked_tasks(const sdk::Json& array) {
    if (!array.is_array()) return {};
    std::vector<LinkedTask> out;
    for (const auto& value : array)
        if (auto task = read_linked_task(value)) out.push_back(std::move(*task));
    return out;
}

// Checks only the number and lengths of the hyphen-separated groups (8-4-4-4-12). That the
// characters are hex digits is ensured by the caller, which passes runs from hex_runs.
bool is_task_id(std::string_view text) {
    static constexpr std::size_t lengths[] = {8, 4, 4, 4, 12};
    std::size_t part = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('-', start);
        const auto length = (end == std::string_view::npos ? text.size() : end) - start;
        // The count is tested first, since a sixth group would otherwise read past the end of
        // `lengths`.
        if (part >= 5 || length != lengths[part]) return false;
        ++part;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Fewer groups end the loop early: "12345678" passes the first length but leaves `part` at 1.
    return part == 5;
}

// Cuts out the longest stretches of hex digits and hyphens: "fix add-1" gives "f" and "add-1". The
// views point into `text`, which must outlive them.
std::vector<std::string_view> hex_runs(std::string_view text) {
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_hex_or_hyphen(text[i])) {
            ++i;
            continue;
        }
        const auto start = i;
        while (i < text.size() && is_hex_or_hyphen(text[i])) ++i;
        runs.push_back(text.substr(start, i - start));
    }
    return runs;
}

// A task id anywhere in the query, for instance inside a pasted address, replaces the whole query;
// the first one found wins. Otherwise the trimmed text is searched as typed.
std::string search_term(std::string_view query) {
    const auto trimmed = rich_text::unicode::trim(query);
    for (auto run : hex_runs(trimmed))
        if (is_task_id(run)) return std::string(run);
    return std::string(trimmed);
}

TaskRelations::TaskRelations(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id, Wait wait,
                             QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)), task_id_(std::move(task_id)),
      wait_(std::move(wait)) {
    if (!wait_) {
        // `this` is also the timer's context object, so Qt drops the call if the object is
        // destroyed before the delay is over.
        wait_ = [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            QTimer::singleShot(delay, this, std::move(fire));
        };
    }
}

std::unique_ptr<TaskRelations> new_state(std::shared_ptr<sdk::ApiClient> api, std::string project,
                                         std::string task_id, Wait wait) {
    auto relations = std::make_unique<TaskRelations>(std::move(api), std::move(project), std::move(task_id),
                                                     std::move(wait));
    // The load starts before the caller has the object, so the changed() emitted at its start
    // reaches no connection of the caller's; the caller has to read the current state itself.
    relations->load();
    return relations;
}

// Covers the task itself, its parent and the direct lists. Tasks that are related only indirectly
// are not counted, so the search still offers them.
bool TaskRelations::is_related(std::string_view id) const {
    if (id == task_id_ || (parent_id_ && id == *parent_id_)) return true;
    const auto listed = [&](const std::vector<LinkedTask>& list) {
        return std::any_of(list.begin(), list.end(), [&](const LinkedTask& entry) { return entry.id == id; });
    };
    return listed(children_) || listed(waits_for_) || listed(blocks_);
}

// ---------------------------------------------------------------------------------------------
// Load

void TaskRelations::load() {
    // The loading state is shown only while there are no lists yet. A reload after a successful
    // load keeps the present lists on view.
    if (!load_.ready() && !load_.loading()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    // Each load takes a new number, and only the answer to the newest one is applied: if load 2
    // starts while 1 is out, the answer to 1 leaves the lists alone.
    run_load(++load_generation_);
}

QCoro::Task<> TaskRelations::run_load(std::uint64_t generation) {
    QPointer<TaskRelations> self(this);
    auto pending = bridge::spawn_network(&sdk::tasks::relations, api_, project_, task_id_);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (!result) {
        report(result.error(), "load the task's relations");
        // A failed reload keeps the lists already loaded; only a load without earlier success
        // turns into the failed state.
        if (generation == load_generation_ && !load_.ready())
            load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
    } else if (generation == load_generation_) {
        // apply_relations emits changed() itself, hence the return before the emit below.
        apply_relations(*result);
        co_return;
    }
    Q_EMIT changed();
}

// Replaces the lists wholesale, including entries added locally whose request is still out.
void TaskRelations::apply_relations(const sdk::TasksRelationsResult& result) {
    children_ = read_linked_tasks(result.children);
    waits_for_ = read_linked_tasks(result.waits_for);
    blocks_ = read_linked_tasks(result.blocks);
    indirect_waits_for_ = read_linked_tasks(result.indirect_waits_for);
    indirect_blocks_ = read_linked_tasks(result.indirect_blocks);
    // Reset first, so that a task without ancestors ends up without a parent. The last ancestor is
    // taken as the parent.
    parent_id_.reset();
    if (!result.ancestors.empty() && result.ancestors.back().is_object())
        parent_id_ = string_at(result.ancestors.back(), "id");
    load_ = kit::LoadState::done();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Search

void TaskRelations::search(std::string query) {
    // Stored before anything else, because waits and answers compare their own text with it to
    // find out whether they are outdated.
    query_ = std::move(query);
    // A blank query ends the search at once; a wait or request still out no longer matches query_
    // and is ignored.
    if (rich_text::unicode::trim(query_).empty()) {
        results_.clear();
        searching_ = false;
        Q_EMIT changed();
        return;
    }
    searching_ = true;
    QPointer<TaskRelations> self(this);
    // Every call starts its own wait, and none is cancelled. Typing "a" and then "ab" within the
    // delay lets both fire, but only "ab" still matches and is sent.
    wait_(search_delay, [self, query = query_] {
        if (!self || self->query_ != query) return;  // a newer call owns the search
        self->send_search(query);
    });
}

void TaskRelations::send_search(const std::string& query) { run_search(query); }

// Takes the query by value, since the coroutine outlives the reference its caller holds.
QCoro::Task<> TaskRelations::run_search(std::string query) {
    QPointer<TaskRelations> self(this);
    sdk::tasks::ListQuery list_query{.search = search_term(query)};
    auto pending = bridge::spawn_network(&sdk::tasks::list, api_, project_, std::move(list_query));
    auto result = co_await std::move(pending);
    // Compares the text as typed, not the term sent, which may be just the id found in it.
    if (!bridge::alive(self) || query_ != query) co_return;
    // The earlier results stay on view until this answer; a failure leaves the list empty.
    results_.clear();
    if (!result) {
        report(result.error(), "search the project's tasks");
    } else {
        for (const auto& task : *result)
            if (!is_related(task.id)) results_.push_back(LinkedTask::from_task(task));
    }
    searching_ = false;
    Q_EMIT changed();
}

// Emits nothing, so that callers can join it with their own change under one changed(). Emptying
// query_ also makes a search still under way drop its answer.
void TaskRelations::clear_search_state() {
    query_.clear();
    results_.clear();
    searching_ = false;
}

void TaskRelations::clear_search() {
    clear_search_state();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Children

void TaskRelations::create_child(std::string title) { run_create_child(std::move(title)); }

// Unlike the other changes this one waits for the server, because the new task's id comes with the
// answer. A failure therefore has nothing to take back.
QCoro::Task<> TaskRelations::run_create_child(std::string title) {
    QPointer<TaskRelations> self(this);
    sdk::CreateTaskRequest request{.title = std::move(title), .parent_id = task_id_};
    auto pending = bridge::spawn_network(&sdk::tasks::create, api_, project_, std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (!result) {
        report(result.error(), "create a child task");
        Q_EMIT save_failed();
        co_return;
    }
    children_.push_back(LinkedTask::from_task(*result));
    Q_EMIT changed();
}

void TaskRelations::take_as_child(LinkedTask task) {
    // Copied before the task is moved into the list; the request needs only the id.
    auto id = task.id;
    children_.push_back(std::move(task));
    clear_search_state();
    Q_EMIT changed();
    run_take_as_child(std::move(id));
}

QCoro::Task<> TaskRelations::run_take_as_child(std::string id) {
    QPointer<TaskRelations> self(this);
    sdk::UpdateTaskRequest request{.parent_id = task_id_};
    auto pending = bridge::spawn_network(&sdk::tasks::update, api_, project_, id, std::move(request));
    auto result = co_await std::move(pending);
    // On success the entry is already in place, so only a failure has work left.
    if (!bridge::alive(self) || result) co_return;
    report(result.error(), "take a task as a child");
    remove_id(children_, id);
    Q_EMIT save_failed();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Dependencies

void TaskRelations::link(bool blocks, LinkedTask task) {
    // The new entry normally has no dependency id until the answer comes, and unlink ignores it
    // for that long.
    auto id = task.id;
    direct(blocks).push_back(std::move(task));
    clear_search_state();
    Q_EMIT changed();
    run_link(blocks, std::move(id));
}

QCoro::Task<> TaskRelations::run_link(bool blocks, std::string id) {
    QPointer<TaskRelations> self(this);
    // The predecessor is the task that blocks. If this task is A and the other B, `blocks` gives
    // predecessor A and successor B; otherwise B comes first and A second.
    sdk::TaskDependenciesCreateBody body{.predecessor_id = blocks ? task_id_ : id,
                                         .successor_id = blocks ? id : task_id_};
    auto pending = bridge::spawn_network(&sdk::task_dependencies::create, api_, project_, std::move(body));
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    auto& list = direct(blocks);
    if (!result) {
        report(result.error(), "link tasks");
        remove_id(list, id);
        Q_EMIT save_failed();
        Q_EMIT changed();
        co_return;
    }
    // Set before the reload, so that the entry can be unlinked while the reload is on its way.
    auto found = std::find_if(list.begin(), list.end(), [&](const LinkedTask& entry) { return entry.id == id; });
    // The entry can be missing by now if a load replaced the list in the meantime.
    if (found != list.end()) found->dependency_id = result->id;
    // The indirect lists are filled only from a load, so a new link needs one to show its effect
    // on them.
    load();
    // A reload over lists already shown emits nothing at its start, so the new dependency id is
    // announced here.
    Q_EMIT changed();
}

void TaskRelations::unlink(bool blocks, LinkedTask task) {
    // The server deletes a dependency by its own id, not by the two tasks, so without one there is
    // nothing to send.
    if (!task.dependency_id) return;
    auto& list = direct(blocks);
    std::optional<std::size_t> position;
    auto found = std::find_if(list.begin(), list.end(), [&](const LinkedTask& entry) { return entry.id == task.id; });
    // Remembered so that a failed request can put the entry back where it was.
    if (found != list.end()) position = static_cast<std::size_t>(found - list.begin());
    remove_id(list, task.id);
    Q_EMIT changed();
    run_unlink(blocks, std::move(task), position);
}

QCoro::Task<> TaskRelations::run_unlink(bool blocks, LinkedTask task, std::optional<std::size_t> position) {
    QPointer<TaskRelations> self(this);
    auto pending = bridge::spawn_network(&sdk::task_dependencies::delete_, api_, project_, *task.dependency_id);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (result) {
        load();
        co_return;
    }
    report(result.error(), "unlink tasks");
    auto& list = direct(blocks);
    // The list may have become shorter meanwhile: an entry from position 2 goes to the end, at 1,
    // when only one is left. Without a position it is appended.
    const auto at = position ? std::min(*position, list.size()) : list.size();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(task));
    Q_EMIT save_failed();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Chains

void TaskRelations::toggle_chain(const std::string& id) {
    // erase returns 0 when the chain was not open, and only then is it opened.
    if (!open_chains_.erase(id)) open_chains_.insert(id);
    Q_EMIT changed();
}

// Kept apart from the open chains, so closing and reopening a chain with toggle_chain leaves it in
// full.
void TaskRelations::show_full_chain(const std::string& id) {
    full_chains_.insert(id);
    Q_EMIT changed();
}

}  // namespace relations
