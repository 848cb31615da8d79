#pragma once

// The open task's relations: the tasks it waits for and those that wait for it (direct and
// through other tasks), its children and its parent; the task search behind the child field and
// the link picker; and which indirect chains are expanded.
//
//   auto relations = relations::new_state(api, "acme", task_id);  // the first load starts at once
//   QObject::connect(relations.get(), &relations::TaskRelations::changed, view, &View::render);
//
// Relations change only through load, search, create_child, take_as_child, link and unlink. The
// four that change data on the server show their change at once, roll back by id on failure and
// then emit save_failed once. Work in flight holds the entity weakly: a released entity drops
// every answer without a report.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "kit/load_state.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/models/tasks.h"

namespace relations {

// One related task as the relations sections show it.
struct LinkedTask {
    std::string id;
    std::string title;  // empty when the entry had none
    std::optional<std::string> column_id;
    std::optional<std::string> end_date;  // as the server sent it
    std::optional<std::string> dependency_id;  // set for a direct waits-for or blocks relation
    std::optional<std::string> via_id;  // the task an indirect relation runs through
    std::optional<std::string> via_title;

    static LinkedTask from_task(const sdk::Task& task);
    bool operator==(const LinkedTask&) const = default;
};

// One relation entry of the service; nothing for a non-object or an entry without a string "id".
std::optional<LinkedTask> read_linked_task(const sdk::Json& value);
// Every element that reads as an entry, in order; the others are skipped.
std::vector<LinkedTask> read_linked_tasks(const std::vector<sdk::Json>& values);
std::vector<LinkedTask> read_linked_tasks(const sdk::Json& array);

// Whether the text splits at "-" into five parts of 8, 4, 4, 4 and 12 bytes.
bool is_task_id(std::string_view text);
// The maximal runs of ASCII hexadecimal digits and "-" in the text, in order.
std::vector<std::string_view> hex_runs(std::string_view text);
// What a query searches for: the first run that is a task id (a pasted link or a sentence holding
// an id searches for the id alone), else the query trimmed of white space.
std::string search_term(std::string_view query);

// Starts a wait and calls `fire` when it is over (the search's pause before sending). Tests give
// one that fires when they say.
using Wait = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;
inline constexpr std::chrono::milliseconds search_delay{200};

class TaskRelations final : public QObject {
    Q_OBJECT

public:
    // `wait` empty: a single-shot timer on the UI thread. Nothing is loaded yet; see new_state.
    TaskRelations(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id, Wait wait = {},
                  QObject* parent = nullptr);

    const std::string& project() const { return project_; }
    const std::string& task_id() const { return task_id_; }
    const std::vector<LinkedTask>& children() const { return children_; }
    const std::vector<LinkedTask>& waits_for() const { return waits_for_; }
    const std::vector<LinkedTask>& blocks() const { return blocks_; }
    const std::vector<LinkedTask>& indirect_waits_for() const { return indirect_waits_for_; }
    const std::vector<LinkedTask>& indirect_blocks() const { return indirect_blocks_; }
    const std::string& query() const { return query_; }
    const std::vector<LinkedTask>& results() const { return results_; }
    const std::optional<std::string>& parent_id() const { return parent_id_; }
    const std::set<std::string>& open_chains() const { return open_chains_; }
    const std::set<std::string>& full_chains() const { return full_chains_; }
    // Loading until the first answer; once the lists are shown, later loads (after a change)
    // and their failures keep them shown. Only the newest load sets it.
    kit::LoadState load_state() const { return load_; }
    bool searching() const { return searching_; }

    // Reads all relations again. Only the answer of the newest load is applied: an older one
    // arriving late would bring back what a later link or unlink changed. Every answer notifies.
    void load();
    // Takes a relations answer as the newest load's: the lists and the parent are replaced, the
    // model is Ready and notifies. (The load's own success path; benches feed answers here.)
    void apply_relations(const sdk::TasksRelationsResult& result);
    // Stores the query as given; a blank one empties the results at once and sends nothing.
    // Otherwise the search is sent after the pause if the query is still the same then, and its
    // answer is applied only if the query is still the same when it arrives.
    void search(std::string query);
    void create_child(std::string title);
    void take_as_child(LinkedTask task);
    // `blocks`: the task waits for the open task; else the open task waits for it.
    void link(bool blocks, LinkedTask task);
    // Nothing at all for an entry without a dependency id.
    void unlink(bool blocks, LinkedTask task);
    void clear_search();
    void toggle_chain(const std::string& id);
    void show_full_chain(const std::string& id);
    // The open task, its parent, or a child, predecessor or successor.
    bool is_related(std::string_view id) const;

Q_SIGNALS:
    void changed();
    // After a failed create, take, link or unlink has been reported and rolled back.
    void save_failed();

private:
    QCoro::Task<> run_load(std::uint64_t generation);
    QCoro::Task<> run_search(std::string query);
    QCoro::Task<> run_create_child(std::string title);
    QCoro::Task<> run_take_as_child(std::string id);
    QCoro::Task<> run_link(bool blocks, std::string id);
    QCoro::Task<> run_unlink(bool blocks, LinkedTask task, std::optional<std::size_t> position);
    void send_search(const std::string& query);
    void clear_search_state();
    std::vector<LinkedTask>& direct(bool blocks) { return blocks ? blocks_ : waits_for_; }

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::string task_id_;
    Wait wait_;
    std::vector<LinkedTask> children_;
    std::vector<LinkedTask> waits_for_;
    std::vector<LinkedTask> blocks_;
    std::vector<LinkedTask> indirect_waits_for_;
    std::vector<LinkedTask> indirect_blocks_;
    std::string query_;
    std::vector<LinkedTask> results_;
    std::optional<std::string> parent_id_;
    std::set<std::string> open_chains_;
    std::set<std::string> full_chains_;
    kit::LoadState load_;
    bool searching_ = false;
    std::uint64_t load_generation_ = 0;
};

// The entity with its first load started.
std::unique_ptr<TaskRelations> new_state(std::shared_ptr<sdk::ApiClient> api, std::string project,
                                         std::string task_id, Wait wait = {});

}  // namespace relations
