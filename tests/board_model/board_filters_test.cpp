// Which tasks the filters hide, their counts and chips.

#include <gtest/gtest.h>

#include "board/filters.h"
#include "board_harness.h"
#include "sdk/record_table.h"

namespace {

using filters::BoardFilters;
using filters::Due;
using filters::Quick;

// Checks which tasks the board's filters let through, with tasks decoded from JSON records. The
// fixture holds an open column, a second one that a test marks done, and a fixed context of user
// "me" on 9 March 2026, so no result depends on the day of the run. A test adds tasks, sets up a
// filter and calls passes, which normalises the search text first and hands the filter, context,
// column and task to task_passes. The last test leaves the fixture aside and follows a filter's
// own state through toggles, counts, chips and the hidden set.
struct Fixture {
    board::BoardColumn column;
    board::BoardColumn done_column;
    filters::FilterContext context{"me", QDate(2026, 3, 9)};

    sdk::Task& add(board::BoardColumn& into, sdk::Json json) {
        auto task = std::make_shared<sdk::Task>(*sdk::decode<sdk::Task>(json));
        // The column shares ownership of the task, so the returned reference stays good when later
        // additions make the list grow.
        into.tasks.push_back(task);
        return *task;
    }
    bool passes(const BoardFilters& f, const sdk::Task& task, bool done = false) const {
        return filters::task_passes(f, filters::normalise_query(f.search), context, done ? done_column : column, task);
    }
};

sdk::Json task(const std::string& id) { return board_test::task_json(id, "c", "a"); }

TEST(BoardFilters, SearchLowerCasesFullyAndLooksAtTheShortId) {
    Fixture f;
    // The short id is the first eight characters, "abcdefgh": a search for "defgh" finds it, while
    // "-жж" lies beyond the cut and must not match.
    auto json = task("abcdefgh-ЖЖ");
    json["title"] = "Исправить ВХОД";
    json["creator"] = {{"id", "u"}, {"email", "e"}, {"display_name", "Zoë"}, {"is_agent", false}};
    json["attributes"] = {{{"id", "t"}, {"name", "Backend"}, {"color", ""}, {"text_color", ""}}};
    const auto& t = f.add(f.column, json);
    // Nine two-byte letters stand before "tail". Eight of them take 16 bytes, so a cut at 8 bytes
    // would keep only four letters and the eight-letter search below would miss.
    auto jid = task("ЖЖЖЖЖЖЖЖЖtail");
    jid["title"] = "x";
    const auto& cyrillic_id = f.add(f.column, jid);
    struct Case {
        const char* search;
        bool matches;
    };
    // The query is matched as one piece of text, inner space included, so "исправитьвход" fails. A
    // query of white space alone becomes empty after trimming and hides nothing.
    for (const Case& c : {Case{"вход", true}, Case{"  ВХОД ", true}, Case{"defgh", true}, Case{"-жж", false},
                          Case{"zoë", true}, Case{"backend", true}, Case{"исправить вход", true},
                          Case{"исправитьвход", false},
                          // Unicode white space round a query is trimmed: no-break, ideographic, line separator.
                          Case{"\u00A0вход\u00A0", true}, Case{"\u3000backend\u2028", true},
                          Case{"\u00A0исправить вход\u3000", true}, Case{"\u00A0\u00A0", true}}) {
        BoardFilters filter;
        filter.search = c.search;
        EXPECT_EQ(f.passes(filter, t), c.matches) << c.search;
    }
    BoardFilters filter;
    filter.search = "жжжжжжжж";  // the first 8 code points, not bytes
    EXPECT_TRUE(f.passes(filter, cyrillic_id));
    filter.search = "tail";
    EXPECT_FALSE(f.passes(filter, cyrillic_id));
}

TEST(BoardFilters, DueDatesAreCutAtTenBytesAndJudgedAgainstToday) {
    Fixture f;
    struct Case {
        std::optional<std::string> end, start;
        Due due;
        bool done;
        bool passes;
    };
    // With today on the 9th, Week takes the 15th, six days ahead, but neither the 16th nor the
    // 8th. An end date that cannot be read does not fall back to the start date; only an absent
    // one does. In "2026-03-0Ж" the cut at ten bytes falls inside the two-byte letter.
    for (const Case& c : {Case{"2026-03-08", {}, Due::Overdue, false, true},
                          Case{"2026-03-07T18:00:00Z", {}, Due::Overdue, false, true},
                          Case{"2026-03-09", {}, Due::Today, false, true},
                          Case{"2026-03-09", {}, Due::Today, true, false},  // done columns never
                          Case{"2026-03-15", {}, Due::Week, false, true},
                          Case{"2026-03-16", {}, Due::Week, false, false},
                          Case{"2026-03-08", {}, Due::Week, false, false},
                          Case{"not a date", "2026-03-09", Due::Today, false, false},
                          Case{"2026-03-09\xd0\x96", {}, Due::Today, false, true},
                          Case{"2026-03-0\xd0\x96", {}, Due::None, false, true},
                          Case{{}, "2026-03-09", Due::Today, false, true},
                          Case{{}, {}, Due::None, true, true},
                          Case{{}, {}, Due::Overdue, false, false}}) {
        auto json = task("t");
        if (c.end) json["end_date"] = *c.end;
        if (c.start) json["start_date"] = *c.start;
        const auto& t = f.add(f.column, json);
        // Only the column handed to passes decides whether a task counts as done; the task itself
        // sits in the open column throughout.
        f.done_column.column.is_done = true;
        BoardFilters filter;
        filter.due = c.due;
        EXPECT_EQ(f.passes(filter, t, c.done), c.passes) << c.end.value_or("-") << " " << int(c.due);
    }
    EXPECT_FALSE(filters::read_date("2026-02-30"));
}

TEST(BoardFilters, PeopleAttributesAndQuickFiltersCombine) {
    Fixture f;
    auto mine = task("m");
    mine["creator"] = {{"id", "me"}, {"email", ""}, {"is_agent", false}};
    mine["assignees"] = {{{"id", "me"}, {"email", ""}, {"is_agent", false}}};
    mine["children_count"] = 2;
    const auto& m = f.add(f.column, mine);
    const auto& bare = f.add(f.column, task("b"));
    const auto check = [&](const BoardFilters& filter, bool m_passes, bool b_passes) {
        EXPECT_EQ(f.passes(filter, m), m_passes);
        EXPECT_EQ(f.passes(filter, bare), b_passes);
    };
    BoardFilters filter;
    filter.quick = {Quick::CreatedByMe};
    check(filter, true, false);
    filter.quick = {Quick::Unassigned};
    check(filter, false, true);
    // Quick filters must hold together: m fails Unassigned and bare fails AssignedToMe, so both
    // are hidden. Joined by "or", they would let both through.
    filter.quick = {Quick::Unassigned, Quick::AssignedToMe};
    check(filter, false, false);
    filter.quick = {Quick::WithSubtasks};
    check(filter, true, false);
    filter.quick.clear();
    filter.people = {"me"};
    check(filter, true, false);
    filter.people.clear();
    filter.attributes = {"t"};
    check(filter, false, false);
    f.context.user_id.reset();
    filter = {};
    filter.quick = {Quick::AssignedToMe};
    check(filter, false, false);  // nobody known: hides everything
}

TEST(BoardFilters, CountsChipsAndHidden) {
    BoardFilters filter;
    filter.search = "x";
    // A search is not counted as an active filter, yet it is something to reset.
    EXPECT_EQ(filter.active_count(), 0);
    EXPECT_EQ(filter.reset_count(), 1);
    filter.search.clear();
    filters::toggle_quick(filter, Quick::WithSubtasks);
    filters::toggle_quick(filter, Quick::CreatedByMe);
    filters::set_due(filter, Due::Overdue);
    // A second due choice replaces the first, so the count below is two quick filters, one due and
    // one person: 4.
    filters::set_due(filter, Due::Today);
    filters::toggle_person(filter, "gone");
    EXPECT_EQ(filter.active_count(), 4);
    std::vector<std::string> keys;
    // Chips keep an order of their own: created_by_me comes first although with_subtasks was
    // toggled before it.
    for (const auto& chip : filters::chips(filter, {}, std::nullopt)) keys.push_back(chip.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"created_by_me", "with_subtasks", "due", "assignees"}));
    EXPECT_EQ(filters::chips(filter, {}, std::nullopt)[3].label, "Assignees: 1");  // left the project: counted

    auto columns = std::make_shared<board::Columns>();
    auto column = std::make_shared<board::BoardColumn>();
    // This task has no creator, subtasks, dates or assignees, so it fails the filters set above
    // and its id must land in the hidden set.
    column->tasks.push_back(std::make_shared<sdk::Task>(*sdk::decode<sdk::Task>(task("1"))));
    columns->push_back(column);
    const filters::FilterContext context{"me", QDate(2026, 3, 9)};
    filters::recompute_hidden(filter, context, columns);
    ASSERT_TRUE(filter.hidden);
    EXPECT_TRUE(filter.hidden->contains("1"));
    filters::remove_chip(filter, "assignees");
    filters::remove_chip(filter, "due");
    filters::remove_chip(filter, "created_by_me");
    filters::remove_chip(filter, "with_subtasks");
    filters::recompute_hidden(filter, context, columns);
    EXPECT_FALSE(filter.hidden);  // nothing set: absent, not empty
}

}  // namespace
