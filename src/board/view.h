#pragma once

// The board page's view-model: it owns the project's Board, turns its columns into the lists the
// page draws (columns, each column's instantiated cards, list and table rows), keeps the drag,
// the composer, the priority dial and the geometry the page reports at layout, and runs the
// per-frame passes on an injected clock. QML only lays out, forwards input and reports bounds.
//
// Coordinates handed in by QML are window coordinates. Qt's scroll positions (contentX/contentY)
// are positive; they are turned into the board's offsets (≤ 0) here and nowhere else.

#include <QObject>
#include <QQuickItem>
#include <QTimer>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "board/column.h"
#include "board/column_delete.h"
#include "board/drag.h"
#include "board/filters.h"
#include "board/minimap.h"
#include "board/model.h"
#include "board/presence_view.h"
#include "board/relatives_view.h"
#include "board/board_dial.h"
#include "board/card/card.h"
#include "board/settle.h"
#include "board/table_rows.h"
#include "board/task_composer.h"
#include "board/task_overlay.h"
#include "dropdown.h"
#include "kit/record_list_model.h"

namespace relatives {
class RelativesFocus;
}

namespace task_panel {
class TaskPanel;
}

namespace board {

// One column of the kanban row.
struct ColumnRow {
    std::string id;
    std::string name;
    std::string color;  // "" when none
    std::string description;  // as stored, "" when none
    bool is_done = false;
    qint64 count = 0;
    bool loading_more = false;
    bool empty = false;         // no task shown: "board.empty"
    bool all_filtered = false;  // every task hidden: "board.no_matching"
};

// One instantiated card of a column (or a list/table row's task).
struct CardRow {
    std::string id;
    std::string title;
    std::string short_id;
    CardView card;      // what the card element draws
    std::string column_name;
    std::string column_color;
    std::string dates;  // start and end dates, "" when none
    qint64 priority = 0;
    qint64 comments = 0;
    qint64 children = 0;
    bool is_done = false;
    bool pending = false;
    bool fresh = false;
    double arrival = 1;    // the arrival's progress while fresh (the slot grows open)
    bool header = false;   // a list header row
    bool dragged = false;  // the card held by a drag: kept (hidden) so its pointer grab survives
    double y = 0;
    double height = 0;
};

// What the board draws over one instantiated card: its mark in the relatives focus and the
// people present in its task.
struct CardMarkRow {
    std::string id;  // the task id
    int mark = 0;    // relatives_view::Mark
    double y = 0;
    double height = 0;
    QVariant people;  // [{id, color, is_agent, away}]
    std::string people_id;
    std::string people_tip;
};

// The instantiated cards of one column and the height of its whole list.
class ColumnCards final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view")
    Q_PROPERTY(QString column_id READ column_id CONSTANT)
    Q_PROPERTY(QObject* cards READ cards CONSTANT)
    Q_PROPERTY(double content_height READ content_height NOTIFY changed)
    Q_PROPERTY(double empty_strength READ empty_strength NOTIFY changed)
    Q_PROPERTY(double highlight READ highlight NOTIFY changed)
    // The done hint's strength while a card from another column is over this done column.
    Q_PROPERTY(double done_hint READ done_hint NOTIFY done_hint_changed)
    Q_PROPERTY(double scroll_y READ scroll_y NOTIFY scroll_requested)
    Q_PROPERTY(QObject* marks READ marks CONSTANT)
    Q_PROPERTY(int mark_count READ mark_count NOTIFY mark_count_changed)
    // Relatives of the focus out of the list's sight, above and below.
    Q_PROPERTY(int relatives_above READ relatives_above NOTIFY relatives_changed)
    Q_PROPERTY(int relatives_below READ relatives_below NOTIFY relatives_changed)

public:
    ColumnCards(std::string column_id, QObject* parent);
    QObject* marks() { return &marks_; }
    int mark_count() const { return marks_.rowCount(); }
    kit::RecordListModel<CardMarkRow>& mark_model() { return marks_; }
    const relatives_view::HiddenRelatives& hidden_relatives() const { return hidden_; }
    int relatives_above() const { return hidden_.above; }
    int relatives_below() const { return hidden_.below; }
    void set_hidden_relatives(relatives_view::HiddenRelatives hidden);
    QString column_id() const { return QString::fromStdString(column_id_); }
    QObject* cards() { return &cards_; }
    kit::RecordListModel<CardRow>& model() { return cards_; }
    double content_height() const { return content_height_; }
    double empty_strength() const { return empty_strength_; }
    double highlight() const { return highlight_; }
    double done_hint() const { return done_hint_; }
    void set_done_hint(double strength);
    double scroll_y() const { return scroll_y_; }

    void set_layout(std::vector<CardRow> cards, double content_height, double empty_strength, double highlight);
    // Asks the list to scroll to `content_y` (Qt's positive convention).
    void request_scroll(double content_y);

Q_SIGNALS:
    void changed();
    void scroll_requested();
    void relatives_changed();
    void mark_count_changed();
    void done_hint_changed();

private:
    std::string column_id_;
    kit::RecordListModel<CardRow> cards_;
    kit::RecordListModel<CardMarkRow> marks_;
    relatives_view::HiddenRelatives hidden_;
    double content_height_ = 0;
    double empty_strength_ = 1;
    double highlight_ = 0;
    double done_hint_ = 0;
    double scroll_y_ = 0;
};

class BoardView final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's board")
    Q_PROPERTY(int mode READ mode WRITE set_mode NOTIFY mode_changed)
    Q_PROPERTY(QString load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QString failure_picture READ failure_picture NOTIFY changed)
    Q_PROPERTY(QObject* columns READ columns CONSTANT)
    Q_PROPERTY(QObject* list_rows READ list_rows CONSTANT)
    Q_PROPERTY(QObject* table_rows READ table_rows CONSTANT)
    Q_PROPERTY(QObject* filters READ filters CONSTANT)
    Q_PROPERTY(bool may_manage READ may_manage NOTIFY changed)
    Q_PROPERTY(int sort_key READ sort_key NOTIFY sort_changed)
    Q_PROPERTY(bool sort_descending READ sort_descending NOTIFY sort_changed)
    Q_PROPERTY(bool wants_frame READ wants_frame NOTIFY wants_frame_changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY drag_changed)
    Q_PROPERTY(QString drag_task_id READ drag_task_id NOTIFY drag_changed)
    Q_PROPERTY(QVariantMap ghost READ ghost NOTIFY drag_changed)
    Q_PROPERTY(double ghost_x READ ghost_x NOTIFY ghost_changed)
    Q_PROPERTY(double ghost_y READ ghost_y NOTIFY ghost_changed)
    Q_PROPERTY(QString composer_column READ composer_column NOTIFY composer_changed)
    Q_PROPERTY(bool composer_closing READ composer_closing NOTIFY composer_changed)
    Q_PROPERTY(quint64 composer_serial READ composer_serial NOTIFY composer_changed)
    Q_PROPERTY(QVariantMap dial READ dial NOTIFY dial_changed)
    // The minimap's size and blocks (announced only when they change) and the frame over them,
    // which alone moves on each step of a scroll.
    Q_PROPERTY(QVariantMap minimap READ minimap NOTIFY minimap_changed)
    // A card with every part, made out of sight while the board loads (task_card).
    Q_PROPERTY(QVariant sample_card READ sample_card CONSTANT)
    Q_PROPERTY(double minimap_frame_left READ minimap_frame_left NOTIFY minimap_frame_changed)
    Q_PROPERTY(double minimap_frame_width READ minimap_frame_width NOTIFY minimap_frame_changed)
    Q_PROPERTY(double columns_scroll_x READ columns_scroll_x NOTIFY columns_scroll_requested)
    Q_PROPERTY(QVariantMap overlay READ overlay NOTIFY overlay_changed)
    // The task panel shown in the overlay (null while none is open or no panel can be made).
    Q_PROPERTY(QObject* overlay_panel READ overlay_panel NOTIFY overlay_panel_changed)
    Q_PROPERTY(QObject* card_menu READ card_menu_object CONSTANT)
    Q_PROPERTY(QObject* relatives READ relatives_object CONSTANT)
    // The relatives focus's header ("Children of …"), in the interface language.
    Q_PROPERTY(QString relatives_header_text READ relatives_header NOTIFY relatives_header_changed)
    // {open, task_id, title, body}: the task delete confirmation.
    Q_PROPERTY(QVariantMap delete_confirm READ delete_confirm NOTIFY delete_confirm_changed)

public:
    // Makes the task panel of a task opened over the board: the project, its columns, the task
    // id and the board's copy of the task when it holds one.
    using PanelFactory = std::function<task_panel::TaskPanel*(const sdk::Project&, std::vector<sdk::Column>,
                                                             const std::string&, std::optional<sdk::Task>)>;

    BoardView(Services services, std::string project_key, QObject* parent = nullptr);
    ~BoardView() override;

    Board& board() { return *board_; }
    const Services& services() const { return services_; }
    const drag::DragGeometry& geometry() const { return geometry_; }
    const settle::DragSession& session() const { return session_; }
    // How long the last frame pass took (its own work, not the QML it causes).
    std::chrono::nanoseconds last_frame_pass() const { return last_frame_pass_; }

    int mode() const { return mode_; }
    void set_mode(int mode);
    QString load_state() const;
    QString failure_picture() const;
    QObject* columns() { return &columns_; }
    QObject* list_rows() { return &list_rows_; }
    QObject* table_rows() { return &table_rows_; }
    QObject* filters() { return filters_.get(); }
    bool may_manage() const;
    int sort_key() const { return int(sort_.key); }
    bool sort_descending() const { return sort_.descending; }
    bool wants_frame() const { return wants_frame_; }
    bool dragging() const { return session_.dragging(); }
    QString drag_task_id() const;
    // What the ghost shows (set when a drag starts or ends) and where it is (every frame).
    QVariantMap ghost() const;
    double ghost_x() const;
    double ghost_y() const;
    QString composer_column() const;
    bool composer_closing() const;
    quint64 composer_serial() const;
    QVariantMap dial() const;
    QVariantMap minimap() const;
    QVariant sample_card() const;
    double minimap_frame_left() const { return minimap_frame_left_; }
    double minimap_frame_width() const { return minimap_frame_width_; }
    double columns_scroll_x() const { return columns_scroll_x_; }
    QVariantMap overlay() const;
    QObject* overlay_panel() const;
    task_panel::TaskPanel* panel() const;
    void set_panel_factory(PanelFactory factory) { panel_factory_ = std::move(factory); }
    // A task to open over the board once it is loaded (the shell's open_task); replaces an
    // earlier one.
    void set_pending_task(const std::string& task_id);

    // The cards of one column (made on first use).
    Q_INVOKABLE board::ColumnCards* column_cards(const QString& column_id);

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

    // ---- frame
    // Runs the frame passes at the injected clock; returns whether another frame is wanted.
    Q_INVOKABLE bool frame();

    // ---- card and column drags
    Q_INVOKABLE bool start_card_drag(const QString& task_id, double grab_x, double grab_y);
    Q_INVOKABLE bool start_column_drag(const QString& column_id, double grab_x, double grab_y);
    Q_INVOKABLE void drag_move(double x, double y);
    // The press ended: over the board it drops, elsewhere it flies back.
    Q_INVOKABLE void drag_release(bool over_board);

    // ---- actions
    Q_INVOKABLE void retry();
    // Opens the task over the board (nothing while the board is not loaded).
    Q_INVOKABLE void open_task(const QString& task_id);
    // Closes the overlay (the panel's Close, its deletion, its relatives on the board).
    Q_INVOKABLE void close_overlay();
    // A press on the scrim: closes the overlay unless its edge is being dragged.
    Q_INVOKABLE void scrim_clicked();
    // The overlay's left edge dragged: press, pointer moves (window x), release.
    Q_INVOKABLE void edge_press();
    Q_INVOKABLE void edge_move(double window_x);
    Q_INVOKABLE void edge_release();
    Q_INVOKABLE void toggle_overlay_full();
    Q_INVOKABLE void click_sort(int key);
    Q_INVOKABLE void shift_wheel(double delta);
    Q_INVOKABLE void list_scrolled(const QString& column_id);
    Q_INVOKABLE void open_composer(const QString& column_id);
    Q_INVOKABLE void submit_composer(const QString& text, bool open);
    Q_INVOKABLE void close_composer();
    // The open composer's card and whether its title has text: a press outside the card closes
    // it while it is empty. The card is measured at the press, wherever it moved.
    Q_INVOKABLE void record_composer(QQuickItem* card, bool has_text);
    Q_INVOKABLE void open_priority_dial_at(const QString& task_id, double x, double y);
    Q_INVOKABLE void open_priority_dial(const QString& task_id);
    Q_INVOKABLE void dial_press(double x, double y);
    Q_INVOKABLE void dial_move(double x, double y);
    Q_INVOKABLE void dial_release();
    Q_INVOKABLE void dial_commit(int value);
    Q_INVOKABLE void close_dial();
    // Escape on the page: the dial first, then the relatives focus; false when it passed on.
    Q_INVOKABLE bool escape();
    // The focus on a task's children (parent false) or parent; a click on a column's row of
    // relatives out of sight (upper: the row above).
    Q_INVOKABLE void show_relatives(const QString& task_id, bool parent);
    Q_INVOKABLE void scroll_to_relative(const QString& column_id, bool upper);
    Q_INVOKABLE QString relatives_header() const;
    // Columns still to be scrolled to their first relative.
    const std::set<std::string>& relatives_pending() const { return relatives_pending_; }
    Q_INVOKABLE void minimap_press(double x);
    Q_INVOKABLE void minimap_move(double x, bool held);
    Q_INVOKABLE void minimap_release();

    // The card menu at a window position (a right press on the card); its actions run on the
    // next turn of the event loop and do nothing once the view is gone.
    dropdown::ContextMenuHost* card_menu() { return &card_menu_; }
    QObject* card_menu_object() { return &card_menu_; }
    QObject* relatives_object();
    Q_INVOKABLE void open_card_menu(const QString& task_id, double x, double y);
    // The task's link: the service origin, "/p/", the project and "/tasks/", then the id.
    QString task_link(const QString& task_id) const;
    QVariantMap delete_confirm() const;
    // The focus on a task's parent or children (made at its first use).
    relatives::RelativesFocus& relatives();
    Q_INVOKABLE void ask_delete(const QString& task_id);
    Q_INVOKABLE void confirm_delete();
    Q_INVOKABLE void cancel_delete();

    // The task the composer's secondary Enter opened, or a row click: the overlay opens it.
    Q_SIGNALS:
    void changed();
    void mode_changed();
    void sort_changed();
    void wants_frame_changed();
    void drag_changed();
    void ghost_changed();
    void composer_changed();
    void composer_text_wanted(const QString& title);
    void dial_changed();
    void minimap_changed();
    void minimap_frame_changed();
    void columns_scroll_requested();
    void task_opened(const QString& task_id);
    void overlay_changed();
    void overlay_panel_changed();
    void delete_confirm_changed();
    void relatives_header_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every 2 s: the task open over the board and whether the user is away (the window is not
    // active, or no input for 180 s) go to the board, which announces only changes.
    void report_presence();
    animation::Instant now() const { return services_.now(); }
    float scale() const;
    void on_board_changed();
    void on_board_event(const BoardEvent& event);
    void schedule_frame();
    void refresh();
    void layout_columns();
    void layout_column(const BoardColumn& column, ColumnCards& cards);
    void rebuild_rows();
    void apply_drop(const settle::Drop& drop);
    // A press that starts a drag lands the drop still settling at once, so that what it grabs
    // is found where that drop leaves it (its source slot read before would be stale).
    void land_settling_drop();
    // A drag began (a drop still settling was applied first): the composer goes, the board holds
    // its reloads.
    bool drag_started(const std::optional<settle::Drop>& pending);
    void set_wants_frame(bool wants);
    // What every card of one refresh shares: the project's settings and today's date.
    struct CardContext {
        bool with_excerpt = false;
        bool clickable = false;
        QDate today;
        float scale = 1;  // the avatars are sized by it
        bool operator==(const CardContext&) const = default;
    };
    CardContext card_context() const;
    CardRow card_row(const sdk::Task& task, bool is_done, const CardContext& context) const;
    // The card row of a task, made again only when the task record or what the card shows of
    // the board changed: a frame of a drag rebuilds no card.
    const CardRow& cached_row(const TaskPtr& task, bool is_done, const CardContext& context) const;
    std::optional<std::vector<std::string>> column_task_ids(std::string_view column_id) const;
    minimap::Row minimap_row() const;
    void update_minimap();
    // The right edge of the board's area from the window's left (the overlay's W).
    float reference_width() const;
    void connect_panel(task_panel::TaskPanel* panel, const std::string& task_id);
    void set_panel(task_panel::TaskPanel* panel);
    void sync_panel();
    void on_relatives_changed();
    void reveal_relatives();
    // The list's slot tops of every shown task of a column (none culled), by task id.
    std::map<std::string, float> slot_tops(const BoardColumn& column) const;
    std::vector<CardMarkRow> card_marks(const BoardColumn& column, const std::vector<CardRow>& rows) const;
    void count_hidden_relatives(const BoardColumn& column, ColumnCards& cards);
    void scroll_list_to(const std::string& column_id, float content_y);

    Services services_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<filters::FiltersModel> filters_;
    int mode_ = 0;
    table_rows::Sort sort_;
    kit::RecordListModel<ColumnRow> columns_;
    kit::RecordListModel<CardRow> list_rows_;
    kit::RecordListModel<CardRow> table_rows_;
    std::map<std::string, std::unique_ptr<ColumnCards>> column_cards_;
    std::map<std::string, double> list_content_y_;       // Qt's contentY of each card list
    std::map<std::string, double> list_content_height_;
    drag::DragGeometry geometry_;
    settle::DragSession session_;
    task_composer::ComposerState composer_;
    board_dial::BoardDial dial_;
    double window_width_ = 0;
    double window_height_ = 0;
    double columns_scroll_x_ = 0;   // Qt's contentX of the columns row
    double columns_max_x_ = 0;
    bool minimap_dragging_ = false;
    float minimap_grab_ = 0;
    // What was last announced: a scroll step that moves only the frame makes no new blocks in
    // the page (each would be garbage for the script engine to collect, in a frame's time).
    QVariantMap minimap_shown_;
    double minimap_frame_left_ = 0;
    double minimap_frame_width_ = 0;
    std::optional<std::string> pending_task_;
    std::optional<task_overlay::TaskOverlay> overlay_;
    PanelFactory panel_factory_;
    QPointer<task_panel::TaskPanel> panel_;
    std::string overlay_task_;
    task_overlay::OverlayFrame overlay_frame_;
    std::chrono::nanoseconds last_frame_pass_{0};
    animation::Instant last_input_;
    QTimer* presence_timer_ = nullptr;
    bool wants_frame_ = false;
    bool dirty_ = true;
    // Cards of the overscan (outside the lists' visible parts) made per frame at most, so a
    // column scrolled in costs no single frame all its cards. None while a card is held: each
    // would cost a frame of the drag, and the drop lets them come.
    static constexpr int overscan_cards_per_frame = 2;
    int creation_budget_ = overscan_cards_per_frame;
    bool deferred_cards_ = false;  // the last layout held cards back
    bool pointer_held_ = false;
    bool row_recorded_ = false;
    struct CachedCard {
        TaskPtr task;
        bool is_done = false;
        CardContext context;
        CardRow row;
    };
    CardContext card_context_;  // taken at the start of each refresh
    mutable std::unordered_map<std::string, CachedCard> card_cache_;
    dropdown::ContextMenuHost card_menu_;
    std::unique_ptr<relatives::RelativesFocus> relatives_;  // made at its first use
    relatives_view::Marks marks_;
    bool relatives_loading_ = false;
    std::set<std::string> relatives_pending_;
    std::vector<presence::PresentPerson> present_;
    struct DeleteConfirm {
        std::string task_id;
        std::string title;
        std::string body;
    };
    std::optional<DeleteConfirm> delete_confirm_;
    QPointer<QQuickItem> composer_card_;
};

}  // namespace board
