#include "board/filters.h"

#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <QVariantMap>

#include "board/model.h"
#include "i18n.h"

namespace filters {

namespace {

constexpr std::string_view quick_names[] = {"created_by_me", "assigned_to_me", "unassigned", "with_subtasks",
                                            "subtasks_only"};
constexpr std::string_view due_names[] = {"all", "overdue", "today", "week", "none"};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The first `count` code points of UTF-8 text.
std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if (!is_continuation(static_cast<unsigned char>(text[end]))) {
            if (seen == count) break;
            ++seen;
        }
    }
    return text.substr(0, end);
}

bool contains(std::string_view text, std::string_view query) { return lower(text).find(query) != std::string::npos; }

std::optional<QDate> task_date(const sdk::Task& task) {
    const auto& text = task.end_date ? task.end_date : task.start_date;
    if (!text) return std::nullopt;
    return read_date(*text);
}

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
    return true;
}

}  // namespace

std::string_view quick_name(Quick quick) { return quick_names[std::size_t(quick)]; }
std::string_view due_name(Due due) { return due_names[std::size_t(due)]; }

int BoardFilters::active_count() const {
    return int(quick.size()) + (due != Due::All ? 1 : 0) + (people.empty() ? 0 : 1) + (attributes.empty() ? 0 : 1);
}

int BoardFilters::reset_count() const { return active_count() + (search.empty() ? 0 : 1); }

std::string lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string normalise_query(std::string_view search) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!search.empty() && space(search.front())) search.remove_prefix(1);
    while (!search.empty() && space(search.back())) search.remove_suffix(1);
    return lower(search);
}

std::optional<QDate> read_date(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    if (text.size() > 10 && is_continuation(static_cast<unsigned char>(text[10]))) return std::nullopt;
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
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool task_passes(const BoardFilters& filters, std::string_view query, const FilterContext& context,
                 const board::BoardColumn& column, const sdk::Task& task) {
    if (!query.empty()) {
        bool found = contains(task.title, query) || contains(first_code_points(task.id, 8), query) ||
                     contains(task.excerpt, query) || (task.creator && contains(task.creator->display_label(), query));
        if (!found && task.assignees)
            for (const auto& person : *task.assignees)
                if ((found = contains(person.display_label(), query))) break;
        if (!found && task.attributes)
            for (const auto& type : *task.attributes)
                if ((found = contains(type.name, query))) break;
        if (!found) return false;
    }
    if (!filters.people.empty()) {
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
        if (filters.due == Due::None) {
            if (date) return false;
        } else {
            if (!date || column.column.is_done) return false;
            if (filters.due == Due::Overdue && !(*date < context.today)) return false;
            if (filters.due == Due::Today && *date != context.today) return false;
            if (filters.due == Due::Week && (*date < context.today || *date >= context.today.addDays(7))) return false;
        }
    }
    for (const Quick quick : filters.quick)
        if (!passes_quick(quick, context, task)) return false;
    return true;
}

void task_matches(const BoardFilters& filters, const FilterContext& context, const board::BoardColumn& column,
                  std::unordered_set<std::string>& hidden) {
    const std::string query = normalise_query(filters.search);
    for (const auto& task : column.tasks)
        if (!task_passes(filters, query, context, column, *task)) hidden.insert(task->id);
}

void recompute_hidden(BoardFilters& filters, const FilterContext& context, const board::ColumnsSnapshot& columns) {
    if (!columns || !filters.any()) {
        filters.hidden.reset();
        return;
    }
    std::unordered_set<std::string> hidden;
    for (const auto& column : *columns) task_matches(filters, context, *column, hidden);
    filters.hidden = std::move(hidden);
}

std::vector<Chip> chips(const BoardFilters& filters, const std::vector<sdk::UserBrief>& members,
                        const std::optional<std::vector<sdk::TaskType>>& task_types) {
    std::vector<Chip> out;
    for (const Quick quick : filters.quick) {
        const std::string name(quick_name(quick));
        out.push_back({name, i18n::translate("board.quick." + name)});
    }
    if (filters.due != Due::All) {
        const std::string value = i18n::translate("board.due." + std::string(due_name(filters.due)));
        out.push_back({"due", i18n::translate_with("board.due_chip", {{"value", value}})});
    }
    if (!filters.people.empty()) {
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

void remove_chip(BoardFilters& filters, std::string_view key) {
    if (key == "due") filters.due = Due::All;
    else if (key == "assignees") filters.people.clear();
    else if (key == "attributes") filters.attributes.clear();
    else
        for (int code = 0; code < quick_count; ++code)
            if (quick_names[code] == key) filters.quick.erase(Quick(code));
}

void toggle_quick(BoardFilters& filters, Quick quick) {
    if (!filters.quick.erase(quick)) filters.quick.insert(quick);
}

void set_due(BoardFilters& filters, Due due) { filters.due = due; }

void toggle_person(BoardFilters& filters, const std::string& user_id) {
    if (!filters.people.erase(user_id)) filters.people.insert(user_id);
}

void toggle_attribute(BoardFilters& filters, const std::string& task_type_id) {
    if (!filters.attributes.erase(task_type_id)) filters.attributes.insert(task_type_id);
}

void reset(BoardFilters& filters) { filters = BoardFilters{}; }

// ---- FiltersModel

FiltersModel::FiltersModel(board::Board* board, std::function<FilterContext()> context, QObject* parent)
    : QObject(parent), board_(board), context_(std::move(context)) {
    if (board) connect(board, &board::Board::changed, this, &FiltersModel::refresh);
}

bool FiltersModel::hides(const std::string& task_id) const {
    return filters_.hidden && filters_.hidden->contains(task_id);
}

QString FiltersModel::search() const { return QString::fromStdString(filters_.search); }

void FiltersModel::set_search(const QString& search) {
    const std::string text = search.toStdString();
    if (text == filters_.search) return;
    filters_.search = text;
    refresh();
}

QString FiltersModel::button_label() const {
    const std::string label = i18n::translate("board.filters");
    if (active_count() == 0) return QString::fromStdString(label);
    return QString::fromStdString(label + " · " + std::to_string(active_count()));
}

QVariantList FiltersModel::chip_list() const {
    static const std::vector<sdk::UserBrief> no_members;
    const auto& members = board_ ? board_->members() : no_members;
    std::optional<std::vector<sdk::TaskType>> types;
    if (board_ && board_->project()) types = board_->project()->task_types;
    QVariantList list;
    for (const auto& chip : chips(filters_, members, types))
        list.append(QVariantMap{{"key", QString::fromStdString(chip.key)}, {"label", QString::fromStdString(chip.label)}});
    return list;
}

QVariantList FiltersModel::quick_options() const {
    QVariantList list;
    for (int code = 0; code < quick_count; ++code) {
        const std::string name(quick_names[code]);
        list.append(QVariantMap{{"code", code},
                                {"name", QString::fromStdString(name)},
                                {"label", QString::fromStdString(i18n::translate("board.quick." + name))},
                                {"selected", filters_.quick.contains(Quick(code))}});
    }
    return list;
}

QVariantList FiltersModel::due_options() const {
    QVariantList list;
    for (int code = 0; code < due_count; ++code) {
        const std::string name(due_names[code]);
        list.append(QVariantMap{{"code", code},
                                {"name", QString::fromStdString(name)},
                                {"label", QString::fromStdString(i18n::translate("board.due." + name))},
                                {"selected", int(filters_.due) == code}});
    }
    return list;
}

QVariantList FiltersModel::people() const {
    QVariantList list;
    if (!board_) return list;
    for (const auto& member : board_->members()) {
        list.append(QVariantMap{{"id", QString::fromStdString(member.id)},
                                {"label", QString::fromStdString(member.display_label())},
                                {"avatarUrl", QString::fromStdString(member.avatar_url.value_or(""))},
                                {"color", QString::fromStdString(member.color.value_or(""))},
                                {"selected", filters_.people.contains(member.id)}});
    }
    return list;
}

QVariantList FiltersModel::attributes() const {
    QVariantList list;
    if (!board_ || !board_->project() || !board_->project()->task_types) return list;
    for (const auto& type : *board_->project()->task_types) {
        list.append(QVariantMap{{"id", QString::fromStdString(type.id)},
                                {"name", QString::fromStdString(type.name)},
                                {"color", QString::fromStdString(type.color)},
                                {"textColor", QString::fromStdString(type.text_color)},
                                {"selected", filters_.attributes.contains(type.id)}});
    }
    return list;
}

void FiltersModel::toggle_quick(int code) {
    if (code < 0 || code >= quick_count) return;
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

void FiltersModel::refresh() {
    recompute_hidden(filters_, context_ ? context_() : FilterContext{std::nullopt, QDate::currentDate()},
                     board_ && board_->loaded() ? board_->columns() : nullptr);
    Q_EMIT changed();
}

}  // namespace filters
