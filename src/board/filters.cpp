/*
 * Decides which loaded tasks the board hides and builds the rows and texts of the filter bar and
 * popover. A change enters through a slot of the model, which edits the shared filter state
 * through a free function and then refreshes. The refresh asks for the current user and date,
 * walks the columns task by task through one predicate, stores the ids of the failing tasks,
 * rebuilds the five row lists and signals the views. The name and key tables are indexed by enum
 * code, so their order has to follow the enums.
 */
#include "board/filters.h"

#include <unicode/unistr.h>
#include <unicode/locid.h>


#include "board/model.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "rich_text/unicode.h"

namespace filters {

namespace {

// Indexed by the code of Quick. These names also serve as chip keys, which remove_chip compares to
// find the filter to drop.
constexpr std::string_view quick_names[] = {"created_by_me", "assigned_to_me", "unassigned", "with_subtasks",
                                            "subtasks_only"};
constexpr std::string_view due_names[] = {"all", "overdue", "today", "week", "none"};
// The text keys, by code.
constexpr std::string_view quick_keys[] = {"board.quick.created_by_me", "board.quick.assigned_to_me",
                                           "board.quick.unassigned", "board.quick.with_subtasks",
                                           "board.quick.subtasks_only"};
// Parallel to due_names: the same index has to mean the same Due value in both tables.
constexpr std::string_view due_keys[] = {"board.due.all", "board.due.overdue", "board.due.today", "board.due.week",
                                         "board.due.none"};

// UTF-8 continuation bytes have the form 10xxxxxx. "é" is C3 A9: A9 & C0 gives 80, a continuation,
// while C3 & C0 gives C0, the start of a character.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The first `count` code points of UTF-8 text.
std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    // Stops at the lead byte of the character after the last wanted one, so a multi-byte character
    // is kept whole. For "aéb" and count 2 the loop breaks at byte 3 and returns "aé". Text with
    // fewer characters comes back entire.
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if (!is_continuation(static_cast<unsigned char>(text[end]))) {
            if (seen == count) break;
            ++seen;
        }
    }
    return text.substr(0, end);
}

// Lowers only the text: the query must already be lower case, or its capitals would match nothing.
bool contains(std::string_view text, std::string_view query) { return lower(text).find(query) != std::string::npos; }

std::optional<QDate> task_date(const sdk::Task& task) {
    // The end date wins over the start date. When an end date is present but unreadable, the task
    // counts as having no date; the start date is not tried.
    const auto& text = task.end_date ? task.end_date : task.start_date;
    if (!text) return std::nullopt;
    return read_date(*text);
}

// With no user id in the context, the two "me" filters fail for all tasks. An absent assignee list
// counts as unassigned, and an absent child count as no subtasks.
bool passes_quick(Quick quick, const FilterContext& context, const sdk::Task& task) {
    switch (quick) {
    case Quick::CreatedByMe: return task.creator && context.user_id && task.creator->id == *context.user_id;
    case Quick::AssignedToMe:
        return context.user_id && task.assignees &&
               std::any_of(task.assignees->begin(), task.assignees->end(),
                           [&](const sdk::UserBrief& person) { return person.id == *context.user_id; });
    case Quick::Unassigned: return !task.assignees || task.assignees->empty();
    case Quick::WithSubtasks: return task.children_count && *task.children_count > 0;
    case Quick::SubtasksOnly: return task.parent_id.has_value();
    }
    // Reached only by a value outside the enum, which then filters nothing.
    return true;
}

}  // namespace

std::string_view quick_name(Quick quick) { return quick_names[std::size_t(quick)]; }
std::string_view due_name(Due due) { return due_names[std::size_t(due)]; }

// Quick filters count singly, while people and attributes count once however many are chosen. Two
// quick filters, Week and three people give 2 + 1 + 1 + 0 = 4.
int BoardFilters::active_count() const {
    return int(quick.size()) + (due != Due::All ? 1 : 0) + (people.empty() ? 0 : 1) + (attributes.empty() ? 0 : 1);
}

// any() rests on this count, so a search text alone is enough to make recompute_hidden run.
int BoardFilters::reset_count() const { return active_count() + (search.empty() ? 0 : 1); }

std::string lower(std::string_view text) {
    std::string out;
    // The length is passed because a string_view need not end in a null. The root locale keeps the
    // mapping independent of the user's language; Turkish rules, for one, would turn "I" into a
    // dotless "ı" and break matches.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string normalise_query(std::string_view search) {
    // Unicode white space: a pasted no-break or ideographic space is no part of the query.
    return lower(rich_text::unicode::trim(search));
}

std::optional<QDate> read_date(std::string_view text) {
    // This guards the fixed positions read below, which go up to index 9.
    if (text.size() < 10) return std::nullopt;
    // Whatever else follows the tenth byte is ignored: "2024-03-05T10:00" reads as 5 March 2024.
    if (text.size() > 10 && is_continuation(static_cast<unsigned char>(text[10]))) return std::nullopt;
    // Accepts digits alone, so signs and spaces are refused. "2024" builds up as 2, 20, 202, 2024.
    const auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (!year || !month || !day) return std::nullopt;
    QDate date(*year, *month, *day);
    // Digits in the right places may still name no day: 2023-02-30 is refused here.
    if (!date.isValid()) return std::nullopt;
    return date;
}

// The groups combine with "and": a task must pass the search, people, attributes, due and quick
// filters that are set. Within people or attributes one match is enough, but the chosen quick
// filters must all hold.
bool task_passes(const BoardFilters& filters, std::string_view query, const FilterContext& context,
                 const board::BoardColumn& column, const sdk::Task& task) {
    if (!query.empty()) {
        // Only the first eight characters of the id are searched. For the id "abcdef123456" the
        // query "ef12" matches, but "3456" does not.
        bool found = contains(task.title, query) || contains(first_code_points(task.id, 8), query) ||
                     contains(task.excerpt, query) || (task.creator && contains(task.creator->display_label(), query));
        // The condition assigns `found` and leaves at the first match; going on would let a later
        // person overwrite it with false.
        if (!found && task.assignees)
            for (const auto& person : *task.assignees)
                if ((found = contains(person.display_label(), query))) break;
        if (!found && task.attributes)
            for (const auto& type : *task.attributes)
                if ((found = contains(type.name, query))) break;
        if (!found) return false;
    }
    if (!filters.people.empty()) {
        // A task without an assignee list cannot match a chosen person, so it fails.
        if (!task.assignees || std::none_of(task.assignees->begin(), task.assignees->end(), [&](const sdk::UserBrief& p) {
                return filters.people.contains(p.id);
            }))
            return false;
    }
    if (!filters.attributes.empty()) {
        if (!task.attributes || std::none_of(task.attributes->begin(), task.attributes->end(), [&](const sdk::TaskType& t) {
                return filters.attributes.contains(t.id);
            }))
            return false;
    }
    if (filters.due != Due::All) {
        const auto date = task_date(task);
        // None keeps the tasks without a readable date, and does so in done columns too.
        if (filters.due == Due::None) {
            if (date) return false;
        } else {
            // Overdue, Today and Week need a date and leave out the tasks of a done column,
            // whatever their dates.
            if (!date || column.column.is_done) return false;
            if (filters.due == Due::Overdue && !(*date < context.today)) return false;
            if (filters.due == Due::Today && *date != context.today) return false;
            // Seven days counting today, not a calendar week: with today 10 March, the 10th to the
            // 16th pass and the 17th fails.
            if (filters.due == Due::Week && (*date < context.today || *date >= context.today.addDays(7))) return false;
        }
    }
    for (const Quick quick : filters.quick)
        if (!passes_quick(quick, context, task)) return false;
    return true;
}

// Only adds to `hidden`, so one set can gather several columns; the caller must start with an
// empty one.
void task_matches(const BoardFilters& filters, const FilterContext& context, const board::BoardColumn& column,
                  std::unordered_set<std::string>& hidden) {
    // Normalised once per column rather than per task. A search of white space alone becomes an
    // empty query, which task_passes skips.
    const std::string query = normalise_query(filters.search);
    for (const auto& task : column.tasks)
        if (!task_passes(filters, query, context, column, *task)) hidden.insert(task->id);
}

void recompute_hidden(BoardFilters& filters, const FilterContext& context, const board::ColumnsSnapshot& columns) {
    // Dropping the set, rather than leaving the old one, keeps earlier results from hiding tasks
    // once the filters are cleared or the columns are gone.
    if (!columns || !filters.any()) {
        filters.hidden.reset();
        return;
    }
    // Built anew on each run, so ids of tasks that have left the board or now pass are not carried
    // over. The set may end up empty, which differs from absent: filters are on but hide nothing.
    std::unordered_set<std::string> hidden;
    for (const auto& column : *columns) task_matches(filters, context, *column, hidden);
    filters.hidden = std::move(hidden);
}

std::vector<Chip> chips(const BoardFilters& filters, const std::vector<sdk::UserBrief>& members,
                        const std::optional<std::vector<sdk::TaskType>>& task_types) {
    std::vector<Chip> out;
    // The set iterates in enum order, so the chips stand in code order, not in the order they were
    // chosen. Due, people and attributes follow.
    for (const Quick quick : filters.quick) {
        out.push_back({std::string(quick_name(quick)), i18n::translate(quick_keys[std::size_t(quick)])});
    }
    if (filters.due != Due::All) {
        const std::string value = i18n::translate(due_keys[std::size_t(filters.due)]);
        out.push_back({"due", i18n::translate_with("board.due_chip", {{"value", value}})});
    }
    if (!filters.people.empty()) {
        // A single chosen person is shown by name. If that person is not among the members, the
        // label stays absent and the count text is used, as it is for two or more.
        std::optional<std::string> label;
        if (filters.people.size() == 1) {
            for (const auto& member : members)
                if (member.id == *filters.people.begin()) label = member.display_label();
        }
        out.push_back({"assignees", label ? *label
                                          : i18n::translate_with("board.assignees_count",
                                                                 {{"count", std::to_string(filters.people.size())}})});
    }
    if (!filters.attributes.empty()) {
        std::optional<std::string> label;
        // The type's name can be shown only once the project's task types are present; until then
        // the count text stands in.
        if (filters.attributes.size() == 1 && task_types) {
            for (const auto& type : *task_types)
                if (type.id == *filters.attributes.begin()) label = type.name;
        }
        out.push_back({"attributes", label ? *label
                                           : i18n::translate_with("board.attributes_count",
                                                                  {{"count", std::to_string(filters.attributes.size())}})});
    }
    return out;
}

// Takes the keys that chips() produces. The three fixed keys are tested first, the rest against
// the quick names; an unknown key changes nothing.
void remove_chip(BoardFilters& filters, std::string_view key) {
    if (key == "due") filters.due = Due::All;
    else if (key == "assignees") filters.people.clear();
    else if (key == "attributes") filters.attributes.clear();
    else
        for (int code = 0; code < quick_count; ++code)
            if (quick_names[code] == key) filters.quick.erase(Quick(code));
}

std::vector<ChipOption> quick_chips(const BoardFilters& filters) {
    std::vector<ChipOption> chips;
    for (int code = 0; code < quick_count; ++code) {
        chips.push_back({code, std::string(quick_names[code]), i18n::translate(quick_keys[code]),
                         filters.quick.contains(Quick(code))});
    }
    return chips;
}

// One row is selected at a time, since `due` holds a single value. With no due filter it is the
// row of All.
std::vector<ChipOption> due_chips(const BoardFilters& filters) {
    std::vector<ChipOption> chips;
    for (int code = 0; code < due_count; ++code) {
        chips.push_back({code, std::string(due_names[code]), i18n::translate(due_keys[code]), int(filters.due) == code});
    }
    return chips;
}

std::vector<PersonOption> person_options(const BoardFilters& filters, const std::vector<sdk::UserBrief>& members) {
    std::vector<PersonOption> options;
    options.reserve(members.size());
    for (const auto& member : members) {
        options.push_back({member.id, member.display_label(), member.avatar_url.value_or(""), member.color.value_or(""),
                           filters.people.contains(member.id), avatar::user_avatar(member, 22)});
    }
    return options;
}

std::vector<AttributeOption> attribute_options(const BoardFilters& filters,
                                               const std::optional<std::vector<sdk::TaskType>>& task_types) {
    std::vector<AttributeOption> options;
    // Absent task types give no rows, though type ids already chosen stay in the filters.
    if (!task_types) return options;
    options.reserve(task_types->size());
    for (const auto& type : *task_types) {
        options.push_back({type.id, type.name, type.color, type.text_color, filters.attributes.contains(type.id)});
    }
    return options;
}

void toggle_quick(BoardFilters& filters, Quick quick) {
    // erase returns how many entries it removed: 0 means the filter was off, so it is inserted.
    // The person and attribute toggles work the same way.
    if (!filters.quick.erase(quick)) filters.quick.insert(quick);
}

void set_due(BoardFilters& filters, Due due) { filters.due = due; }

void toggle_person(BoardFilters& filters, const std::string& user_id) {
    if (!filters.people.erase(user_id)) filters.people.insert(user_id);
}

void toggle_attribute(BoardFilters& filters, const std::string& task_type_id) {
    if (!filters.attributes.erase(task_type_id)) filters.attributes.insert(task_type_id);
}

// Clears the search text and the hidden set too, not just the chips.
void reset(BoardFilters& filters) { filters = BoardFilters{}; }

// ---- FiltersModel

namespace {

// The role names are what the views read by, so renaming one here means changing the views with
// it.
const kit::RecordRoles<Chip> active_chip_roles = {
    kit::role("key", &Chip::key),
    kit::role("label", &Chip::label),
};
// Shared by the quick and the due model, whose rows have the same shape.
const kit::RecordRoles<ChipOption> chip_roles = {
    kit::role("code", &ChipOption::code),
    kit::role("name", &ChipOption::name),
    kit::role("label", &ChipOption::label),
    kit::role("selected", &ChipOption::selected),
};
const kit::RecordRoles<PersonOption> person_roles = {
    kit::role("user_id", &PersonOption::id),
    kit::role("label", &PersonOption::label),
    kit::role("avatar_url", &PersonOption::avatar_url),
    kit::role("avatar_color", &PersonOption::color),
    kit::role("selected", &PersonOption::selected),
    kit::role<PersonOption>("avatar", [](const PersonOption& p) { return QVariant::fromValue(p.avatar); }),
};
const kit::RecordRoles<AttributeOption> attribute_roles = {
    kit::role("type_id", &AttributeOption::id),
    kit::role("name", &AttributeOption::name),
    kit::role("type_color", &AttributeOption::color),
    kit::role("text_color", &AttributeOption::text_color),
    kit::role("selected", &AttributeOption::selected),
};

}  // namespace

FiltersModel::FiltersModel(board::Board* board, std::function<FilterContext()> context, QObject* parent)
    : QObject(parent),
      board_(board),
      context_(std::move(context)),
      chips_(active_chip_roles, this),
      quick_options_(chip_roles, this),
      due_options_(chip_roles, this),
      people_(person_roles, this),
      attributes_(attribute_roles, this) {
    // `this` as receiver makes Qt drop the connection when the model is destroyed. Without a board
    // the model still works, with no members and no task types.
    if (board) connect(board, &board::Board::changed, this, &FiltersModel::refresh);
    i18n::on_language_changed(this, [this] { reword(); });
    // Fills the rows for the first time. No filter is set yet, so there is no hidden set to
    // compute.
    update_options();
}

bool FiltersModel::hides(const std::string& task_id) const {
    return filters_.hidden && filters_.hidden->contains(task_id);
}

QString FiltersModel::search() const { return QString::fromStdString(filters_.search); }

void FiltersModel::set_search(const QString& search) {
    const std::string text = search.toStdString();
    // Writing the same text again stops here, without a recomputation or a changed() signal.
    if (text == filters_.search) return;
    filters_.search = text;
    refresh();
}

// The search text is not counted. A label "Filters" with two active filters reads "Filters · 2",
// and with none just "Filters".
QString FiltersModel::button_label() const {
    const std::string label = i18n::translate("board.filters");
    if (active_count() == 0) return QString::fromStdString(label);
    return QString::fromStdString(label + " · " + std::to_string(active_count()));
}

void FiltersModel::toggle_quick(int code) {
    // The code arrives as a plain int, and its enum value later indexes the name tables, so one
    // out of range is dropped before the cast.
    if (code < 0 || code >= quick_count) return;
    // The namespace must be spelled out: inside the class the plain name finds the member
    // function, which hides the free one.
    filters::toggle_quick(filters_, Quick(code));
    refresh();
}

void FiltersModel::set_due(int code) {
    if (code < 0 || code >= due_count) return;
    filters::set_due(filters_, Due(code));
    refresh();
}

void FiltersModel::toggle_person(const QString& user_id) {
    filters::toggle_person(filters_, user_id.toStdString());
    refresh();
}

void FiltersModel::toggle_attribute(const QString& task_type_id) {
    filters::toggle_attribute(filters_, task_type_id.toStdString());
    refresh();
}

void FiltersModel::remove_chip(const QString& key) {
    filters::remove_chip(filters_, key.toStdString());
    refresh();
}

void FiltersModel::reset() {
    filters::reset(filters_);
    refresh();
}

// The order matters: the hidden set and the rows are brought up to date before changed() goes out,
// so listeners that read back see one consistent state.
void FiltersModel::refresh() {
    // The context is fetched anew each time, so a new day or user takes effect at the next
    // refresh. Without a provider there is no "me" and today is the system date. A board that is
    // gone or not loaded passes null columns, which clears the hidden set.
    recompute_hidden(filters_, context_ ? context_() : FilterContext{std::nullopt, QDate::currentDate()},
                     board_ && board_->loaded() ? board_->columns() : nullptr);
    update_options();
    Q_EMIT changed();
}

// Leaves the hidden set as it is and renews only the texts; changed() makes the views read the
// button label again.
void FiltersModel::reword() {
    update_options();
    Q_EMIT changed();
}

void FiltersModel::update_options() {
    // Gives the reference below something lasting to bind to when there is no board.
    static const std::vector<sdk::UserBrief> no_members;
    const auto& members = board_ ? board_->members() : no_members;
    const auto task_types = board_ && board_->project() ? board_->project()->task_types : std::nullopt;
    // The five lists are filled from the same filters, members and task types, so a chip in the
    // bar and its row in the popover agree.
    chips_.replace(filters::chips(filters_, members, task_types));
    quick_options_.replace(quick_chips(filters_));
    due_options_.replace(due_chips(filters_));
    people_.replace(person_options(filters_, members));
    attributes_.replace(attribute_options(filters_, task_types));
}

}  // namespace filters
