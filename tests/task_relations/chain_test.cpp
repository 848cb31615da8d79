// The chain behind a direct neighbour: the walk, the cut, the connector flags, the unfinished
// count with its texts, and the ring colour.

#include <gtest/gtest.h>

#include "relations_fixture.h"
#include "task/chain.h"

using namespace relations_test;
using chain::ChainEntry;
using chain::ChainRow;
using chain::Direction;
using relations::LinkedTask;

namespace {

// `through` is the task this one hangs on; collect() follows these via_id links outwards from the
// neighbour. The default column "open" is not a done column in the tests below.
LinkedTask via(const std::string& id, const std::string& through, const std::string& column = "open") {
    return LinkedTask{.id = id, .title = "Task " + id, .column_id = column, .via_id = through, .via_title = "T " + through};
}

std::vector<std::string> chain_ids(const std::vector<ChainEntry>& chain) {
    std::vector<std::string> out;
    for (auto& entry : chain) out.push_back(entry.task.id);
    return out;
}

// A straight chain n1 ← n2 ← … of `length` tasks behind the neighbour "nb".
std::vector<LinkedTask> straight(std::size_t length) {
    // The names are e1, e2 and so on: e1 hangs on "nb", e2 on e1, e3 on e2. A higher number is
    // therefore further from the neighbour.
    std::vector<LinkedTask> out;
    for (std::size_t i = 1; i <= length; ++i) out.push_back(via("e" + std::to_string(i), i == 1 ? "nb" : "e" + std::to_string(i - 1)));
    return out;
}

// Row kinds as text: "toggle", "more:3", "e4/2" (a task and its depth).
std::vector<std::string> describe(const std::vector<ChainRow>& rows) {
    std::vector<std::string> out;
    for (auto& row : rows) {
        if (std::holds_alternative<chain::Toggle>(row.kind)) out.push_back("toggle");
        else if (auto* more = std::get_if<chain::More>(&row.kind)) out.push_back("more:" + std::to_string(more->hidden));
        else out.push_back(row.entry()->task.id + "/" + std::to_string(row.entry()->depth));
    }
    return out;
}

// Connector flags as text, one string per row: above, below, inner above, inner below, elbow.
std::vector<std::string> flags(const std::vector<ChainRow>& rows) {
    std::vector<std::string> out;
    for (auto& row : rows) {
        // For example, "11001" is a row with the main line above and below it and an elbow, but no
        // inner line.
        std::string f;
        for (bool b : {row.line_above, row.line_below, row.inner_above, row.inner_below, row.elbow}) f += b ? '1' : '0';
        out.push_back(f);
    }
    return out;
}

TEST(ChainCollect, WalksDepthFirstOnceEachAndEndsOnCycles) {
    // From "nb" the walk takes a, then b behind it, skips the second a because it was already
    // visited, takes c, and only then d. "loose" hangs on nothing and "x" on a task that is never
    // reached, so both are left out.
    const std::vector<LinkedTask> source{via("a", "nb"), via("b", "a"), via("a", "b"), via("c", "b"), via("d", "nb"),
                                         LinkedTask{.id = "loose"}, via("x", "other")};
    const auto later = chain::collect("nb", source, Direction::Later);
    EXPECT_EQ(chain_ids(later), (std::vector<std::string>{"a", "b", "c", "d"}));
    std::vector<unsigned> depths;
    for (auto& entry : later) depths.push_back(entry.depth);
    // Depth stops at 2: c is three steps from the neighbour but gets the same depth as b.
    EXPECT_EQ(depths, (std::vector<unsigned>{1, 2, 2, 1}));
    // Earlier is the same walk turned round, so the tasks nearest the neighbour come last, just
    // above it.
    EXPECT_EQ(chain_ids(chain::collect("nb", source, Direction::Earlier)), (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_TRUE(chain::collect("lonely", source, Direction::Later).empty());
}

struct CutCase {
    const char* name;
    std::size_t length;
    Direction direction;
    bool full;
    std::vector<std::string> rows;
};

class ChainCut : public testing::TestWithParam<CutCase> {};

// The cut follows the order of the walk, not the order on screen. With seven tasks e5, e6 and e7
// are hidden in both directions, so the "more" row stands right under the toggle for Earlier and
// at the bottom for Later.
TEST_P(ChainCut, HidesWhatTheWalkFoundLast) {
    const auto& c = GetParam();
    const auto entries = chain::collect("nb", straight(c.length), c.direction);
    // The first flag opens the block and the second lifts the cut.
    EXPECT_EQ(describe(chain::rows(entries, c.direction, true, c.full)), c.rows);
}

// Six tasks are still shown whole. The seventh brings the cut, which leaves four tasks and hides 7
// - 4 = 3, so a "more" row never stands for just one task.
INSTANTIATE_TEST_SUITE_P(Table, ChainCut, testing::Values(
    CutCase{"six_earlier_whole", 6, Direction::Earlier, false,
            {"toggle", "e6/2", "e5/2", "e4/2", "e3/2", "e2/2", "e1/1"}},
    CutCase{"seven_earlier_cut", 7, Direction::Earlier, false, {"toggle", "more:3", "e4/2", "e3/2", "e2/2", "e1/1"}},
    CutCase{"seven_later_cut", 7, Direction::Later, false, {"toggle", "e1/1", "e2/2", "e3/2", "e4/2", "more:3"}},
    CutCase{"seven_later_full", 7, Direction::Later, true,
            {"toggle", "e1/1", "e2/2", "e3/2", "e4/2", "e5/2", "e6/2", "e7/2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A collapsed block is the toggle row alone. For Earlier the main line leaves it downwards, and
// for Later it arrives from above.
TEST(ChainLines, CollapsedBlocksDrawOneHalfOfTheMainLine) {
    const auto entries = chain::collect("nb", straight(2), Direction::Earlier);
    EXPECT_EQ(flags(chain::rows(entries, Direction::Earlier, false, false)), std::vector<std::string>{"01000"});
    EXPECT_EQ(flags(chain::rows(entries, Direction::Later, false, false)), std::vector<std::string>{"10000"});
}

// The rows are those of the cut cases above, and the strings read in the same order. For Earlier
// the inner line starts at the "more" row, runs past e4, e3 and e2, and meets the main line at the
// elbow of e1. For Later it leaves at the elbow of e1 and ends at e4, so the "more" row has only
// the upper half of the main line.
TEST(ChainLines, IndentedLineAndElbowsFollowTheDepths) {
    const auto earlier = chain::collect("nb", straight(7), Direction::Earlier);
    EXPECT_EQ(flags(chain::mark_lines(chain::rows(earlier, Direction::Earlier, true, false), Direction::Earlier)),
              (std::vector<std::string>{"01000", "11010", "11110", "11110", "11110", "11001"}));
    const auto later = chain::collect("nb", straight(7), Direction::Later);
    EXPECT_EQ(flags(chain::mark_lines(chain::rows(later, Direction::Later, true, false), Direction::Later)),
              (std::vector<std::string>{"11000", "11001", "11110", "11110", "11100", "10000"}));
}

// Nine tasks, of which e1 and e6 are in a done column, leave 9 - 2 = 7. The four visible rows of a
// cut chain play no part, since the count is taken from the entries and not from the rows.
TEST(ChainCount, IgnoresTheCutAndCountsEverythingWithoutColumns) {
    auto source = straight(9);
    source[0].column_id = "finished";
    source[5].column_id = "finished";
    source[6].column_id = "gone";  // not a column of the project: not done
    const std::vector<sdk::Column> columns{sdk::Column{.id = "open"}, sdk::Column{.id = "finished", .is_done = true}};
    const auto entries = chain::collect("nb", source, Direction::Earlier);
    EXPECT_EQ(chain::unfinished(entries, columns), 7u);
    EXPECT_EQ(chain::toggle_text(Direction::Earlier, true, entries.size(), chain::unfinished(entries, columns)),
              "9 earlier in the chain · 7 not done");
    // The 7 is passed in but does not appear in this text.
    EXPECT_EQ(chain::toggle_text(Direction::Later, false, entries.size(), 7), "9 more later in the chain");
    EXPECT_EQ(chain::state(entries, Direction::Earlier, columns), chain::ChainState::Unfinished);
    // Later gives its own state even though the same entries hold unfinished tasks.
    EXPECT_EQ(chain::state(entries, Direction::Later, columns), chain::ChainState::Later);

    // Without columns nothing can be known as done, so e1 and e6 count as well. The last entry of
    // an Earlier chain is e1, whose column is "finished", and it too is not done.
    EXPECT_EQ(chain::unfinished(entries, {}), 9u);
    EXPECT_FALSE(chain::is_done(entries.back().task, {}));

    auto done = straight(2);
    for (auto& task : done) task.column_id = "finished";
    const auto all_done = chain::collect("nb", done, Direction::Earlier);
    EXPECT_EQ(chain::state(all_done, Direction::Earlier, columns), chain::ChainState::AllDone);
    EXPECT_EQ(chain::toggle_text(Direction::Earlier, false, 2, 0), "2 more earlier in the chain");
}

TEST(ChainTexts, MoreAndTooltip) {
    EXPECT_EQ(chain::more_text(Direction::Earlier, 3), "show 3 more that come earlier");
    EXPECT_EQ(chain::more_text(Direction::Later, 3), "show 3 more that come later");
    const auto entries = chain::collect("nb", straight(1), Direction::Later);
    EXPECT_EQ(chain::task_tooltip(Direction::Later, entries[0]), "Waits for “T nb” · not a direct link");
    auto without_title = entries[0];
    // A missing title leaves empty quotation marks; the rest of the sentence stays.
    without_title.task.via_title.reset();
    EXPECT_EQ(chain::task_tooltip(Direction::Earlier, without_title), "“” waits for it · not a direct link");
}

// QColor by itself would also read "red" and "#F00", so the helper has to check the form of the
// text before it builds a colour.
TEST(ChainRing, OnlySixHexDigitsGiveTheColumnColour) {
    struct Case {
        std::optional<std::string> color;
        std::optional<std::string> ring;  // as "#rrggbb"
    };
    for (const auto& c : {Case{"#FF0000", "#ff0000"}, Case{"red", std::nullopt}, Case{"#F00", std::nullopt},
                          Case{std::nullopt, std::nullopt}}) {
        const std::vector<sdk::Column> columns{sdk::Column{.id = "open", .color = c.color}};
        const auto ring = chain::ring_color(via("a", "nb"), columns);
        // QColor::name() writes lower case, which is why "#FF0000" is expected back as "#ff0000".
        EXPECT_EQ(ring ? std::optional(ring->name().toStdString()) : std::nullopt, c.ring) << c.color.value_or("none");
    }
    // A task whose column is not in the list gets no ring, however valid the other columns'
    // colours are.
    EXPECT_EQ(chain::ring_color(via("a", "nb", "elsewhere"), {sdk::Column{.id = "open", .color = "#FF0000"}}), std::nullopt);
}

}  // namespace
