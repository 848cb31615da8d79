/*
 * Takes the positions the page reports after layout and derives from them what the board drives
 * itself: the scroll positions it asks the page for, and the minimap. Reports write into geometry_
 * and the two list maps, and they invalidate the view when a list's area or scroll, a card's
 * height or the columns row is reported anew. Scroll methods store the new position first and
 * signal afterwards, so a slot that reads it back gets the new value. The minimap is computed from
 * the same state, so update_minimap() has to run after whatever changes that state.
 */
#include "board/board_layout.h"

#include <algorithm>

#include "board/column.h"
#include "board/filters.h"
#include "board/view.h"

namespace board {

namespace {

const kit::RecordRoles<MinimapBlock> minimap_block_roles = {
    kit::role("column_id", &MinimapBlock::column_id), kit::role("left", &MinimapBlock::left),
    kit::role("width", &MinimapBlock::width),         kit::role("stripes", &MinimapBlock::stripes),
    kit::role("color", &MinimapBlock::color),
};

}  // namespace

BoardLayout::BoardLayout(BoardView& view) : QObject(&view), view_(view), minimap_blocks_(minimap_block_roles, this) {}

void BoardLayout::record_viewport(double x, double y, double width, double height, double rail_width) {
    const std::vector<drag::Bounds> children{{}, {float(x), float(y), float(width), float(height)}};
    geometry_.record_viewport(children, float(rail_width));
    update_minimap();
}

void BoardLayout::record_column(int index, const QString& column_id, double x, double y, double width,
                                double height) {
    // Columns can report in any order: if index 2 comes first, the vector grows to 3 and entries 0
    // and 1 stay default-made until their own reports arrive.
    if (index < 0) return;
    auto& columns = geometry_.columns;
    if (std::size_t(index) >= columns.size()) columns.resize(std::size_t(index) + 1);
    columns[std::size_t(index)] = {column_id.toStdString(), {float(x), float(y), float(width), float(height)}};
}

void BoardLayout::record_columns_row(int count, double first_x, double content_x, double max_x) {
    // This only shrinks the list, dropping columns past the new count; growing is left to
    // record_column.
    if (count >= 0 && std::size_t(count) < geometry_.columns.size()) geometry_.columns.resize(std::size_t(count));
    // Everything recorded inside the row moved with it: shifting it here spares every card and
    // list from recording itself again on each step of a horizontal scroll.
    const float shift = float(first_x) - geometry_.first_column_x;
    // The first report has no earlier position to measure from, so nothing is shifted. Later, a
    // first column going from 300 to 260 gives a shift of -40. The column bounds are not touched
    // here, since they come from record_column or record_columns_scroll.
    if (row_recorded_ && shift != 0) {
        for (auto& [id, bounds] : geometry_.cards) bounds.x += shift;
        for (auto& [id, bounds] : geometry_.list_areas) bounds.x += shift;
        for (auto& [key, origin] : geometry_.gap_origins) origin.x += shift;
    }
    row_recorded_ = true;
    geometry_.first_column_x = float(first_x);
    columns_scroll_x_ = content_x;
    columns_max_x_ = std::max(0.0, max_x);
    view_.invalidate();  // columns moved in or out of the overscan
    update_minimap();
}

// Moves the column bounds here and leaves cards, list areas and gap origins to record_columns_row,
// which works out the same shift again. That works because first_column_x still holds the old
// position until that call replaces it. Passing the present count and maximum keeps both as they
// were.
void BoardLayout::record_columns_scroll(double first_x, double content_x) {
    if (row_recorded_) {
        const float shift = float(first_x) - geometry_.first_column_x;
        for (auto& [id, bounds] : geometry_.columns) bounds.x += shift;
    }
    record_columns_row(int(geometry_.columns.size()), first_x, content_x, columns_max_x_);
}

void BoardLayout::record_list_area(const QString& column_id, double x, double y, double width, double height,
                                   double content_y, double content_height) {
    const std::string id = column_id.toStdString();
    const drag::Bounds area{float(x), float(y), float(width), float(height)};
    const auto known = geometry_.list_areas.find(id);
    // Compared before the writes below, which would otherwise make every report look unchanged. A
    // scroll made through scroll_list_to has already stored its content_y, so a report of that
    // same value does not count as a move.
    const bool moved = known == geometry_.list_areas.end() || !(known->second == area) ||
                       list_content_y(id) != content_y || list_content_height(id) != content_height;
    geometry_.list_areas[id] = area;
    // The window position of the top of the list's content, below its padding. With the list at y
    // 100 and scrolled by 40, it is 60 plus the padding, so it may lie above the visible area.
    geometry_.list_tops[id] = float(y - content_y + column::top_padding);
    list_content_y_[id] = content_y;
    list_content_height_[id] = content_height;
    if (moved) view_.invalidate();
}

void BoardLayout::record_card(const QString& task_id, double x, double y, double width, double height) {
    const drag::Bounds bounds{float(x), float(y), float(width), float(height)};
    auto& slot = geometry_.cards[task_id.toStdString()];
    // Only a new height invalidates the view; a card that merely moved just has its bounds stored.
    // The reference must be read before it is overwritten on the next line.
    const bool resized = slot.height != bounds.height;
    slot = bounds;
    if (resized) view_.invalidate();
}

void BoardLayout::record_window(double width, double height) {
    window_width_ = width;
    window_height_ = height;
}

void BoardLayout::scroll_columns_by(float step) {
    if (step == 0 || columns_max_x_ <= 0) return;
    // The sign is turned on the way in and out: a contentX of 120 goes in as offset -120, and a
    // result of -150 is stored as 150.
    const float offset = drag::scroll_by(float(-columns_scroll_x_), step, float(columns_max_x_));
    columns_scroll_x_ = -offset;
    Q_EMIT columns_scroll_requested();
}

// x is stored as given, without clamping, so the caller has to pass a position within the row's
// range. A request for the present position sends no signal.
void BoardLayout::scroll_columns_to(double x) {
    if (x == columns_scroll_x_) return;
    columns_scroll_x_ = x;
    Q_EMIT columns_scroll_requested();
}

void BoardLayout::shift_wheel(double delta) {
    const float offset = drag::scroll_by(float(-columns_scroll_x_), float(delta), float(columns_max_x_));
    columns_scroll_x_ = -offset;
    Q_EMIT columns_scroll_requested();
}

double BoardLayout::list_content_y(const std::string& column_id) const {
    const auto found = list_content_y_.find(column_id);
    return found == list_content_y_.end() ? 0.0 : found->second;
}

double BoardLayout::list_content_height(const std::string& column_id) const {
    const auto found = list_content_height_.find(column_id);
    return found == list_content_height_.end() ? 0.0 : found->second;
}

float BoardLayout::list_max_y(const std::string& column_id) const {
    const drag::Bounds* area = geometry_.list_area(column_id);
    if (!area) return 0;
    // Content of 900 in an area 600 high can scroll by 300; content shorter than its area gives 0,
    // not a negative range.
    return std::max(0.0f, float(list_content_height(column_id)) - area->height);
}

void BoardLayout::scroll_list_to(const std::string& column_id, double content_y) {
    list_content_y_[column_id] = content_y;
    Q_EMIT list_scroll_requested(column_id, content_y);
}

minimap::Row BoardLayout::minimap_row() const {
    return minimap::Row{geometry_.viewport.x, geometry_.viewport.width, float(-columns_scroll_x_),
                        float(columns_max_x_)};
}

// The map also carries the frame's position and width, which update_minimap() takes out again. A
// step that moves only the frame is announced by minimap_frame_changed, not by minimap_changed.
QVariantMap BoardLayout::minimap() const {
    const minimap::Row row = minimap_row();
    Board& board = view_.board();
    if (view_.mode() != BoardView::Mode::Kanban || !board.loaded() || !minimap::shown(row)) return {};
    const float s = view_.scale();
    const auto m = minimap::metrics(row, s);
    const auto frame = minimap::frame(row, s);
    return {{"width", double(m.width)}, {"height", double(m.height)},
            {"frame_left", double(frame.left)}, {"frame_width", double(frame.width)}};
}

std::vector<MinimapBlock> BoardLayout::minimap_block_rows() const {
    const minimap::Row row = minimap_row();
    Board& board = view_.board();
    if (view_.mode() != BoardView::Mode::Kanban || !board.loaded() || !minimap::shown(row)) return {};
    const float s = view_.scale();
    const filters::FiltersModel& filters = view_.filter_model();
    std::vector<MinimapBlock> blocks;
    const auto columns = board.columns();
    for (const auto& [id, bounds] : geometry_.columns) {
        const int index = column_index(*columns, id);
        // A column still recorded in the geometry but no longer found on the board gets no block.
        if (index < 0) continue;
        const BoardColumn& column = *(*columns)[std::size_t(index)];
        std::size_t visible = 0;
        // Cards hidden by the filters do not count: 7 tasks with 2 hidden are passed on as 5.
        for (const auto& task : column.tasks) visible += filters.hides(task->id) ? 0 : 1;
        const auto block = minimap::block(row, s, bounds.x, bounds.width, visible);
        blocks.push_back({id, double(block.left), double(block.width), qint64(block.stripes),
                          column.column.color.value_or("")});
    }
    return blocks;
}

void BoardLayout::update_minimap() {
    QVariantMap next = minimap();
    // The frame entries leave the map before the comparison, or each scroll step would differ from
    // minimap_shown_ and announce the size again. For a hidden minimap the map is empty, and both
    // values become 0.
    const double left = next.take("frame_left").toDouble();
    const double width = next.take("frame_width").toDouble();
    if (next != minimap_shown_) {
        minimap_shown_ = std::move(next);
        Q_EMIT minimap_changed();
    }
    minimap_blocks_.replace(minimap_block_rows());
    if (left != minimap_frame_left_ || width != minimap_frame_width_) {
        minimap_frame_left_ = left;
        minimap_frame_width_ = width;
        Q_EMIT minimap_frame_changed();
    }
}

// A press can move the row at once, to the offset it returns. The grab is kept so that later moves
// hold the frame at the same point; a press that yields nothing starts no drag.
void BoardLayout::minimap_press(double x) {
    const auto press = minimap::press(minimap_row(), view_.scale(), float(x));
    if (!press) return;
    minimap_dragging_ = true;
    minimap_grab_ = press->grab;
    columns_scroll_x_ = -press->offset;
    Q_EMIT columns_scroll_requested();
    update_minimap();
}

void BoardLayout::minimap_move(double x, bool held) {
    if (!minimap_dragging_) return;
    // A move with the button up ends the drag, so the row stops following the pointer even if
    // minimap_release() was not called.
    if (!held) {
        minimap_dragging_ = false;
        return;
    }
    columns_scroll_x_ = -minimap::scroll_to(minimap_row(), view_.scale(), float(x), minimap_grab_);
    Q_EMIT columns_scroll_requested();
    update_minimap();
}

void BoardLayout::minimap_release() { minimap_dragging_ = false; }

}  // namespace board
