// The open task's pure helpers: the ability check, short durations, the pull-request order,
// reading marks and gaps, and what counts as an empty composer.

#include <gtest/gtest.h>

#include "abilities.h"
#include "rich_text/model.h"
#include "sdk/record_table.h"
#include "task/duration.h"
#include "task/model.h"
#include "task/reading.h"

namespace {

using sdk::Json;

// ------------------------------------------------------------------------------------------
// abilities::has

struct AbilityCase {
    const char* name;
    // A null pointer leaves the optional map empty, which is a different case from `{}`: the first
    // has no map at all, the second has a map without the key. Both must refuse.
    const char* abilities;  // JSON object, or nullptr for an absent map
    bool granted;
};

class Abilities : public testing::TestWithParam<AbilityCase> {};

TEST_P(Abilities, GrantOnlyTrueAllAndOwn) {
    const auto& c = GetParam();
    std::optional<abilities::Abilities> map;
    // Runs the JSON through the record decoder, so a number, a null or an odd string reaches the
    // check in the form decoding gives it. Dereferencing the result requires the decode to succeed
    // even for those values; a refused ability must come from `has`, not from a decoding error.
    if (c.abilities) map = *sdk::decode<abilities::Abilities>(Json::parse(c.abilities));
    EXPECT_EQ(abilities::has(map, "tasks_delete"), c.granted);
}

// The value must be the JSON `true` or exactly "all" or "own": the comparison neither folds case
// nor trims, so "ALL" and "all " refuse, and so does the string "true". The key has to match whole
// as well, which is why both the shorter `tasks` and the longer `tasks_delete_all` grant nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Abilities,
    testing::Values(AbilityCase{"true", R"({"tasks_delete":true})", true},
                    AbilityCase{"all", R"({"tasks_delete":"all"})", true},
                    AbilityCase{"own", R"({"tasks_delete":"own"})", true},
                    AbilityCase{"false", R"({"tasks_delete":false})", false},
                    AbilityCase{"upper_case", R"({"tasks_delete":"ALL"})", false},
                    AbilityCase{"capitalised", R"({"tasks_delete":"Own"})", false},
                    AbilityCase{"trailing_space", R"({"tasks_delete":"all "})", false},
                    AbilityCase{"string_true", R"({"tasks_delete":"true"})", false},
                    AbilityCase{"number", R"({"tasks_delete":1})", false},
                    AbilityCase{"null", R"({"tasks_delete":null})", false},
                    AbilityCase{"prefix_key", R"({"tasks":true})", false},
                    AbilityCase{"longer_key", R"({"tasks_delete_all":true})", false},
                    AbilityCase{"missing", R"({})", false},
                    AbilityCase{"absent_map", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------
// duration::short_duration

struct DurationCase {
    std::int64_t seconds;
    std::int32_t nanoseconds;
    const char* text;
};

class ShortDuration : public testing::TestWithParam<DurationCase> {};

// Each unit is a whole division with the rest cut off: 150 s is 2.5 minutes and reads "2 min",
// 5399 s is just under 1.5 hours and reads "1 h", 200000 s is about 2.3 days and reads "2 d". Zero
// and negative spans are raised to one minute. The seconds are streamed so that a failing row
// names its input.
TEST_P(ShortDuration, TruncatesAndShowsAtLeastAMinute) {
    EXPECT_EQ(duration::short_duration(GetParam().seconds, GetParam().nanoseconds), GetParam().text)
        << GetParam().seconds;
}

// The rows sit on both sides of each change of unit: 3599 s is still "59 min" while 3600 s is "1
// h", and 86399 s is still "23 h" while 86400 s is "1 d".
INSTANTIATE_TEST_SUITE_P(Table, ShortDuration,
                         testing::Values(DurationCase{-30, 0, "1 min"}, DurationCase{-1, 500, "1 min"},
                                         DurationCase{0, 0, "1 min"}, DurationCase{119, 0, "1 min"},
                                         DurationCase{150, 0, "2 min"}, DurationCase{3599, 999, "59 min"},
                                         DurationCase{3600, 0, "1 h"}, DurationCase{5399, 0, "1 h"},
                                         DurationCase{86399, 0, "23 h"}, DurationCase{86400, 0, "1 d"},
                                         DurationCase{200000, 0, "2 d"}));

// ------------------------------------------------------------------------------------------
// Pull-request order

sdk::TaskPullRequest pull_request(const std::string& id, const std::string& state,
                                  std::optional<std::int64_t> updated_at) {
    Json json{{"id", id}, {"task_id", "t1"}, {"provider", "github"}, {"number", 1}, {"label", "#1"},
              {"state", state}, {"is_synced", false}};
    // The date is set on the decoded record instead of in the JSON, so a case can give plain unix
    // seconds and leave it out with an empty optional.
    auto record = *sdk::decode<sdk::TaskPullRequest>(json);
    if (updated_at) record.updated_at = sdk::Instant::from_unix(*updated_at);
    return record;
}

// Open requests come first, by date descending: 500, 100, then the undated one. The others form
// one group whatever their state, so "draft" at 2000 stands before "merged" at 1000. The two
// closed ones share date 50 and must keep their input order, which an unstable sort would not
// guarantee.
TEST(PullRequestOrder, OpenFirstThenNewestThenUndatedStable) {
    std::vector<sdk::TaskPullRequest> list{
        pull_request("merged_recent", "merged", 1000),
        pull_request("open_undated", "open", std::nullopt),
        pull_request("open_yesterday", "open", 100),
        pull_request("weird", "draft", 2000),
        pull_request("open_today", "open", 500),
        pull_request("closed_a", "closed", 50),
        pull_request("closed_b", "closed", 50),
    };
    task::sort_pull_requests(list);
    std::vector<std::string> ids;
    for (const auto& record : list) ids.push_back(record.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"open_today", "open_yesterday", "open_undated", "weird", "merged_recent",
                                             "closed_a", "closed_b"}));
}

// ------------------------------------------------------------------------------------------
// Reading marks

struct Entry {
    std::string key;
    sdk::Instant time;
    std::vector<std::string> comment_ids;  // the thread's root and replies
    int gap_size = 0;                       // for gaps: how many entries it replaces
};

// The adapter through which the reading templates see an entry: its key, its time, whether it
// holds a comment, and how to build a gap. A small entry type of the test's own is enough to run
// them. The alias is written `::Entry` because an unqualified name would refer to the alias being
// declared.
struct Traits {
    using Entry = ::Entry;
    static std::string key(const Entry& e) { return e.key; }
    static sdk::Instant time(const Entry& e) { return e.time; }
    static bool holds_comment(const Entry& e, const std::string& id) {
        return std::find(e.comment_ids.begin(), e.comment_ids.end(), id) != e.comment_ids.end();
    }
    // Receives the times of the folded entries, takes the first as the gap's own time and their
    // number as its size. `times` must not be empty, since `front()` is read without a check.
    static Entry gap(std::string key, std::vector<sdk::Instant> times) {
        return Entry{std::move(key), times.front(), {}, int(times.size())};
    }
};

sdk::Instant at(std::int64_t s, std::int64_t ns = 0) { return sdk::Instant::from_unix(s, ns); }

sdk::TaskComment comment(const std::string& id, const std::optional<std::string>& author,
                         std::optional<sdk::Instant> created) {
    sdk::TaskComment c;
    c.id = id;
    c.task_id = "t1";
    if (author) c.author = sdk::UserBrief{.id = *author, .email = *author + "@example.org"};
    c.created_at = created;
    return c;
}

// Writes a gap as key/size and an ordinary entry as its bare key, so one comparison of strings
// checks order, position and how much was folded. A gap of two that starts at e1 reads "gap:e1/2".
std::vector<std::string> keys(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.gap_size ? e.key + "/" + std::to_string(e.gap_size) : e.key);
    return out;
}

// The mark is 1000 s and 5 ns. "exact" has that very time and counts as read, "later" is one
// nanosecond past it and is unread, and "undated" has no time to compare and stays out.
// "anon_notified" is far older than the mark but unread because it was notified. The user's own
// comments are never unread here, yet a notified one is still highlighted.
TEST(Reading, UnreadAtTheNanosecondAndOwnNotifiedHighlighted) {
    const auto until = at(1000, 5);
    const std::vector<sdk::TaskComment> comments{
        comment("exact", "u2", at(1000, 5)),        comment("later", "u2", at(1000, 6)),
        comment("undated", "u2", std::nullopt),     comment("mine_notified", "me", at(2000)),
        comment("mine_later", "me", at(2000)),      comment("anon_notified", std::nullopt, at(10)),
    };
    const reading::Ids notified{"mine_notified", "anon_notified"};
    const auto unread = reading::unread_comments(comments, notified, until, std::string("me"));
    EXPECT_EQ(unread, (reading::Ids{"later", "anon_notified"}));
    EXPECT_EQ(reading::highlight_comments(comments, unread, notified),
              (reading::Ids{"later", "anon_notified", "mine_notified"}));
    // Without a signed-in user, only comments without an author are one's own.
    EXPECT_EQ(reading::unread_comments(comments, notified, until, std::nullopt),
              (reading::Ids{"later", "mine_notified", "mine_later"}));
}

TEST(Reading, GapsAtStartMiddleAndEnd) {
    std::vector<Entry> entries;
    for (int i = 1; i <= 8; ++i) entries.push_back({"e" + std::to_string(i), at(i * 10)});
    // Shown: 30..40 and exactly 60.
    const reading::VisibleRanges opened{{{at(30), at(40)}, {at(60), at(60)}}, std::nullopt, false};
    // Entries e1 to e8 lie at 10 to 80. Both ends of a range are inclusive, so 30..40 shows e3 and
    // e4, and 60..60 shows just e6. Each hidden stretch becomes one gap named after its first
    // entry: e1 and e2, then e5 alone, then e7 and e8.
    EXPECT_EQ(keys(reading::collapse_hidden<Traits>(entries, opened)),
              (std::vector<std::string>{"gap:e1/2", "e3", "e4", "gap:e5/1", "e6", "gap:e7/2"}));
    // No range at all means nothing is shown, so all eight entries fold into one gap. A range
    // without either end, further down, is the opposite and hides nothing. Empty input must not
    // produce a gap.
    EXPECT_EQ(keys(reading::collapse_hidden<Traits>(entries, reading::VisibleRanges{})),
              (std::vector<std::string>{"gap:e1/8"}));
    EXPECT_TRUE(reading::collapse_hidden<Traits>({}, reading::VisibleRanges{}).empty());
    const reading::VisibleRanges open_ended{{{std::nullopt, std::nullopt}}, std::nullopt, false};
    EXPECT_EQ(reading::collapse_hidden<Traits>(entries, open_ended).size(), 8u);
}

TEST(Reading, ReadMarksWaitForTheRecordThenFollowNewComments) {
    const std::vector<Entry> entries{{"thread:c1", at(10), {"c1"}}, {"day:1", at(20)}, {"thread:c2", at(30), {"c2", "r1"}}};
    std::vector<sdk::TaskComment> comments{comment("c1", "u2", at(10)), comment("c2", "u2", at(30))};
    int computed = 0;
    // Stands for the view's choice of what to show. The checks inside it prove what it is handed:
    // c2 at 30 is past the mark at 20 and unread, c1 at 10 is not. The counter shows at the end
    // that the choice was made once and then kept in the state.
    const reading::VisibleRangesOf<Entry> visible = [&](const std::vector<Entry>&, const reading::Ids& unread,
                                                        const std::optional<sdk::Instant>& until) {
        ++computed;
        EXPECT_EQ(unread, (reading::Ids{"c2"}));
        EXPECT_EQ(until, std::optional(at(20)));
        return reading::VisibleRanges{{{at(30), std::nullopt}}, std::nullopt, false};
    };
    reading::ReadingState state;
    // Without a read record the entries come back unfolded and the state stays unopened, so the
    // choice of ranges is still to be made when the record arrives.
    EXPECT_EQ(keys(reading::read_marks<Traits>(state, entries, comments, std::nullopt, std::string("me"), visible)),
              keys(entries));
    EXPECT_FALSE(state.opened);

    // Twenty seconds after the unix epoch, the same instant as `at(20)`. The range opens at 30, so
    // the entries at 10 and 20 fold into one gap of two.
    const sdk::TaskCommentsListResultRead read{"1970-01-01T00:00:20Z", {}};
    EXPECT_EQ(keys(reading::read_marks<Traits>(state, entries, comments, read, std::string("me"), visible)),
              (std::vector<std::string>{"gap:thread:c1/2", "thread:c2"}));
    EXPECT_EQ(state.highlighted, (reading::Ids{"c2"}));

    // A reply by someone else arrives inside the folded stretch: its thread shows, highlighted;
    // the user's own new comment is not highlighted but shown.
    comments.push_back(comment("r0", "u3", at(10)));
    comments.push_back(comment("mine", "me", at(20)));
    auto with_reply = entries;
    with_reply[0].comment_ids.push_back("r0");
    with_reply[1].comment_ids.push_back("mine");
    // Both new comments are dated inside the folded stretch, so by time alone they would stay
    // hidden. The entries holding them are shown because the comments were not there when the
    // ranges were chosen.
    EXPECT_EQ(keys(reading::read_marks<Traits>(state, with_reply, comments, read, std::string("me"), visible)),
              (std::vector<std::string>{"thread:c1", "day:1", "thread:c2"}));
    EXPECT_EQ(state.highlighted, (reading::Ids{"c2", "r0"}));
    EXPECT_EQ(computed, 1);
}

// A mark that is not a timestamp gives no instant instead of an error. A valid one keeps its last
// digit: nine decimals ending in 1 are one nanosecond, the precision that the unread comparison
// depends on.
TEST(Reading, AnUnparsableMarkLeavesOnlyNotifiedUnread) {
    sdk::TaskCommentsListResultRead read{"yesterday", {"c1"}};
    EXPECT_EQ(reading::read_until(read), std::nullopt);
    read.read_until = "2024-03-09T10:00:00.000000001Z";
    EXPECT_EQ(reading::read_until(read)->nanoseconds(), 1u);
}

// ------------------------------------------------------------------------------------------
// The composer

struct ComposerCase {
    const char* name;
    std::vector<rich_text::Block> blocks;
    bool empty;
};

class Composer : public testing::TestWithParam<ComposerCase> {};

// An empty composer is one made of plain paragraphs with nothing but blanks in them.
TEST_P(Composer, SendsOnlyContent) {
    rich_text::RichDocument document;
    document.blocks = GetParam().blocks;
    EXPECT_EQ(task::composer_is_empty(document), GetParam().empty);
}

using rich_text::Block;
using rich_text::BlockKind;

// U+3000, the ideographic space, counts as blank just like an ASCII space. A heading, a rule or a
// list item is content even without text; the bullet case is a paragraph block too, and what makes
// it count is its list path.
INSTANTIATE_TEST_SUITE_P(
    Table, Composer,
    testing::Values(
        ComposerCase{"blank_paragraphs",
                     {Block::with_text(BlockKind::Paragraph, " \u3000"), Block::with_text(BlockKind::Paragraph, "")},
                     true},
        ComposerCase{"text", {Block::with_text(BlockKind::Paragraph, " a ")}, false},
        ComposerCase{"empty_heading", {Block::make(BlockKind::Heading)}, false},
        ComposerCase{"rule", {Block::make(BlockKind::HorizontalRule)}, false},
        ComposerCase{"empty_bullet_item",
                     {Block::make(BlockKind::Paragraph,
                                  rich_text::ListPath{rich_text::ListLevel{rich_text::ContainerKind::BulletList}})},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
