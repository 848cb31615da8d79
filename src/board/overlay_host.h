#pragma once

// The task open over the board: the overlay's place, width, fade and resize, and the task panel
// it shows. The panel is made by a factory the shell hands in, owned here and deleted when the
// overlay has closed or another task replaces it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animation.h"
#include "board/task_overlay.h"
#include "kit/record_list_model.h"
#include "sdk/models/columns.h"
#include "sdk/models/project.h"
#include "sdk/models/tasks.h"

namespace task_panel {
class TaskPanel;
}

namespace board {

class BoardView;

// The panel the overlay shows, as its one row.
struct OverlayPanelRow {
    std::uint64_t id = 0;  // one per panel shown
    QPointer<QObject> panel;
};

class OverlayHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")
    // {task_id, fade, scrim, x, width, full, resizing, closing}; empty while none is open.
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    // The task panel shown in the overlay (null while none is open or no panel can be made).
    Q_PROPERTY(QObject* panel READ panel_object NOTIFY panel_changed)
    // The same as a list of one row {panel} or none: a new panel is a new row, so the view the
    // overlay makes for it starts afresh.
    Q_PROPERTY(kit::RecordListModelBase* panels READ panels CONSTANT)

public:
    // Makes the task panel of a task opened over the board: the project, its columns, the task
    // id and the board's copy of the task when it holds one.
    using PanelFactory = std::function<task_panel::TaskPanel*(const sdk::Project&, std::vector<sdk::Column>,
                                                             const std::string&, std::optional<sdk::Task>)>;

    explicit OverlayHost(BoardView& view);
    ~OverlayHost() override;

    void set_panel_factory(PanelFactory factory) { panel_factory_ = std::move(factory); }
    QVariantMap state() const;
    QObject* panel_object() const;
    kit::RecordListModelBase* panels() { return &panels_; }
    task_panel::TaskPanel* panel() const;
    // The task of an overlay that is open and not closing.
    std::optional<std::string> shown_task() const;

    // Opens the task (the board is loaded and has its project); an open overlay keeps its
    // place, width and mode and only the panel changes.
    void open(const std::string& task_id);
    // The panel's Close, its deletion, its relatives on the board.
    Q_INVOKABLE void close();
    // A press on the scrim: closes the overlay unless its edge is being dragged.
    Q_INVOKABLE void scrim_clicked();
    // The overlay's left edge dragged: press, pointer moves (window x), release.
    Q_INVOKABLE void edge_press();
    Q_INVOKABLE void edge_move(double window_x);
    Q_INVOKABLE void edge_release();
    Q_INVOKABLE void toggle_full();

    // One frame at `now`: true while the overlay animates. A closed overlay lets its panel go.
    bool frame(animation::Instant now);
    // The board changed: the shown panel takes its project, columns and members.
    void sync_panel();

Q_SIGNALS:
    void changed();
    void panel_changed();

private:
    void set_panel(task_panel::TaskPanel* panel);
    void connect_panel(task_panel::TaskPanel* panel, const std::string& task_id);
    // The right edge of the board's area from the window's left (the overlay's W).
    float reference_width() const;

    BoardView& view_;
    std::optional<task_overlay::TaskOverlay> overlay_;
    task_overlay::OverlayFrame frame_;
    PanelFactory panel_factory_;
    QPointer<task_panel::TaskPanel> panel_;
    kit::RecordListModel<OverlayPanelRow> panels_;
    std::uint64_t panels_made_ = 0;
    std::string task_;
};

}  // namespace board
