#pragma once

// Where the board page's pieces were at the last layout, as the page reports them, and the two
// scrolls the board drives itself: the columns row (shift+wheel, a drag at its edge, the
// minimap) and each card list. The minimap's size, blocks and frame follow from them.
//
// Coordinates handed in by QML are window coordinates. Qt's scroll positions (contentX/contentY)
// are positive; the drag arithmetic uses offsets ≤ 0 and converts at its calls.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <string>

#include "board/drag.h"
#include "board/minimap.h"
#include "kit/record_list_model.h"

namespace board {

class BoardView;

// A column's block in the minimap: where it lies, how many card stripes it holds and the
// column's colour text ("#RRGGBB", or anything else for the fallback colour).
struct MinimapBlock {
    std::string column_id;
    double left = 0;
    double width = 0;
    qint64 stripes = 0;
    std::string color;
    bool operator==(const MinimapBlock&) const = default;
};

class BoardLayout final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")
    // The minimap's size (announced only when it changes), its blocks as rows that change only
    // where a block does, and the frame over them, which alone moves on each step of a scroll.
    Q_PROPERTY(QVariantMap minimap READ minimap NOTIFY minimap_changed)
    // Rows {column_id, left, width, stripes, color}, in the columns' order.
    Q_PROPERTY(kit::RecordListModelBase* minimap_blocks READ minimap_blocks_model CONSTANT)
    Q_PROPERTY(double minimap_frame_left READ minimap_frame_left NOTIFY minimap_frame_changed)
    Q_PROPERTY(double minimap_frame_width READ minimap_frame_width NOTIFY minimap_frame_changed)
    Q_PROPERTY(double columns_scroll_x READ columns_scroll_x NOTIFY columns_scroll_requested)

public:
    explicit BoardLayout(BoardView& view);

    const drag::DragGeometry& geometry() const { return geometry_; }
    drag::DragGeometry& geometry() { return geometry_; }

    // ---- geometry reported by the page after layout
    Q_INVOKABLE void record_viewport(double x, double y, double width, double height, double rail_width);
    Q_INVOKABLE void record_column(int index, const QString& column_id, double x, double y, double width,
                                   double height);
    Q_INVOKABLE void record_columns_row(int count, double first_x, double content_x, double max_x);
    // The row scrolled and nothing else changed: every column moved as far as the first one.
    Q_INVOKABLE void record_columns_scroll(double first_x, double content_x);
    Q_INVOKABLE void record_list_area(const QString& column_id, double x, double y, double width, double height,
                                      double content_y, double content_height);
    Q_INVOKABLE void record_card(const QString& task_id, double x, double y, double width, double height);
    Q_INVOKABLE void record_window(double width, double height);

    // ---- the columns row's scroll
    Q_INVOKABLE void shift_wheel(double delta);
    Q_INVOKABLE void minimap_press(double x);
    Q_INVOKABLE void minimap_move(double x, bool held);
    Q_INVOKABLE void minimap_release();
    double columns_scroll_x() const { return columns_scroll_x_; }
    double columns_max_x() const { return columns_max_x_; }
    // Scrolls the row by a step (≤ 0 towards the start), within its bounds.
    void scroll_columns_by(float step);
    // Scrolls the row to Qt's contentX `x`.
    void scroll_columns_to(double x);

    // ---- the card lists' scrolls (Qt's positive contentY)
    double list_content_y(const std::string& column_id) const;
    double list_content_height(const std::string& column_id) const;
    // The list's furthest scroll, 0 before it was measured.
    float list_max_y(const std::string& column_id) const;
    // Scrolls the list to `content_y` and asks its page to follow.
    void scroll_list_to(const std::string& column_id, double content_y);

    double window_width() const { return window_width_; }
    double window_height() const { return window_height_; }

    QVariantMap minimap() const;
    kit::RecordListModelBase* minimap_blocks_model() { return &minimap_blocks_; }
    const kit::RecordListModel<MinimapBlock, &MinimapBlock::column_id>& minimap_blocks() const { return minimap_blocks_; }
    double minimap_frame_left() const { return minimap_frame_left_; }
    double minimap_frame_width() const { return minimap_frame_width_; }
    // Announces the minimap's blocks and frame when they changed.
    void update_minimap();

Q_SIGNALS:
    void minimap_changed();
    void minimap_frame_changed();
    void columns_scroll_requested();
    // A list was scrolled from here: its page scrolls to `content_y`.
    void list_scroll_requested(const std::string& column_id, double content_y);

private:
    minimap::Row minimap_row() const;
    // The blocks the minimap shows now; none while it is hidden.
    std::vector<MinimapBlock> minimap_block_rows() const;

    BoardView& view_;
    drag::DragGeometry geometry_;
    std::map<std::string, double> list_content_y_;  // Qt's contentY of each card list
    std::map<std::string, double> list_content_height_;
    double window_width_ = 0;
    double window_height_ = 0;
    double columns_scroll_x_ = 0;  // Qt's contentX of the columns row
    double columns_max_x_ = 0;
    bool row_recorded_ = false;
    bool minimap_dragging_ = false;
    float minimap_grab_ = 0;
    // What was last announced: a scroll step that moves only the frame makes no new blocks in
    // the page (each would be garbage for the script engine to collect, in a frame's time).
    QVariantMap minimap_shown_;
    kit::RecordListModel<MinimapBlock, &MinimapBlock::column_id> minimap_blocks_;
    double minimap_frame_left_ = 0;
    double minimap_frame_width_ = 0;
};

}  // namespace board
