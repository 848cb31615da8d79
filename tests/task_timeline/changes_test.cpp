// The rows of a group of history changes: labels, values, names resolved from ids.

#include <gtest/gtest.h>

#include "i18n.h"
#include "records.h"
#include "task/changes.h"
#include "task/history_feed.h"

namespace {

using namespace records;
using changes::ValueChip;
using sdk::Json;

// The placeholder expected wherever a value is empty, missing or cannot be read as its field's
// type.
const std::string dash = "\u2014";

// Maps ids to names for columns, members and attributes, in that order. Ids used in the table but
// absent here, such as "gone" and "u9", stand for records deleted since the change.
changes::Context context() {
    return changes::Context{{{"todo", "To do"}, {"done", "Done"}},
                            {{"u1", "Ann"}, {"u2", "Bob"}, {"u3", "Cid"}},
                            {{"bug", "Bug"}}};
}

struct RowCase {
    // Becomes part of the generated test's name, so it must be unique within the table and hold
    // just letters, digits and underscores.
    const char* name;
    sdk::ActivityEvent event;
    std::string label;
    std::vector<ValueChip> chips;
    changes::ChangeValue::Kind kind;
};
// GoogleTest finds this through the argument's namespace and prints the case name in place of a
// dump of the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }


// Each event built here also names the title field. If the field were looked at before the verb,
// the rows would be labelled "Title" instead of "Status".
sdk::ActivityEvent moved(Json from, Json to) {
    auto e = event("m", "task_moved", at(0));
    e.old_value = std::move(from);
    e.new_value = std::move(to);
    e.field = "title";  // the verb decides first
    return e;
}

// The subject label is separate from the payload because a row can take its name from either one,
// and the column cases check which wins.
sdk::ActivityEvent with_payload(std::string verb, std::map<std::string, Json> payload, std::optional<std::string> subject = {}) {
    auto e = event("p", std::move(verb), at(0));
    e.payload = std::move(payload);
    e.subject_label = std::move(subject);
    return e;
}

// The two flags of a chip are accent and struck. Old and single values are expected plain, new or
// added ones accented, and removed list members struck through.
ValueChip neutral(std::string text) { return {std::move(text), false, false}; }
ValueChip accent(std::string text) { return {std::move(text), true, false}; }
ValueChip struck(std::string text) { return {std::move(text), false, true}; }

using K = changes::ChangeValue::Kind;

class ChangeRows : public testing::TestWithParam<RowCase> {};

TEST_P(ChangeRows, LabelAndChips) {
    const auto& c = GetParam();
    const auto row = changes::change_row(c.event, context());
    EXPECT_EQ(row.label, c.label);
    // The kind is checked apart from the chips because an empty chip list is ambiguous: None has
    // no chips, but so does Lists when neither side is an array.
    EXPECT_EQ(row.value.kind, c.kind);
    EXPECT_EQ(row.value.chips(), c.chips);
}

// Lists are compared as sets of string ids: from u1, u2, u2, u9 to u2, u3, 5 the row removes Ann
// and the unknown u9, adds Cid, and ignores the repeated u2 and the number. Times need the form
// 09:30. In "09:3é" the fifth byte falls inside the two-byte é, so it gives a dash and not half a
// character. 30 February does not exist and becomes a dash, while 29 February 2024 is valid. A
// subject label wins over the payload's name.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeRows,
    testing::Values(
        RowCase{"moved_to_a_deleted_column", moved("todo", "gone"), "Status", {neutral("To do"), accent("deleted column")}, K::Pair},
        RowCase{"moved_from_a_non_string", moved(7, "done"), "Status", {neutral("deleted column"), accent("Done")}, K::Pair},
        RowCase{"created_without_payload", event("c", "task_created"), "Created in", {neutral("deleted column")}, K::Single},
        RowCase{"created_in_a_column", with_payload("task_created", {{"column_id", "done"}}), "Created in", {neutral("Done")}, K::Single},
        RowCase{"restored", event("r", "task_restored"), "Task restored", {}, K::None},
        RowCase{"deleted", event("d", "task_deleted"), "Task deleted", {}, K::None},
        RowCase{"title_to_empty", field_change("title", "Old", ""), "Title", {neutral("Old"), accent(dash)}, K::Pair},
        RowCase{"end_time", field_change("end_time", "09:30:00", "18:05:00"), "End time", {neutral("09:30"), accent("18:05")}, K::Pair},
        RowCase{"start_time_short_or_split", field_change("start_time", "9:30", "09:3\u00e9"), "Start time", {neutral(dash), accent(dash)}, K::Pair},
        RowCase{"due", field_change("end_date", nullptr, "2024-03-05T00:00:00Z"), "Due", {neutral(dash), accent("Mar 5")}, K::Pair},
        RowCase{"start_impossible_date", field_change("start_date", "2024-02-30", "2024-02-29"), "Start", {neutral(dash), accent("Feb 29")}, K::Pair},
        RowCase{"body_null_to_null", field_change("body_doc", nullptr, nullptr), "Description edited", {}, K::None},
        RowCase{"body_null_to_document", field_change("body_doc", nullptr, Json::object({{"type", "doc"}})), "Description edited", {neutral(dash), accent(dash)}, K::Pair},
        RowCase{"parent", field_change("parent_id", "a", "b"), "Parent task changed", {}, K::None},
        RowCase{"assignees", field_change("assignee_ids", Json::array({"u1", "u2", "u2", "u9"}), Json::array({"u2", "u3", 5})), "Assignees",
                {struck("\u2212 Ann"), struck("\u2212 former member"), accent("+ Cid")}, K::Lists},
        RowCase{"assignees_not_arrays", field_change("assignee_ids", nullptr, "u1"), "Assignees", {}, K::Lists},
        RowCase{"attribute_deleted_since", field_change("attribute_ids", Json::array({"bug"}), Json::array({"bug", "gone"})), "Attributes",
                {accent("+ deleted attribute")}, K::Lists},
        RowCase{"priority_field", field_change("priority", 1, 2), "Task edited", {}, K::None},
        RowCase{"commented_with_unknown_field", [] { auto e = event("x", "task_commented"); e.field = "nope"; return e; }(), "Added comment", {}, K::None},
        RowCase{"column_created_subject", with_payload("column_created", {{"name", "Payload"}}, "Subject"), "Created column", {neutral("Subject")}, K::Single},
        RowCase{"column_deleted_payload", with_payload("column_deleted", {{"name", "Payload"}}), "Deleted column", {neutral("Payload")}, K::Single},
        RowCase{"column_deleted_nothing", event("x", "column_deleted"), "Deleted column", {neutral(dash)}, K::Single},
        RowCase{"tasks_moved", event("x", "column_tasks_moved"), "Tasks moved", {}, K::None},
        RowCase{"comment_deleted", event("x", "task_comment_deleted"), "Deleted comment", {}, K::None},
        RowCase{"case_matters", event("x", "Task_Deleted"), "Task edited", {}, K::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeRowsOfAGroup, MovesThatKeptTheColumnGetNoRow) {
    // Two of the four events keep their column, one with equal ids and one with two nulls, so just
    // the title change and the real move get rows.
    const std::vector<sdk::ActivityEvent> events{moved("todo", "todo"), field_change("title", "a", "b"), moved(nullptr, nullptr),
                                                 moved("todo", "done")};
    const auto rows = changes::change_rows(events, context());
    ASSERT_EQ(rows.size(), 2u);
    // Compares the translation key rather than the translated label, so this check does not depend
    // on the interface language.
    EXPECT_EQ(rows[0].label_key, "task.title_field");
    EXPECT_EQ(rows[1].value.new_text, "Done");
    EXPECT_TRUE(changes::change_rows({moved("todo", "todo")}, context()).empty());
    // Objects compare by keys and values whatever their order; an integer never equals a float.
    EXPECT_FALSE(changes::is_shown(moved(Json::parse(R"({"a":1,"b":[2]})"), Json::parse(R"({"b":[2],"a":1})"))));
    // Number types are kept apart inside nested values too, so this move counts as a change.
    EXPECT_TRUE(changes::is_shown(moved(Json::parse(R"({"a":1})"), Json::parse(R"({"a":1.0})"))));
    // A move from null to a column is a real change because the two sides differ.
    EXPECT_TRUE(changes::is_meaningful(moved(nullptr, "todo")));
}

TEST(ChangeLabels, MissingIdsAndEmptyMaps) {
    EXPECT_EQ(changes::member_label({}, "u1"), "former member");
    EXPECT_EQ(changes::attribute_label({{"a", "A"}}, "a"), "A");
    EXPECT_EQ(changes::column_label({}, std::nullopt), "deleted column");
    // Keeps the first appearance of each string in its original order, so the result is b, a and
    // not a sorted list. The number and the null are skipped.
    EXPECT_EQ(changes::distinct_ids(Json::array({"b", 1, "a", "b", nullptr})), (std::vector<std::string>{"b", "a"}));
    // A value that is not an array gives no ids instead of an error, which is what lets a
    // malformed assignee change yield an empty row.
    EXPECT_TRUE(changes::distinct_ids(Json::object()).empty());
}

TEST(HistoryFeed, DatesInTheInterfaceLanguage) {
    EXPECT_EQ(history_feed::format_date_value("2024-12-31"), "Dec 31");
    // The month must have two digits. A short form and a plain number both end as the dash.
    EXPECT_EQ(history_feed::format_date_value("2024-1-31"), dash);
    EXPECT_EQ(history_feed::format_date_value(20240131), dash);
    // The locale is shared by the whole process. The text is taken first and English restored
    // before the check, since later tests in the same run expect English labels.
    i18n::set_current_locale("ru");
    const auto ru = history_feed::format_date_value("2024-03-03");
    i18n::set_current_locale("en");
    EXPECT_EQ(ru, "3 мар");
}

}  // namespace
