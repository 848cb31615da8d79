#include "board/view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "abilities.h"
#include "appearance.h"
#include "avatar.h"
#include "board/card/schedule_text.h"
#include "board/relatives.h"
#include "clipboard.h"
#include "board/task_actions.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "prefs.h"
#include "profile.h"
#include "shell/rail.h"
#include "task/panel.h"
#include "task/panel_host.h"

namespace board {

namespace {

// The height a card list counts as visible before its first layout (as the column layout does).
constexpr float unmeasured_list_height = 1200;

const kit::RecordRoles<ColumnRow> column_roles = {
    kit::role("column_id", &ColumnRow::id),
    kit::role("name", &ColumnRow::name),
    kit::role("dot_color", &ColumnRow::color),
    kit::role("description", &ColumnRow::description),
    kit::role("is_done", &ColumnRow::is_done),
    kit::role("count", &ColumnRow::count),
    kit::role("loading_more", &ColumnRow::loading_more),
    kit::role("empty", &ColumnRow::empty),
    kit::role("all_filtered", &ColumnRow::all_filtered),
};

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
    kit::role("slot_y", &CardRow::y),
    kit::role("slot_height", &CardRow::height),
};

const kit::RecordRoles<CardMarkRow> mark_roles = {
    kit::role("task_id", &CardMarkRow::id),
    kit::role("mark", &CardMarkRow::mark),
    kit::role("slot_y", &CardMarkRow::y),
    kit::role("slot_height", &CardMarkRow::height),
    kit::role("people", &CardMarkRow::people),
    kit::role("people_id", &CardMarkRow::people_id),
    kit::role("people_tip", &CardMarkRow::people_tip),
};

QVariant people_list(const std::vector<presence::PresentPerson>& people) {
    QVariantList out;
    for (const auto& person : people) {
        out.append(QVariantMap{{"id", QString::fromStdString(person.user.id)},
                               {"color", avatar::user_color(person.user).name()},
                               {"is_agent", person.user.is_agent},
                               {"away", person.state == presence::State::Away}});
    }
    return out;
}

int mode_from_prefs(const std::string& key) {
    const prefs::Prefs p = prefs::current();
    const auto found = p.board_views.find(key);
    if (found == p.board_views.end()) return 0;
    if (found->second == "list") return 1;
    if (found->second == "table") return 2;
    return 0;
}

// The shell's rail as the task overlay drives it.
class ShellRail final : public task_overlay::Rail {
public:
    explicit ShellRail(animation::Instant now) : rail_(shell::Rail::global()), now_(now) {}
    float width_now() const override { return rail_.width_at(now_); }
    bool expanded() const override { return rail_.expanded(); }
    bool folded() const override { return rail_.auto_collapsed(); }
    void animate_to_collapsed() override { rail_.animate_to_collapsed(); }
    void animate_to_expanded() override { rail_.animate_to_expanded(); }

private:
    shell::Rail& rail_;
    animation::Instant now_;
};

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

void ColumnCards::request_scroll(double content_y) {
    scroll_y_ = content_y;
    Q_EMIT scroll_requested();
}

BoardView::BoardView(Services services, std::string project_key, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      columns_(column_roles, this),
      list_rows_(card_roles, this),
      table_rows_(card_roles, this) {
    mode_ = mode_from_prefs(project_key);
    board_ = std::make_unique<Board>(services_, std::move(project_key));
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
    i18n::on_language_changed(this, [this] { Q_EMIT relatives_header_changed(); });
    last_input_ = now();
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    presence_timer_ = new QTimer(this);
    presence_timer_->setInterval(std::chrono::seconds(2));
    connect(presence_timer_, &QTimer::timeout, this, &BoardView::report_presence);
    presence_timer_->start();
}

bool BoardView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press anywhere in a window outside an empty composer closes it; seen once, at the
        // window, before any item takes it.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (watched->isWindowType() && press->button() == Qt::LeftButton && composer_.composer()) {
            const auto& open = *composer_.composer();
            if (composer_card_ && composer_card_->window() == watched) {
                const QQuickItem& card = *composer_card_;
                composer_.record(open.serial, QRectF(card.mapToScene(QPointF(0, 0)), card.size()), open.has_text);
            }
            if (composer_.closes_on_press(press->scenePosition())) close_composer();
        }
        last_input_ = now();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        last_input_ = now();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void BoardView::report_presence() {
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    std::optional<std::string> task;
    if (overlay_ && !overlay_->closing_at) task = overlay_task_;
    board_->set_presence(std::move(task), presence::is_away(active, now(), last_input_));
}

BoardView::~BoardView() {
    // The panel goes first, while the board its events reach still exists.
    delete panel_.data();
}

float BoardView::scale() const { return float(kit::Theme::instance().scale()); }

void BoardView::set_mode(int mode) {
    mode = std::clamp(mode, 0, 2);
    static constexpr prefs::BoardViewMode modes[] = {prefs::BoardViewMode::Kanban, prefs::BoardViewMode::List,
                                                     prefs::BoardViewMode::Table};
    prefs::set_board_view(board_->project_key(), modes[mode]);
    if (mode == mode_) return;
    mode_ = mode;
    dirty_ = true;
    Q_EMIT mode_changed();
    schedule_frame();
}

QString BoardView::load_state() const {
    switch (board_->load().state) {
    case BoardLoad::State::Loading: return QStringLiteral("loading");
    case BoardLoad::State::Failed: return QStringLiteral("failed");
    case BoardLoad::State::Loaded: return QStringLiteral("loaded");
    }
    return {};
}

QString BoardView::failure_picture() const {
    switch (board_->load().failure) {
    case LoadFailure::NotFound: return QStringLiteral("error_lost");
    case LoadFailure::Forbidden: return QStringLiteral("error_forbidden");
    case LoadFailure::Connection: return QStringLiteral("error_offline");
    case LoadFailure::Other: break;
    }
    return QStringLiteral("error_server");
}

bool BoardView::may_manage() const {
    return board_->project() && abilities::has(board_->project()->abilities, "columns_manage");
}

QString BoardView::drag_task_id() const {
    return session_.card() ? QString::fromStdString(session_.card()->task_id) : QString();
}

double BoardView::ghost_x() const {
    const auto at = session_.settling() ? session_.settle_position(geometry_, now()) : session_.ghost_position();
    return at ? double(at->x) : 0.0;
}

double BoardView::ghost_y() const {
    const auto at = session_.settling() ? session_.settle_position(geometry_, now()) : session_.ghost_position();
    return at ? double(at->y) : 0.0;
}

QVariantMap BoardView::ghost() const {
    if (!session_.dragging()) return {};
    QVariantMap out;
    if (const auto& card = session_.card()) {
        out["kind"] = QStringLiteral("card");
        out["task_id"] = QString::fromStdString(card->task_id);
        out["width"] = double(card->size.width);
        out["height"] = double(card->size.height);
        const auto columns = board_->columns();
        if (columns) {
            const TaskPlace place = find_task(*columns, card->task_id);
            if (const sdk::Task* task = task_at(*columns, place)) {
                // Held, the card shows as in its own column; settling, as in the one it lands in.
                const std::string& home = session_.settling() ? card->target.column_id : task->column_id;
                const int column = column_index(*columns, home);
                const bool done = column >= 0 && (*columns)[std::size_t(column)]->column.is_done;
                const CardRow row = card_row(*task, done, card_context());
                out["card"] = QVariant::fromValue(row.card);
            }
        }
    } else if (const auto& column = session_.column()) {
        out["kind"] = QStringLiteral("column");
        out["column_id"] = QString::fromStdString(column->column_id);
        out["width"] = double(column->size.width);
        out["height"] = double(column->size.height);
    }
    return out;
}

QString BoardView::composer_column() const {
    return composer_.composer() ? QString::fromStdString(composer_.composer()->column_id) : QString();
}

bool BoardView::composer_closing() const { return composer_.composer() && composer_.composer()->closing; }

quint64 BoardView::composer_serial() const { return composer_.composer() ? composer_.composer()->serial : 0; }

QVariantMap BoardView::dial() const {
    const auto& d = dial_.dial();
    if (!d) return {};
    return {{"task_id", QString::fromStdString(dial_.task_id())}, {"x", d->center.x()}, {"y", d->center.y()},
            {"value", qint64(d->value)}, {"committed", qint64(dial_.committed())}, {"dragging", d->dragging}};
}

minimap::Row BoardView::minimap_row() const {
    return minimap::Row{geometry_.viewport.x, geometry_.viewport.width, float(-columns_scroll_x_), float(columns_max_x_)};
}

QVariantMap BoardView::minimap() const {
    const minimap::Row row = minimap_row();
    if (mode_ != 0 || !board_->loaded() || !minimap::shown(row)) return {};
    const float s = scale();
    const auto m = minimap::metrics(row, s);
    const auto frame = minimap::frame(row, s);
    QVariantList blocks;
    const auto columns = board_->columns();
    for (const auto& [id, bounds] : geometry_.columns) {
        const int index = column_index(*columns, id);
        if (index < 0) continue;
        const BoardColumn& column = *(*columns)[std::size_t(index)];
        std::size_t visible = 0;
        for (const auto& task : column.tasks) visible += filters_->hides(task->id) ? 0 : 1;
        const auto block = minimap::block(row, s, bounds.x, bounds.width, visible);
        blocks.append(QVariantMap{{"left", double(block.left)}, {"width", double(block.width)},
                                  {"stripes", qint64(block.stripes)},
                                  {"color", QString::fromStdString(column.column.color.value_or(""))}});
    }
    return {{"width", double(m.width)}, {"height", double(m.height)}, {"blocks", blocks},
            {"frame_left", double(frame.left)}, {"frame_width", double(frame.width)}};
}

QVariant BoardView::sample_card() const { return QVariant::fromValue(sample_card_view(services_.today())); }

void BoardView::update_minimap() {
    QVariantMap next = minimap();
    const double left = next.take("frame_left").toDouble();
    const double width = next.take("frame_width").toDouble();
    if (next != minimap_shown_) {
        minimap_shown_ = std::move(next);
        Q_EMIT minimap_changed();
    }
    if (left != minimap_frame_left_ || width != minimap_frame_width_) {
        minimap_frame_left_ = left;
        minimap_frame_width_ = width;
        Q_EMIT minimap_frame_changed();
    }
}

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

// ---- geometry

void BoardView::record_viewport(double x, double y, double width, double height, double rail_width) {
    const std::vector<drag::Bounds> children{{}, {float(x), float(y), float(width), float(height)}};
    geometry_.record_viewport(children, float(rail_width));
    update_minimap();
}

void BoardView::record_column(int index, const QString& column_id, double x, double y, double width, double height) {
    if (index < 0) return;
    auto& columns = geometry_.columns;
    if (std::size_t(index) >= columns.size()) columns.resize(std::size_t(index) + 1);
    columns[std::size_t(index)] = {column_id.toStdString(), {float(x), float(y), float(width), float(height)}};
}

void BoardView::record_columns_row(int count, double first_x, double content_x, double max_x) {
    if (count >= 0 && std::size_t(count) < geometry_.columns.size()) geometry_.columns.resize(std::size_t(count));
    // Everything recorded inside the row moved with it: shifting it here spares every card and
    // list from recording itself again on each step of a horizontal scroll.
    const float shift = float(first_x) - geometry_.first_column_x;
    if (row_recorded_ && shift != 0) {
        for (auto& [id, bounds] : geometry_.cards) bounds.x += shift;
        for (auto& [id, bounds] : geometry_.list_areas) bounds.x += shift;
        for (auto& [key, origin] : geometry_.gap_origins) origin.x += shift;
    }
    row_recorded_ = true;
    geometry_.first_column_x = float(first_x);
    columns_scroll_x_ = content_x;
    columns_max_x_ = std::max(0.0, max_x);
    dirty_ = true;  // columns moved in or out of the overscan
    schedule_frame();
    update_minimap();
}

void BoardView::record_columns_scroll(double first_x, double content_x) {
    if (row_recorded_) {
        const float shift = float(first_x) - geometry_.first_column_x;
        for (auto& [id, bounds] : geometry_.columns) bounds.x += shift;
    }
    record_columns_row(int(geometry_.columns.size()), first_x, content_x, columns_max_x_);
}

void BoardView::record_list_area(const QString& column_id, double x, double y, double width, double height,
                                 double content_y, double content_height) {
    const std::string id = column_id.toStdString();
    const drag::Bounds area{float(x), float(y), float(width), float(height)};
    const auto known = geometry_.list_areas.find(id);
    const bool moved = known == geometry_.list_areas.end() || !(known->second == area) ||
                       list_content_y_[id] != content_y || list_content_height_[id] != content_height;
    geometry_.list_areas[id] = area;
    geometry_.list_tops[id] = float(y - content_y + column::top_padding);
    list_content_y_[id] = content_y;
    list_content_height_[id] = content_height;
    if (moved) {
        dirty_ = true;
        schedule_frame();
        list_scrolled(column_id);
    }
}

void BoardView::record_card(const QString& task_id, double x, double y, double width, double height) {
    const std::string id = task_id.toStdString();
    const drag::Bounds bounds{float(x), float(y), float(width), float(height)};
    auto& slot = geometry_.cards[id];
    if (slot.height != bounds.height) {
        dirty_ = true;
        schedule_frame();
    }
    slot = bounds;
}

void BoardView::record_window(double width, double height) {
    window_width_ = width;
    window_height_ = height;
}

// ---- board changes

void BoardView::on_board_changed() {
    dirty_ = true;
    filters_->refresh();
    if (pending_task_ && board_->loaded()) {
        const std::string id = *pending_task_;
        pending_task_.reset();
        open_task(QString::fromStdString(id));
    }
    sync_panel();
    Q_EMIT changed();
    schedule_frame();
}

void BoardView::schedule_frame() { set_wants_frame(true); }

void BoardView::set_wants_frame(bool wants) {
    if (wants == wants_frame_) return;
    wants_frame_ = wants;
    Q_EMIT wants_frame_changed();
}

BoardView::CardContext BoardView::card_context() const {
    const auto& project = board_->project();
    return {project && project->show_task_descriptions.value_or(false),
            project && abilities::has(project->abilities, "tasks_priority"), services_.today(), ui::scale()};
}

const CardRow& BoardView::cached_row(const TaskPtr& task, bool is_done, const CardContext& context) const {
    auto& slot = card_cache_[task->id];
    if (slot.task != task || slot.is_done != is_done || !(slot.context == context)) {
        slot = CachedCard{task, is_done, context, card_row(*task, is_done, context)};
    }
    return slot.row;
}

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

void BoardView::refresh() {
    dirty_ = false;
    // Asked once a refresh, not once a card: the date alone reads the time zone each time.
    card_context_ = card_context();
    creation_budget_ = session_.card() ? 0 : overscan_cards_per_frame;
    deferred_cards_ = false;
    if (card_cache_.size() > 4096) card_cache_.clear();  // tasks long gone from the board
    present_ = presence::people_on_board(board_->viewers(), board_->peers(), board_->agents(), services_.user_id());
    const auto columns = board_->columns();
    std::vector<ColumnRow> rows;
    if (columns && mode_ == 0) {
        for (const auto& column : *columns) {
            ColumnRow row;
            row.id = column->column.id;
            row.name = column->column.name;
            row.color = column->column.color.value_or("");
            row.description = column->column.description.value_or("");
            row.is_done = column->column.is_done;
            row.loading_more = column->loading_more;
            if (!filters_->filters().hidden) {
                row.count = known_count(*column);
            } else {
                for (const auto& task : column->tasks) row.count += filters_->hides(task->id) ? 0 : 1;
            }
            if (session_.column() && session_.column()->column_id == row.id) continue;
            // The texts of a column without cards to show: none at all (the held card left out),
            // or every one filtered out (the count above) while no card is held.
            const auto& card = session_.card();
            std::size_t shown = column->tasks.size();
            if (card && card->source.column_id == row.id) {
                shown -= std::size_t(std::count_if(column->tasks.begin(), column->tasks.end(),
                                                   [&](const TaskPtr& task) { return task->id == card->task_id; }));
            }
            row.empty = shown == 0;
            row.all_filtered = !card && shown > 0 && filters_->filters().hidden && row.count == 0;
            rows.push_back(std::move(row));
        }
    }
    columns_.replace(std::move(rows));
    if (mode_ == 0) {
        layout_columns();
    } else {
        rebuild_rows();
    }
    // Cards held back for a later frame: the next one lays the columns out again.
    if (deferred_cards_) dirty_ = true;
}

void BoardView::layout_columns() {
    const auto columns = board_->columns();
    if (!columns) return;
    for (const auto& column : *columns) {
        const auto found = column_cards_.find(column->column.id);
        if (found != column_cards_.end()) layout_column(*column, *found->second);
    }
}

void BoardView::layout_column(const BoardColumn& column, ColumnCards& cards) {
    const std::string& id = column.column.id;
    const float s = scale();
    const animation::Instant t = now();
    const auto& drag = session_.card();
    std::vector<column::SlotTask> shown;
    std::vector<const TaskPtr*> tasks;
    shown.reserve(column.tasks.size());
    tasks.reserve(column.tasks.size());
    const auto& recent = board_->recent();
    for (const auto& task : column.tasks) {
        if (drag && task->id == drag->task_id) continue;
        const drag::Bounds* bounds = geometry_.card(task->id);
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
    if (const drag::Bounds* area = geometry_.list_area(id)) input.list_height = area->height;
    input.scroll_offset = -float(list_content_y_[id]);
    if (const drag::Bounds* bounds = geometry_.column(id)) input.column_bounds = *bounds;
    input.viewport = geometry_.viewport;
    input.scale = s;
    const auto& gaps = session_.gaps();
    input.gap_size = [&gaps, &id, t](std::size_t i) { return gaps.size_at(drag::GapKey{id, i}, t); };
    if (drag && drag->target.column_id == id) input.drag_target = drag->target.index;
    const column::Layout layout = column::layout(input);

    std::vector<CardRow> rows;
    rows.reserve(layout.items.size());
    const drag::Bounds* area = geometry_.list_area(id);
    const auto top = geometry_.list_top(id);
    // Cards inside the list's visible part are made at once; those only in the overscan around
    // it, a few a frame (a column scrolled into the overscan fills in before it shows).
    const float content_y = float(list_content_y_[id]);
    const float view_bottom = content_y + (area ? area->height : unmeasured_list_height);
    bool column_in_view = true;
    if (geometry_.viewport.width > 0) {
        if (const drag::Bounds* bounds = geometry_.column(id)) {
            const drag::Bounds& port = geometry_.viewport;
            column_in_view = bounds->x + bounds->width >= port.x && bounds->x <= port.x + port.width;
        }
    }
    std::unordered_set<std::string_view> made;
    for (const CardRow& row : cards.model().records()) made.insert(row.id);
    for (const auto& item : layout.items) {
        if (item.kind == column::Slot::Kind::Gap) {
            if (area && top) {
                geometry_.gap_origins[drag::GapKey{id, item.index}] =
                    drag::Point{area->x + 8 * s, *top + item.y - column::top_padding};
            }
            continue;
        }
        const std::string& task_id = (*tasks[item.index])->id;
        const bool in_view = column_in_view && item.y + item.height >= content_y && item.y <= view_bottom;
        if (!in_view && !made.contains(task_id)) {
            if (creation_budget_ == 0) {
                deferred_cards_ = true;
                continue;
            }
            --creation_budget_;
        }
        // The card's window bounds follow from its slot: cards report only their height.
        if (area) {
            if (auto found = geometry_.cards.find(task_id); found != geometry_.cards.end()) {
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
        row.y = item.y;
        row.height = item.height;
        rows.push_back(std::move(row));
    }
    if (drag) {
        for (const auto& task : column.tasks) {
            if (task->id != drag->task_id) continue;
            CardRow row = card_row(*task, column.column.is_done, card_context_);
            row.dragged = true;
            if (const drag::Bounds* bounds = geometry_.card(task->id)) row.height = bounds->height;
            rows.push_back(std::move(row));
        }
    }
    const bool card_dragging = drag.has_value();
    const float first_gap = session_.gaps().size_at(drag::GapKey{id, 0}, t);
    const float strength =
        column::empty_text_strength(card_dragging, first_gap, drag ? drag->size.height : 0.0f, s);
    const float highlight = session_.highlight().progress(id, card_dragging, t);
    cards.set_done_hint(column::done_hint_strength(column.column.is_done, card_dragging,
                                                   drag && drag->source.column_id != id,
                                                   drag && drag->target.column_id == id, highlight));
    cards.mark_model().replace(card_marks(column, rows));
    cards.set_layout(std::move(rows), layout.content_height + 8 * s, strength, highlight);
    count_hidden_relatives(column, cards);
}

std::vector<CardMarkRow> BoardView::card_marks(const BoardColumn& column, const std::vector<CardRow>& rows) const {
    std::vector<CardMarkRow> out;
    if (!marks_.active && present_.empty() && board_->agents().empty()) return out;
    for (const CardRow& row : rows) {
        if (row.dragged || row.pending) continue;
        CardMarkRow mark;
        mark.mark = int(marks_.mark(row.id));
        const auto people = presence::people_in_task(present_, board_->agents(), row.id);
        if (mark.mark == int(relatives_view::Mark::Off) && people.empty()) continue;
        mark.id = row.id;
        mark.y = row.y;
        mark.height = row.height;
        if (!people.empty()) {
            mark.people = people_list(people);
            mark.people_id = presence::row_id(people);
            mark.people_tip = presence::labels(people);
        }
        out.push_back(std::move(mark));
    }
    (void)column;
    return out;
}

std::map<std::string, float> BoardView::slot_tops(const BoardColumn& column) const {
    std::vector<column::SlotTask> shown;
    const auto& drag = session_.card();
    for (const auto& task : column.tasks) {
        if (drag && task->id == drag->task_id) continue;
        const drag::Bounds* bounds = geometry_.card(task->id);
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

void BoardView::count_hidden_relatives(const BoardColumn& column, ColumnCards& cards) {
    const std::string& id = column.column.id;
    const drag::Bounds* area = geometry_.list_area(id);
    if (!marks_.active || relatives_loading_ || !area) {
        cards.set_hidden_relatives({});
        return;
    }
    const auto tops = slot_tops(column);
    const float content_y = float(list_content_y_[id]);
    std::vector<relatives_view::CardSpan> spans;
    std::set<std::string> loaded;
    for (const auto& task : column.tasks) {
        loaded.insert(task->id);
        if (!marks_.is_relative(task->id) || filters_->hides(task->id)) continue;
        const drag::Bounds* bounds = geometry_.card(task->id);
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

void BoardView::rebuild_rows() {
    const auto columns = board_->columns();
    std::vector<CardRow> list;
    std::vector<table_rows::Row> table;
    std::map<std::string, CardRow> by_id;
    if (columns) {
        for (std::size_t position = 0; position < columns->size(); ++position) {
            const BoardColumn& column = *(*columns)[position];
            CardRow header;
            header.id = "column:" + column.column.id;
            header.header = true;
            header.title = column.column.name;
            header.column_color = column.column.color.value_or("");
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
    const float s = scale();
    const bool had_drag = session_.dragging();
    settle::Frame passes = session_.frame(t, pointer_held_, geometry_, s);
    if (passes.columns_scroll_step != 0 && columns_max_x_ > 0) {
        const float offset = drag::scroll_by(float(-columns_scroll_x_), passes.columns_scroll_step, float(columns_max_x_));
        columns_scroll_x_ = -offset;
        Q_EMIT columns_scroll_requested();
    }
    if (passes.list_scroll_step != 0 && session_.card()) {
        const std::string& id = session_.card()->target.column_id;
        const drag::Bounds* area = geometry_.list_area(id);
        if (area) {
            const float max = std::max(0.0f, float(list_content_height_[id]) - area->height);
            const float offset = drag::scroll_by(float(-list_content_y_[id]), passes.list_scroll_step, max);
            list_content_y_[id] = -offset;
            if (auto found = column_cards_.find(id); found != column_cards_.end()) found->second->request_scroll(-offset);
        }
    }
    // The relatives reveal asks for the pages it needs first; then the flat modes, which show
    // every task, ask for the next page of every column without one in flight.
    reveal_relatives();
    if (mode_ != 0 && board_->loaded()) {
        std::vector<std::string> wanted;
        for (const auto& column : *board_->columns()) {
            if (column->has_more && !column->loading_more) wanted.push_back(column->column.id);
        }
        for (const auto& id : wanted) board_->load_more(id);
    }
    if (passes.finished) apply_drop(*passes.finished);
    bool overlay_animating = false;
    if (overlay_) {
        if (overlay_->closed(t)) {
            overlay_.reset();
            set_panel(nullptr);
        } else {
            overlay_frame_ = overlay_->layout(t, geometry_.viewport.width);
            overlay_animating = overlay_->is_animating(t);
        }
        Q_EMIT overlay_changed();
    }
    const bool animating = session_.dragging() || session_.gaps().animating(t) ||
                           session_.highlight().previous.has_value();
    if (animating || passes.highlight_expired || passes.finished || dirty_ || had_drag) refresh();
    if (session_.dragging() || had_drag) Q_EMIT ghost_changed();
    if (had_drag != session_.dragging()) Q_EMIT drag_changed();
    bool fresh_running = false;
    for (const auto& [id, stamp] : board_->recent()) fresh_running |= column::is_fresh(stamp, t);
    // Arriving cards grow on every frame, and the cards below them move down with them (the
    // layout of the frame after the last fresh one draws them whole).
    if (fresh_running && mode_ == 0) dirty_ = true;
    const bool revealing = marks_.active && !relatives_loading_ && !relatives_pending_.empty();
    set_wants_frame(passes.wants_frame || fresh_running || dirty_ || overlay_animating || revealing);
    last_frame_pass_ = std::chrono::steady_clock::now() - started;
    return wants_frame_;
}

void BoardView::apply_drop(const settle::Drop& drop) {
    if (drop.moves_card()) board_->move_task(drop.card->task_id, drop.card->target.column_id, drop.card->target.index);
    if (drop.moves_column()) board_->move_column(drop.column->column_id, drop.column->target);
    board_->set_dragging(false);
    dirty_ = true;
}

// ---- drags

void BoardView::land_settling_drop() {
    const auto pending = session_.finish_settle();
    if (!pending) return;
    apply_drop(*pending);
    Q_EMIT drag_changed();
    Q_EMIT ghost_changed();
    schedule_frame();
}

bool BoardView::start_card_drag(const QString& task_id, double grab_x, double grab_y) {
    if (!board_->loaded()) return false;
    land_settling_drop();
    const auto columns = board_->columns();
    if (!columns) return false;
    const std::string id = task_id.toStdString();
    const TaskPlace place = find_task(*columns, id);
    const sdk::Task* task = task_at(*columns, place);
    if (!task) return false;
    const int column = column_index(*columns, task->column_id);
    if (column < 0) return false;
    const auto& tasks = (*columns)[std::size_t(column)]->tasks;
    const auto at = std::find_if(tasks.begin(), tasks.end(), [&](const TaskPtr& t) { return t->id == id; });
    if (at == tasks.end()) return false;
    const drag::Bounds* bounds = geometry_.card(id);
    if (!bounds) return false;
    const drag::GapKey source{task->column_id, std::size_t(at - tasks.begin())};
    settle::CardDrag drag{id, source, source, {bounds->width, bounds->height}, {float(grab_x), float(grab_y)},
                          {float(grab_x) + bounds->x, float(grab_y) + bounds->y}};
    return drag_started(session_.start_card(std::move(drag), scale(), now()));
}

bool BoardView::start_column_drag(const QString& column_id, double grab_x, double grab_y) {
    if (!board_->loaded()) return false;
    land_settling_drop();
    const auto columns = board_->columns();
    if (!columns) return false;
    const std::string id = column_id.toStdString();
    const int index = column_index(*columns, id);
    if (index < 0) return false;
    const drag::Bounds* bounds = geometry_.column(id);
    if (!bounds) return false;
    settle::ColumnDrag drag{id, std::size_t(index), std::size_t(index), {bounds->width, bounds->height},
                            {float(grab_x), float(grab_y)}, {float(grab_x) + bounds->x, float(grab_y) + bounds->y}};
    return drag_started(session_.start_column(std::move(drag), scale(), now()));
}

bool BoardView::drag_started(const std::optional<settle::Drop>& pending) {
    if (pending) apply_drop(*pending);
    composer_.drop();
    Q_EMIT composer_changed();
    board_->set_dragging(true);
    pointer_held_ = true;
    dirty_ = true;
    Q_EMIT drag_changed();
    Q_EMIT ghost_changed();
    schedule_frame();
    return true;
}

void BoardView::drag_move(double x, double y) {
    const drag::Point p{float(x), float(y)};
    bool redraw = false;
    if (session_.card()) {
        redraw = session_.update_card(
            p, geometry_, [this](std::string_view id) { return column_task_ids(id); },
            [this](std::string_view id) { return filters_->hides(std::string(id)); }, scale(), now());
    } else if (session_.column()) {
        const auto columns = board_->columns();
        redraw = session_.update_column(p, columns ? columns->size() : 0, geometry_, scale(), now());
    }
    if (redraw) {
        dirty_ = true;
        Q_EMIT ghost_changed();
        schedule_frame();
    }
}

void BoardView::drag_release(bool over_board) {
    pointer_held_ = false;
    if (over_board) {
        session_.drop(now());
        // The ghost settling into the gap shows the card as its target column will (in a done
        // column, without its priority); while held it showed the card as it was.
        if (session_.card() && session_.settling()) Q_EMIT drag_changed();
    }
    // Released elsewhere: the next frame finds the press gone and flies the ghost back.
    dirty_ = true;
    schedule_frame();
}

// ---- actions

void BoardView::retry() { board_->reload(); }

void BoardView::set_pending_task(const std::string& task_id) {
    pending_task_ = task_id;
    if (board_->loaded()) {
        const std::string id = *pending_task_;
        pending_task_.reset();
        open_task(QString::fromStdString(id));
    }
}

void BoardView::open_task(const QString& task_id) {
    if (!board_->loaded() || !board_->project()) return;
    const animation::Instant t = now();
    const std::string id = task_id.toStdString();
    const bool keep = overlay_ && !overlay_->closing_at;
    const prefs::Prefs stored = prefs::current();
    const bool full_request = !keep && stored.opens_tasks_full;
    const bool is_full = keep ? overlay_->saved_width.has_value() : stored.opens_tasks_full;
    const auto columns = board_->columns();
    std::vector<sdk::Column> records;
    std::optional<sdk::Task> copy;
    if (columns) {
        records.reserve(columns->size());
        for (const auto& column : *columns) records.push_back(column->column);
        if (const sdk::Task* task = task_at(*columns, find_task(*columns, id))) copy = *task;
    }
    task_panel::TaskPanel* panel = nullptr;
    if (panel_factory_) panel = panel_factory_(*board_->project(), std::move(records), id, std::move(copy));
    if (panel) {
        panel->setParent(this);
        panel->set_full_width(is_full);
        connect_panel(panel, id);
        task_panel::push_board_to_panel(panel, *board_);
    }
    overlay_task_ = id;
    // An open overlay keeps its place, width and mode; only the panel changes.
    if (!keep) {
        overlay_ = task_overlay::TaskOverlay::open(stored.task_panel_width, scale(), t);
        if (full_request) {
            ShellRail rail(t);
            overlay_->toggle_full(rail, reference_width(), scale(), t);
        }
        overlay_frame_ = overlay_->layout(t, geometry_.viewport.width);
    }
    set_panel(panel);
    Q_EMIT task_opened(task_id);
    Q_EMIT overlay_changed();
    schedule_frame();
}

void BoardView::set_panel(task_panel::TaskPanel* panel) {
    if (panel_ == panel) return;
    if (panel_) panel_->deleteLater();
    panel_ = panel;
    Q_EMIT overlay_panel_changed();
}

QObject* BoardView::overlay_panel() const { return panel_.data(); }

task_panel::TaskPanel* BoardView::panel() const { return panel_.data(); }

QObject* BoardView::relatives_object() { return &relatives(); }

void BoardView::connect_panel(task_panel::TaskPanel* panel, const std::string& task_id) {
    using task_panel::TaskPanel;
    // Events of a panel that is no longer the shown one act on the board only.
    const auto shown = [this, panel] { return panel_ == panel && overlay_ && !overlay_->closing_at; };
    connect(panel, &TaskPanel::close_requested, this, [this, shown] {
        if (shown()) close_overlay();
    });
    connect(panel, &TaskPanel::move_requested, this, [this, task_id](const QString& column_id) {
        board_->move_task(task_id, column_id.toStdString(), 0);
    });
    connect(panel, &TaskPanel::full_width_toggled, this, [this, shown] {
        if (shown()) toggle_overlay_full();
    });
    connect(panel, &TaskPanel::task_changed, this, [this](const sdk::Task& task) { board_->apply_task(task); });
    connect(panel, &TaskPanel::delete_requested, this, [this, task_id, shown] {
        const bool was_shown = shown();
        board_->delete_tasks({task_id}, DeleteFrom::Overlay);
        if (was_shown) close_overlay();
    });
    connect(panel, &TaskPanel::open_task_requested, this, [this](const QString& id) { open_task(id); });
    connect(panel, &TaskPanel::show_relatives_requested, this, [this, panel, task_id](bool parent) {
        relatives().load(QString::fromStdString(task_id), panel->title(), parent);
        if (panel_ == panel) close_overlay();
    });
}

void BoardView::sync_panel() {
    if (!overlay_ || overlay_->closing_at) return;
    task_panel::push_board_to_panel(panel_, *board_);
}

float BoardView::reference_width() const {
    const drag::Bounds& v = geometry_.viewport;
    if (v.width > 0) return v.width + v.x - geometry_.viewport_left;
    return float(window_width_);
}

void BoardView::scrim_clicked() {
    // A press that ends a resize over the scrim does not close the panel.
    if (!overlay_ || overlay_->resizing) return;
    close_overlay();
}

void BoardView::close_overlay() {
    if (!overlay_) return;
    ShellRail rail(now());
    overlay_->begin_close(rail, now());
    Q_EMIT overlay_changed();
    schedule_frame();
}

void BoardView::toggle_overlay_full() {
    if (!overlay_) return;
    const animation::Instant t = now();
    ShellRail rail(t);
    overlay_->toggle_full(rail, reference_width(), scale(), t);
    if (panel_) panel_->set_full_width(overlay_->saved_width.has_value());
    Q_EMIT overlay_changed();
    schedule_frame();
}

void BoardView::edge_press() {
    if (!overlay_ || overlay_->closing_at) return;
    overlay_->resizing = true;
    Q_EMIT overlay_changed();
}

void BoardView::edge_move(double window_x) {
    if (!overlay_ || overlay_->closing_at) return;
    const animation::Instant t = now();
    overlay_->resizing = true;
    const float x = geometry_.viewport.width > 0 ? float(window_x) - geometry_.viewport_left : float(window_x);
    ShellRail rail(t);
    overlay_->resize_to(rail, x, reference_width(), scale(), t);
    overlay_frame_ = overlay_->layout(t, geometry_.viewport.width);
    Q_EMIT overlay_changed();
    schedule_frame();
}

void BoardView::edge_release() {
    if (!overlay_ || !overlay_->resizing) return;
    ShellRail rail(now());
    const float width = overlay_->end_resize(rail, reference_width(), scale());
    prefs::Prefs stored = prefs::current();
    stored.task_panel_width = width;
    prefs::replace(stored);
    Q_EMIT overlay_changed();
    schedule_frame();
}

QVariantMap BoardView::overlay() const {
    if (!overlay_) return {};
    return {{"task_id", QString::fromStdString(overlay_task_)},
            {"fade", double(overlay_frame_.fade)},
            {"scrim", double(task_overlay::scrim_alpha(overlay_frame_.fade))},
            {"x", double(overlay_frame_.x)},
            {"width", double(overlay_frame_.width)},
            {"full", overlay_->full},
            {"resizing", overlay_->resizing},
            {"closing", overlay_->closing_at.has_value()}};
}

void BoardView::click_sort(int key) {
    sort_.click(static_cast<table_rows::SortKey>(std::clamp(key, 0, 4)));
    Q_EMIT sort_changed();
    dirty_ = true;
    schedule_frame();
}

void BoardView::shift_wheel(double delta) {
    const float offset = drag::scroll_by(float(-columns_scroll_x_), float(delta), float(columns_max_x_));
    columns_scroll_x_ = -offset;
    Q_EMIT columns_scroll_requested();
}

void BoardView::list_scrolled(const QString& column_id) {
    // Pages are asked for whenever a list's end comes near, by wheel, bar or keys, and when a
    // first page does not fill its list.
    const std::string id = column_id.toStdString();
    const drag::Bounds* area = geometry_.list_area(id);
    if (!area || !board_->loaded()) return;
    const auto columns = board_->columns();
    const int index = column_index(*columns, id);
    if (index < 0) return;
    const BoardColumn& column = *(*columns)[std::size_t(index)];
    if (!column.has_more || column.loading_more || column.tasks.empty()) return;
    if (column::wants_more(float(list_content_y_[id]), float(list_content_height_[id]), area->height, scale())) {
        board_->load_more(id);
    }
}

void BoardView::open_composer(const QString& column_id) {
    const std::string id = column_id.toStdString();
    if (composer_.open(id)) {
        list_content_y_[id] = 0;
        if (auto found = column_cards_.find(id); found != column_cards_.end()) found->second->request_scroll(0);
        Q_EMIT composer_changed();
    }
}

void BoardView::submit_composer(const QString& text, bool open) {
    if (!composer_.accepts_submit()) return;
    const QString title = text.trimmed();
    if (title.isEmpty()) return;
    board_->create_task(composer_.composer()->column_id, title.toStdString(), open);
}

void BoardView::record_composer(QQuickItem* card, bool has_text) {
    if (!composer_.composer()) return;
    composer_card_ = card;
    composer_.record(composer_.composer()->serial,
                     card ? QRectF(card->mapToScene(QPointF(0, 0)), card->size()) : QRectF(), has_text);
}

void BoardView::close_composer() {
    const auto serial = composer_.close();
    if (!serial) return;
    Q_EMIT composer_changed();
    QPointer<BoardView> self(this);
    QTimer::singleShot(task_composer::close_delay, this, [self, serial = *serial] {
        if (self && self->composer_.finish(serial)) Q_EMIT self->composer_changed();
    });
}

void BoardView::open_priority_dial_at(const QString& task_id, double x, double y) {
    const auto columns = board_->columns();
    if (!board_->loaded() || !columns) return;
    const std::string id = task_id.toStdString();
    const sdk::Task* task = task_at(*columns, find_task(*columns, id));
    if (!task) return;
    const QPointF centre = priority_dial::clamp_center(QPointF(x, y), QSizeF(window_width_, window_height_), scale());
    dial_.open(id, centre, task->priority);
    Q_EMIT dial_changed();
}

void BoardView::open_priority_dial(const QString& task_id) {
    const drag::Bounds* bounds = geometry_.card(task_id.toStdString());
    if (!bounds) return;
    const QPointF at = board_dial::anchor_on_card(*bounds, scale());
    open_priority_dial_at(task_id, at.x(), at.y());
}

void BoardView::dial_press(double x, double y) {
    dial_.press(QPointF(x, y));
    Q_EMIT dial_changed();
}

void BoardView::dial_move(double x, double y) {
    if (dial_.move(QPointF(x, y))) Q_EMIT dial_changed();
}

void BoardView::dial_release() {
    const std::string task = dial_.task_id();
    const auto commit = dial_.release();
    if (commit.send) board_->change_priority(task, dial_.committed());
    Q_EMIT dial_changed();
}

void BoardView::dial_commit(int value) {
    const std::string task = dial_.task_id();
    const auto commit = dial_.commit(value);
    if (commit.send) board_->change_priority(task, value);
    Q_EMIT dial_changed();
}

void BoardView::close_dial() {
    dial_.close();
    Q_EMIT dial_changed();
}

bool BoardView::escape() {
    if (dial_.dial()) {
        close_dial();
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
    return QString::fromStdString(relatives_view::header_text(relatives_->parent(), relatives_->loading(),
                                                              relatives_->title().toStdString(),
                                                              relatives_->rows().size()));
}

void BoardView::on_relatives_changed() {
    Q_EMIT relatives_header_changed();
    const bool was_loading = relatives_loading_;
    marks_ = {};
    relatives_loading_ = relatives_->loading();
    if (relatives_->active()) {
        marks_.active = true;
        marks_.task_id = relatives_->task_id().toStdString();
        marks_.parent = relatives_->parent();
        for (const auto& row : relatives_->rows()) marks_.relatives.emplace(row.id, row.column_id);
    }
    relatives_pending_.clear();
    if (marks_.active && !relatives_loading_ && was_loading) {
        for (const auto& [id, column_id] : marks_.relatives) {
            if (column_id) relatives_pending_.insert(*column_id);
        }
        // The row scrolls to the first laid-out column that holds a relative.
        const auto columns = board_->columns();
        for (const auto& [placed_id, placed] : geometry_.columns) {
            const bool holds = std::any_of(marks_.relatives.begin(), marks_.relatives.end(), [&](const auto& r) {
                const sdk::Task* task = columns ? task_at(*columns, find_task(*columns, r.first)) : nullptr;
                return task ? task->column_id == placed_id : r.second == placed_id;
            });
            if (!holds) continue;
            const float x = relatives_view::reveal_column(float(columns_scroll_x_), placed.x, placed.width,
                                                          geometry_.viewport, float(columns_max_x_));
            if (x != float(columns_scroll_x_)) {
                columns_scroll_x_ = x;
                Q_EMIT columns_scroll_requested();
            }
            break;
        }
    }
    dirty_ = true;
    schedule_frame();
}

void BoardView::scroll_list_to(const std::string& column_id, float content_y) {
    list_content_y_[column_id] = content_y;
    if (auto found = column_cards_.find(column_id); found != column_cards_.end()) found->second->request_scroll(content_y);
    dirty_ = true;
    schedule_frame();
}

void BoardView::scroll_to_relative(const QString& column_id, bool upper) {
    const std::string id = column_id.toStdString();
    const drag::Bounds* area = geometry_.list_area(id);
    const auto found = column_cards_.find(id);
    const auto columns = board_->columns();
    if (!area || found == column_cards_.end() || !columns) return;
    const int index = column_index(*columns, id);
    if (index < 0) return;
    const BoardColumn& column = *(*columns)[std::size_t(index)];
    const auto& hidden = found->second->hidden_relatives();
    const auto& target = upper ? hidden.above_target : hidden.below_target;
    const float max_y = std::max(0.0f, float(list_content_height_[id]) - area->height);
    const drag::Bounds* bounds = target ? geometry_.card(*target) : nullptr;
    if (bounds) {
        const auto tops = slot_tops(column);
        const auto top = tops.find(*target);
        if (top != tops.end()) {
            const float content_y = float(list_content_y_[id]);
            scroll_list_to(id, relatives_view::centre_on(content_y, area->y - content_y + top->second, bounds->height,
                                                         *area, max_y));
            return;
        }
    }
    scroll_list_to(id, max_y);
    if (!target && marks_.active) relatives_pending_.insert(id);
}

void BoardView::reveal_relatives() {
    if (!marks_.active || relatives_loading_ || relatives_pending_.empty() || !board_->loaded()) return;
    const auto columns = board_->columns();
    std::vector<std::string> done;
    std::vector<std::string> more;
    for (const auto& column : *columns) {
        const std::string& id = column->column.id;
        if (!relatives_pending_.contains(id)) continue;
        const drag::Bounds* area = geometry_.list_area(id);
        if (!area || !column_cards_.contains(id)) continue;
        const sdk::Task* first = nullptr;
        for (const auto& task : column->tasks) {
            if (marks_.is_relative(task->id) && !filters_->hides(task->id)) {
                first = task.get();
                break;
            }
        }
        const float max_y = std::max(0.0f, float(list_content_height_[id]) - area->height);
        if (first) {
            if (!geometry_.card(first->id)) continue;  // not laid out yet: a later frame
            const auto tops = slot_tops(*column);
            const auto top = tops.find(first->id);
            if (top == tops.end()) continue;
            const float content_y = float(list_content_y_[id]);
            scroll_list_to(id, relatives_view::third_from_top(content_y, area->y - content_y + top->second, *area, max_y));
            done.push_back(id);
        } else if (!column->has_more) {
            done.push_back(id);
        } else {
            if (float(list_content_y_[id]) != max_y) scroll_list_to(id, max_y);
            if (!column->loading_more) more.push_back(id);
        }
    }
    for (const auto& id : done) relatives_pending_.erase(id);
    for (const auto& id : more) board_->load_more(id);
}

void BoardView::minimap_press(double x) {
    const auto press = minimap::press(minimap_row(), scale(), float(x));
    if (!press) return;
    minimap_dragging_ = true;
    minimap_grab_ = press->grab;
    columns_scroll_x_ = -press->offset;
    Q_EMIT columns_scroll_requested();
    update_minimap();
}

void BoardView::minimap_move(double x, bool held) {
    if (!minimap_dragging_) return;
    if (!held) {
        minimap_dragging_ = false;
        return;
    }
    columns_scroll_x_ = -minimap::scroll_to(minimap_row(), scale(), float(x), minimap_grab_);
    Q_EMIT columns_scroll_requested();
    update_minimap();
}

void BoardView::minimap_release() { minimap_dragging_ = false; }

// ---- notices

void BoardView::on_board_event(const BoardEvent& event) {
    auto& toasts = kit::Toasts::instance();
    using Kind = BoardEvent::Kind;
    switch (event.kind) {
    case Kind::OpenTask:
        close_composer();
        open_task(QString::fromStdString(event.task_id));
        return;
    case Kind::CreateFailed:
        open_composer(QString::fromStdString(event.column_id));
        Q_EMIT composer_text_wanted(QString::fromStdString(event.title));
        break;
    case Kind::PriorityFailed:
        if (dial_.dial()) {
            const auto columns = board_->columns();
            const sdk::Task* task = columns ? task_at(*columns, find_task(*columns, dial_.task_id())) : nullptr;
            if (task) {
                dial_.priority_failed(dial_.task_id(), task->priority);
                Q_EMIT dial_changed();
            }
        }
        break;
    case Kind::TasksDeleted: {
        const QString text = QString::fromStdString(i18n::translate_plural("board.tasks_deleted", event.count));
        const bool may_undo = board_->project() && abilities::has(board_->project()->abilities, "history_revert");
        if (!may_undo) {
            toasts.show(kit::Toasts::Kind::Info, text);
            return;
        }
        QPointer<BoardView> self(this);
        toasts.show(kit::Toasts::Kind::Info, text, QString::fromStdString(i18n::translate("board.undo")),
                    [self, batch = event.batch_id] {
                        if (self) self->board_->restore_deleted(batch);
                    },
                    QStringLiteral("undo-delete"));
        return;
    }
    case Kind::RestoredPartly:
        toasts.show(kit::Toasts::Kind::Error,
                    QString::fromStdString(i18n::translate_with(
                        "board.restored_partly",
                        {{"restored", std::to_string(event.restored)}, {"skipped", std::to_string(event.skipped)}})));
        return;
    default:
        break;
    }
    const char* key = text_key(event.kind);
    if (key && *key) toasts.show(kit::Toasts::Kind::Error, QString::fromStdString(i18n::translate(key)));
}

}  // namespace board

namespace board {

void BoardView::open_card_menu(const QString& task_id, double x, double y) {
    const auto columns = board_->columns();
    if (!board_->loaded() || !columns) return;
    const std::string id = task_id.toStdString();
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
    auto fill = [=](kit::PopupMenu& menu) {
        menu.set_min_width(220);
        for (const auto& entry : task_actions::card_menu(context, children, has_parent)) {
            if (entry.action == task_actions::MenuAction::Separator) {
                menu.add_separator();
                continue;
            }
            QString icon = QString::fromStdString(entry.icon);
            icon = icon.mid(6, icon.size() - 10);  // "icons/<name>.svg"
            std::optional<QString> hint;
            if (!entry.hint.empty()) hint = QString::fromStdString(entry.hint);
            kit::MenuAction row = dropdown::menu_row(icon, QString::fromStdString(i18n::translate(entry.label_key)),
                                                     hint, entry.danger);
            const auto action = entry.action;
            row.on_activate = [self, task_id, title, link, action] {
                QTimer::singleShot(0, self, [self, task_id, title, link, action] {
                    if (!self) return;
                    switch (action) {
                    case task_actions::MenuAction::Open: self->open_task(task_id); break;
                    case task_actions::MenuAction::CopyLink:
                        clipboard::copy_with_toast(link.toStdString());
                        break;
                    case task_actions::MenuAction::Priority: self->open_priority_dial(task_id); break;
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

relatives::RelativesFocus& BoardView::relatives() {
    if (!relatives_) {
        relatives_ = std::make_unique<relatives::RelativesFocus>(board_.get());
        connect(relatives_.get(), &relatives::RelativesFocus::changed, this, &BoardView::on_relatives_changed);
    }
    return *relatives_;
}

QString BoardView::task_link(const QString& task_id) const {
    return QString::fromStdString(board_->task_link(task_id.toStdString()));
}

QVariantMap BoardView::delete_confirm() const {
    if (!delete_confirm_) return {{"open", false}};
    return {{"open", true},
            {"task_id", QString::fromStdString(delete_confirm_->task_id)},
            {"title", QString::fromStdString(delete_confirm_->title)},
            {"body", QString::fromStdString(delete_confirm_->body)}};
}

void BoardView::ask_delete(const QString& task_id) {
    const auto columns = board_->columns();
    if (!board_->loaded() || !columns) return;
    const std::string id = task_id.toStdString();
    const sdk::Task* task = task_at(*columns, find_task(*columns, id));
    if (!task) return;
    const bool may_revert = board_->project() && abilities::has(board_->project()->abilities, "history_revert");
    delete_confirm_ = DeleteConfirm{id, task->title, task_actions::delete_body(task->title, may_revert)};
    Q_EMIT delete_confirm_changed();
}

void BoardView::confirm_delete() {
    if (!delete_confirm_) return;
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
