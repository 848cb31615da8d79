// The column operations, the order of tasks and columns, and the row changes views receive.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "board/events.h"
#include "board/network.h"
#include "board/state.h"
#include "board_harness.h"
#include "sdk/record.h"

namespace {

using board::BoardColumn;
using board::Columns;
using board::RowChange;

// Goes through sdk::decode, so a test works on a record read the way real input is. The result is
// dereferenced unchecked: the arguments must make a record that decodes.
sdk::Task task(const std::string& id, const std::string& column, const std::string& rank) {
    return *sdk::decode<sdk::Task>(board_test::task_json(id, column, rank));
}

// Columns "a" and "b" holding tasks given as id:rank.
Columns columns_of(std::vector<std::pair<std::string, std::vector<std::string>>> layout) {
    Columns columns;
    for (auto& [id, tasks] : layout) {
        auto column = std::make_shared<BoardColumn>();
        // The id is passed as the rank too, so columns given in alphabetical order are already in
        // rank order.
        column->column = *sdk::decode<sdk::Column>(board_test::column_json(id, id));
        // Each string is both the id and the rank of its task. The tasks are appended as given, so
        // a test that relies on key order must list them sorted.
        for (const auto& t : tasks) column->tasks.push_back(std::make_shared<const sdk::Task>(task(t, id, t)));
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<std::string> ids(const Columns& columns, std::size_t column) {
    std::vector<std::string> out;
    for (const auto& t : columns[column]->tasks) out.push_back(t->id);
    return out;
}

TEST(BoardOrder, BytewiseRanksAndIds) {
    EXPECT_TRUE(board::bytes_less("a", "ab"));
    // Case is not folded: "B" is byte 66 and "a" is byte 97, so a capital letter sorts first.
    EXPECT_TRUE(board::bytes_less("B", "a"));
    EXPECT_TRUE(board::bytes_less("z", "\xc3\xa9"));  // unsigned bytes: é after every ASCII letter
    EXPECT_FALSE(board::bytes_less("a", "a"));
    EXPECT_TRUE(board::task_less(task("2", "c", "m"), task("1", "c", "n")));   // rank first
    // With equal ranks the ids are compared as text, not as numbers: "1" is below "9", so "10"
    // comes before "9".
    EXPECT_TRUE(board::task_less(task("10", "c", "m"), task("9", "c", "m")));  // then id, bytewise
}

TEST(BoardState, CountsStayKnownAndNeverNegative) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> count;
        std::int64_t after_remove;
    };
    // Three tasks are loaded and one is removed. An absent count starts from the loaded three and
    // gives 2, a count of 0 may not become -1, and 10 gives 9 although only three tasks are
    // loaded.
    for (const Case& c : {Case{"absent count uses the loaded tasks", std::nullopt, 2},
                          Case{"zero stays zero", 0, 0}, Case{"a known count goes down", 10, 9}}) {
        auto columns = columns_of({{"a", {"1", "2", "3"}}});
        // Columns are held through shared pointers, so the test takes the column from own_column
        // before writing to it.
        board::own_column(columns, 0).column.tasks_count = c.count;
        ASSERT_TRUE(board_state::remove_task(columns, "2")) << c.name;
        EXPECT_EQ(columns[0]->column.tasks_count, c.after_remove) << c.name;
        EXPECT_EQ(ids(columns, 0), (std::vector<std::string>{"1", "3"})) << c.name;
    }
}

TEST(BoardState, UpsertPlacesByKeyAndRespectsThePagingWindow) {
    auto columns = columns_of({{"a", {"b", "d"}}});
    board_state::upsert_task(columns, task("c", "a", "c"), false);  // not on the board: count unchanged
    EXPECT_EQ(ids(columns, 0), (std::vector<std::string>{"b", "c", "d"}));
    // Three tasks are listed but the count is still the two that were there before: the last
    // argument, false, says that the insertion must not raise it.
    EXPECT_EQ(columns[0]->column.tasks_count, 2);

    // Task "b" has id and rank "b". The new task ties on rank, and its id "x" is greater, so it
    // goes right after "b" and still before rank "c".
    board_state::upsert_task(columns, task("x", "a", "b"), false);  // equal rank: after by id? "x" > "b"
    EXPECT_EQ(ids(columns, 0), (std::vector<std::string>{"b", "x", "c", "d"}));

    // With has_more set, the loaded list is only the first part of the column. Rank "z" lies past
    // the last loaded rank "d", so showing the card there would skip tasks not yet loaded; the
    // count still goes from 2 to 3.
    board::own_column(columns, 0).has_more = true;
    board_state::upsert_task(columns, task("z", "a", "z"), true);  // beyond the loaded page: counted, not shown
    EXPECT_EQ(ids(columns, 0).size(), 4u);
    EXPECT_EQ(columns[0]->column.tasks_count, 3);

    // An update that changes the column moves the card and both counts.
    auto moved = task("c", "a", "c");
    // The record keeps its id, so the card is found in column "a" and taken out even though there
    // is no column to put it in.
    moved.column_id = "missing";
    board_state::upsert_task(columns, moved, false);  // the target column is gone: the task leaves
    EXPECT_EQ(ids(columns, 0), (std::vector<std::string>{"b", "x", "d"}));
}

TEST(BoardState, MoveTaskUsesTheIndexAsGiven) {
    auto columns = columns_of({{"a", {"1", "2"}}, {"b", {"3", "4"}}});
    // An index past the end means the end. The rank is not consulted: "1" ranks below "3" and "4"
    // but lands after them.
    board_state::move_task(columns, "1", "b", 99);
    EXPECT_EQ(ids(columns, 1), (std::vector<std::string>{"3", "4", "1"}));
    // The moved task's own column_id must follow it, or the record would disagree with the column
    // that holds it.
    EXPECT_EQ(columns[1]->tasks[2]->column_id, "b");
    EXPECT_EQ(columns[0]->column.tasks_count, 1);
    EXPECT_EQ(columns[1]->column.tasks_count, 3);

    // Copying Columns copies the pointers, and the comparison below compares pointers too. It
    // would fail even if a column were replaced by an equal copy, so a refused move must not touch
    // any column.
    const auto before = columns;
    board_state::move_task(columns, "2", "nowhere", 0);  // nothing at all, the source untouched
    EXPECT_EQ(columns, before);
}

TEST(BoardState, ColumnsKeepTheirCountTasksAndOrder) {
    auto columns = columns_of({{"a", {"1"}}, {"c", {}}});
    // One task is loaded but the count says 7. The record below brings a count of 1, which must
    // not replace it.
    board::own_column(columns, 0).column.tasks_count = 7;
    auto record = *sdk::decode<sdk::Column>(board_test::column_json("a", "d"));
    record.tasks_count = 1;
    record.name = "Renamed";
    board_state::upsert_column(columns, record);
    // The new rank "d" puts column "a" after "c", so it is now at index 1 and takes its tasks
    // along.
    ASSERT_EQ(columns[1]->column.id, "a");  // re-sorted by rank
    EXPECT_EQ(columns[1]->column.name, "Renamed");
    EXPECT_EQ(columns[1]->column.tasks_count, 7);
    EXPECT_EQ(ids(columns, 1), (std::vector<std::string>{"1"}));

    // The order is "c", "a" before this call. Index 10 is past the end, so "c" goes last and the
    // order becomes "a", "c".
    board_state::move_column(columns, "c", 10);
    EXPECT_EQ(columns[1]->column.id, "c");
    board_state::remove_column(columns, "zzz");
    EXPECT_EQ(columns.size(), 2u);

    // The page holds the same task twice, and one row must come out of it: ids have to stay unique
    // for searches by id. The last argument becomes the column's has_more.
    board_state::merge_page(columns, "c", std::vector<sdk::Task>{task("5", "c", "5"), task("5", "c", "5")}, true);
    EXPECT_EQ(ids(columns, 1), (std::vector<std::string>{"5"}));
    EXPECT_TRUE(columns[1]->has_more);
}

TEST(BoardState, ASnapshotNeverChanges) {
    auto columns = columns_of({{"a", {"1", "2"}}});
    // The copy shares its columns and tasks with the original. An operation must therefore put new
    // objects in place of those it changes, or the snapshot would change with them.
    const Columns snapshot = columns;
    const auto first_column = snapshot[0];
    board_state::set_excerpt(columns, "1", "new");
    // A move within one column: "1", "2" becomes "2", "1". That is why task "1" is looked for at
    // index 1 below.
    board_state::move_task(columns, "2", "a", 0);
    EXPECT_EQ(first_column->tasks[0]->id, "1");
    EXPECT_EQ(first_column->tasks[0]->excerpt, "");
    EXPECT_EQ(columns[0]->tasks[1]->excerpt, "new");
    EXPECT_NE(columns[0], first_column);
}

// Applies row changes to a list of ids the way a list model does.
std::vector<std::string> apply(std::vector<std::string> rows, const std::vector<RowChange>& changes) {
    // The changes are applied strictly in order: each index refers to the list as the earlier
    // changes left it, not to the original list.
    for (const auto& c : changes) {
        switch (c.kind) {
        case RowChange::Kind::Removed:
            EXPECT_EQ(rows.at(std::size_t(c.from)), c.id);
            rows.erase(rows.begin() + c.from);
            break;
        case RowChange::Kind::Inserted: rows.insert(rows.begin() + c.to, c.id); break;
        case RowChange::Kind::Moved: {
            EXPECT_EQ(rows.at(std::size_t(c.from)), c.id);
            rows.erase(rows.begin() + c.from);
            // The target index counts rows after the removal. Moving "a" from 0 to 3 in a, b, c, d
            // first leaves b, c, d, and inserting at 3 then gives b, c, d, a.
            rows.insert(rows.begin() + c.to, c.id);
            break;
        }
        // An update is located by its "to" index and leaves the ids as they are; only the row's
        // content is different.
        case RowChange::Kind::Updated: EXPECT_EQ(rows.at(std::size_t(c.to)), c.id); break;
        }
    }
    return rows;
}

TEST(BoardRows, DiffTurnsOneListIntoTheOtherWithFewMoves) {
    struct Case {
        std::vector<std::string> before, after;
        std::size_t moves;
    };
    // The fewest moves are the surviving rows minus the longest sequence already in order. A
    // rotation of four keeps three in place and moves one; a reversal of three keeps one and moves
    // two. Rows that appear or vanish are insertions and removals, not moves.
    for (const Case& c : {Case{{"a", "b", "c", "d"}, {"b", "c", "d", "a"}, 1}, Case{{"a", "b", "c", "d"}, {"d", "a", "b", "c"}, 1},
                          Case{{"a", "b", "c"}, {"c", "b", "a"}, 2}, Case{{"a", "b"}, {"x", "b", "y"}, 0},
                          Case{{}, {"a", "b"}, 0}, Case{{"a", "b"}, {}, 0}}) {
        std::vector<std::string_view> before(c.before.begin(), c.before.end()), after(c.after.begin(), c.after.end());
        // The callback answers whether a row's content is the same. Answering true throughout
        // keeps updates out of these cases.
        const auto changes = board::diff_rows(before, after, [](int, int) { return true; });
        EXPECT_EQ(apply(c.before, changes), c.after);
        EXPECT_EQ(std::size_t(std::count_if(changes.begin(), changes.end(),
                                            [](const RowChange& r) { return r.kind == RowChange::Kind::Moved; })),
                  c.moves);
    }
    const std::vector<std::string_view> rows{"a", "b"};
    // The callback answers false for row 1 alone, so exactly one update is expected. It has no
    // source row, hence -1 for "from".
    const auto updated = board::diff_rows(rows, rows, [](int i, int) { return i != 1; });
    EXPECT_EQ(updated, (std::vector<RowChange>{{RowChange::Kind::Updated, -1, 1, "b"}}));
}

}  // namespace

namespace {

// The id hashes and the order flag are shortcuts: after any run of operations a search by id and
// the place of a new task must be what a plain scan of the list gives.
TEST(BoardState, ShortcutsAgreeWithPlainScans) {
    auto columns = columns_of({{"a", {}}, {"b", {}}});
    // A fixed seed gives the same operations on each run, so the step printed by a failure can be
    // reached again.
    std::uint32_t seed = 7;
    const auto next = [&](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. The unsigned multiplication above wraps around by
        // definition.
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 400; ++step) {
        // Only 40 ids for 400 steps, so operations often meet a task already on the board, in the
        // same column or the other one.
        const std::string id = std::to_string(next(40));
        const std::string column = next(2) ? "a" : "b";
        switch (next(4)) {
        // Five possible ranks make ties frequent, which brings the comparison by id into play.
        case 0: board_state::upsert_task(columns, task(id, column, std::string(1, char('a' + next(5)))), true); break;
        case 1: board_state::remove_task(columns, id); break;
        // A move places the card by index whatever its rank, so it can leave a list out of key
        // order. A binary search over such a list could give a wrong place.
        case 2: board_state::move_task(columns, id, column, next(6)); break;
        default:
            board_state::merge_page(columns, column, std::vector<sdk::Task>{task(id, column, "zz")}, false);
            break;
        }
        for (const auto& c : columns) {
            // Every id the steps can draw is tried, so absent tasks are searched for too; for
            // those the answer must be -1.
            for (int probe = 0; probe < 40; ++probe) {
                const std::string wanted = std::to_string(probe);
                int plain = -1;
                for (std::size_t r = 0; r < c->tasks.size() && plain < 0; ++r)
                    if (c->tasks[r]->id == wanted) plain = int(r);
                ASSERT_EQ(c->row_of(wanted), plain) << "step " << step;
            }
            // Id "50" is outside the drawn range of 0 to 39, so the probe is always a new task.
            const auto probe_task = task("50", c->column.id, std::string(1, char('a' + next(5))));
            // The expected place is before the first row that sorts after the probe, or the end if
            // there is none. This stays well defined when moves have left the list unsorted.
            std::size_t plain = 0;
            while (plain < c->tasks.size() && !board::task_less(probe_task, *c->tasks[plain])) ++plain;
            ASSERT_EQ(c->place_of(probe_task), plain) << "step " << step;
        }
    }
}

}  // namespace

namespace {

// A full task record as an event carries it: description, comments, attachments, reactions and
// pull requests beside the card's members.
sdk::Json full_record() {
    auto record = board_test::task_json("t1", "c1", "a");
    record["body"] = "Plain text";
    record["body_doc"] = {{"type", "doc"}, {"content", sdk::Json::array({{{"type", "paragraph"}}})}};
    record["comments"] = sdk::Json::array({{{"id", "m1"}, {"task_id", "t1"}, {"body", "Hi"}}});
    record["attachments"] = sdk::Json::array({{{"id", "f1"}}});
    record["reactions"] = sdk::Json::array({{{"emoji", "+1"}}});
    record["pull_requests"] = sdk::Json::array({{{"id", "pr1"}, {"task_id", "t1"}, {"provider", "github"},
                                                 {"number", 7}, {"label", "#7"}, {"state", "open"},
                                                 {"is_synced", true}}});
    record["we\"ird"] = 1;  // a key written with escapes
    return record;
}

TEST(Cards, ReadWithoutTheHeavyMembersAndFailAsTasksDo) {
    const auto record = full_record();
    const auto document = sdk::JsonDocument::from_json(record);
    // A card can be read from a parsed document or from a Json value, and both ways must give the
    // same result.
    for (const auto& card : {board::read_card(document.root()), board::read_card(record)}) {
        ASSERT_TRUE(card) << card.error().to_string();
        const sdk::Task& task = **card;
        EXPECT_EQ(task.id, "t1");
        EXPECT_EQ(task.body, "");
        EXPECT_FALSE(task.body_doc || task.comments || task.attachments || task.reactions);
        ASSERT_TRUE(task.pull_requests);  // the card shows them
        EXPECT_EQ(task.pull_requests->at(0).label, "#7");
    }
    // The members a card reads fail as they fail for a task record, with the same text.
    for (const auto& change : std::vector<std::function<void(sdk::Json&)>>{
             [](sdk::Json& r) { r.erase("rank"); },
             [](sdk::Json& r) { r["title"] = 3; },
             [](sdk::Json& r) { r.erase("body"); },
             [](sdk::Json& r) { r["body"] = nullptr; },
             [](sdk::Json& r) { r["pull_requests"] = "none"; },
             [](sdk::Json& r) { r = "t1"; },
             [](sdk::Json& r) { r["priority"] = 2.0; },  // a whole double is still no integer
             [](sdk::Json& r) { r["priority"] = std::numeric_limits<std::uint64_t>::max(); },
             [](sdk::Json& r) { r["title"] = std::nan(""); },  // written as null
         }) {
        auto broken = full_record();
        change(broken);
        auto light = broken;  // the task record without the members a card passes over
        // One of the changes turns the whole record into a string, which has no keys to erase.
        if (light.is_object())
            for (const char* key : {"body_doc", "comments", "attachments", "reactions"}) light.erase(key);
        // The full decoder supplies the expected error. The body stays in this record: a card
        // drops its text, yet a missing or null body must still be an error.
        const auto expected = sdk::decode<sdk::Task>(light);
        ASSERT_FALSE(expected);
        const auto from_json = board::read_card(broken);
        const auto from_tree = board::read_card(sdk::JsonDocument::from_json(broken).root());
        ASSERT_FALSE(from_json);
        ASSERT_FALSE(from_tree);
        EXPECT_EQ(from_json.error().to_string(), expected.error().to_string());
        EXPECT_EQ(from_tree.error().to_string(), expected.error().to_string());
    }
}

// An event's record is written out and read back: every text and number must come back as the
// record itself reads.
TEST(Cards, AnEventRecordReadsBackAsTheRecordItself) {
    // The text with a nul byte is given its length of 12, as it would otherwise end at the nul.
    // One literal is split after \x01 because the letters that follow are hex digits and would be
    // read as part of the escape.
    const std::vector<std::string> titles = {
        "plain", "", "quote \" and backslash \\ inside", "lines\nand\ttabs\r", std::string("nul \0 and \x01\x1f", 12),
        "del \x7f", "Задача ✓ 🙂", "broken \xff\xfe utf-8", "cut \xd0", "\xe2\x9c over",
        // Text read eight bytes at a time: what needs escaping at either end of a group of eight.
        "eight ok", "sixteen plain ok", "1234567\"89abcdef\\0123456\n", "12345678\x01" "abcdefg\xff",
        "a plain title long enough to be read eight bytes at a time, twice over"};
    const sdk::Json waiting = {{"whole", 1.0}, {"fraction", 0.1}, {"huge", 1e300}, {"tiny", -2.5e-300},
                               {"not a number", std::nan("")}, {"largest", std::numeric_limits<std::uint64_t>::max()},
                               {"smallest", std::numeric_limits<std::int64_t>::min()}, {"list", {1, "two", nullptr, false}},
                               {"ключ \"с\" escapes\n", true}};
    for (const auto& title : titles) {
        auto record = full_record();
        record["title"] = title;
        record["excerpt"] = title;
        record["agent_waiting"] = waiting;
        auto light = record;
        for (const char* key : {"body_doc", "comments", "attachments", "reactions"}) light.erase(key);
        const auto expected = sdk::decode<sdk::Task>(light);
        const auto card = board::read_card(record);
        ASSERT_TRUE(expected) << expected.error().to_string();
        ASSERT_TRUE(card) << card.error().to_string();
        EXPECT_EQ((*card)->title, expected->title);
        EXPECT_EQ((*card)->excerpt, expected->excerpt);
        // The dumped texts are compared because NaN is not equal to itself, while in a dump it is
        // written as null on both sides.
        EXPECT_EQ((*card)->agent_waiting.dump(), expected->agent_waiting.dump());
        // A 1.0 written as plain 1 would come back as an integer, and the largest unsigned value
        // does not fit a signed 64-bit number, so the number types are checked as well.
        EXPECT_TRUE((*card)->agent_waiting["whole"].is_number_float());
        EXPECT_TRUE((*card)->agent_waiting["largest"].is_number_unsigned());
    }
}

TEST(Cards, APageReadsItsTasksAsCards) {
    const sdk::Json page = {{"tasks", sdk::Json::array({full_record()})}, {"has_more", true}};
    const auto read = board::read_card_page(sdk::JsonDocument::from_json(page));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->has_more);
    ASSERT_EQ(read->tasks.size(), 1u);
    EXPECT_FALSE(read->tasks[0]->body_doc);
    // The list of tasks is there but has_more is missing, and that alone makes the page fail. An
    // error passed in place of a document must also come out as a failure.
    EXPECT_FALSE(board::read_card_page(sdk::JsonDocument::from_json({{"tasks", sdk::Json::array()}})));
    EXPECT_FALSE(board::read_card_page(sdk::Error::api(500, sdk::Json::object())));
}

}  // namespace
