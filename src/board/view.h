#pragma once

// The board page's view-model: it owns the project's Board, turns its columns into the lists the
// page draws (columns, each column's instantiated cards, list and table rows) and runs the
// per-frame passes on an injected clock. Its parts keep the rest, each with its own QML: the
// geometry the page reports at layout and the scrolls (layout), the card and column drags
// (drag), the task composer (composer), the task open over the board (overlay), the priority
// dial (dial) and the user's presence (presence). QML only lays out, forwards input and reports
// bounds.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "board/board_composer.h"
#include "board/board_drag.h"
#include "board/board_layout.h"
#include "board/board_presence.h"
#include "board/card/card.h"
#include "board/column.h"
#include "board/dial_host.h"
#include "board/filters.h"
#include "board/model.h"
#include "board/overlay_host.h"
#include "board/people_dots.h"
#include "board/relatives_view.h"
#include "board/table_rows.h"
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
    std::string menu_tooltip;  // the menu trigger's, in the interface language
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
    bool outside = false;  // outside the family of the relatives focus: drawn faint
    double y = 0;
    double height = 0;
};

// One column of the table's header: the sort key it sorts by (0: none), its title's text key and
// its width before the scale (0: what the row leaves).
struct TableColumn {
    int sort_key = 0;
    std::string id;  // the title's text key
    double width = 0;
};

// What the board draws over one instantiated card: its mark in the relatives focus and the
// people present in its task.
struct CardMarkRow {
    std::string id;  // the task id
    relatives_view::Mark mark = relatives_view::Mark::Off;
    double y = 0;
    double height = 0;
    PersonDots people;  // the first five people in the task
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
    Q_PROPERTY(board::BoardView::Mode mode READ mode WRITE set_mode NOTIFY mode_changed)
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QObject* columns READ columns CONSTANT)
    Q_PROPERTY(QObject* list_rows READ list_rows CONSTANT)
    Q_PROPERTY(QObject* table_rows READ table_rows CONSTANT)
    Q_PROPERTY(QObject* table_columns READ table_columns CONSTANT)
    Q_PROPERTY(QObject* filters READ filters CONSTANT)
    Q_PROPERTY(bool may_manage READ may_manage NOTIFY changed)
    Q_PROPERTY(int sort_key READ sort_key NOTIFY sort_changed)
    Q_PROPERTY(bool sort_descending READ sort_descending NOTIFY sort_changed)
    Q_PROPERTY(bool wants_frame READ wants_frame NOTIFY wants_frame_changed)
    // The parts of the page, each driven by its own QML.
    Q_PROPERTY(board::BoardLayout* layout READ layout_part CONSTANT)
    Q_PROPERTY(board::BoardDrag* drag READ drag_part CONSTANT)
    Q_PROPERTY(board::BoardComposer* composer READ composer_part CONSTANT)
    Q_PROPERTY(board::OverlayHost* overlay READ overlay_part CONSTANT)
    Q_PROPERTY(board::DialHost* dial READ dial_part CONSTANT)
    Q_PROPERTY(board::BoardPresence* presence READ presence_part CONSTANT)
    // A card with every part, made out of sight while the board loads (task_card).
    Q_PROPERTY(QVariant sample_card READ sample_card CONSTANT)
    Q_PROPERTY(QObject* card_menu READ card_menu_object CONSTANT)
    Q_PROPERTY(QObject* relatives READ relatives_object CONSTANT)
    // The relatives focus's header ("Children of …"), in the interface language.
    Q_PROPERTY(QString relatives_header_text READ relatives_header NOTIFY relatives_header_changed)
    // {open, task_id, title, body}: the task delete confirmation.
    Q_PROPERTY(QVariantMap delete_confirm READ delete_confirm NOTIFY delete_confirm_changed)

public:
    using PanelFactory = OverlayHost::PanelFactory;
    // How the board shows its tasks: in columns, as a list grouped by column, or as a table.
    enum class Mode : std::uint8_t { Kanban, List, Table };
    Q_ENUM(Mode)

    BoardView(Services services, std::string project_key, QObject* parent = nullptr);
    ~BoardView() override;

    Board& board() { return *board_; }
    const Board& board() const { return *board_; }
    const Services& services() const { return services_; }
    const filters::FiltersModel& filter_model() const { return *filters_; }

    // The parts.
    BoardLayout& layout() { return *layout_; }
    const BoardLayout& layout() const { return *layout_; }
    BoardDrag& drag() { return *drag_; }
    const BoardDrag& drag() const { return *drag_; }
    BoardComposer& composer() { return *composer_; }
    OverlayHost& overlay() { return *overlay_; }
    const OverlayHost& overlay() const { return *overlay_; }
    DialHost& dial() { return *dial_; }
    BoardPresence& presence() { return *presence_; }
    BoardLayout* layout_part() { return layout_.get(); }
    BoardDrag* drag_part() { return drag_.get(); }
    BoardComposer* composer_part() { return composer_.get(); }
    OverlayHost* overlay_part() { return overlay_.get(); }
    DialHost* dial_part() { return dial_.get(); }
    BoardPresence* presence_part() { return presence_.get(); }

    const drag::DragGeometry& geometry() const;
    const settle::DragSession& session() const;
    // How long the last frame pass took (its own work, not the QML it causes).
    std::chrono::nanoseconds last_frame_pass() const { return last_frame_pass_; }
    animation::Instant now() const { return services_.now(); }
    float scale() const;
    // What the page draws changed: the next frame lays the board out again.
    void invalidate();
    void schedule_frame();

    Mode mode() const { return mode_; }
    void set_mode(Mode mode);
    kit::LoadState load_state() const;
    QObject* columns() { return &columns_; }
    QObject* list_rows() { return &list_rows_; }
    QObject* table_rows() { return &table_rows_; }
    QObject* table_columns() { return &table_columns_; }
    QObject* filters() { return filters_.get(); }
    bool may_manage() const;
    int sort_key() const { return int(sort_.key); }
    bool sort_descending() const { return sort_.descending; }
    bool wants_frame() const { return wants_frame_; }
    QVariant sample_card() const;
    task_panel::TaskPanel* panel() const;
    void set_panel_factory(PanelFactory factory);
    // A task to open over the board once it is loaded (the shell's open_task); replaces an
    // earlier one.
    void set_pending_task(const std::string& task_id);
    // The project's card option from its display settings: the cards are drawn again with it.
    void set_show_descriptions(bool show) { board_->set_show_descriptions(show); }
    // What a card of the task draws on this board (in a done column or not).
    CardView card_view(const sdk::Task& task, bool is_done) const;
    // The ids of a column's tasks in order; none for a column the board does not hold.
    std::optional<std::vector<std::string>> column_task_ids(std::string_view column_id) const;

    // The cards of one column (made on first use).
    Q_INVOKABLE board::ColumnCards* column_cards(const QString& column_id);

    // ---- frame
    // Runs the frame passes at the injected clock; returns whether another frame is wanted.
    Q_INVOKABLE bool frame();

    // ---- actions
    Q_INVOKABLE void retry();
    // Opens the task over the board (nothing while the board is not loaded).
    Q_INVOKABLE void open_task(const QString& task_id);
    Q_INVOKABLE void click_sort(int key);
    // A wheel event over a column's list: a page is asked for when its end comes near.
    Q_INVOKABLE void list_wheel(const QString& column_id);
    // Escape on the page: the dial first, then the relatives focus; false when it passed on.
    Q_INVOKABLE bool escape();
    // The focus on a task's children (parent false) or parent; a click on a column's row of
    // relatives out of sight (upper: the row above).
    Q_INVOKABLE void show_relatives(const QString& task_id, bool parent);
    Q_INVOKABLE void scroll_to_relative(const QString& column_id, bool upper);
    Q_INVOKABLE QString relatives_header() const;
    // Columns still to be scrolled to their first relative.
    const std::set<std::string>& relatives_pending() const { return relatives_pending_; }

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
    // Brings back the tasks of a deletion (the notice's Undo).
    Q_INVOKABLE void restore_deleted(const QString& batch_id);

Q_SIGNALS:
    void changed();
    void mode_changed();
    void sort_changed();
    void wants_frame_changed();
    void delete_confirm_changed();
    void relatives_header_changed();
    // Tasks were deleted: the notice's text, and the batch its Undo restores ("" when the user
    // may not restore).
    void tasks_deleted(const QString& text, const QString& undo_batch);
    // A notice that is no failure of a call of this view: its text and whether it is an error.
    void notice(const QString& text, bool error);
    // A failure the board has reported where it happened, for the page to tell the user: the key
    // of its text.
    void failure_notice(const QString& text_key);

private:
    void on_board_changed();
    void on_board_event(const BoardEvent& event);
    void set_wants_frame(bool wants);
    // Makes the page's lists again; while a card is held and nothing else changed, only the
    // columns its drag touches are laid out (`only`), the others keeping what they show.
    void refresh(const std::set<std::string>* only = nullptr);
    void layout_columns(const std::set<std::string>* only);
    // The columns a frame of a card drag changes: its source and target, those with a gap or a
    // highlight, and those it changed in the frame before (so each gets its final layout).
    std::set<std::string> drag_columns() const;
    void layout_column(const BoardColumn& column, ColumnCards& cards);
    void rebuild_rows();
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
    void on_relatives_changed();
    // The focus's rows came: the columns that hold them are to be scrolled to them.
    void on_relatives_arrived();
    // A focus whose rows are shown (not still on their way).
    bool relatives_shown() const;
    void reveal_relatives();
    // The list's slot tops of every shown task of a column (none culled), by task id.
    std::map<std::string, float> slot_tops(const BoardColumn& column) const;
    std::vector<CardMarkRow> card_marks(const BoardColumn& column, const std::vector<CardRow>& rows) const;
    void count_hidden_relatives(const BoardColumn& column, ColumnCards& cards);
    void scroll_list_to(const std::string& column_id, float content_y);

    Services services_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<filters::FiltersModel> filters_;
    Mode mode_ = Mode::Kanban;
    table_rows::Sort sort_;
    kit::RecordListModel<ColumnRow> columns_;
    kit::RecordListModel<CardRow> list_rows_;
    kit::RecordListModel<CardRow> table_rows_;
    kit::RecordListModel<TableColumn> table_columns_;
    std::map<std::string, std::unique_ptr<ColumnCards>> column_cards_;
    // The parts (after the board: they go before it).
    std::unique_ptr<BoardLayout> layout_;
    std::unique_ptr<BoardDrag> drag_;
    std::unique_ptr<BoardComposer> composer_;
    std::unique_ptr<OverlayHost> overlay_;
    std::unique_ptr<DialHost> dial_;
    std::unique_ptr<BoardPresence> presence_;
    std::optional<std::string> pending_task_;
    std::chrono::nanoseconds last_frame_pass_{0};
    bool wants_frame_ = false;
    bool dirty_ = true;
    // Cards of the overscan (outside the lists' visible parts) made per frame at most, so a
    // column scrolled in costs no single frame all its cards. None while a card is held: each
    // would cost a frame of the drag, and the drop lets them come.
    static constexpr int overscan_cards_per_frame = 2;
    int creation_budget_ = overscan_cards_per_frame;
    bool deferred_cards_ = false;  // the last layout held cards back
    std::set<std::string> drag_laid_out_;  // the columns the last partial layout made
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
    std::set<std::string> relatives_pending_;
    struct DeleteConfirm {
        std::string task_id;
        std::string title;
        std::string body;
    };
    std::optional<DeleteConfirm> delete_confirm_;
};

}  // namespace board
