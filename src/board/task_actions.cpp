// Deleting tasks, changing a task's priority and bringing deleted tasks back, straight from the
// board; the card menu's entries.

#include "board/task_actions.h"

#include <array>
#include <cstring>

#include <QRandomGenerator>

#include "board/model.h"
#include "board/task_create.h"
#include "i18n.h"
#include "view_failure.h"
#include "sdk/api/activity.h"
#include "sdk/api/tasks.h"
#include "sdk/models/activity.h"
#include "sdk/record_table.h"

namespace task_actions {

// Builds a random version 4 UUID as lower-case text. The caller makes the id, so it is known
// before the server answers and can be used later to bring the batch back.
std::string new_batch_id() {
    std::array<std::uint32_t, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Keeps the low four random bits and sets the high four: 0xff becomes 0x4f here, and 0xbf on
    // the next line.
    bytes[6] = std::uint8_t((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = std::uint8_t((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string delete_body(const std::string& title, bool may_revert) {
    std::string body = i18n::translate_with("board.task_delete_body", {{"title", title}});
    if (may_revert) body += "\n" + i18n::translate("board.task_delete_restore_hint");
    return body;
}

std::vector<MenuEntry> card_menu(const CardMenuContext& context, std::int64_t child_count, bool has_parent) {
    std::vector<MenuEntry> entries;
    // Adds no separator at the top or right after another one, so optional groups can ask for one
    // without knowing what came before. A card with a parent and the right to delete gets open,
    // copy link, separator, parent, separator, delete, plus the priority entry if allowed.
    const auto separator = [&] {
        if (!entries.empty() && entries.back().action != MenuAction::Separator) entries.push_back({});
    };
    entries.push_back({MenuAction::Open, "icons/panel-right-open.svg", "board.task_open", "↵", false});
    entries.push_back({MenuAction::CopyLink, "icons/link-2.svg", "task.copy_link", "", false});
    if (context.may_prioritise)
        entries.push_back({MenuAction::Priority, "icons/signal-high.svg", "priority.menu", "", false});
    if (child_count != 0 || has_parent) separator();
    if (child_count > 0)
        entries.push_back({MenuAction::ShowChildren, "icons/list-tree.svg", "board.show_children",
                           std::to_string(child_count), false});
    if (has_parent) entries.push_back({MenuAction::ShowParent, "icons/corner-left-up.svg", "board.show_parent", "", false});
    if (context.may_delete) {
        separator();
        entries.push_back({MenuAction::Delete, "icons/trash.svg", "common.delete", "Del", true});
    }
    return entries;
}

}  // namespace task_actions

namespace board {

// The cards leave the board at once, before the server answers. Their records stay in `removed`,
// held by the reply handler, so a failure can put them back.
void Board::delete_tasks(const std::vector<std::string>& task_ids, DeleteFrom from) {
    std::vector<TaskPtr> removed;
    std::vector<std::string> sent;
    const bool was_loaded = change_columns([&](Columns& columns, RowLog& log) {
        for (const auto& id : task_ids) {
            // A card still being created is no task of the server's yet: it stays.
            if (task_create::is_placeholder(id)) continue;
            // Only ids the board really held get here, so `sent` and `removed` match until the
            // overlay adds its own ids below.
            if (auto task = board_state::remove_task(columns, id, &log)) {
                sent.push_back(id);
                removed.push_back(std::move(*task));
            }
        }
    });
    if (was_loaded) notify();
    else if (from == DeleteFrom::Board) return;
    if (from == DeleteFrom::Overlay) {
        // The overlay closes its panel whatever the board holds: the ids it does not hold go too.
        for (const auto& id : task_ids)
            if (!task_create::is_placeholder(id) && std::find(sent.begin(), sent.end(), id) == sent.end())
                sent.push_back(id);
    }
    if (sent.empty()) return;
    // One id covers the whole request; the success event carries it, and restore_deleted takes
    // such an id.
    const std::string batch = task_actions::new_batch_id();
    sdk::BulkTasksRequest body{.action = sdk::BulkTaskAction::Delete, .task_ids = sent, .batch_id = batch};
    const auto count = std::int64_t(sent.size());
    send(sdk::tasks::bulk_call(project_key_, body),
         [this, removed, batch, count](Reply reply) {
             // Only an answer that reads as the deleted tasks says they are gone; any other one
             // (another shape, a page that is not JSON), whatever its status, puts them back.
             const auto deleted = sdk::from_member<std::vector<sdk::Task>>(reply, "tasks");
             if (deleted) {
                 tell({.kind = BoardEvent::Kind::TasksDeleted, .batch_id = batch, .count = count});
                 return;
             }
             view_failure::handle(deleted.error(), {.report = view_failure::Report::api("delete tasks")});
             // Puts back only the tasks taken from the board; ids added for the overlay have no
             // record here. Passing true as is_new raises the count that the removal lowered, and
             // each task returns to the place its rank and id give it.
             if (change_columns([&](Columns& columns, RowLog& log) {
                     for (const auto& task : removed) board_state::upsert_task(columns, task, true, &log);
                 }))
                 notify();
             tell({.kind = BoardEvent::Kind::TaskDeleteFailed});
         });
}

void Board::change_priority(const std::string& task_id, std::int64_t priority) {
    if (!loaded() || !columns_ || task_create::is_placeholder(task_id)) return;
    const auto place = find_task(*columns_, task_id);
    if (!place.found()) return;
    // Read before the new value is shown, because it may be what a failure has to go back to.
    const std::int64_t before = task_at(*columns_, place)->priority;
    // Finds the task by id on each call, since it may have moved or gone by the time the answer
    // arrives.
    const auto set_priority = [this, task_id](std::int64_t value) {
        return change_columns([&](Columns& columns, RowLog& log) {
            board_state::edit_task(columns, task_id, [&](sdk::Task& task) { task.priority = value; }, &log);
        });
    };
    auto [track, fresh] = priorities_.try_emplace(task_id);
    // Only the first of several overlapping changes sets this. For later ones the priority on the
    // board is itself still unconfirmed and no value to fall back to.
    if (fresh) track->second.confirmed = before;
    const std::uint64_t serial = ++priority_serial_;
    track->second.newest = serial;
    // Registered before sending, so the tracking entry lasts until this answer has been handled.
    track->second.unanswered.insert(serial);
    set_priority(priority);
    notify();

    sdk::UpdateTaskRequest body;
    body.priority = priority;
    send(sdk::tasks::update_call(project_key_, task_id, body),
         [this, task_id, serial, set_priority](Reply reply) {
             auto& state = priorities_[task_id];
             state.unanswered.erase(serial);
             // Only the newest word counts: a later change still out or already accepted wins.
             const bool superseded = state.newest_success > serial ||
                                     (!state.unanswered.empty() && *state.unanswered.rbegin() > serial);
             auto task = sdk::from_member<sdk::Task>(reply, "task");
             std::optional<std::int64_t> shown;
             if (task) {
                 // Answers may arrive out of order; an older success must not replace the value
                 // confirmed by a newer one.
                 if (serial > state.newest_success) {
                     state.newest_success = serial;
                     state.confirmed = task->priority;
                 }
                 if (!superseded) shown = task->priority;
             } else {
                 view_failure::handle(task.error(), {.report = view_failure::Report::api("change a task's priority")});
                 if (!superseded) shown = state.confirmed;
             }
             // `state` refers into this map and ends with the entry, so the value to show has been
             // worked out before.
             if (state.unanswered.empty()) priorities_.erase(task_id);
             if (shown && set_priority(*shown)) notify();
             if (!task) tell({.kind = BoardEvent::Kind::PriorityFailed});
         });
}

// Nothing is shown until the server answers, because the restored records come from its reply. A
// failure leaves the board as it is.
void Board::restore_deleted(const std::string& batch_id) {
    send(sdk::activity::revert_batch_call(project_key_, batch_id, sdk::RevertRequest{}),
         [this](Reply reply) {
             auto result = sdk::decode<sdk::ActivityBatchesRevertResult>(reply);
             if (!result) {
                 view_failure::handle(result.error(), {.report = view_failure::Report::api("restore deleted tasks")});
                 tell({.kind = BoardEvent::Kind::SaveFailed});
                 return;
             }
             for (auto& task : result->tasks) {
                 // Must come before the upsert, which moves the task away.
                 record_recent(task.id);
                 if (change_columns([&](Columns& columns, RowLog& log) { board_state::upsert_task(columns, std::move(task), true, &log); }))
                     notify();
             }
             // Tasks that could be restored are already back on the board by now; this only
             // reports that some entries were skipped.
             if (!result->skipped.empty())
                 tell({.kind = BoardEvent::Kind::RestoredPartly,
                       .restored = std::int64_t(result->reverted.size()),
                       .skipped = std::int64_t(result->skipped.size())});
         });
}

}  // namespace board
