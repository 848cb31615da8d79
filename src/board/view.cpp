/*
 * Turns the board's data into the row models, card lists and notices that the interface shows, in
 * kanban, list or table form. Changes to the board, filters, theme or relatives mark the view
 * dirty and ask for a frame; frame() then advances the drag and the overlay, and refresh()
 * rebuilds the rows. In kanban mode layout_column() places cards from measured heights, scroll
 * offset and gaps, and writes their bounds back into the shared geometry. The later part handles
 * opening, menus, deletion and the relatives focus, mostly by checking state and passing on to a
 * helper object.
 */
#include "board/view.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "abilities.h"
#include "appearance.h"
#include "avatar.h"
#include "board/card/schedule_text.h"
#include "board/column_menu.h"
#include "board/relatives.h"
#include "clipboard.h"
#include "board/task_actions.h"
#include "board/task_create.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"
#include "prefs.h"
#include "profile.h"

namespace board {

namespace {

// The height a card list counts as visible before its first layout (as the column layout does).
constexpr float unmeasured_list_height = 1200;

const kit::RecordRoles<ColumnRow> column_roles = {
    kit::role("column_id", &ColumnRow::id),
    kit::role("name", &ColumnRow::name),
    kit::role("dot_color", &ColumnRow::color),
    kit::role("description", &ColumnRow::description),
    kit::role("menu_tooltip", &ColumnRow::menu_tooltip),
    kit::role("is_done", &ColumnRow::is_done),
    kit::role("count", &ColumnRow::count),
    kit::role("loading_more", &ColumnRow::loading_more),
    kit::role("empty", &ColumnRow::empty),
    kit::role("all_filtered", &ColumnRow::all_filtered),
};

// One table serves three models: the kanban column's cards, the list rows and the table rows. A
// row therefore has fields that some modes leave at their defaults, such as the slot position in
// the list and the column name in a kanban column.
const kit::RecordRoles<CardRow> card_roles = {
    kit::role("task_id", &CardRow::id),
    kit::role("title", &CardRow::title),
    kit::role("short_id", &CardRow::short_id),
    kit::role("card_data", &CardRow::card),
    kit::role("column_name", &CardRow::column_name),
    kit::role("column_color", &CardRow::column_color),
    kit::role("dates", &CardRow::dates),
    kit::role("priority", &CardRow::priority),
    kit::role("comments", &CardRow::comments),
    kit::role("children", &CardRow::children),
    kit::role("is_done", &CardRow::is_done),
    kit::role("pending", &CardRow::pending),
    kit::role("fresh", &CardRow::fresh),
    kit::role("arrival", &CardRow::arrival),
    kit::role("header", &CardRow::header),
    kit::role("dragged", &CardRow::dragged),
    kit::role("outside", &CardRow::outside),
    kit::role("slot_y", &CardRow::y),
    kit::role("slot_height", &CardRow::height),
};

const kit::RecordRoles<TableColumn> table_column_roles = {
    kit::role("sort_key", &TableColumn::sort_key),
    kit::role("label_key", &TableColumn::id),
    kit::role("cell_width", &TableColumn::width),
};

// The marks are a model of their own beside the cards, so people coming and going do not touch the
// card rows. The people list brings its own comparison, made on the lists themselves before they
// are wrapped in a QVariant.
const kit::RecordRoles<CardMarkRow> mark_roles = {
    kit::role("task_id", &CardMarkRow::id),
    kit::role<CardMarkRow>("mark", [](const CardMarkRow& row) { return int(row.mark); }),
    kit::role("slot_y", &CardMarkRow::y),
    kit::role("slot_height", &CardMarkRow::height),
    {"people", [](const CardMarkRow& row) { return QVariant::fromValue(row.people); },
     [](const CardMarkRow& a, const CardMarkRow& b) { return a.people == b.people; }},
    kit::role("people_id", &CardMarkRow::people_id),
    kit::role("people_tip", &CardMarkRow::people_tip),
};

// A project with no stored view, or with a stored word other than "list" and "table", gets the
// kanban board.
BoardView::Mode mode_from_prefs(const std::string& key) {
    using Mode = BoardView::Mode;
    const prefs::Prefs p = prefs::current();
    const auto found = p.board_views.find(key);
    if (found == p.board_views.end()) return Mode::Kanban;
    if (found->second == "list") return Mode::List;
    if (found->second == "table") return Mode::Table;
    return Mode::Kanban;
}

}  // namespace

QVariant to_variant(const CardView& card) { return QVariant::fromValue(card); }

ColumnCards::ColumnCards(std::string column_id, QObject* parent)
    : QObject(parent), column_id_(std::move(column_id)), cards_(card_roles, this), marks_(mark_roles, this) {
    connect(&marks_, &kit::RecordListModelBase::count_changed, this, &ColumnCards::mark_count_changed);
}

void ColumnCards::set_hidden_relatives(relatives_view::HiddenRelatives hidden) {
    if (hidden == hidden_) return;
    hidden_ = std::move(hidden);
    Q_EMIT relatives_changed();
}

void ColumnCards::set_layout(std::vector<CardRow> cards, double content_height, double empty_strength,
                             double highlight) {
    // The rows go to the model regardless; changed() speaks for the three numbers alone and stays
    // quiet when none of them moved. During a drag this runs on successive frames, so a needless
    // signal would make bindings work again each time.
    cards_.replace(std::move(cards));
    if (content_height != content_height_ || empty_strength != empty_strength_ || highlight != highlight_) {
        content_height_ = content_height;
        empty_strength_ = empty_strength;
        highlight_ = highlight;
        Q_EMIT changed();
    }
}

void ColumnCards::set_done_hint(double strength) {
    if (strength == done_hint_) return;
    done_hint_ = strength;
    Q_EMIT done_hint_changed();
}

// Has no equality check, unlike the setters above: asking for the same offset twice must signal
// twice, since the list may have been scrolled away in between.
void ColumnCards::request_scroll(double content_y) {
    scroll_y_ = content_y;
    Q_EMIT scroll_requested();
}

BoardView::BoardView(Services services, std::string project_key, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      columns_(column_roles, this),
      list_rows_(card_roles, this),
      table_rows_(card_roles, this),
      table_columns_(table_column_roles, this) {
    using table_rows::SortKey;
    table_columns_.replace({{int(SortKey::Title), "board.table.title", 0},
                            {int(SortKey::Status), "board.table.status", 160},
                            {0, "board.table.people", 110},
                            {int(SortKey::Priority), "board.table.priority", 90},
                            {int(SortKey::Due), "board.table.due", 170}});
    // The key is read here before the next line moves it into the board.
    mode_ = mode_from_prefs(project_key);
    board_ = std::make_unique<Board>(services_, std::move(project_key));
    // The filter context takes copies of these two functions and calls them whenever it is asked,
    // so the user and the date are current then, not those of construction.
    auto user = services_.user_id;
    auto today = services_.today;
    filters_ = std::make_unique<filters::FiltersModel>(
        board_.get(), [user, today] { return filters::FilterContext{user(), today()}; });
    connect(board_.get(), &Board::changed, this, &BoardView::on_board_changed);
    connect(board_.get(), &Board::event, this, &BoardView::on_board_event);
    connect(filters_.get(), &filters::FiltersModel::changed, this, [this] {
        dirty_ = true;
        schedule_frame();
    });
    // A new interface scale resizes what the cards draw from their rows (the avatars).
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, [this] {
        dirty_ = true;
        schedule_frame();
    });
    // The relatives header follows the interface language (the filters follow it themselves).
    // The texts made here (the column menus' tooltips) are made again.
    i18n::on_language_changed(this, [this] {
        Q_EMIT relatives_header_changed();
        invalidate();
    });
    // The slots connected above use drag_ and overlay_ without a null check, so no board signal
    // may be delivered before these helpers exist.
    layout_ = std::make_unique<BoardLayout>(*this);
    drag_ = std::make_unique<BoardDrag>(*this);
    composer_ = std::make_unique<BoardComposer>(*this);
    overlay_ = std::make_unique<OverlayHost>(*this);
    dial_ = std::make_unique<DialHost>(*this);
    presence_ = std::make_unique<BoardPresence>(*this);
    connect(layout_.get(), &BoardLayout::list_scroll_requested, this,
            [this](const std::string& column_id, double content_y) {
                if (auto found = column_cards_.find(column_id); found != column_cards_.end()) {
                    found->second->request_scroll(content_y);
                }
            });
}

BoardView::~BoardView() {
    // The panel goes first, while the board its events reach still exists.
    overlay_.reset();
}

const drag::DragGeometry& BoardView::geometry() const { return layout_->geometry(); }

const settle::DragSession& BoardView::session() const { return drag_->session(); }

// Both halves are needed: the flag makes the next frame() refresh, and the request makes sure
// there is a next frame.
void BoardView::invalidate() {
    dirty_ = true;
    schedule_frame();
}

void BoardView::set_panel_factory(PanelFactory factory) { overlay_->set_panel_factory(std::move(factory)); }

task_panel::TaskPanel* BoardView::panel() const { return overlay_->panel(); }

CardView BoardView::card_view(const sdk::Task& task, bool is_done) const {
    return card_row(task, is_done, card_context()).card;
}

float BoardView::scale() const { return float(kit::Theme::instance().scale()); }

void BoardView::set_mode(Mode mode) {
    // Anything but List and Table becomes Kanban, which keeps the index into the array below in
    // range. The array follows the order of Mode, so a new mode has to be added in both.
    if (mode != Mode::List && mode != Mode::Table) mode = Mode::Kanban;
    static constexpr prefs::BoardViewMode modes[] = {prefs::BoardViewMode::Kanban, prefs::BoardViewMode::List,
                                                     prefs::BoardViewMode::Table};
    // Saved before the comparison, so choosing the mode already shown still writes it to the
    // preferences.
    prefs::set_board_view(board_->project_key(), modes[std::size_t(mode)]);
    if (mode == mode_) return;
    mode_ = mode;
    dirty_ = true;
    Q_EMIT mode_changed();
    schedule_frame();
}

kit::LoadState BoardView::load_state() const { return board_->load_state(); }

bool BoardView::may_manage() const {
    return board_->project() && abilities::has(board_->project()->abilities, "columns_manage");
}

QVariant BoardView::sample_card() const { return QVariant::fromValue(sample_card_view(services_.today())); }

// A column's cards are made when first asked for, and layout_columns() passes over columns without
// them; the dirty mark makes the next frame fill the new one. The map keeps the object, and its
// parent stops the QML engine from taking ownership of the returned pointer.
ColumnCards* BoardView::column_cards(const QString& column_id) {
    const std::string id = column_id.toStdString();
    auto& slot = column_cards_[id];
    if (!slot) {
        slot = std::make_unique<ColumnCards>(id, this);
        dirty_ = true;
        schedule_frame();
    }
    return slot.get();
}

// ---- board changes

void BoardView::on_board_changed() {
    dirty_ = true;
    filters_->refresh();
    drag_->board_changed();
    if (pending_task_ && board_->loaded()) {
        const std::string id = *pending_task_;
        // Cleared before the task is opened, so a board change raised while opening cannot open it
        // a second time.
        pending_task_.reset();
        open_task(QString::fromStdString(id));
    }
    overlay_->sync_panel();
    Q_EMIT changed();
    schedule_frame();
}

void BoardView::schedule_frame() { set_wants_frame(true); }

void BoardView::set_wants_frame(bool wants) {
    if (wants == wants_frame_) return;
    wants_frame_ = wants;
    Q_EMIT wants_frame_changed();
}

// Gathers what a card row depends on besides its task. cached_row() compares this context with the
// one a row was made from, so a new day, scale, permission or description setting leads to new
// rows. Before the project arrives both flags are false.
BoardView::CardContext BoardView::card_context() const {
    const auto& project = board_->project();
    return {project && project->show_task_descriptions.value_or(false),
            project && abilities::has(project->abilities, "tasks_priority"), services_.today(), ui::scale()};
}

// Compares the task by pointer, not by content: a changed task has to arrive as a new object or
// its old row is served again. Callers copy the row before they set position or column fields,
// which must not enter the cache.
const CardRow& BoardView::cached_row(const TaskPtr& task, bool is_done, const CardContext& context) const {
    auto& slot = card_cache_[task->id];
    if (slot.task != task || slot.is_done != is_done || !(slot.context == context)) {
        slot = CachedCard{task, is_done, context, card_row(*task, is_done, context)};
    }
    return slot.row;
}

// Fills what follows from the task and the context alone. Position, freshness, column name and
// drag state depend on the surroundings and are set by the callers on their copy.
CardRow BoardView::card_row(const sdk::Task& task, bool is_done, const CardContext& context) const {
    CardRow row;
    row.id = task.id;
    row.title = task.title;
    row.short_id = short_id(task.id);
    TaskCard card = TaskCard::from_task(task, is_done, context.with_excerpt);
    card.priority_clickable = context.clickable;
    row.card = CardView(card, context.today);
    row.dates = schedule::range_label(task.start_date, task.start_time, task.end_date, task.end_time).value_or("");
    row.priority = task.priority;
    row.comments = task.comments_count.value_or(0);
    row.children = task.children_count.value_or(0);
    row.is_done = is_done;
    row.pending = column::is_pending(task.id);
    return row;
}

// Rebuilds the column headings and then the cards. The set in only narrows the kanban card layout,
// and a null pointer lays out all columns that have cards objects; headings are rebuilt for the
// whole board.
void BoardView::refresh(const std::set<std::string>* only) {
    // Cleared first, so a change that marks the view dirty during this pass still gets another
    // one.
    dirty_ = false;
    // Asked once a refresh, not once a card: the date alone reads the time zone each time.
    card_context_ = card_context();
    // With a card held no new overscan card is created, which keeps drag frames short; cards in
    // the visible part are made in either case.
    creation_budget_ = drag_->session().card() ? 0 : overscan_cards_per_frame;
    deferred_cards_ = false;
    if (card_cache_.size() > 4096) card_cache_.clear();  // tasks long gone from the board
    presence_->refresh();
    const auto columns = board_->columns();
    std::vector<ColumnRow> rows;
    if (columns && mode_ == Mode::Kanban) {
        for (const auto& column : *columns) {
            ColumnRow row;
            row.id = column->column.id;
            row.name = column->column.name;
            row.color = column->column.color.value_or("");
            row.description = column->column.description.value_or("");
            row.menu_tooltip = column_menu::tooltip(QString::fromStdString(row.name)).toStdString();
            row.is_done = column->column.is_done;
            row.loading_more = column->loading_more;
            // With a filter on, the count covers loaded tasks that pass it: 20 loaded with 12
            // hidden shows 8, whatever the pages still to come hold.
            if (!filters_->filters().hidden) {
                row.count = known_count(*column);
            } else {
                for (const auto& task : column->tasks) row.count += filters_->hides(task->id) ? 0 : 1;
            }
            if (drag_->session().column() && drag_->session().column()->column_id == row.id) continue;
            // The texts of a column without cards to show: none at all (the held card left out),
            // or every one filtered out (the count above) while no card is held.
            const auto& card = drag_->session().card();
            std::size_t shown = column->tasks.size();
            // A column holding one card that is being dragged comes to 1 - 1 = 0 and counts as
            // empty, although the board still has the task in it.
            if (card && card->source.column_id == row.id) {
                shown -= std::size_t(std::count_if(column->tasks.begin(), column->tasks.end(),
                                                   [&](const TaskPtr& task) { return task->id == card->task_id; }));
            }
            row.empty = shown == 0;
            row.all_filtered = !card && shown > 0 && filters_->filters().hidden && row.count == 0;
            rows.push_back(std::move(row));
        }
    }
    // In the list and table modes rows is empty here, so the kanban columns are taken out of the
    // model.
    columns_.replace(std::move(rows));
    if (mode_ == Mode::Kanban) {
        layout_columns(only);
    } else {
        rebuild_rows();
    }
    // Cards held back for a later frame: the next one lays the columns out again.
    if (deferred_cards_) dirty_ = true;
}

void BoardView::layout_columns(const std::set<std::string>* only) {
    const auto columns = board_->columns();
    if (!columns) return;
    for (const auto& column : *columns) {
        if (only && !only->contains(column->column.id)) continue;
        const auto found = column_cards_.find(column->column.id);
        if (found != column_cards_.end()) layout_column(*column, *found->second);
    }
}

// Lists the columns a held card affects: source, target, those with gaps and those with a
// highlight. The set laid out last time is the starting point, so when the target moves from A to
// B, A is laid out once more and loses what the card left there.
std::set<std::string> BoardView::drag_columns() const {
    const settle::DragSession& session = drag_->session();
    std::set<std::string> out = drag_laid_out_;
    if (const auto& card = session.card()) {
        out.insert(card->source.column_id);
        out.insert(card->target.column_id);
    }
    session.gaps().for_each_column([&out](const std::string& id) { out.insert(id); });
    const auto& highlight = session.highlight();
    if (highlight.current) out.insert(highlight.current->column_id);
    if (highlight.previous) out.insert(highlight.previous->column_id);
    return out;
}

// Places one column's cards. The tasks without the held one go to column::layout(), the slots it
// returns become rows, gap origins and card bounds, and the marks, the hints and the count of
// hidden relatives follow from the same pass.
void BoardView::layout_column(const BoardColumn& column, ColumnCards& cards) {
    const std::string& id = column.column.id;
    const float s = scale();
    const animation::Instant t = now();
    const auto& drag = drag_->session().card();
    std::vector<column::SlotTask> shown;
    // Runs parallel to shown: a slot's index counts the cards without the held one, so
    // column.tasks may not be indexed with it.
    std::vector<const TaskPtr*> tasks;
    shown.reserve(column.tasks.size());
    tasks.reserve(column.tasks.size());
    const auto& recent = board_->recent();
    for (const auto& task : column.tasks) {
        if (drag && task->id == drag->task_id) continue;
        const drag::Bounds* bounds = layout_->geometry().card(task->id);
        shown.push_back({task->id, filters_->hides(task->id),
                         bounds ? std::optional<float>(bounds->height) : std::nullopt});
        if (!recent.empty()) {
            const auto arrived = recent.find(task->id);
            if (arrived != recent.end()) shown.back().arrival = column::arrival_progress(arrived->second, t);
        }
        tasks.push_back(&task);
    }
    column::LayoutInput input;
    input.shown = shown;
    if (const drag::Bounds* area = layout_->geometry().list_area(id)) input.list_height = area->height;
    // Negated, as the layout takes an offset: content scrolled to 300 is passed as -300.
    input.scroll_offset = -float(layout_->list_content_y(id));
    if (const drag::Bounds* bounds = layout_->geometry().column(id)) input.column_bounds = *bounds;
    input.viewport = layout_->geometry().viewport;
    input.scale = s;
    const auto& gaps = drag_->session().gaps();
    input.gap_size = [&gaps, &id, t](std::size_t i) { return gaps.size_at(drag::GapKey{id, i}, t); };
    if (drag && drag->target.column_id == id) input.drag_target = drag->target.index;
    const column::Layout layout = column::layout(input);

    std::vector<CardRow> rows;
    rows.reserve(layout.items.size());
    const drag::Bounds* area = layout_->geometry().list_area(id);
    const auto top = layout_->geometry().list_top(id);
    // Cards inside the list's visible part are made at once; those only in the overscan around
    // it, a few a frame (a column scrolled into the overscan fills in before it shows).
    const float content_y = float(layout_->list_content_y(id));
    const float view_bottom = content_y + (area ? area->height : unmeasured_list_height);
    bool column_in_view = true;
    // A viewport without width has not been measured, and the column then counts as in view, so
    // its cards are not held back.
    if (layout_->geometry().viewport.width > 0) {
        if (const drag::Bounds* bounds = layout_->geometry().column(id)) {
            const drag::Bounds& port = layout_->geometry().viewport;
            column_in_view = bounds->x + bounds->width >= port.x && bounds->x <= port.x + port.width;
        }
    }
    // Holds views into the ids of the rows now in the model, so the model may not be replaced
    // until the loop below is done.
    std::unordered_set<std::string_view> made;
    for (const CardRow& row : cards.model().records()) made.insert(row.id);
    for (const auto& item : layout.items) {
        if (item.kind == column::Slot::Kind::Gap) {
            if (area && top) {
                layout_->geometry().gap_origins[drag::GapKey{id, item.index}] =
                    drag::Point{area->x, *top + item.y - column::top_padding};
            }
            continue;
        }
        const std::string& task_id = (*tasks[item.index])->id;
        // With the list scrolled to 300 and 600 high, the visible part runs from 300 to 900: a
        // card at 250 with height 60 ends at 310 and counts as in view.
        const bool in_view = column_in_view && item.y + item.height >= content_y && item.y <= view_bottom;
        // Cards already in the model cost nothing from the budget, so scrolling does not drop and
        // remake them. Once the budget is spent the rest of the new overscan cards are skipped,
        // while the loop goes on for visible cards further down.
        if (!in_view && !made.contains(task_id)) {
            if (creation_budget_ == 0) {
                deferred_cards_ = true;
                continue;
            }
            --creation_budget_;
        }
        // The card's window bounds follow from its slot: cards report only their height.
        if (area) {
            // For example, a list at window y 100 scrolled to 300 puts a slot at 350 to 100 - 300
            // + 350 = 150. Cards that have not been measured have no entry to update.
            if (auto found = layout_->geometry().cards.find(task_id); found != layout_->geometry().cards.end()) {
                found->second.x = area->x;
                found->second.y = area->y - content_y + item.y;
                found->second.width = area->width;
            }
        }
        CardRow row = cached_row(*tasks[item.index], column.column.is_done, card_context_);
        const auto arrived = board_->recent().find(row.id);
        row.fresh = column::is_fresh(
            arrived == board_->recent().end() ? std::nullopt : std::optional<animation::Instant>(arrived->second), t);
        row.arrival = shown[item.index].arrival.value_or(1.0f);
        row.outside = marks_.active && marks_.mark(row.id) == relatives_view::Mark::Outside;
        row.y = item.y;
        row.height = item.height;
        rows.push_back(std::move(row));
    }
    // The held card has no slot, yet it stays in the model as a row flagged dragged, with its last
    // measured height; card_marks() and the slot layout skip it. The row appears in whichever
    // column the board still holds the task in.
    if (drag) {
        for (const auto& task : column.tasks) {
            if (task->id != drag->task_id) continue;
            CardRow row = card_row(*task, column.column.is_done, card_context_);
            row.dragged = true;
            if (const drag::Bounds* bounds = layout_->geometry().card(task->id)) row.height = bounds->height;
            rows.push_back(std::move(row));
        }
    }
    const bool card_dragging = drag.has_value();
    const float first_gap = drag_->session().gaps().size_at(drag::GapKey{id, 0}, t);
    const float strength =
        column::empty_text_strength(card_dragging, first_gap, drag ? drag->size.height : 0.0f, s);
    const float highlight = drag_->session().highlight().progress(id, card_dragging, t);
    cards.set_done_hint(column::done_hint_strength(column.column.is_done, card_dragging,
                                                   drag && drag->source.column_id != id,
                                                   drag && drag->target.column_id == id, highlight));
    // The marks read the finished rows, so they are made before set_layout() takes the rows by
    // move.
    cards.mark_model().replace(card_marks(column, rows));
    cards.set_layout(std::move(rows), layout.content_height + 8 * s, strength, highlight);
    count_hidden_relatives(column, cards);
}

// Returns rows for cards that have something to show: a relatives mark, people, or both. Held
// cards and those still being created get none. The positions are copied from the card rows, so
// the two models line up.
std::vector<CardMarkRow> BoardView::card_marks(const BoardColumn& column, const std::vector<CardRow>& rows) const {
    std::vector<CardMarkRow> out;
    if (!marks_.active && presence_->people().empty() && board_->agents().empty()) return out;
    for (const CardRow& row : rows) {
        if (row.dragged || row.pending) continue;
        CardMarkRow mark;
        mark.mark = marks_.mark(row.id);
        const auto people = presence::people_in_task(presence_->people(), board_->agents(), row.id);
        if (mark.mark == relatives_view::Mark::Off && people.empty()) continue;
        mark.id = row.id;
        mark.y = row.y;
        mark.height = row.height;
        if (!people.empty()) {
            mark.people = person_dots(people);
            mark.people_id = presence::row_id(people);
            mark.people_tip = presence::labels(people);
        }
        out.push_back(std::move(mark));
    }
    (void)column;
    return out;
}

// Computes where the column's cards stand with no gap open and nothing culled, including cards
// that have no row at the moment. Scroll targets need this for tasks outside the laid-out part.
// The held card is left out, so the cards below it move up.
std::map<std::string, float> BoardView::slot_tops(const BoardColumn& column) const {
    std::vector<column::SlotTask> shown;
    const auto& drag = drag_->session().card();
    for (const auto& task : column.tasks) {
        if (drag && task->id == drag->task_id) continue;
        const drag::Bounds* bounds = layout_->geometry().card(task->id);
        shown.push_back({task->id, filters_->hides(task->id),
                         bounds ? std::optional<float>(bounds->height) : std::nullopt});
    }
    column::LayoutInput input;
    input.shown = shown;
    input.list_height = std::numeric_limits<float>::max() / 4;  // nothing culled
    input.scale = scale();
    const column::Layout layout = column::layout(input);
    std::map<std::string, float> tops;
    for (const auto& item : layout.items) {
        if (item.kind == column::Slot::Kind::Card) tops[shown[item.index].id] = item.y;
    }
    return tops;
}

// Counts the relatives a user cannot see in this column, from two sources: loaded cards, compared
// with the list area by their window position, and relatives whose answer names this column but
// whose task is not loaded yet. A relative hidden by the filter is in neither: it gets no span,
// but its id is still in loaded.
void BoardView::count_hidden_relatives(const BoardColumn& column, ColumnCards& cards) {
    const std::string& id = column.column.id;
    const drag::Bounds* area = layout_->geometry().list_area(id);
    if (!relatives_shown() || !area) {
        cards.set_hidden_relatives({});
        return;
    }
    const auto tops = slot_tops(column);
    const float content_y = float(layout_->list_content_y(id));
    std::vector<relatives_view::CardSpan> spans;
    std::set<std::string> loaded;
    for (const auto& task : column.tasks) {
        loaded.insert(task->id);
        if (!marks_.is_relative(task->id) || filters_->hides(task->id)) continue;
        const drag::Bounds* bounds = layout_->geometry().card(task->id);
        const auto top = tops.find(task->id);
        if (!bounds || top == tops.end()) continue;
        spans.push_back({task->id, area->y - content_y + top->second, bounds->height});
    }
    int unloaded = 0;
    for (const auto& [relative, column_id] : marks_.relatives) {
        if (column_id == id && !loaded.contains(relative)) ++unloaded;
    }
    cards.set_hidden_relatives(relatives_view::hidden(spans, *area, unloaded));
}

// Builds the list and the table in one walk over the columns. The list keeps board order with a
// heading row before each column's tasks; the table sorts light records and then looks the full
// rows up by task id.
void BoardView::rebuild_rows() {
    const auto columns = board_->columns();
    std::vector<CardRow> list;
    std::vector<table_rows::Row> table;
    std::map<std::string, CardRow> by_id;
    if (columns) {
        for (std::size_t position = 0; position < columns->size(); ++position) {
            const BoardColumn& column = *(*columns)[position];
            CardRow header;
            // The prefix keeps a heading's id apart from task ids in the same model.
            header.id = "column:" + column.column.id;
            header.header = true;
            header.title = column.column.name;
            header.column_color = column.column.color.value_or("");
            // An index, not a reference: the vector may reallocate while the tasks are appended,
            // and the count is filled in after them.
            const std::size_t header_row = list.size();
            list.push_back(header);
            qint64 visible = 0;
            for (const auto& task : column.tasks) {
                if (filters_->hides(task->id)) continue;
                ++visible;
                CardRow row = cached_row(task, column.column.is_done, card_context_);
                row.column_name = column.column.name;
                row.column_color = column.column.color.value_or("");
                list.push_back(row);
                table.push_back({task->id, task->title, task->rank, task->priority, task->start_date, task->end_date,
                                 position});
                by_id.emplace(task->id, std::move(row));
            }
            // A heading uses the children field for the number of its visible tasks, not for
            // subtasks.
            list[header_row].children = visible;
        }
    }
    table_rows::sort(table, sort_);
    std::vector<CardRow> sorted;
    sorted.reserve(table.size());
    for (const auto& row : table) sorted.push_back(by_id[row.task_id]);
    list_rows_.replace(std::move(list));
    table_rows_.replace(std::move(sorted));
}

// Null means the columns are not loaded or the id is unknown, while an empty list means a column
// without loaded tasks.
std::optional<std::vector<std::string>> BoardView::column_task_ids(std::string_view column_id) const {
    const auto columns = board_->columns();
    if (!columns) return std::nullopt;
    const int index = column_index(*columns, column_id);
    if (index < 0) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& task : (*columns)[std::size_t(index)]->tasks) ids.push_back(task->id);
    return ids;
}

// ---- frame

bool BoardView::frame() {
    // Timed as the board's render (VURO_PROFILE=1): the span ends when the pass returns.
    profile::ScopedSpan span("board");
    const auto started = std::chrono::steady_clock::now();
    const animation::Instant t = now();
    // Read before drag_->frame(), which may end the drag: the frame in which it ends still has to
    // lay the columns out without it.
    const bool had_drag = drag_->session().dragging();
    settle::Frame passes = drag_->frame(t);
    // The relatives reveal asks for the pages it needs first; then the flat modes, which show
    // every task, ask for the next page of every column without one in flight.
    reveal_relatives();
    if (mode_ != Mode::Kanban && board_->loaded()) {
        // Ids are collected first, so no load starts while the loop still walks the columns.
        std::vector<std::string> wanted;
        for (const auto& column : *board_->columns()) {
            if (column->has_more && !column->loading_more) wanted.push_back(column->column.id);
        }
        for (const auto& id : wanted) board_->load_more(id);
    }
    // Landing comes before the refresh, so any board change it makes is drawn in this same pass.
    if (passes.finished) drag_->land(*passes.finished);
    const bool overlay_animating = overlay_->frame(t);
    const bool animating = drag_->session().dragging() || drag_->session().gaps().animating(t) ||
                           drag_->session().highlight().previous.has_value();
    if (animating || passes.highlight_expired || passes.finished || dirty_ || had_drag) {
        // A frame of a held card that changed nothing else lays out only what the drag touches.
        const bool partial = !dirty_ && !passes.finished && !passes.highlight_expired && drag_->session().card() &&
                             had_drag && mode_ == Mode::Kanban;
        if (partial) {
            const std::set<std::string> wanted = drag_columns();
            refresh(&wanted);
            // Replaces the set instead of adding to it: a column the card has left stays through
            // the old set for one more layout, then only while a gap in it remains.
            std::set<std::string> next;
            if (const auto& card = drag_->session().card()) {
                next.insert(card->source.column_id);
                next.insert(card->target.column_id);
            }
            drag_->session().gaps().for_each_column([&next](const std::string& id) { next.insert(id); });
            drag_laid_out_ = std::move(next);
        } else {
            refresh();
            drag_laid_out_.clear();
        }
    }
    drag_->after_frame(had_drag);
    bool fresh_running = false;
    for (const auto& [id, stamp] : board_->recent()) fresh_running |= column::is_fresh(stamp, t);
    // Arriving cards grow on every frame, and the cards below them move down with them (the
    // layout of the frame after the last fresh one draws them whole).
    if (fresh_running && mode_ == Mode::Kanban) dirty_ = true;
    const bool revealing = relatives_shown() && !relatives_pending_.empty();
    // Frames go on while anything is still moving. dirty_ counts here too, because refresh() may
    // have set it again for cards it held back, and a pending reveal waits for layout or pages.
    set_wants_frame(passes.wants_frame || fresh_running || dirty_ || overlay_animating || revealing);
    last_frame_pass_ = std::chrono::steady_clock::now() - started;
    return wants_frame_;
}

// ---- actions

void BoardView::retry() { board_->reload(); }

// Keeps the task for a board that is not loaded yet; on_board_changed() opens it after loading. On
// a loaded board it opens at once. A second call before loading replaces the first.
void BoardView::set_pending_task(const std::string& task_id) {
    pending_task_ = task_id;
    if (board_->loaded()) {
        const std::string id = *pending_task_;
        pending_task_.reset();
        open_task(QString::fromStdString(id));
    }
}

void BoardView::open_task(const QString& task_id) {
    // A card still being created has no task to open until the creation answers.
    if (!board_->loaded() || !board_->project() || task_create::is_placeholder(task_id.toStdString())) return;
    overlay_->open(task_id.toStdString());
    schedule_frame();
}

QObject* BoardView::relatives_object() { return &relatives(); }

void BoardView::click_sort(int key) {
    sort_.click(static_cast<table_rows::SortKey>(std::clamp(key, 0, 4)));
    Q_EMIT sort_changed();
    dirty_ = true;
    schedule_frame();
}

void BoardView::list_wheel(const QString& column_id) {
    // Only a wheel over the list asks for pages: a first page that does not fill its list loads
    // the next at the first wheel event, not at layout.
    const std::string id = column_id.toStdString();
    const drag::Bounds* area = layout_->geometry().list_area(id);
    if (!area || !board_->loaded()) return;
    const auto columns = board_->columns();
    const int index = column_index(*columns, id);
    if (index < 0) return;
    const BoardColumn& column = *(*columns)[std::size_t(index)];
    // A column with no tasks loaded yet is left alone here, as is one with a page on its way, so a
    // burst of wheel events does not ask twice.
    if (!column.has_more || column.loading_more || column.tasks.empty()) return;
    if (column::wants_more(float(layout_->list_content_y(id)), float(layout_->list_content_height(id)), area->height, scale())) {
        board_->load_more(id);
    }
}

// Undoes one layer at a time, the dial before the relatives focus. False means there was nothing
// to close and the key is the caller's to use.
bool BoardView::escape() {
    if (dial_->is_open()) {
        dial_->close();
        return true;
    }
    if (relatives_ && relatives_->active()) {
        relatives_->clear();
        return true;
    }
    return false;
}

void BoardView::show_relatives(const QString& task_id, bool parent) {
    const auto columns = board_->columns();
    const sdk::Task* task = columns ? task_at(*columns, find_task(*columns, task_id.toStdString())) : nullptr;
    relatives().load(task_id, task ? QString::fromStdString(task->title) : QString(), parent);
}

QString BoardView::relatives_header() const {
    if (!relatives_ || !relatives_->active()) return {};
    return QString::fromStdString(relatives_view::header_text(relatives_->parent(), relatives_->load_state().loading(),
                                                              relatives_->title().toStdString(),
                                                              relatives_->rows().size()));
}

// Marks become active as soon as a focus starts, but counts and scrolling wait for the answer,
// hence the test of the load state.
bool BoardView::relatives_shown() const { return marks_.active && relatives_ && relatives_->load_state().ready(); }

void BoardView::on_relatives_changed() {
    Q_EMIT relatives_header_changed();
    // Rebuilt from nothing, so marks of an earlier focus cannot linger, and its pending reveals
    // are dropped below. on_relatives_arrived() needs marks_ to be current, so changed has to be
    // signalled before arrived.
    marks_ = {};
    if (relatives_->active()) {
        marks_.active = true;
        marks_.task_id = relatives_->task_id().toStdString();
        marks_.parent = relatives_->parent();
        for (const auto& row : relatives_->rows()) marks_.relatives.emplace(row.id, row.column_id);
    }
    relatives_pending_.clear();
    dirty_ = true;
    schedule_frame();
}

void BoardView::on_relatives_arrived() {
    if (!relatives_shown()) return;
    const auto columns = board_->columns();
    // Where a relative is: the column the loaded board holds it in now (it may have moved
    // since the answer), else the column the answer gave.
    const auto column_of = [&](const std::string& task_id,
                               const std::optional<std::string>& answered) -> std::optional<std::string> {
        if (!board_->loaded() || !columns) return std::nullopt;
        if (const sdk::Task* task = task_at(*columns, find_task(*columns, task_id))) return task->column_id;
        return answered;
    };
    for (const auto& [id, column_id] : marks_.relatives) {
        // A set, so three relatives in one column lead to one reveal. A relative without a known
        // column is passed over.
        if (const auto column = column_of(id, column_id)) relatives_pending_.insert(*column);
    }
    // The row scrolls to the first laid-out column that holds a relative.
    for (const auto& [placed_id, placed] : layout_->geometry().columns) {
        const bool holds = std::any_of(marks_.relatives.begin(), marks_.relatives.end(),
                                       [&](const auto& r) { return column_of(r.first, r.second) == placed_id; });
        if (!holds) continue;
        const float x = relatives_view::reveal_column(float(layout_->columns_scroll_x()), placed.x, placed.width,
                                                      layout_->geometry().viewport, float(layout_->columns_max_x()));
        if (x != float(layout_->columns_scroll_x())) layout_->scroll_columns_to(x);
        break;
    }
    dirty_ = true;
    schedule_frame();
}

void BoardView::scroll_list_to(const std::string& column_id, float content_y) {
    layout_->scroll_list_to(column_id, content_y);
    dirty_ = true;
    schedule_frame();
}

// Brings a hidden relative into view. A loaded target is centred; without one, or before it has
// been measured, the list goes to its end, where further pages attach.
void BoardView::scroll_to_relative(const QString& column_id, bool upper) {
    const std::string id = column_id.toStdString();
    const drag::Bounds* area = layout_->geometry().list_area(id);
    const auto found = column_cards_.find(id);
    const auto columns = board_->columns();
    if (!area || found == column_cards_.end() || !columns) return;
    const int index = column_index(*columns, id);
    if (index < 0) return;
    const BoardColumn& column = *(*columns)[std::size_t(index)];
    const auto& hidden = found->second->hidden_relatives();
    const auto& target = upper ? hidden.above_target : hidden.below_target;
    // Content 1500 high in a list of 600 can scroll to 900; content shorter than its list gives 0,
    // not a negative offset.
    const float max_y = std::max(0.0f, float(layout_->list_content_height(id)) - area->height);
    const drag::Bounds* bounds = target ? layout_->geometry().card(*target) : nullptr;
    if (bounds) {
        const auto tops = slot_tops(column);
        const auto top = tops.find(*target);
        if (top != tops.end()) {
            const float content_y = float(layout_->list_content_y(id));
            scroll_list_to(id, relatives_view::centre_on(content_y, area->y - content_y + top->second, bounds->height,
                                                         *area, max_y));
            return;
        }
    }
    scroll_list_to(id, max_y);
    // With no loaded target the column is handed to reveal_relatives(), which fetches pages until
    // a relative turns up or none are left.
    if (!target && marks_.active) relatives_pending_.insert(id);
}

// Goes over the pending columns once per frame: with a relative loaded it scrolls there and
// finishes, with no pages left it gives up, otherwise it moves to the list's end and asks for a
// page. A column that is not laid out stays pending, and frame() keeps asking for frames while it
// does.
void BoardView::reveal_relatives() {
    if (!relatives_shown() || relatives_pending_.empty() || !board_->loaded()) return;
    const auto columns = board_->columns();
    std::vector<std::string> done;
    std::vector<std::string> more;
    for (const auto& column : *columns) {
        const std::string& id = column->column.id;
        if (!relatives_pending_.contains(id)) continue;
        const drag::Bounds* area = layout_->geometry().list_area(id);
        if (!area || !column_cards_.contains(id)) continue;
        const sdk::Task* first = nullptr;
        for (const auto& task : column->tasks) {
            // A relative hidden by the filter does not stop the search, since there is nothing to
            // scroll to.
            if (marks_.is_relative(task->id) && !filters_->hides(task->id)) {
                first = task.get();
                break;
            }
        }
        const float max_y = std::max(0.0f, float(layout_->list_content_height(id)) - area->height);
        if (first) {
            if (!layout_->geometry().card(first->id)) continue;  // not laid out yet: a later frame
            const auto tops = slot_tops(*column);
            const auto top = tops.find(first->id);
            if (top == tops.end()) continue;
            const float content_y = float(layout_->list_content_y(id));
            scroll_list_to(id, relatives_view::third_from_top(content_y, area->y - content_y + top->second, *area, max_y));
            done.push_back(id);
        } else if (!column->has_more) {
            done.push_back(id);
        } else {
            // Skipped when already at the end, so waiting for a page does not mark the view dirty
            // on every frame.
            if (float(layout_->list_content_y(id)) != max_y) scroll_list_to(id, max_y);
            if (!column->loading_more) more.push_back(id);
        }
    }
    for (const auto& id : done) relatives_pending_.erase(id);
    for (const auto& id : more) board_->load_more(id);
}

// ---- notices

void BoardView::on_board_event(const BoardEvent& event) {
    using Kind = BoardEvent::Kind;
    switch (event.kind) {
    case Kind::OpenTask:
        composer_->close();
        open_task(QString::fromStdString(event.task_id));
        return;
    case Kind::CreateFailed:
        // The title goes back to the composer for its column, so the user's text survives, and the
        // break leads on to the failure notice below.
        composer_->restore(QString::fromStdString(event.column_id), QString::fromStdString(event.title));
        break;
    case Kind::PriorityFailed:
        // The board put the card's old priority back; the dial keeps the value it committed.
        break;
    case Kind::TasksDeleted: {
        const QString text = QString::fromStdString(i18n::translate_plural("board.tasks_deleted", event.count));
        const bool may_undo = board_->project() && abilities::has(board_->project()->abilities, "history_revert");
        // An empty batch id tells the interface there is nothing to undo; restore_deleted()
        // ignores one as well.
        Q_EMIT tasks_deleted(text, may_undo ? QString::fromStdString(event.batch_id) : QString());
        return;
    }
    case Kind::RestoredPartly:
        Q_EMIT notice(QString::fromStdString(i18n::translate_with(
                          "board.restored_partly",
                          {{"restored", std::to_string(event.restored)}, {"skipped", std::to_string(event.skipped)}})),
                      true);
        return;
    default:
        break;
    }
    // The board reported the failure where it happened: what is left is telling the user.
    const char* key = text_key(event.kind);
    // An event kind without a text, or with an empty one, passes without a notice.
    if (key && *key) Q_EMIT failure_notice(QString::fromLatin1(key));
}

void BoardView::restore_deleted(const QString& batch_id) {
    if (!batch_id.isEmpty()) board_->restore_deleted(batch_id.toStdString());
}

}  // namespace board

namespace board {

void BoardView::open_card_menu(const QString& task_id, double x, double y) {
    const auto columns = board_->columns();
    if (!board_->loaded() || !columns) return;
    const std::string id = task_id.toStdString();
    if (task_create::is_placeholder(id)) return;
    const sdk::Task* task = task_at(*columns, find_task(*columns, id));
    if (!task) return;
    const auto& project = board_->project();
    const auto may = [&](const char* ability) { return project && abilities::has(project->abilities, ability); };
    const task_actions::CardMenuContext context{board_->project_key(), may("tasks_delete"), may("history_revert"),
                                                may("tasks_priority")};
    const std::int64_t children = task->children_count.value_or(0);
    const bool has_parent = task->parent_id.has_value() || task->parent.has_value();
    const QString title = QString::fromStdString(task->title);
    const QString link = task_link(task_id);
    QPointer<BoardView> self(this);
    // The lambda captures copies of the task's data and not the task pointer, which a board change
    // could invalidate while the menu is open.
    auto fill = [=](kit::PopupMenu& menu) {
        menu.set_min_width(220);
        for (const auto& entry : task_actions::card_menu(context, children, has_parent)) {
            if (entry.action == task_actions::MenuAction::Separator) {
                menu.add_separator();
                continue;
            }
            QString icon = QString::fromStdString(entry.icon);
            // Takes off 6 characters in front and 4 at the end: "icons/open.svg" has 14, so 4 are
            // kept from position 6, giving "open".
            icon = icon.mid(6, icon.size() - 10);  // "icons/<name>.svg"
            std::optional<QString> hint;
            if (!entry.hint.empty()) hint = QString::fromStdString(entry.hint);
            kit::MenuAction row = dropdown::menu_row(icon, QString::fromStdString(i18n::translate(entry.label_key)),
                                                     hint, entry.danger);
            const auto action = entry.action;
            row.on_activate = [self, task_id, title, link, action] {
                // Deferred to the next turn of the event loop, so the menu has finished handling
                // the click before a dialog or panel opens. The timer's context object drops the
                // call if the view is destroyed first.
                QTimer::singleShot(0, self, [self, task_id, title, link, action] {
                    if (!self) return;
                    switch (action) {
                    case task_actions::MenuAction::Open: self->open_task(task_id); break;
                    case task_actions::MenuAction::CopyLink:
                        clipboard::copy_with_toast(link.toStdString());
                        break;
                    case task_actions::MenuAction::Priority: self->dial_->open_on_card(task_id); break;
                    case task_actions::MenuAction::ShowChildren: self->show_relatives(task_id, false); break;
                    case task_actions::MenuAction::ShowParent: self->show_relatives(task_id, true); break;
                    case task_actions::MenuAction::Delete: self->ask_delete(task_id); break;
                    case task_actions::MenuAction::Separator: break;
                    }
                });
            };
            menu.add_action(std::move(row));
        }
    };
    card_menu_.open(fill, QPointF(x, y));
}

// Made on first use and kept. The signals are connected here, which is why on_relatives_changed()
// may use relatives_ without a check.
relatives::RelativesFocus& BoardView::relatives() {
    if (!relatives_) {
        relatives_ = std::make_unique<relatives::RelativesFocus>(board_.get());
        connect(relatives_.get(), &relatives::RelativesFocus::changed, this, &BoardView::on_relatives_changed);
        connect(relatives_.get(), &relatives::RelativesFocus::arrived, this, &BoardView::on_relatives_arrived);
    }
    return *relatives_;
}

QString BoardView::task_link(const QString& task_id) const {
    return QString::fromStdString(board_->task_link(task_id.toStdString()));
}

// With no question open the map has the open flag alone, so readers must look at it before the
// other keys.
QVariantMap BoardView::delete_confirm() const {
    if (!delete_confirm_) return {{"open", false}};
    return {{"open", true},
            {"task_id", QString::fromStdString(delete_confirm_->task_id)},
            {"title", QString::fromStdString(delete_confirm_->title)},
            {"body", QString::fromStdString(delete_confirm_->body)}};
}

// Deletes nothing: it stores id, title and text as copies, so the question stays as asked if the
// board changes meanwhile. Asking again replaces the earlier question. confirm_delete() or
// cancel_delete() ends it.
void BoardView::ask_delete(const QString& task_id) {
    const auto columns = board_->columns();
    if (!board_->loaded() || !columns) return;
    const std::string id = task_id.toStdString();
    if (task_create::is_placeholder(id)) return;
    const sdk::Task* task = task_at(*columns, find_task(*columns, id));
    if (!task) return;
    const bool may_revert = board_->project() && abilities::has(board_->project()->abilities, "history_revert");
    delete_confirm_ = DeleteConfirm{id, task->title, task_actions::delete_body(task->title, may_revert)};
    Q_EMIT delete_confirm_changed();
}

void BoardView::confirm_delete() {
    if (!delete_confirm_) return;
    // Emptied before the signal and the deletion, so a second confirmation, such as a double
    // click, finds nothing to delete.
    const std::string id = std::exchange(delete_confirm_, std::nullopt)->task_id;
    Q_EMIT delete_confirm_changed();
    board_->delete_tasks({id});
}

void BoardView::cancel_delete() {
    if (!delete_confirm_) return;
    delete_confirm_.reset();
    Q_EMIT delete_confirm_changed();
}

}  // namespace board
