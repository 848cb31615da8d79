/*
 * Works out flat row records from the relations model, the project's columns and the user's
 * abilities, for QML lists to draw. The free functions build the order rows, the dropdown, the
 * children and the heading chip from their arguments alone. RelationsSection owns the inputs and
 * the list models and runs all of these functions again in rebuild(). User actions travel the
 * other way, through the inputs or straight to the model, and the changed signal of the inputs
 * then leads back to rebuild().
 */
#include "task/relations_view.h"

#include <algorithm>

#include "i18n.h"
#include "i18n_signal.h"
#include "profile.h"
#include "rich_text/unicode.h"

namespace relations_view {

namespace {

using chain::Columns;
using relations::LinkedTask;
using relations_parts::LineState;
using relations_parts::RowMark;
using relations_parts::number;

QString q(const std::string& text) { return QString::fromStdString(text); }
// Colours go to QML as "#RRGGBB"; empty for none (the view draws the muted foreground then).
QVariant colour_name(const QColor& colour) { return colour.isValid() ? colour.name() : QString(); }
QString text_of(std::string_view key) { return q(i18n::translate(key)); }

// The rows of one neighbour's chain block, in order; nothing for an empty chain.
void append_block(std::vector<OrderRow>& out, const std::string& side, const LinkedTask& neighbour,
                  const std::vector<chain::ChainEntry>& entries, chain::Direction direction, LineState outer,
                  const relations::TaskRelations& relations, const Columns& columns) {
    if (entries.empty()) return;
    // Both sets live in the model and are keyed by the neighbour's id, so building the rows again
    // does not fold an open block.
    const bool is_open = relations.open_chains().contains(neighbour.id);
    const bool is_full = relations.full_chains().contains(neighbour.id);
    // Count and state are taken over the whole chain, not the rows on show, so the toggle tells
    // the same while the block is closed or partly hidden.
    const auto count_unfinished = chain::unfinished(entries, columns);
    const auto state = chain::state(entries, direction, columns);
    // The lines are marked after the visible rows have been chosen, because a row's line halves
    // depend on which rows stand around it.
    const auto rows = chain::mark_lines(chain::rows(entries, direction, is_open, is_full), direction);
    const auto neighbour_id = q(neighbour.id);
    for (const auto& row : rows) {
        OrderRow out_row;
        out_row.neighbour_id = neighbour_id;
        // The outer line passes the block unbroken, so both halves share one state; the chain's
        // own lines follow from the flags below.
        out_row.line_above = out_row.line_below = number(outer);
        out_row.chain_above = row.line_above;
        out_row.chain_below = row.line_below;
        out_row.inner_above = row.inner_above;
        out_row.inner_below = row.inner_below;
        out_row.elbow = row.elbow;
        out_row.indented = row.indented();
        out_row.chain_line = static_cast<int>(state);
        out_row.direction = static_cast<int>(direction);
        if (std::holds_alternative<chain::Toggle>(row.kind)) {
            // Chain row ids start with the side and the neighbour, for example "p:a1/toggle" or
            // "s:a1/c3", so one task under two neighbours would still give two different ids.
            out_row.id = side + neighbour.id + "/toggle";
            out_row.kind = OrderKind::ChainToggle;
            out_row.element_id = "chain-toggle-" + neighbour_id;
            out_row.text = q(chain::toggle_text(direction, is_open, entries.size(), count_unfinished));
            out_row.open = is_open;
            out_row.node = ChainNode::ToggleDot;
            // On a toggle, done speaks for the whole chain; on a task row it speaks for that task
            // alone.
            out_row.done = state == chain::ChainState::AllDone;
        } else if (const auto* more = std::get_if<chain::More>(&row.kind)) {
            out_row.id = side + neighbour.id + "/more";
            out_row.kind = OrderKind::ChainMore;
            out_row.element_id = "chain-more-" + neighbour_id;
            out_row.text = q(chain::more_text(direction, more->hidden));
        } else if (const auto* entry = row.entry()) {
            // Without columns there is no telling which tasks are finished, so the task counts as
            // open.
            const bool done = !columns.empty() && columns.is_done(entry->task);
            out_row.id = side + neighbour.id + "/" + entry->task.id;
            out_row.kind = OrderKind::ChainTask;
            out_row.element_id = "chain-" + q(entry->task.id);
            out_row.task_id = q(entry->task.id);
            out_row.text = q(entry->task.title);
            out_row.done = done;
            out_row.date = !done && entry->task.end_date ? q(*entry->task.end_date) : QString();
            out_row.tooltip = q(chain::task_tooltip(direction, *entry));
            out_row.node = done ? ChainNode::DoneDot : ChainNode::Ring;
            // A finished task gets an invalid colour on purpose: colour_name() turns it into an
            // empty string, and the node alone shows that it is done.
            out_row.mark_color = done ? QColor() : columns.colour(entry->task);
        }
        out.push_back(std::move(out_row));
    }
}

// Builds the row of a direct neighbour. The caller supplies both line halves and the chain
// summary, because they depend on the tasks around this one.
OrderRow neighbour_row(const LinkedTask& task, bool blocks, LineState above, LineState below,
                       chain::Summary summary, bool can_edit, const Columns& columns) {
    const bool done = !columns.empty() && columns.is_done(task);
    OrderRow row;
    // The prefix keeps ids apart when the same task stands on both sides: "s:" for a successor,
    // "p:" for a predecessor. Chain rows open with the same prefixes.
    row.id = (blocks ? "s:" : "p:") + task.id;
    row.kind = OrderKind::Neighbour;
    row.element_id = "linked-" + q(task.id);
    row.task_id = q(task.id);
    row.text = q(task.title);
    row.done = done;
    row.date = !done && task.end_date ? q(*task.end_date) : QString();
    row.mark_color = done ? QColor() : columns.colour(task);
    // Done wins over colour. An open task in a column with a valid colour gets OpenColored (1),
    // one without gets Open (0), and a finished one gets Done (2).
    row.mark = number(done ? RowMark::Done : row.mark_color.isValid() ? RowMark::OpenColored : RowMark::Open);
    row.line_above = number(above);
    row.line_below = number(below);
    row.chain_kind = summary.kind;
    row.chain_state = summary.state;
    // A neighbour without a dependency id is listed but offers no removal, even to a user who may
    // edit.
    row.removable = can_edit && task.dependency_id.has_value();
    row.blocks = blocks;
    return row;
}

// Makes the rows that stand for no neighbour or chain task: headings, the "nothing" texts and the
// open task itself. The fields not set here keep their defaults, so such a row is neither done nor
// removable.
OrderRow plain_row(std::string id, OrderKind kind, QString text, RowMark mark, LineState above, LineState below) {
    OrderRow row;
    row.id = std::move(id);
    row.kind = kind;
    row.text = std::move(text);
    row.mark = number(mark);
    row.line_above = number(above);
    row.line_below = number(below);
    return row;
}

const kit::RecordRoles<OrderRow>& order_roles() {
    // Built on the first call and kept until the program ends, so the list model can be given a
    // reference. QML reads the fields by these role names, which makes a renamed role a change on
    // both sides. Enums go out as int and colours as text.
    static const kit::RecordRoles<OrderRow> roles = {
        kit::role("row_id", &OrderRow::id),
        kit::role<OrderRow>("kind", [](const OrderRow& row) { return int(row.kind); }),
        kit::role("element_id", &OrderRow::element_id),
        kit::role("text", &OrderRow::text),
        kit::role("date", &OrderRow::date),
        kit::role("done", &OrderRow::done),
        kit::role("mark", &OrderRow::mark),
        kit::role<OrderRow>("mark_color", [](const OrderRow& row) { return colour_name(row.mark_color); }),
        kit::role("line_above", &OrderRow::line_above),
        kit::role("line_below", &OrderRow::line_below),
        kit::role("chain_kind", &OrderRow::chain_kind),
        kit::role("chain_state", &OrderRow::chain_state),
        kit::role("removable", &OrderRow::removable),
        kit::role("blocks", &OrderRow::blocks),
        kit::role("task_id", &OrderRow::task_id),
        kit::role("neighbour_id", &OrderRow::neighbour_id),
        kit::role("tooltip", &OrderRow::tooltip),
        kit::role("open", &OrderRow::open),
        kit::role("indented", &OrderRow::indented),
        kit::role("chain_above", &OrderRow::chain_above),
        kit::role("chain_below", &OrderRow::chain_below),
        kit::role("inner_above", &OrderRow::inner_above),
        kit::role("inner_below", &OrderRow::inner_below),
        kit::role("elbow", &OrderRow::elbow),
        kit::role("chain_line", &OrderRow::chain_line),
        kit::role("direction", &OrderRow::direction),
        kit::role<OrderRow>("node", [](const OrderRow& row) { return int(row.node); }),
    };
    return roles;
}

// The same pattern as order_roles(); kind is already an int in PickerRow, so only the colour needs
// converting.
const kit::RecordRoles<PickerRow>& picker_roles() {
    static const kit::RecordRoles<PickerRow> roles = {
        kit::role("row_id", &PickerRow::id),
        kit::role("kind", &PickerRow::kind),
        kit::role("element_id", &PickerRow::element_id),
        kit::role("text", &PickerRow::text),
        kit::role<PickerRow>("dot_color", [](const PickerRow& row) { return colour_name(row.color); }),
        kit::role("short_id", &PickerRow::short_id),
        kit::role("task_id", &PickerRow::task_id),
    };
    return roles;
}

// Both colours pass through colour_name(), so a finished child, whose colours are invalid, sends
// empty strings.
const kit::RecordRoles<ChildRow>& child_roles() {
    static const kit::RecordRoles<ChildRow> roles = {
        kit::role("child_id", &ChildRow::id),
        kit::role("element_id", &ChildRow::element_id),
        kit::role("title", &ChildRow::title),
        kit::role("done", &ChildRow::done),
        kit::role<ChildRow>("ring_color", [](const ChildRow& row) { return colour_name(row.ring_color); }),
        kit::role("column_name", &ChildRow::column_name),
        kit::role<ChildRow>("column_color", [](const ChildRow& row) { return colour_name(row.column_color); }),
        kit::role("short_id", &ChildRow::short_id),
    };
    return roles;
}

}  // namespace

QString short_id(const std::string& id) {
    // Counted in characters: a pair of UTF-16 surrogates is one.
    const auto text = q(id);
    // Counts end in UTF-16 units while taken counts characters. Eight plain letters stop at end =
    // 8; one surrogate pair followed by seven letters stops at 9, so the cut never splits a pair.
    // A lone surrogate counts as one, and a shorter id comes back whole.
    qsizetype end = 0;
    for (int taken = 0; taken < 8 && end < text.size(); ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

// Lists the rows from top to bottom in the order of work: predecessors, the open task, successors.
// With predecessor a1 and successor b2, both without chains, the ids are "first", "p:a1", "this",
// "then", "s:b2".
std::vector<OrderRow> order_rows(const OrderInput& input) {
    const auto& relations = input.relations;
    const auto& waits_for = relations.waits_for();
    const auto& blocks = relations.blocks();
    // A user who may edit gets rows even without any link: "nothing-first", "this" and
    // "nothing-then".
    if (waits_for.empty() && blocks.empty() && !input.can_edit) return {};
    const Columns columns(input.columns);
    // Each index is built once from the model's indirect list, and collect() then takes out the
    // part that belongs to one neighbour.
    const chain::ViaIndex earlier(relations.indirect_waits_for());
    const chain::ViaIndex later(relations.indirect_blocks());
    auto is_done = [&](const LinkedTask& task) { return !columns.empty() && columns.is_done(task); };

    std::vector<OrderRow> out;
    if (waits_for.empty()) {
        // The connector begins at this mark, so only its lower half is drawn, and it meets the
        // upper half of the open task's row.
        out.push_back(plain_row("nothing-first", OrderKind::Empty, text_of("task.nothing_first"), RowMark::Empty,
                                LineState::None, LineState::Open));
    } else {
        out.push_back(plain_row("first", OrderKind::Heading, text_of("task.first"), RowMark::Heading, LineState::None,
                                LineState::None));
        for (std::size_t i = 0; i < waits_for.size(); ++i) {
            const auto& task = waits_for[i];
            // The upper half repeats the lower half of the predecessor before it, so that the two
            // join in one colour. With a1 done and b2 open, b2 gets Done above and Open below; the
            // first predecessor has nothing above it.
            const auto above = i == 0 ? LineState::None : is_done(waits_for[i - 1]) ? LineState::Done : LineState::Open;
            const auto entries = earlier.collect(task.id, chain::Direction::Earlier);
            // Earlier work comes first, so the block goes above its neighbour and carries on that
            // neighbour's upper half. For the first predecessor this is None, and its block has no
            // outer line.
            append_block(out, "p:", task, entries, chain::Direction::Earlier, above, relations, columns);
            out.push_back(neighbour_row(task, false, above, is_done(task) ? LineState::Done : LineState::Open,
                                        chain::summary(entries, chain::Direction::Earlier, columns), input.can_edit,
                                        columns));
        }
    }
    // The upper half follows the last predecessor alone, since that is the row it joins; an
    // unfinished one further up does not change it. With no predecessor it is Open, like the row
    // above.
    auto this_task = plain_row("this", OrderKind::ThisTask, text_of("task.this_task"), RowMark::ThisTask,
                               !waits_for.empty() && is_done(waits_for.back()) ? LineState::Done : LineState::Open,
                               blocks.empty() ? LineState::Open : LineState::Neutral);
    // plain_row() leaves element_id empty, and of the rows it makes here only this one is given a
    // name.
    this_task.element_id = "this-task";
    out.push_back(std::move(this_task));
    if (blocks.empty()) {
        out.push_back(plain_row("nothing-then", OrderKind::Empty, text_of("task.nothing_then"), RowMark::Empty,
                                LineState::Open, LineState::None));
    } else {
        // The connector runs on past this heading to the successors, unlike the "first" heading,
        // which stands above the start of the line.
        out.push_back(plain_row("then", OrderKind::Heading, text_of("task.then"), RowMark::Heading, LineState::Neutral,
                                LineState::Neutral));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& task = blocks[i];
            // Successor lines are Neutral whether or not the tasks are done; only the last one
            // ends the line.
            const auto below = i + 1 < blocks.size() ? LineState::Neutral : LineState::None;
            const auto entries = later.collect(task.id, chain::Direction::Later);
            out.push_back(neighbour_row(task, true, LineState::Neutral, below,
                                        chain::summary(entries, chain::Direction::Later, columns), input.can_edit,
                                        columns));
            // Later work follows its neighbour, so the block goes below it and takes over its
            // lower half. After the last successor that is None.
            append_block(out, "s:", task, entries, chain::Direction::Later, below, relations, columns);
        }
    }
    return out;
}

// Open direct predecessors come before open indirect ones, and the ready chip needs both counts at
// zero with at least one direct predecessor. With 2 direct and 3 indirect open, the text counts 2
// and the note 3; with 0 and 3, the text counts 3 and there is no note. Otherwise the chip keeps
// tone 0.
HeadingChip heading_chip(const relations::TaskRelations& relations, const std::vector<sdk::Column>& column_list) {
    const Columns columns(column_list);
    // With no columns each task counts as open, so the chip can say waiting but not ready until
    // the columns are set.
    auto open_count = [&](const std::vector<LinkedTask>& list) {
        return std::count_if(list.begin(), list.end(),
                             [&](const LinkedTask& task) { return columns.empty() || !columns.is_done(task); });
    };
    const auto open_waits = open_count(relations.waits_for());
    const auto open_indirect = open_count(relations.indirect_waits_for());
    HeadingChip chip;
    if (open_waits > 0) {
        chip = {1, "hourglass", q(i18n::translate_plural("task.waiting", open_waits)), {}};
        if (open_indirect > 0)
            chip.note = q(i18n::translate_with("task.and_chain", {{"n", std::to_string(open_indirect)}}));
    } else if (open_indirect > 0) {
        chip = {1, "hourglass", q(i18n::translate_plural("task.waiting_chain", open_indirect)), {}};
    } else if (!relations.waits_for().empty()) {
        chip = {2, "check", text_of("task.ready"), {}};
    }
    return chip;
}

std::vector<PickerRow> picker_rows(const relations::TaskRelations& relations, relations::LinkPicker picker,
                                   const std::vector<sdk::Column>& column_list) {
    const auto trimmed = std::string(rich_text::unicode::trim(relations.query()));
    if (trimmed.empty()) return {};
    const Columns columns(column_list);
    // The same test as in submit_child(), which creates nothing for such a text, so no create row
    // is offered for it either.
    bool holds_task_id = false;
    if (picker == relations::LinkPicker::None)
        for (auto run : relations::hex_runs(trimmed))
            if (relations::is_task_id(run)) holds_task_id = true;
    std::vector<PickerRow> out;
    // Only the child field can create a task; with a link picker open, the rows offer existing
    // tasks alone.
    if (picker == relations::LinkPicker::None && !holds_task_id)
        out.push_back({"create", static_cast<int>(PickerKind::Create), "create-child",
                       q(i18n::translate_with("task.create_child", {{"title", trimmed}})), {}, {}, {}});
    const auto& results = relations.results();
    // Results are listed even while a search is running. The "nothing found" row appears only when
    // the list is empty and no search is under way, so it does not flash up before the answer
    // arrives.
    if (!results.empty()) {
        out.push_back({"header", static_cast<int>(PickerKind::Header), {}, text_of("task.link_existing"), {}, {}, {}});
        for (const auto& task : results)
            out.push_back({"found:" + task.id, static_cast<int>(PickerKind::Found), "found-" + q(task.id), q(task.title),
                           columns.colour(task), short_id(task.id), q(task.id)});
    } else if (!relations.searching()) {
        out.push_back({"nothing", static_cast<int>(PickerKind::Nothing), {}, text_of("task.nothing_found"), {}, {}, {}});
    }
    return out;
}

std::vector<ChildRow> child_rows(const relations::TaskRelations& relations, const std::vector<sdk::Column>& column_list) {
    const Columns columns(column_list);
    std::vector<ChildRow> out;
    for (const auto& child : relations.children()) {
        // A child whose column is not in the list gives a null pointer here; it then counts as
        // open and shows no column name.
        const auto* column = columns.find(child);
        const bool done = column && column->is_done;
        ChildRow row;
        row.id = child.id;
        row.element_id = "child-" + q(child.id);
        row.title = q(child.title);
        row.done = done;
        row.ring_color = done ? QColor() : columns.colour(child);
        // Both column fields stay empty for a finished child. For an open one, column_color is the
        // same colour as the ring.
        if (column && !done) {
            row.column_name = q(column->name);
            row.column_color = columns.colour(child);
        }
        row.short_id = short_id(child.id);
        out.push_back(std::move(row));
    }
    return out;
}

RelationsSection::RelationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id,
                                   relations::Wait wait, QObject* parent)
    : QObject(parent),
      inputs_(std::move(api), std::move(project), std::move(task_id), std::move(wait)),
      order_(order_roles()),
      dropdown_(picker_roles()),
      children_(child_roles()) {
    // This one signal covers the model too, since RelationsInputs passes on the changes of
    // TaskRelations as its own.
    connect(&inputs_, &relations::RelationsInputs::changed, this, &RelationsSection::rebuild);
    connect(&inputs_, &relations::RelationsInputs::search_focus_requested, this,
            &RelationsSection::search_focus_requested);
    // The texts made here (summary, headings, rows, progress) follow the interface language.
    i18n::on_language_changed(this, [this] { rebuild(); });
    // The model was built before the signals were connected, so this call picks up whatever it
    // already holds. The columns are still empty, so no row counts as done yet.
    rebuild();
}

// All three values are stored before the single rebuild, so no rows are made from a mix of old and
// new ones.
void RelationsSection::set_context(std::vector<sdk::Column> columns, bool can_edit, bool can_create) {
    columns_ = std::move(columns);
    can_edit_ = can_edit;
    can_create_ = can_create;
    rebuild();
}

// The switch has no default, which lets the compiler warn when a new picker value is not handled.
// None falls through to the empty title.
QString RelationsSection::picker_title() const {
    switch (inputs_.picker()) {
    case relations::LinkPicker::WaitsFor: return text_of("task.pick_first");
    case relations::LinkPicker::Blocks: return text_of("task.pick_then");
    case relations::LinkPicker::None: break;
    }
    return {};
}

// Replaces all lists, then the values drawn from them, and notifies last, so that a reader woken
// by changed finds lists, chip and progress in step.
void RelationsSection::rebuild() {
    profile::ScopedSpan span("relations");
    const auto& model = inputs_.relations();
    // OrderInput holds references to the model and to columns_, so it is made for this one call
    // and not kept.
    order_.replace(order_rows({model, columns_, can_edit_}));
    dropdown_.replace(picker_rows(model, inputs_.picker(), columns_));
    dropdown_shown_ = !rich_text::unicode::trim(model.query()).empty();
    children_.replace(child_rows(model, columns_));
    chip_ = heading_chip(model, columns_);
    // Progress is counted from the new child rows, so children_ has to be replaced before this
    // point.
    const auto& kids = children_.records();
    const auto done = std::count_if(kids.begin(), kids.end(), [](const ChildRow& row) { return row.done; });
    progress_ = kids.empty() ? QString()
                             : q(i18n::translate_with("task.children_progress",
                                                      {{"done", std::to_string(done)}, {"total", std::to_string(kids.size())}}));
    // With 1 of 4 children done this gives 0.25; the casts avoid whole-number division, which
    // would give 0. No children gives 0.0 instead of dividing zero by zero.
    fraction_ = kids.empty() ? 0.0 : double(done) / double(kids.size());
    // Sent on each rebuild, even when nothing differs, so a directly connected slot must not call
    // rebuild() or set_context(): it would never come to an end.
    Q_EMIT changed();
}

// on_child_text() also closes an open link picker without a signal of its own, so the rebuild
// shows that as well as the new query.
void RelationsSection::edit_child(const QString& text) {
    inputs_.on_child_text(text.toStdString());
    rebuild();
}

// The picker stays open here, so a result picked afterwards is linked in its direction and not
// taken as a child.
void RelationsSection::edit_search(const QString& text) {
    inputs_.on_search_text(text.toStdString());
    rebuild();
}

// Takes the title from the model's query, the text the create row shows, while Enter in the child
// field takes it from child_text_. on_child_text() gives both the same string.
void RelationsSection::create_child() {
    inputs_.submit_child(std::string(rich_text::unicode::trim(inputs_.relations().query())));
}

// A dropdown row carries only the task's id, so the full task is looked up in the current results.
void RelationsSection::pick(const QString& task_id) {
    const auto id = task_id.toStdString();
    const auto& results = inputs_.relations().results();
    auto found = std::find_if(results.begin(), results.end(), [&](const LinkedTask& task) { return task.id == id; });
    // The results may have changed since the row was drawn; an id no longer among them is ignored.
    if (found == results.end()) return;
    inputs_.pick_task(*found);
}

// Blocks is passed on as it is, and each other value counts as WaitsFor. Asking for the direction
// that is already open closes the picker.
void RelationsSection::toggle_picker(link_picker::Direction direction) {
    inputs_.toggle_link_picker(direction == link_picker::Direction::Blocks ? relations::LinkPicker::Blocks
                                                                           : relations::LinkPicker::WaitsFor);
}

// The flag picks the list to search and the side to unlink from, so it has to be the blocks value
// of the clicked row; the id alone does not tell the side.
void RelationsSection::unlink(const QString& task_id, bool blocks) {
    const auto id = task_id.toStdString();
    const auto& list = blocks ? inputs_.relations().blocks() : inputs_.relations().waits_for();
    auto found = std::find_if(list.begin(), list.end(), [&](const LinkedTask& task) { return task.id == id; });
    // A neighbour that has left the list since the row was drawn needs no unlinking.
    if (found == list.end()) return;
    inputs_.relations().unlink(blocks, *found);
}

}  // namespace relations_view
