/*
 * Runs a task opened over the board from its opening to its close: swapping panels, full width,
 * resizing and the frame tick. The methods change overlay_ and, where they lay it out again, keep
 * the result in frame_, which state() hands to QML after changed. Closing takes two steps: close()
 * only begins it, and a later frame() that finds the overlay closed drops it together with its
 * panel. In between overlay_ is still set, so code that needs an open overlay tests closing_at as
 * well.
 */
#include "board/overlay_host.h"

#include "board/board_layout.h"
#include "board/relatives.h"
#include "board/view.h"
#include "kit/theme.h"
#include "prefs.h"
#include "shell/rail.h"
#include "task/panel.h"
#include "task/panel_host.h"

namespace board {

namespace {

// The shell's rail at one instant, as the task overlay drives it.
shell::RailAt shell_rail(animation::Instant now) { return shell::RailAt(shell::Rail::global(), now); }

// Low-vision mode as the views follow it: every animation of the panel at its end at once.
bool low_vision() { return kit::Theme::instance().low_vision(); }

}  // namespace

namespace {

const kit::RecordRoles<OverlayPanelRow> panel_roles = {
    {"panel", [](const OverlayPanelRow& row) { return QVariant::fromValue(row.panel.data()); },
     [](const OverlayPanelRow& a, const OverlayPanelRow& b) { return a.panel == b.panel; }},
};

}  // namespace

OverlayHost::OverlayHost(BoardView& view) : QObject(&view), view_(view), panels_(panel_roles, this) {}

// The panel is a child of this object, so without the delete it would go only in the QObject
// destructor, after panel_ and the other members are gone.
OverlayHost::~OverlayHost() {
    // The panel goes first, while the board its events reach still exists.
    delete panel_.data();
}

QObject* OverlayHost::panel_object() const { return panel_.data(); }

task_panel::TaskPanel* OverlayHost::panel() const { return panel_.data(); }

std::optional<std::string> OverlayHost::shown_task() const {
    // During the close task_ still holds the id, but the task no longer counts as shown.
    if (!overlay_ || overlay_->closing_at) return std::nullopt;
    return task_;
}

void OverlayHost::open(const std::string& task_id) {
    Board& board = view_.board();
    if (!board.loaded() || !board.project()) return;
    const animation::Instant t = view_.now();
    // A closing overlay is not kept: opening a task while one fades out starts a new overlay.
    const bool keep = overlay_ && !overlay_->closing_at;
    const prefs::Prefs stored = prefs::current();
    const bool full_request = !keep && stored.opens_tasks_full;
    // A kept overlay tells its mode by saved_width, which has a value while it is full. A new one
    // goes by the preference, as its overlay_ is made only further down.
    const bool is_full = keep ? overlay_->saved_width.has_value() : stored.opens_tasks_full;
    const auto columns = board.columns();
    std::vector<sdk::Column> records;
    std::optional<sdk::Task> copy;
    if (columns) {
        records.reserve(columns->size());
        for (const auto& column : *columns) records.push_back(column->column);
        // A task that is not in the loaded columns leaves copy empty, and the factory has only the
        // id to go by.
        if (const sdk::Task* task = task_at(*columns, find_task(*columns, task_id))) copy = *task;
    }
    task_panel::TaskPanel* panel = nullptr;
    if (panel_factory_) panel = panel_factory_(*board.project(), std::move(records), task_id, std::move(copy));
    if (panel) {
        panel->setParent(this);
        panel->set_full_width(is_full);
        // The panel is not yet panel_ here, so shown() is false for it until set_panel() runs, and
        // a close or width request it emits during this set-up is ignored.
        connect_panel(panel, task_id);
        task_panel::push_board_to_panel(panel, board);
    }
    task_ = task_id;
    if (!keep) {
        // A new overlay opens at the stored width first and is then switched to full by the same
        // toggle the user has. A kept overlay skips all of this, so its place and frame_ stay as
        // they are.
        overlay_ = task_overlay::TaskOverlay::open(stored.task_panel_width, view_.scale(), t);
        if (full_request) {
            auto rail = shell_rail(t);
            overlay_->toggle_full(rail, reference_width(), view_.scale(), t, low_vision());
        }
        frame_ = overlay_->layout(t, view_.layout().geometry().viewport.width, low_vision());
    }
    // Comes after task_, overlay_ and frame_ are set, so a listener to panel_changed that reads
    // state() finds the new task. A null panel (no factory, or none made) still removes the old
    // one.
    set_panel(panel);
    Q_EMIT changed();
}

void OverlayHost::set_panel(task_panel::TaskPanel* panel) {
    if (panel_ == panel) return;
    // Deletion waits for the event loop because the old panel may be the sender of the signal that
    // is being handled right now.
    if (panel_) panel_->deleteLater();
    panel_ = panel;
    // Counting up gives every panel its own row id, 1 for the first, even if a new panel lands at
    // the address of a deleted one.
    if (panel) panels_.replace({{++panels_made_, panel}});
    else panels_.replace({});
    Q_EMIT panel_changed();
}

void OverlayHost::connect_panel(task_panel::TaskPanel* panel, const std::string& task_id) {
    using task_panel::TaskPanel;
    // Events of a panel that is no longer the shown one act on the board only.
    const auto shown = [this, panel] { return panel_ == panel && overlay_ && !overlay_->closing_at; };
    connect(panel, &TaskPanel::close_requested, this, [this, shown] {
        if (shown()) close();
    });
    // The id is captured by value: task_ may already name another task when a replaced panel asks
    // for its move.
    connect(panel, &TaskPanel::move_requested, this, [this, task_id](const QString& column_id) {
        view_.board().move_task(task_id, column_id.toStdString(), 0);
    });
    connect(panel, &TaskPanel::full_width_toggled, this, [this, shown] {
        if (shown()) toggle_full();
    });
    connect(panel, &TaskPanel::task_changed, this, [this](const sdk::Task& task) { view_.board().apply_task(task); });
    connect(panel, &TaskPanel::delete_requested, this, [this, task_id, shown] {
        // Read before the delete, whose effects on the board could already change what the overlay
        // shows.
        const bool was_shown = shown();
        view_.board().delete_tasks({task_id}, DeleteFrom::Overlay);
        if (was_shown) close();
    });
    connect(panel, &TaskPanel::open_task_requested, this, [this](const QString& id) { view_.open_task(id); });
    connect(panel, &TaskPanel::show_relatives_requested, this, [this, panel, task_id](bool parent) {
        view_.relatives().load(QString::fromStdString(task_id), panel->title(), parent);
        if (panel_ == panel) close();
    });
}

void OverlayHost::sync_panel() {
    // A closing panel keeps the board data it last received.
    if (!overlay_ || overlay_->closing_at) return;
    task_panel::push_board_to_panel(panel_, view_.board());
}

float OverlayHost::reference_width() const {
    const drag::DragGeometry& geometry = view_.layout().geometry();
    const drag::Bounds& v = geometry.viewport;
    // With a viewport at x 260, 1000 wide, and viewport_left 20, the edge is at 1240. Until the
    // viewport has a width, the window's width stands in.
    if (v.width > 0) return v.width + v.x - geometry.viewport_left;
    return float(view_.layout().window_width());
}

bool OverlayHost::frame(animation::Instant now) {
    if (!overlay_) return false;
    bool animating = false;
    const bool reduced = low_vision();
    if (overlay_->closed(now, reduced)) {
        // The overlay goes before the panel, so state() is already empty when panel_changed is
        // emitted.
        overlay_.reset();
        set_panel(nullptr);
    } else {
        frame_ = overlay_->layout(now, view_.layout().geometry().viewport.width, reduced);
        animating = overlay_->is_animating(now, reduced);
    }
    Q_EMIT changed();
    return animating;
}

void OverlayHost::scrim_clicked() {
    // A press that ends a resize over the scrim does not close the panel.
    if (!overlay_ || overlay_->resizing) return;
    close();
}

void OverlayHost::close() {
    if (!overlay_) return;
    auto rail = shell_rail(view_.now());
    // Only starts the closing. The panel stays in place while the scheduled frames play it out,
    // and frame() removes both at the end.
    overlay_->begin_close(rail, view_.now());
    frame_ = overlay_->layout(view_.now(), view_.layout().geometry().viewport.width, low_vision());
    Q_EMIT changed();
    view_.schedule_frame();
}

void OverlayHost::toggle_full() {
    if (!overlay_) return;
    const animation::Instant t = view_.now();
    auto rail = shell_rail(t);
    overlay_->toggle_full(rail, reference_width(), view_.scale(), t, low_vision());
    frame_ = overlay_->layout(t, view_.layout().geometry().viewport.width, low_vision());
    // The panel is told the mode the overlay ended up in rather than flipping a flag of its own,
    // so the two cannot drift apart here.
    if (panel_) panel_->set_full_width(overlay_->saved_width.has_value());
    Q_EMIT changed();
    view_.schedule_frame();
}

void OverlayHost::edge_press() {
    if (!overlay_ || overlay_->closing_at) return;
    overlay_->resizing = true;
    Q_EMIT changed();
}

void OverlayHost::edge_move(double window_x) {
    if (!overlay_ || overlay_->closing_at) return;
    const animation::Instant t = view_.now();
    // Set here too, so a move counts as a resize even without a press before it.
    overlay_->resizing = true;
    const drag::DragGeometry& geometry = view_.layout().geometry();
    // Brings the pointer to the origin reference_width() measures from: window x 900 with
    // viewport_left 60 gives 840. Without a viewport width both use window coordinates unchanged.
    const float x = geometry.viewport.width > 0 ? float(window_x) - geometry.viewport_left : float(window_x);
    auto rail = shell_rail(t);
    overlay_->resize_to(rail, x, reference_width(), view_.scale(), t, low_vision());
    frame_ = overlay_->layout(t, geometry.viewport.width, low_vision());
    Q_EMIT changed();
    view_.schedule_frame();
}

void OverlayHost::edge_release() {
    if (!overlay_ || !overlay_->resizing) return;
    auto rail = shell_rail(view_.now());
    const float width = overlay_->end_resize(rail, reference_width(), view_.scale());
    // The width is stored once, on release, not on every move. Starting from the current
    // preferences keeps the other settings, and the next new overlay opens at this width.
    prefs::Prefs stored = prefs::current();
    stored.task_panel_width = width;
    prefs::replace(stored);
    Q_EMIT changed();
    view_.schedule_frame();
}

QVariantMap OverlayHost::state() const {
    // task_ and frame_ keep their last values after the overlay has gone, so overlay_ alone
    // decides whether there is a state to report.
    if (!overlay_) return {};
    return {{"task_id", QString::fromStdString(task_)},
            {"fade", double(frame_.fade)},
            {"scrim", double(task_overlay::scrim_alpha(frame_.fade))},
            {"x", double(frame_.x)},
            {"width", double(frame_.width)},
            {"full", overlay_->full},
            {"resizing", overlay_->resizing},
            {"closing", overlay_->closing_at.has_value()}};
}

}  // namespace board
