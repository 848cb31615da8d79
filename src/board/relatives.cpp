/*
 * Reads the rows of a task relations answer and keeps the board's focus on one task with its
 * parent or children. Loading replaces the focus at once and sends a request tagged with a
 * generation number; the reply fills the rows, or ends the focus and leaves a failed load state.
 * Starting or ending a focus raises the number, which is how a late reply is recognised. Each
 * change of state is followed by changed(), and arrived() comes only after rows have been stored.
 */
#include "board/relatives.h"

#include "board/model.h"
#include "view_failure.h"
#include "sdk/api/tasks.h"
#include "sdk/record.h"

namespace relatives {

std::optional<RelativeRow> read_row(const sdk::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string()) return std::nullopt;
    // Only the id is essential. A missing or mistyped column stays none and a missing title stays
    // empty, and the row is still kept.
    RelativeRow row{id->get<std::string>(), std::nullopt, {}};
    if (const auto column = value.find("column_id"); column != value.end() && column->is_string())
        row.column_id = column->get<std::string>();
    if (const auto title = value.find("title"); title != value.end() && title->is_string())
        row.title = title->get<std::string>();
    return row;
}

std::vector<RelativeRow> read_rows(std::span<const sdk::Json> values) {
    std::vector<RelativeRow> rows;
    for (const auto& value : values)
        if (auto row = read_row(value)) rows.push_back(std::move(*row));
    return rows;
}

std::vector<RelativeRow> single_row(std::optional<RelativeRow> row) {
    std::vector<RelativeRow> rows;
    if (row) rows.push_back(std::move(*row));
    return rows;
}

std::vector<RelativeRow> rows_of(const sdk::TasksRelationsResult& relations, bool parent) {
    if (!parent) return read_rows(relations.children);
    // With ancestors A, B the parent is B. No ancestors, or a last one that does not read as a
    // row, gives no rows, which still counts as a finished load.
    if (relations.ancestors.empty()) return {};
    return single_row(read_row(relations.ancestors.back()));
}

RelativesFocus::RelativesFocus(board::Board* board, QObject* parent) : QObject(parent), board_(board) {}

QString RelativesFocus::task_id() const { return focus_ ? QString::fromStdString(focus_->task_id) : QString(); }
QString RelativesFocus::title() const { return focus_ ? QString::fromStdString(focus_->title) : QString(); }

const std::vector<RelativeRow>& RelativesFocus::rows() const {
    // Gives the returned reference something to point to when there is no focus.
    static const std::vector<RelativeRow> none;
    return focus_ ? focus_->rows : none;
}

bool RelativesFocus::in_family(const std::string& task_id) const {
    if (!focus_) return false;
    if (focus_->task_id == task_id) return true;
    return std::any_of(focus_->rows.begin(), focus_->rows.end(), [&](const RelativeRow& row) { return row.id == task_id; });
}

void RelativesFocus::load(const QString& task_id, const QString& title, bool parent) {
    if (!board_) return;
    const std::uint64_t generation = ++generation_;
    // The old rows go before the request is sent, so they never appear under the new task.
    focus_ = Focus{task_id.toStdString(), title.toStdString(), parent, generation, {}};
    load_ = kit::LoadState::started();
    Q_EMIT changed();
    board_->send_request(
        sdk::tasks::relations_call(board_->project_key(), focus_->task_id),
        this, [this, generation, parent](board::Reply reply) {
            // An answer for a focus the user has left is dropped.
            if (!focus_ || focus_->generation != generation) return;
            auto relations = sdk::decode<sdk::TasksRelationsResult>(reply);
            if (!relations) {
                // A failed load, or an answer of another shape, ends the focus: the board
                // returns to normal.
                view_failure::handle(relations.error(), {.report = view_failure::Report::api("load the task's relatives")});
                focus_.reset();
                ++generation_;
                load_ = kit::LoadState::failed_with(view_failure::failure_kind(relations.error()));
                Q_EMIT changed();
                return;
            }
            focus_->rows = rows_of(*relations, parent);
            // The header names the parent once it is known.
            if (parent && !focus_->rows.empty()) focus_->title = focus_->rows.front().title;
            load_ = kit::LoadState::done();
            Q_EMIT changed();
            // A receiver of changed() may have cleared or replaced the focus, so it is checked
            // again before arrived() is sent.
            if (focus_ && focus_->generation == generation) Q_EMIT arrived();
        });
}

void RelativesFocus::clear() {
    if (!focus_) {
        // A failed load ends its focus but keeps its failure until the view lets it go.
        if (!load_.idle()) {
            load_ = {};
            Q_EMIT changed();
        }
        return;
    }
    focus_.reset();
    ++generation_;
    load_ = {};
    Q_EMIT changed();
}

}  // namespace relatives
