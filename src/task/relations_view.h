#pragma once

// The relations sections of the task panel: the children block with its child field, the
// search dropdown under the field in use, and the "Order of work" section with its chains and
// link pickers. Each list is one flat record list, rebuilt from the relations model, the
// project's columns and the user's abilities whenever one of them changes; the QML beside this
// file (RelationsSection.qml and its rows) draws the records and hands clicks back here.
//
//   auto* section = new relations_view::RelationsSection(api, "acme", task_id, {}, panel);
//   section->set_context(columns, can_dates, can_create);   // again on every change of them
//   RelationsSection.qml { section: panel.relations }

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/record_list_model.h"
#include "sdk/models/columns.h"
#include "task/chain.h"
#include "task/relations_inputs.h"
#include "task/relations_parts.h"

namespace relations_view {

// What a row of the Order section is; in QML by the name OrderKind (OrderKind.ChainTask). The
// chain kinds come last: a row of ChainToggle or after belongs to a chain block.
namespace order_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(OrderKind)
enum class Kind : int {
    Heading = 0,      // "First" / "Then"
    Empty = 1,        // "nothing to wait for" / "nothing waits for it"
    Neighbour = 2,    // a direct predecessor or successor ("linked-{id}")
    ThisTask = 3,     // the open task's pill
    ChainToggle = 4,  // a chain block's head ("chain-toggle-{neighbour}")
    ChainMore = 5,    // shows the hidden rest ("chain-more-{neighbour}")
    ChainTask = 6,    // a task of a chain ("chain-{id}")
};
Q_ENUM_NS(Kind)
}  // namespace order_kind
using OrderKind = order_kind::Kind;

// Which link picker is open (relations::LinkPicker); in QML by the name LinkPicker
// (LinkPicker.Blocks), the type of the section's `picker`.
namespace link_picker {
Q_NAMESPACE
QML_NAMED_ELEMENT(LinkPicker)
enum class Direction : int {
    WaitsFor = int(relations::LinkPicker::WaitsFor),
    Blocks = int(relations::LinkPicker::Blocks),
    None = int(relations::LinkPicker::None),
};
Q_ENUM_NS(Direction)
}  // namespace link_picker

// The node drawn on a chain row's main line; in QML by the name ChainNode (ChainNode.Ring).
namespace chain_node {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChainNode)
enum class Node : int { None = 0, ToggleDot = 1, DoneDot = 2, Ring = 3 };
Q_ENUM_NS(Node)
}  // namespace chain_node
using ChainNode = chain_node::Node;

// One row of the Order section. Neighbour and this-task rows use the list line (line_above,
// line_below), the mark and the chain joint; chain rows use the outer line (line_above and
// line_below hold its state for both halves) and the five chain flags.
struct OrderRow {
    std::string id;  // unique in the list: side and ids
    OrderKind kind = OrderKind::Heading;
    QString element_id;
    QString text;
    QString date;      // a neighbour's or chain task's end date, as sent
    bool done = false;
    int mark = relations_parts::number(relations_parts::RowMark::Heading);
    QColor mark_color;  // invalid: the muted foreground colour
    int line_above = relations_parts::number(relations_parts::LineState::None);
    int line_below = relations_parts::number(relations_parts::LineState::None);
    int chain_kind = 2;
    int chain_state = 0;
    bool removable = false;
    bool blocks = false;  // successor side
    QString task_id;       // the neighbour or chain task
    QString neighbour_id;  // chain rows: the neighbour the block hangs on
    QString tooltip;
    bool open = false;     // a toggle of an open block
    bool indented = false;
    bool chain_above = false, chain_below = false, inner_above = false, inner_below = false, elbow = false;
    int chain_line = 0;    // the block's ChainState
    int direction = 0;     // the block's Direction
    ChainNode node = ChainNode::None;
    bool operator==(const OrderRow&) const = default;
};

// One row of the search dropdown.
enum class PickerKind : int { Create = 0, Header = 1, Found = 2, Nothing = 3 };
struct PickerRow {
    std::string id;
    int kind = 0;
    QString element_id;
    QString text;
    QColor color;      // a found task's dot; invalid: the muted foreground colour
    QString short_id;  // a found task's first 8 characters of id
    QString task_id;
    bool operator==(const PickerRow&) const = default;
};

// One child task of the children block ("child-{id}").
struct ChildRow {
    std::string id;
    QString element_id;
    QString title;
    bool done = false;
    QColor ring_color;  // invalid: the muted foreground colour
    QString column_name;  // shown for a child in a column that is not done
    QColor column_color;
    QString short_id;
    bool operator==(const ChildRow&) const = default;
};

// What the section shows, worked out from the model without a window.
struct OrderInput {
    const relations::TaskRelations& relations;
    const std::vector<sdk::Column>& columns;
    bool can_edit = false;
};
// The Order section's rows; empty when it is not shown (no direct neighbour and no editing).
std::vector<OrderRow> order_rows(const OrderInput& input);
// The heading chip: tone 0 none, 1 waiting (orange), 2 ready (green); its icon and text, and the
// "and n more down the chain" note beside a waiting chip.
struct HeadingChip {
    int tone = 0;
    QString icon;
    QString text;
    QString note;
    bool operator==(const HeadingChip&) const = default;
};
HeadingChip heading_chip(const relations::TaskRelations& relations, const std::vector<sdk::Column>& columns);
// The dropdown's rows for the field in use; empty when the trimmed query is.
std::vector<PickerRow> picker_rows(const relations::TaskRelations& relations, relations::LinkPicker picker,
                                   const std::vector<sdk::Column>& columns);
std::vector<ChildRow> child_rows(const relations::TaskRelations& relations, const std::vector<sdk::Column>& columns);
// The first 8 characters (not bytes) of an id.
QString short_id(const std::string& id);

class RelationsSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    Q_PROPERTY(kit::RecordListModelBase* order READ order_model CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* dropdown READ dropdown_model CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* children READ children_model CONSTANT)
    Q_PROPERTY(bool dropdown_shown READ dropdown_shown NOTIFY changed)
    Q_PROPERTY(bool order_visible READ order_visible NOTIFY changed)
    Q_PROPERTY(bool children_visible READ children_visible NOTIFY changed)
    Q_PROPERTY(bool can_edit READ can_edit NOTIFY changed)
    Q_PROPERTY(bool can_create READ can_create NOTIFY changed)
    Q_PROPERTY(relations_view::link_picker::Direction picker READ picker_direction NOTIFY changed)
    Q_PROPERTY(QString picker_title READ picker_title NOTIFY changed)
    Q_PROPERTY(int chip_tone READ chip_tone NOTIFY changed)
    Q_PROPERTY(QString chip_icon READ chip_icon NOTIFY changed)
    Q_PROPERTY(QString chip_text READ chip_text NOTIFY changed)
    Q_PROPERTY(QString chip_note READ chip_note NOTIFY changed)
    Q_PROPERTY(QString children_progress READ children_progress NOTIFY changed)
    Q_PROPERTY(double children_fraction READ children_fraction NOTIFY changed)
    Q_PROPERTY(QString child_text READ child_text NOTIFY changed)
    Q_PROPERTY(QString search_text READ search_text NOTIFY changed)
    Q_PROPERTY(QString child_placeholder READ child_placeholder CONSTANT)
    Q_PROPERTY(QString search_placeholder READ search_placeholder CONSTANT)

public:
    RelationsSection(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id,
                     relations::Wait wait = {}, QObject* parent = nullptr);

    // The project's columns and the abilities that gate editing ("tasks_dates") and creating
    // children ("tasks_create"); the rows follow.
    void set_context(std::vector<sdk::Column> columns, bool can_edit, bool can_create);

    relations::RelationsInputs* inputs() { return &inputs_; }
    relations::TaskRelations& relations() { return inputs_.relations(); }
    kit::RecordListModelBase* order_model() { return &order_; }
    kit::RecordListModelBase* dropdown_model() { return &dropdown_; }
    kit::RecordListModelBase* children_model() { return &children_; }
    const std::vector<OrderRow>& order() const { return order_.records(); }
    const std::vector<PickerRow>& dropdown() const { return dropdown_.records(); }
    const std::vector<ChildRow>& children() const { return children_.records(); }
    // The dropdown's frame shows whenever the trimmed query is not empty, also while it has no
    // row yet (a search in flight for a task id, or in the link picker).
    bool dropdown_shown() const { return dropdown_shown_; }
    bool order_visible() const { return !order_.records().empty(); }
    bool children_visible() const { return !children_.records().empty() || can_create_; }
    bool can_edit() const { return can_edit_; }
    bool can_create() const { return can_create_; }
    link_picker::Direction picker_direction() const { return link_picker::Direction(int(inputs_.picker())); }
    QString picker_title() const;
    int chip_tone() const { return chip_.tone; }
    QString chip_icon() const { return chip_.icon; }
    QString chip_text() const { return chip_.text; }
    QString chip_note() const { return chip_.note; }
    QString children_progress() const { return progress_; }
    double children_fraction() const { return fraction_; }
    QString child_text() const { return QString::fromStdString(inputs_.child_text()); }
    QString search_text() const { return QString::fromStdString(inputs_.search_text()); }
    static QString child_placeholder() { return relations::RelationsInputs::child_placeholder(); }
    static QString search_placeholder() { return relations::RelationsInputs::search_placeholder(); }

    // The fields.
    // A field's text changed: the rows follow at once (a search that starts does not notify).
    Q_INVOKABLE void edit_child(const QString& text);
    Q_INVOKABLE void enter_child() { inputs_.on_child_enter(); }
    Q_INVOKABLE void edit_search(const QString& text);
    Q_INVOKABLE void enter_search() { inputs_.on_search_enter(); }
    // Clicks.
    Q_INVOKABLE void create_child();
    Q_INVOKABLE void pick(const QString& task_id);
    Q_INVOKABLE void toggle_picker(relations_view::link_picker::Direction direction);
    Q_INVOKABLE void unlink(const QString& task_id, bool blocks);
    Q_INVOKABLE void toggle_chain(const QString& neighbour_id) { relations().toggle_chain(neighbour_id.toStdString()); }
    Q_INVOKABLE void show_full_chain(const QString& neighbour_id) {
        relations().show_full_chain(neighbour_id.toStdString());
    }
    Q_INVOKABLE void open_task(const QString& task_id) { Q_EMIT open_task_requested(task_id); }
    // The children's "on the board" link: the board singles out the task's children.
    Q_INVOKABLE void show_children_on_board() { Q_EMIT children_on_board_requested(); }

    // Rebuilds every list from the model (the relations, the columns or the abilities changed).
    void rebuild();

Q_SIGNALS:
    void changed();
    void open_task_requested(const QString& task_id);
    void children_on_board_requested();
    // The picker's search field takes the keyboard focus.
    void search_focus_requested();

private:
    relations::RelationsInputs inputs_;
    std::vector<sdk::Column> columns_;
    bool can_edit_ = false;
    bool can_create_ = false;
    bool dropdown_shown_ = false;
    HeadingChip chip_;
    QString progress_;
    double fraction_ = 0;
    kit::RecordListModel<OrderRow> order_;
    kit::RecordListModel<PickerRow> dropdown_;
    kit::RecordListModel<ChildRow> children_;
};

}  // namespace relations_view
