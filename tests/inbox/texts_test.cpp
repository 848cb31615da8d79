// How a notification is worded and read from the wire: the kinds and their conditions, the
// placeholders' fallbacks, the actor, the read mark, and the badge.
#include <gtest/gtest.h>

#include "i18n.h"
#include "inbox/bell.h"
#include "inbox/notification.h"

namespace {

using inbox::Notification;

const sdk::Json dana = {{"id", "u1"}, {"email", "dana@example.test"}, {"display_name", "Dana"}, {"is_agent", false}};

// ASSERT macros cannot be used in a function that returns a value, so a rejected object is
// recorded as a failure and an empty notification lets the test run on.
Notification make(const sdk::Json& data) {
    auto n = inbox::notification_from_json(data);
    EXPECT_TRUE(n.has_value()) << data.dump();
    return n.value_or(Notification{});
}

// One row of the wording table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct TextCase {
    const char* name;
    sdk::Json data;
    std::string text;
    std::string action;
};

class NotificationText : public testing::TestWithParam<TextCase> {
protected:
    // The locale is shared by the whole process and another test here switches it, so it is set
    // before every row.
    void SetUp() override { i18n::set_current_locale("en"); }
};

TEST_P(NotificationText, WordsEachKindAndItsConditions) {
    const auto& c = GetParam();
    const auto worded = bell::notification_text(make(c.data));
    EXPECT_EQ(worded.text, c.text);
    EXPECT_EQ(worded.action, c.action);
}

// Takes the base by value, so the shared task_x stays unchanged between rows. Keys in extra
// replace whole top-level values.
sdk::Json with(sdk::Json base, const sdk::Json& extra) {
    base.update(extra);
    return base;
}

// Has no type on purpose; each row adds the kind it is about.
const sdk::Json task_x = {{"id", "n1"}, {"actor", dana}, {"task", {{"id", "t1"}, {"title", "Ship it"}}}};

// Rows come in near misses. Source "description" gets its own wording, while "Description" or no
// source reads as a comment. An agent run without a status reads like a failed one. An automation
// uses the task form as soon as a task object is there: a null title gives "Nightly · “Untitled”:
// ran", no task gives "Nightly: ran". An actor without an id counts as nobody, so the completed
// task "is done" instead of being completed by someone. A missing actor leaves its place empty,
// which is why that text starts with a space.
INSTANTIATE_TEST_SUITE_P(Table, NotificationText, testing::Values(
    TextCase{"mention_in_description", with(task_x, {{"type", "mention"}, {"source", "description"}}),
             "Dana mentioned you in the description of “Ship it”", "Reply"},
    TextCase{"mention_source_differs_in_case", with(task_x, {{"type", "mention"}, {"source", "Description"}}),
             "Dana mentioned you in a comment on “Ship it”", "Reply"},
    TextCase{"mention_without_source", with(task_x, {{"type", "mention"}}),
             "Dana mentioned you in a comment on “Ship it”", "Reply"},
    TextCase{"assigned", with(task_x, {{"type", "assigned"}}), "Dana assigned you to “Ship it”", "Open"},
    TextCase{"commented_without_actor", {{"id", "n"}, {"type", "commented"}, {"task", {{"title", "Ship it"}}}},
             " commented on “Ship it”", "Open"},
    TextCase{"agent_succeeded", with(task_x, {{"type", "agent_run"}, {"status", "succeeded"}}),
             "Dana finished “Ship it” — review the result", "Review"},
    TextCase{"agent_failed", with(task_x, {{"type", "agent_run"}, {"status", "failed"}}),
             "Dana could not finish “Ship it”", "Review"},
    TextCase{"agent_without_status", with(task_x, {{"type", "agent_run"}}), "Dana could not finish “Ship it”", "Review"},
    TextCase{"automation_with_task", with(task_x, {{"type", "automation"}, {"automation", {{"name", "Nightly"}}}, {"text", "moved"}}),
             "Nightly · “Ship it”: moved", "Open"},
    TextCase{"automation_with_null_title_keeps_task_form",
             {{"id", "n"}, {"type", "automation"}, {"automation", {{"name", "Nightly"}}}, {"task", {{"title", nullptr}}}, {"text", "ran"}},
             "Nightly · “Untitled”: ran", "Open"},
    TextCase{"automation_without_task", {{"id", "n"}, {"type", "automation"}, {"automation", {{"name", "Nightly"}}}, {"text", "ran"}},
             "Nightly: ran", "Open"},
    TextCase{"automation_without_name_or_text", {{"id", "n"}, {"type", "automation"}}, ": ", "Open"},
    TextCase{"task_started", with(task_x, {{"type", "task_started"}}), "Time to start “Ship it”", "Open"},
    TextCase{"task_overdue", with(task_x, {{"type", "task_overdue"}}), "“Ship it” is overdue", "Open"},
    TextCase{"task_completed_by_someone", with(task_x, {{"type", "task_completed"}}), "Dana completed “Ship it”", "Open"},
    TextCase{"task_completed_actor_without_id",
             {{"id", "n"}, {"type", "task_completed"}, {"actor", {{"email", "x@y"}, {"is_agent", false}}}, {"task", {{"title", "Ship it"}}}},
             "“Ship it” is done", "Open"},
    TextCase{"unknown_kind_shows_the_title", with(task_x, {{"type", "weekly_digest"}}), "Ship it", "Open"},
    TextCase{"kinds_are_case_sensitive", with(task_x, {{"type", "Assigned"}}), "Ship it", "Open"},
    TextCase{"no_kind_no_title", {{"id", "n"}}, "Untitled", "Open"},
    TextCase{"empty_title", {{"id", "n"}, {"type", "task_overdue"}, {"task", {{"title", ""}}}}, "“Untitled” is overdue", "Open"},
    TextCase{"numeric_title", {{"id", "n"}, {"type", "task_overdue"}, {"task", {{"title", 7}}}}, "“Untitled” is overdue", "Open"},
    TextCase{"username_when_no_display_name",
             {{"id", "n"}, {"type", "assigned"}, {"actor", {{"id", "u"}, {"email", "e@x"}, {"username", "kim"}, {"is_agent", false}}},
              {"task", {{"title", "T"}}}},
             "kim assigned you to “T”", "Open"},
    TextCase{"markup_stays_text", {{"id", "n"}, {"type", "task_overdue"}, {"task", {{"title", "<b>a & b</b>"}}}},
             "“<b>a & b</b>” is overdue", "Open"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationTextRussian, LooksTheSameKeysUpInRussian) {
    i18n::set_current_locale("ru");
    const auto worded = bell::notification_text(make(with(task_x, {{"type", "assigned"}})));
    // Switched back before the checks, so a failing one cannot leave Russian on for other tests.
    // The texts were built as finished strings above and do not change with the locale.
    i18n::set_current_locale("en");
    // The quotation marks around the title belong to the translation, not to the code that fills
    // in the title.
    EXPECT_EQ(worded.text, "Dana назначил вас на «Ship it»");
    EXPECT_EQ(worded.action, "Открыть");
    const auto untitled = bell::notification_text(make({{"id", "n"}}));
    EXPECT_EQ(untitled.text, "Untitled");
}

TEST(NotificationTextActor, IsTheUserBriefOfTheActorObject) {
    const auto worded = bell::notification_text(make(with(task_x, {{"type", "assigned"}})));
    // Stops the test here, since the next line reads through the optional.
    ASSERT_TRUE(worded.actor.has_value());
    EXPECT_EQ(worded.actor->id, "u1");
    // An actor that is plain text, or an object whose id is a number, gives no actor at all; the
    // notification itself is still accepted.
    EXPECT_FALSE(bell::notification_text(make({{"id", "n"}, {"actor", "Dana"}})).actor.has_value());
    EXPECT_FALSE(bell::notification_text(make({{"id", "n"}, {"actor", {{"id", 5}}}})).actor.has_value());
}

// One row of the parsing table. When valid is false the fields after it are fillers and are not
// compared.
struct ReadCase {
    const char* name;
    sdk::Json data;
    bool valid;
    std::string kind;
    bool is_read;
    bool has_created_at;
};

class NotificationFromJson : public testing::TestWithParam<ReadCase> {};

TEST_P(NotificationFromJson, ReadsTheFlatObject) {
    const auto& c = GetParam();
    const auto n = inbox::notification_from_json(c.data);
    // Checked first, because the fields can be read only when there is a notification. Rows that
    // expect a rejection end at the return below.
    ASSERT_EQ(n.has_value(), c.valid);
    if (!n) return;
    EXPECT_EQ(n->kind, c.kind);
    EXPECT_EQ(n->is_read, c.is_read);
    EXPECT_EQ(n->created_at.has_value(), c.has_created_at);
    // The object is kept whole, including values the parser could not use, such as a type of 3 or
    // a created_at of "yesterday".
    EXPECT_EQ(n->data, c.data);
}

// Only the id decides whether an entry is accepted: it must be text inside an object. Other bad
// fields are dropped one by one, so a type of 3 gives an empty kind and "yesterday" gives no time.
// For the read mark the presence of a value counts, not its meaning: "" and even false make the
// notification read, while null or no read_at leaves it unread.
INSTANTIATE_TEST_SUITE_P(Table, NotificationFromJson, testing::Values(
    ReadCase{"read_at_empty_text_is_read", {{"id", "a"}, {"type", "assigned"}, {"read_at", ""}}, true, "assigned", true, false},
    ReadCase{"read_at_any_value_is_read", {{"id", "a"}, {"read_at", false}}, true, "", true, false},
    ReadCase{"read_at_null_is_unread", {{"id", "a"}, {"read_at", nullptr}}, true, "", false, false},
    ReadCase{"no_read_at_is_unread", {{"id", "a"}}, true, "", false, false},
    ReadCase{"type_not_text", {{"id", "a"}, {"type", 3}}, true, "", false, false},
    ReadCase{"created_at_in_utc", {{"id", "a"}, {"created_at", "2026-03-01T10:00:00+03:00"}}, true, "", false, true},
    ReadCase{"created_at_not_rfc3339", {{"id", "a"}, {"created_at", "yesterday"}}, true, "", false, false},
    ReadCase{"numeric_id", {{"id", 12}}, false, "", false, false},
    ReadCase{"no_id", {{"type", "assigned"}}, false, "", false, false},
    ReadCase{"not_an_object", sdk::Json::array({"a"}), false, "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset is applied, not just cut off: 10:00 at +03:00 becomes 07:00 in UTC.
TEST(NotificationFromJson, KeepsCreatedAtInUtc) {
    const auto n = inbox::notification_from_json({{"id", "a"}, {"created_at", "2026-03-01T10:00:00+03:00"}});
    ASSERT_TRUE(n && n->created_at);
    EXPECT_EQ(n->created_at->to_rfc3339(), "2026-03-01T07:00:00Z");
}

// Of seven entries, the number, the numeric id, the null and the bare string are skipped without
// spoiling the rest. What remains is a, b, a: a repeated id is kept, so the parser does not remove
// duplicates.
TEST(ParseNotifications, KeepsTheValidEntriesInOrder) {
    const auto list = inbox::parse_notifications(sdk::Json::parse(
        R"([{"id":"a"}, 5, {"id":1}, null, {"id":"b","type":"assigned"}, "c", {"id":"a"}])"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(list[1].id, "b");
    EXPECT_EQ(list[2].id, "a");
    // The function expects the array itself. The object around it, or null, gives an empty list
    // and no error.
    EXPECT_TRUE(inbox::parse_notifications(sdk::Json{{"notifications", sdk::Json::array()}}).empty());
    EXPECT_TRUE(inbox::parse_notifications(nullptr).empty());
}

// Both entries with id "a" go, not just the first, and b and c keep their order. An id that is not
// in the list changes nothing.
TEST(RemoveNotification, RemovesEveryEntryWithTheIdKeepingTheRest) {
    auto list = inbox::parse_notifications(sdk::Json::parse(R"([{"id":"a"},{"id":"b"},{"id":"a"},{"id":"c"}])"));
    inbox::remove_notification(list, "a");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[1].id, "c");
    inbox::remove_notification(list, "missing");
    EXPECT_EQ(list.size(), 2u);
}

// Any text in read_at marks b as read; a with null and c without the key both count as unread.
TEST(Unread, CopiesTheUnreadInListOrder) {
    const auto list = inbox::parse_notifications(
        sdk::Json::parse(R"([{"id":"a","read_at":null},{"id":"b","read_at":"x"},{"id":"c"}])"));
    const auto found = inbox::unread(list);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, "a");
    EXPECT_EQ(found[1].id, "c");
}

// Narrower than a standard JSON pointer: array indexes are not followed, so "/list/0" finds
// nothing although the list has elements. A step into text, or a path without the leading slash,
// finds nothing either, and none of these throws.
TEST(AtPointer, WalksObjectKeysOnly) {
    const sdk::Json data = {{"project", {{"slug", "atlas"}}}, {"list", {1, 2}}, {"text", "x"}};
    EXPECT_EQ(inbox::string_at(data, "/project/slug"), "atlas");
    // The path exists, but it holds an object and not text, so there is no string to return.
    EXPECT_EQ(inbox::string_at(data, "/project"), std::nullopt);
    EXPECT_EQ(inbox::at_pointer(data, "/list/0"), nullptr);
    EXPECT_EQ(inbox::at_pointer(data, "/text/more"), nullptr);
    EXPECT_EQ(inbox::at_pointer(data, "project"), nullptr);
    // The empty path means the whole value. The result points into the caller's data and is not a
    // copy, so it is valid only as long as that data is.
    EXPECT_EQ(inbox::at_pointer(data, ""), &data);
}

// The limit lies between 99, shown as "99", and 100, shown as "99+". Zero and negative counts give
// an empty text.
TEST(BadgeText, CountsUpToNinetyNine) {
    const std::pair<int, std::string> rows[] = {{0, ""}, {-1, ""}, {1, "1"}, {9, "9"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
    // The count is added to the message because all rows share this one line.
    for (const auto& [count, text] : rows) EXPECT_EQ(bell::badge_text(count), text) << count;
}

}  // namespace
