#pragma once

// The rows of a group of history changes: for each shown event, a translated label saying what
// changed and the values that go with it (nothing, one value, old and new, or the names removed
// and added), with ids resolved to the project's column, member and attribute names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/json.h"
#include "sdk/models/activity.h"

namespace changes {

using Names = std::unordered_map<std::string, std::string>;

// One value chip of a row: accent for a new or added value, struck for a removed one.
struct ValueChip {
    std::string text;
    bool accent = false;
    bool struck = false;
    bool operator==(const ValueChip&) const = default;
};

struct ChangeValue {
    enum class Kind : std::uint8_t { None, Single, Pair, Lists };
    Kind kind = Kind::None;
    std::string single;                 // Single
    std::string old_text, new_text;     // Pair
    std::vector<std::string> removed;   // Lists, in old-value order
    std::vector<std::string> added;     // Lists, in new-value order

    // The chips as drawn: Single one neutral chip; Pair the old neutral and the new accent
    // (an arrow between them); Lists "− name" struck for each removed, then "+ name" accent.
    std::vector<ValueChip> chips() const;
};

struct ChangeRow {
    sdk::ActivityEvent event;
    std::string label_key;
    std::string label;  // the translation of label_key
    ChangeValue value;
};

// The names a builder resolves ids with; unchanged while rows are built.
struct Context {
    Names column_names;
    Names member_names;
    Names attribute_labels;
};

// False only for a move whose old and new column are the same JSON value.
bool is_shown(const sdk::ActivityEvent& event);
inline bool is_meaningful(const sdk::ActivityEvent& event) { return is_shown(event); }

// A non-empty JSON string as it is, anything else the em dash.
std::string value_text(const sdk::Json& value);
// The subject label, else the payload's string "name", else the em dash.
std::string column_name(const sdk::ActivityEvent& event);
// The column's name for a string id found in the map, else the "deleted column" text.
std::string column_label(const Names& column_names, const std::optional<sdk::Json>& value);
std::string member_label(const Names& member_names, const std::string& id);
std::string attribute_label(const Names& attribute_labels, const std::string& id);
// The distinct strings of an array in the order they first appear; anything else gives none.
std::vector<std::string> distinct_ids(const sdk::Json& value);

using LabelOf = std::function<std::string(const Names&, const std::string&)>;
struct IdDiff {
    std::vector<std::string> added;    // labels of new ids not in the old array, new-array order
    std::vector<std::string> removed;  // labels of old ids not in the new array, old-array order
};
IdDiff id_diff(const sdk::Json& old_value, const sdk::Json& new_value, const Names& names, const LabelOf& label);

// The row of one event (whether it is shown or not).
ChangeRow change_row(const sdk::ActivityEvent& event, const Context& context);
// The row of the next shown event from `position` on, which moves past it; nothing at the end.
std::optional<ChangeRow> next_change_row(const std::vector<sdk::ActivityEvent>& events, std::size_t& position,
                                         const Context& context);
std::vector<ChangeRow> change_rows(const std::vector<sdk::ActivityEvent>& events, const Context& context);

// The icon of one change, as an asset path ("icons/pencil.svg"): by verb, else by field.
std::string icon(const sdk::ActivityEvent& event);

}  // namespace changes
