#pragma once

// The board view's filters: the state (search text, quick filters, due filter, people,
// attributes), the predicate that decides which loaded tasks they hide, and the view-model the
// filter bar and its popover draw. Filters live only in the view; they are never stored.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <QAbstractListModel>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "avatar.h"
#include "board/state.h"
#include "kit/record_list_model.h"
#include "sdk/models/people.h"

namespace board {
class Board;
}

namespace filters {

enum class Quick : std::uint8_t { CreatedByMe = 0, AssignedToMe = 1, Unassigned = 2, WithSubtasks = 3, SubtasksOnly = 4 };
enum class Due : std::uint8_t { All = 0, Overdue = 1, Today = 2, Week = 3, None = 4 };

inline constexpr int quick_count = 5;
inline constexpr int due_count = 5;
// "created_by_me", ... and "all", "overdue", ...: the names in element ids and text keys.
std::string_view quick_name(Quick quick);
std::string_view due_name(Due due);

struct BoardFilters {
    std::string search;  // as typed; matched trimmed and lower-cased
    std::set<Quick> quick;
    std::set<std::string> people;
    std::set<std::string> attributes;
    Due due = Due::All;
    // The loaded tasks that fail the filters; absent while no filter is set or nothing is loaded.
    std::optional<std::unordered_set<std::string>> hidden;

    // Selected quick filters, plus one each for a due filter, people and attributes.
    int active_count() const;
    // The active count plus one for a search text.
    int reset_count() const;
    bool any() const { return reset_count() > 0; }
};

// Who asks and when: fixes "me" and "today" for one computation.
struct FilterContext {
    std::optional<std::string> user_id;
    QDate today;
};

// The search text as matched: trimmed of white space and lower-cased (full Unicode mapping).
std::string normalise_query(std::string_view search);
// Full Unicode lower case of UTF-8 text.
std::string lower(std::string_view text);
// The first 10 bytes of a date text as a date, when they are a whole "%Y-%m-%d" that ends on a
// character boundary.
std::optional<QDate> read_date(std::string_view text);

// Whether one task of the column passes the filters (query already normalised).
bool task_passes(const BoardFilters& filters, std::string_view query, const FilterContext& context,
                 const board::BoardColumn& column, const sdk::Task& task);
// Adds the ids of the column's tasks that fail to `hidden`.
void task_matches(const BoardFilters& filters, const FilterContext& context, const board::BoardColumn& column,
                  std::unordered_set<std::string>& hidden);
// Sets `hidden`: absent when no filter is set or `columns` is null, else every failing task.
void recompute_hidden(BoardFilters& filters, const FilterContext& context, const board::ColumnsSnapshot& columns);

// One chip of the active filters: its key ("created_by_me"..., "due", "assignees",
// "attributes") and its label, translated.
struct Chip {
    std::string key;
    std::string label;
    bool operator==(const Chip&) const = default;
};
std::vector<Chip> chips(const BoardFilters& filters, const std::vector<sdk::UserBrief>& members,
                        const std::optional<std::vector<sdk::TaskType>>& task_types);
// Takes the filter named by a chip's key away.
void remove_chip(BoardFilters& filters, std::string_view key);

// The rows of the filter popover. A quick or due chip, keyed by its code: `name` is the part of
// its element id after "quick-" or "due-".
struct ChipOption {
    int code = 0;
    std::string name;
    std::string label;
    bool selected = false;
    bool operator==(const ChipOption&) const = default;
};
// A board member, keyed by user id.
struct PersonOption {
    std::string id;
    std::string label;
    std::string avatar_url;
    std::string color;
    bool selected = false;
    avatar::PersonAvatar avatar;  // the picture, or the initials on the person's colour
    bool operator==(const PersonOption&) const = default;
};
// A task type of the project, keyed by its id.
struct AttributeOption {
    std::string id;
    std::string name;
    std::string color;
    std::string text_color;
    bool selected = false;
    bool operator==(const AttributeOption&) const = default;
};
// The five chips of each row, in code order, with the translated labels.
std::vector<ChipOption> quick_chips(const BoardFilters& filters);
std::vector<ChipOption> due_chips(const BoardFilters& filters);
// The members in the board's order; the task types in the project's order (none while absent).
std::vector<PersonOption> person_options(const BoardFilters& filters, const std::vector<sdk::UserBrief>& members);
std::vector<AttributeOption> attribute_options(const BoardFilters& filters,
                                               const std::optional<std::vector<sdk::TaskType>>& task_types);

void toggle_quick(BoardFilters& filters, Quick quick);
void set_due(BoardFilters& filters, Due due);
void toggle_person(BoardFilters& filters, const std::string& user_id);
void toggle_attribute(BoardFilters& filters, const std::string& task_type_id);
void reset(BoardFilters& filters);

// The filter bar and popover's view-model over one board. Every change recomputes `hidden`
// and emits changed(). The popover's rows are list models updated in place, so a chip keeps its
// item (and a press on it) across refreshes.
class FiltersModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view")
    Q_PROPERTY(QString search READ search WRITE set_search NOTIFY changed)
    Q_PROPERTY(int activeCount READ active_count NOTIFY changed)
    Q_PROPERTY(int resetCount READ reset_count NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ button_label NOTIFY changed)
    // Rows {key, label} of the active filters, in bar order.
    Q_PROPERTY(kit::RecordListModelBase* chips READ chips CONSTANT)
    // Rows {code, name, label, selected} of the quick and due chips of the popover.
    Q_PROPERTY(kit::RecordListModelBase* quick_options READ quick_options CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* due_options READ due_options CONSTANT)
    // Rows {user_id, label, avatar_url, avatar_color, selected} of the board's members.
    Q_PROPERTY(kit::RecordListModelBase* people READ people CONSTANT)
    // Rows {type_id, name, type_color, text_color, selected} of the project's task types.
    Q_PROPERTY(kit::RecordListModelBase* attributes READ attributes CONSTANT)

public:
    // `context` is asked for "me" and "today" at every recomputation.
    FiltersModel(board::Board* board, std::function<FilterContext()> context, QObject* parent = nullptr);

    const BoardFilters& filters() const { return filters_; }
    // Whether the task is hidden by the filters.
    bool hides(const std::string& task_id) const;

    QString search() const;
    void set_search(const QString& search);
    int active_count() const { return filters_.active_count(); }
    int reset_count() const { return filters_.reset_count(); }
    QString button_label() const;
    kit::RecordListModelBase* chips() { return &chips_; }
    kit::RecordListModelBase* quick_options() { return &quick_options_; }
    kit::RecordListModelBase* due_options() { return &due_options_; }
    kit::RecordListModelBase* people() { return &people_; }
    kit::RecordListModelBase* attributes() { return &attributes_; }

    Q_INVOKABLE void toggle_quick(int code);
    Q_INVOKABLE void set_due(int code);
    Q_INVOKABLE void toggle_person(const QString& user_id);
    Q_INVOKABLE void toggle_attribute(const QString& task_type_id);
    Q_INVOKABLE void remove_chip(const QString& key);
    Q_INVOKABLE void reset();
    // Recomputes `hidden` (the board calls it on its own changes).
    Q_INVOKABLE void refresh();
    // The chips' and the button's texts again, after the interface language changed.
    void reword();

Q_SIGNALS:
    void changed();

private:
    // Brings the bar's chips and the popover's rows to the filters and the board as they are now.
    void update_options();

    QPointer<board::Board> board_;
    std::function<FilterContext()> context_;
    BoardFilters filters_;
    kit::RecordListModel<Chip, &Chip::key> chips_;
    kit::RecordListModel<ChipOption, &ChipOption::code> quick_options_;
    kit::RecordListModel<ChipOption, &ChipOption::code> due_options_;
    kit::RecordListModel<PersonOption> people_;
    kit::RecordListModel<AttributeOption> attributes_;
};

}  // namespace filters
