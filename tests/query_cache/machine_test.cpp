/*
 * Checks the query machine's rules by sending it events and comparing the exact effects, entry
 * state and outcomes that follow. Each machine test builds its own machine with the clock starting
 * at 10 s, so ids, versions and deadlines can be written as literal numbers. Three counters run
 * through them: a sequence per entry that numbers fetches and data, a version that rises with
 * publications, and a generation that tells a current timer from a voided one. Three tables repeat
 * a scenario with varied input, and a randomised test compares prefix matching with a plain scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "machine_harness.h"

using namespace qc_test;
using Strings = std::vector<std::string>;
using Mode = QueryEvent::QueryMode;

namespace {

const QueryKey projects = key({"projects"});

TEST(QueryMachine, FirstSubscribeFetchesAndPublishesOnce) {
    Harness h;
    auto outcome = h.send(QueryEvent::Subscribe{fetcher(), nullptr, projects, {}});
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #1", "publish v1 fetching#1"}));

    auto* subscribed = outcome.get<QueryOutcome::Subscribed>();
    ASSERT_NE(subscribed, nullptr);
    EXPECT_EQ(subscribed->subscriber_id, 0u);
    // The receiver was made before the publication, so it sees version 1 as a change.
    EXPECT_TRUE(subscribed->receiver.has_changed());
    const auto snapshot = subscribed->receiver.borrow_and_update();
    EXPECT_EQ(snapshot.version, 1u);
    EXPECT_EQ(snapshot.status, FetchStatus::fetching(1));
    EXPECT_FALSE(subscribed->receiver.has_changed());

    // A second subscriber while fetch 1 is outstanding starts and publishes nothing.
    h.send(QueryEvent::Subscribe{fetcher(), nullptr, projects, {}});
    EXPECT_TRUE(h.effects().empty());
    EXPECT_EQ(h.entry(projects).subscriber_count, 2u);

    h.succeed(projects, "list");
    EXPECT_EQ(h.effects(), (Strings{"publish v2"}));
    EXPECT_EQ(h.data(projects), "list");
    EXPECT_EQ(h.entry(projects).updated_at, at(10));
}

// Answers that arrive for a fetch the entry no longer waits for are dropped.
struct LateAnswerCase {
    const char* name;
    std::function<void(Harness&)> after_fetch_started;
};

class LateAnswer : public testing::TestWithParam<LateAnswerCase> {};

// Runs the case while fetch 1 is outstanding, then sends both kinds of answer for fetch 1. The
// entry id sent is the right one, so only the fetch id can be the reason they are dropped.
TEST_P(LateAnswer, LeavesDataAndVersionUnchanged) {
    Harness h;
    h.subscribe(projects);
    const auto entry_id = h.entry(projects).entry_id;
    GetParam().after_fetch_started(h);
    const auto data_before = h.data(projects);
    const auto error_before = h.error(projects);
    const auto version_before = h.entry(projects).version;

    h.send(QueryEvent::FetchSucceeded{entry_id, 1, projects, text_value("late")});
    h.send(QueryEvent::FetchFailed{entry_id, 1, projects, text_value("late error")});
    EXPECT_TRUE(h.effects().empty());
    EXPECT_EQ(h.data(projects), data_before);
    EXPECT_EQ(h.error(projects), error_before);
    EXPECT_EQ(h.entry(projects).version, version_before);
}

// Each case ends fetch 1's claim to the entry in its own way: by an answer, a write, a mutation,
// or an invalidation that starts fetch 3. The last argument names the cases, and gtest needs those
// names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, LateAnswer,
    testing::Values(
        LateAnswerCase{"already_answered", [](Harness& h) { h.succeed(projects, "first"); }},
        LateAnswerCase{"set_data", [](Harness& h) { h.send(QueryEvent::SetData{projects, text_value("set")}); }},
        LateAnswerCase{"mutation_begun", [](Harness& h) { h.send(QueryEvent::BeginMutation{std::nullopt, projects}); }},
        LateAnswerCase{"invalidated",
                       [](Harness& h) { h.send(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}}); }},
        LateAnswerCase{"invalidated_then_settled",
                       [](Harness& h) {
                           h.send(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
                           h.succeed(projects, "second");  // fetch 3 answered; fetch 1 is long gone
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the sequence counter through an invalidation: 1 is the first fetch, 2 the invalidation,
// 3 the new fetch. The stored data then carries the number of the fetch that brought it, hence
// data_seq 3.
TEST(QueryMachine, InvalidationDuringFetchStartsANewFetchAndIgnoresTheOldAnswer) {
    Harness h;
    h.subscribe(projects);
    h.send(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
    // seq 2 abandons fetch 1, fetch 3 starts; one publication however many steps changed it.
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #3", "publish v2 fetching#3"}));
    h.send(QueryEvent::FetchSucceeded{h.entry(projects).entry_id, 1, projects, text_value("old")});
    EXPECT_TRUE(h.effects().empty());
    EXPECT_EQ(h.data(projects), "<none>");
    h.succeed(projects, "new");
    EXPECT_EQ(h.data(projects), "new");
    EXPECT_EQ(h.entry(projects).data_seq, 3u);
}

// Data stored at t = 10 with stale time 2 s: fresh until just before 12 s.
struct StaleCase {
    const char* name;
    Duration stale_time;
    Instant asked_at;
    bool fetches;
};

class Staleness : public testing::TestWithParam<StaleCase> {};

// Two machines are needed because the second subscriber may itself start a fetch, and that would
// change what a query on the same entry finds.
TEST_P(Staleness, SecondSubscriberFetchesOnlyWhenStale) {
    const auto& c = GetParam();
    Harness h;
    h.subscribe(projects);
    h.succeed(projects, "list");
    h.now = c.asked_at;
    h.subscribe(projects, QueryOptions{.stale_time = c.stale_time});
    EXPECT_EQ(h.entry(projects).status.is_fetching(), c.fetches);

    // Query in RequireFresh mode follows the same boundary on its own entry.
    Harness q;
    q.subscribe(projects);
    q.succeed(projects, "list");
    q.now = c.asked_at;
    // No fetcher is passed, so the one given by the subscriber does the fetching when the data is
    // stale.
    auto outcome = q.send(QueryEvent::Query{Mode::RequireFresh, nullptr, nullptr, projects, c.stale_time, {300, 0}});
    EXPECT_EQ(outcome.get<QueryOutcome::Pending>() != nullptr, c.fetches);
    EXPECT_EQ(outcome.get<QueryOutcome::Snapshot>() != nullptr, !c.fetches);
}

// A stale time of zero makes data stale at the very instant it arrives, since 10 + 0 is already
// reached at 10. In the last case 10 s plus UINT64_MAX s has no representable instant, so the data
// stays fresh even at the largest clock value.
INSTANTIATE_TEST_SUITE_P(
    Table, Staleness,
    testing::Values(StaleCase{"just_before", Duration::from_secs(2), at(11, 999'999'999), false},
                    StaleCase{"exactly_at", Duration::from_secs(2), at(12), true},
                    StaleCase{"well_after", Duration::from_secs(2), at(500), true},
                    StaleCase{"zero_stale_time", Duration::from_secs(0), at(10), true},
                    StaleCase{"unrepresentable_is_fresh", Duration{UINT64_MAX, 0}, at(INT64_MAX), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks one key through the modes in order; the later steps depend on the entry left by the ones
// before. The 2 is the stale time and the 300 the cache time, so data from 10 is stale from 12 and
// the idle entry is due for collection at 310.
TEST(QueryMachine, QueryModes) {
    Harness h;
    // PeekOnly never creates an entry.
    auto peek = h.send(QueryEvent::Query{Mode::PeekOnly, fetcher(), nullptr, projects, {2, 0}, {300, 0}});
    ASSERT_NE(peek.get<QueryOutcome::Snapshot>(), nullptr);
    EXPECT_EQ(h.machine.size(), 0u);

    // Without a fetcher there is nothing to wait for.
    auto none = h.send(QueryEvent::Query{Mode::AllowStale, nullptr, nullptr, projects, {2, 0}, {300, 0}});
    EXPECT_NE(none.get<QueryOutcome::NoFetcher>(), nullptr);

    auto pending = h.send(QueryEvent::Query{Mode::AllowStale, fetcher(), nullptr, projects, {2, 0}, {300, 0}});
    ASSERT_NE(pending.get<QueryOutcome::Pending>(), nullptr);
    EXPECT_EQ(pending.get<QueryOutcome::Pending>()->fetch_id, 1u);
    // The unwatched entry is fetching now: no collection is armed until it is idle again.
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #1", "publish v1 fetching#1"}));

    // The NoFetcher answer above armed generation 1; the idle entry re-arms with 2.
    h.succeed(projects, "list");
    EXPECT_EQ(h.effects(), (Strings{"collect projects @310 g2", "publish v2"}));

    // AllowStale answers stale data at once and fetches meanwhile.
    h.now = at(20);
    // At 20 the data is 10 s old against a stale time of 2 s. No fetcher is passed this time, so
    // the stored one is used, and the snapshot is taken after the fetch starts: it holds the old
    // list together with fetch 2.
    auto stale = h.send(QueryEvent::Query{Mode::AllowStale, nullptr, nullptr, projects, {2, 0}, {300, 0}});
    ASSERT_NE(stale.get<QueryOutcome::Snapshot>(), nullptr);
    EXPECT_EQ(*stale.get<QueryOutcome::Snapshot>()->snapshot.data->get<std::string>(), "list");
    EXPECT_EQ(stale.get<QueryOutcome::Snapshot>()->snapshot.status, FetchStatus::fetching(2));
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #2", "publish v3 fetching#2"}));
}

TEST(QueryMachine, FocusRevalidationIsThrottledReconnectIsNot) {
    Harness h;
    h.subscribe(projects, QueryOptions{.stale_time = Duration::from_secs(0)});
    h.succeed(projects, "list");

    struct Step {
        Instant when;
        bool reconnect;
        bool fetches;
    };
    // Focus at 20 fetches and throttles focus until 25; reconnects are never throttled.
    const Step steps[] = {{at(20), false, true},          {at(21), false, false}, {at(22), true, true},
                          {at(24, 999'999'999), false, false}, {at(25), false, true}};
    for (const auto& step : steps) {
        h.now = step.when;
        h.send(QueryEvent::RevalidateAll{step.reconnect});
        const bool fetched = !h.effects().empty() && h.effects().front().starts_with("fetch");
        EXPECT_EQ(fetched, step.fetches) << instant_text(step.when) << (step.reconnect ? " reconnect" : " focus");
        // Answered at once, so that an outstanding fetch cannot be why the next step starts none.
        if (fetched) h.succeed(projects, "list");
    }

    // An entry whose subscriber does not want focus revalidation is skipped.
    const QueryKey other = key({"other"});
    h.subscribe(other, QueryOptions{.stale_time = Duration::from_secs(0), .revalidate_on_focus = false});
    h.succeed(other, "x");
    // The focus fetch at 25 throttled until 30, so 40 is clear of it. The projects entry serves as
    // the control: it fetches on the same event that skips the other.
    h.now = at(40);
    h.send(QueryEvent::RevalidateAll{false});
    EXPECT_FALSE(h.entry(other).status.is_fetching());
    EXPECT_TRUE(h.entry(projects).status.is_fetching());
}

// Generations decide which collection counts. The first is due at 10 + 300 = 310 with generation
// 2; the second, armed when the clock reads 310, is due at 610 with generation 4. The gap shows
// that the generation also moved while the entry was watched.
TEST(QueryMachine, UnwatchedEntriesAreCollectedAfterCacheTime) {
    Harness h;
    const auto first = h.subscribe(projects);
    h.succeed(projects, "list");
    const auto first_entry = h.entry(projects).entry_id;

    h.send(QueryEvent::Unsubscribe{first, projects});
    EXPECT_EQ(h.effects(), (Strings{"collect projects @310 g2"}));

    // A subscriber coming back voids that collection (and refetches the stale list).
    h.now = at(100);
    const auto second = h.subscribe(projects);
    h.succeed(projects, "list");
    h.now = at(310);
    h.send(QueryEvent::TimerFired{TimerKind::Collect, 2, projects});
    ASSERT_NE(h.machine.find(projects), nullptr);

    h.send(QueryEvent::Unsubscribe{second, projects});
    EXPECT_EQ(h.effects(), (Strings{"collect projects @610 g4"}));
    h.now = at(610);
    h.send(QueryEvent::TimerFired{TimerKind::Collect, 4, projects});
    EXPECT_EQ(h.machine.find(projects), nullptr);

    // The key comes back as a new incarnation whose versions start again.
    h.subscribe(projects);
    // Fetch ids and versions restart at 1, so they cannot tell the two incarnations apart. The
    // entry id can, and fetch answers carry it along with the fetch id.
    EXPECT_NE(h.entry(projects).entry_id, first_entry);
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #1", "publish v1 fetching#1"}));
}

// Leaving must go by subscriber id: if each call simply lowered the count, the two extra calls
// would use up b's share and free an entry it still watches.
TEST(QueryMachine, StaleOrRepeatedUnsubscribeNeverFreesALiveEntry) {
    Harness h;
    const auto a = h.subscribe(projects);
    const auto b = h.subscribe(projects);
    h.succeed(projects, "list");

    h.send(QueryEvent::Unsubscribe{a, projects});
    h.send(QueryEvent::Unsubscribe{a, projects});    // repeated
    h.send(QueryEvent::Unsubscribe{999, projects});  // never subscribed
    EXPECT_EQ(h.entry(projects).subscriber_count, 1u);
    EXPECT_TRUE(h.effects().empty()) << "no collection may be armed while b watches";

    // Every collection armed so far is void while b is subscribed.
    for (std::uint64_t generation = 0; generation <= h.entry(projects).collect_generation; ++generation) {
        h.send(QueryEvent::TimerFired{TimerKind::Collect, generation, projects});
    }
    ASSERT_NE(h.machine.find(projects), nullptr);

    h.send(QueryEvent::Unsubscribe{b, projects});
    EXPECT_EQ(h.entry(projects).subscriber_count, 0u);
    EXPECT_EQ(h.effects().size(), 1u);
}

// An entry without subscribers is still in use while a fetch or a mutation is pending. Its
// collection is armed once the last of these ends, not when the subscriber leaves.
TEST(QueryMachine, CollectionWaitsForFetchAndMutations) {
    Harness h;
    const auto id = h.subscribe(projects);
    h.send(QueryEvent::Unsubscribe{id, projects});
    EXPECT_TRUE(h.effects().empty()) << "a fetch is outstanding";
    h.succeed(projects, "list");
    EXPECT_EQ(h.effects(), (Strings{"collect projects @310 g2", "publish v2"}));

    h.send(QueryEvent::BeginMutation{std::nullopt, projects});
    // Generation 2 is the one armed just above; with a mutation begun since, its firing must
    // remove nothing.
    h.send(QueryEvent::TimerFired{TimerKind::Collect, 2, projects});
    ASSERT_NE(h.machine.find(projects), nullptr);
    h.send(QueryEvent::EndMutation{false, false, std::nullopt, projects});
    EXPECT_EQ(h.effects(), (Strings{"collect projects @310 g3", "publish v4"}));
}

// Two optimistic updates A then B over fetched data "base", settled in every order.
struct MutationCase {
    const char* name;
    // Each step: which mutation ('A' or 'B') and whether it fails.
    std::vector<std::pair<char, bool>> settles;
    std::string data_after;
};

class OptimisticUpdates : public testing::TestWithParam<MutationCase> {};

// B's begin takes over the undo state, and that state is "A", not "base". So when A fails first
// nothing is restored and "B" stays shown; when B then fails the data goes back to "A", although A
// failed too. After B has rolled back, A's failure finds nothing left to undo.
TEST_P(OptimisticUpdates, OnlyTheNewestCanRollBack) {
    const auto& c = GetParam();
    Harness h;
    h.subscribe(projects);
    h.succeed(projects, "base");
    auto a = h.send(QueryEvent::BeginMutation{text_value("A"), projects});
    auto b = h.send(QueryEvent::BeginMutation{text_value("B"), projects});
    const auto token_a = a.get<QueryOutcome::MutationBegun>()->token;
    const auto token_b = b.get<QueryOutcome::MutationBegun>()->token;
    ASSERT_TRUE(token_a && token_b);
    EXPECT_NE(*token_a, *token_b);
    EXPECT_EQ(h.data(projects), "B");
    EXPECT_TRUE(h.entry(projects).pending_mutations == 2);

    for (const auto& [which, fails] : c.settles) {
        const auto token = which == 'A' ? token_a : token_b;
        h.send(QueryEvent::SettleMutation{
            .rollback_on_error = true,
            .token = token,
            .key = projects,
            .result = fails ? QueryEvent::MutationResult::failure(text_value("boom"))
                            : QueryEvent::MutationResult::success()});
    }
    EXPECT_EQ(h.data(projects), c.data_after);
    EXPECT_EQ(h.entry(projects).pending_mutations, 0u);
    EXPECT_FALSE(h.entry(projects).rollback.has_value());
}

// In these six orders "base" does not come back: the result is "A" when B fails and "B" when B
// succeeds, whatever A does.
INSTANTIATE_TEST_SUITE_P(
    Table, OptimisticUpdates,
    testing::Values(MutationCase{"a_fails_then_b_fails", {{'A', true}, {'B', true}}, "A"},
                    MutationCase{"b_fails_then_a_fails", {{'B', true}, {'A', true}}, "A"},
                    MutationCase{"a_fails_then_b_succeeds", {{'A', true}, {'B', false}}, "B"},
                    MutationCase{"b_succeeds_then_a_fails", {{'B', false}, {'A', true}}, "B"},
                    MutationCase{"a_succeeds_then_b_fails", {{'A', false}, {'B', true}}, "A"},
                    MutationCase{"both_succeed", {{'A', false}, {'B', false}}, "B"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stages share one entry, and each starts from the data the one before left: "saved", then
// "kept", then "kept" again, then "newer".
TEST(QueryMachine, RollbackRestoresDataErrorAndTime) {
    Harness h;
    h.subscribe(projects);
    h.fail(projects, "first error");
    h.now = at(11);
    // Storing data clears the earlier fetch error, so the state saved for rollback has none.
    h.send(QueryEvent::SetData{projects, text_value("saved")});
    h.send(QueryEvent::FetchFailed{h.entry(projects).entry_id, 99, projects, text_value("ignored")});
    auto begun = h.send(QueryEvent::BeginMutation{text_value("optimistic"), projects});
    const auto token = begun.get<QueryOutcome::MutationBegun>()->token;
    EXPECT_TRUE(h.last_effects.size() == 1);  // the publication marking the mutation
    EXPECT_TRUE(std::get<QueryEffect::Publish>(h.last_effects[0].value).snapshot.is_mutating);

    h.now = at(12);
    // rollback_on_error is not given here, and its default rolls back. The time returns to 11,
    // when the data was saved, not 12, when the write failed; otherwise the old data would count
    // as one second fresher than it is.
    h.send(QueryEvent::SettleMutation{.token = token,
                                      .key = projects,
                                      .result = QueryEvent::MutationResult::failure(text_value("write failed"))});
    EXPECT_EQ(h.data(projects), "saved");
    EXPECT_EQ(h.error(projects), "<none>") << "the error of the restored state comes back";
    EXPECT_EQ(h.entry(projects).updated_at, at(11));

    // Without rollback_on_error the optimistic data stays and the error is shown.
    begun = h.send(QueryEvent::BeginMutation{text_value("kept"), projects});
    h.send(QueryEvent::SettleMutation{.rollback_on_error = false,
                                      .token = begun.get<QueryOutcome::MutationBegun>()->token,
                                      .key = projects,
                                      .result = QueryEvent::MutationResult::failure(text_value("write failed"))});
    EXPECT_EQ(h.data(projects), "kept");
    EXPECT_EQ(h.error(projects), "write failed");

    // EndMutation with rollback restores as well.
    begun = h.send(QueryEvent::BeginMutation{text_value("ended"), projects});
    h.send(QueryEvent::EndMutation{.rollback = true, .token = begun.get<QueryOutcome::MutationBegun>()->token, .key = projects});
    EXPECT_EQ(h.data(projects), "kept");

    // Data written after the optimistic update is never overwritten by its rollback.
    begun = h.send(QueryEvent::BeginMutation{text_value("optimistic"), projects});
    h.send(QueryEvent::SetData{projects, text_value("newer")});
    // The token is the right one, yet the write made since then voids its undo state. The mutation
    // still counts as settled, so the pending count returns to 0.
    h.send(QueryEvent::SettleMutation{.token = begun.get<QueryOutcome::MutationBegun>()->token,
                                      .key = projects,
                                      .result = QueryEvent::MutationResult::failure(text_value("late failure"))});
    EXPECT_EQ(h.data(projects), "newer");
    EXPECT_EQ(h.entry(projects).pending_mutations, 0u);
}

// The flag waits while the count of pending mutations goes from 2 to 1 to 0. A fetch started
// earlier could bring back data from before the writes.
TEST(QueryMachine, InvalidationWithPendingMutationFetchesWhenTheLastSettles) {
    Harness h;
    h.subscribe(projects);
    h.succeed(projects, "base");
    h.send(QueryEvent::BeginMutation{std::nullopt, projects});
    h.send(QueryEvent::BeginMutation{std::nullopt, projects});
    h.send(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
    EXPECT_TRUE(h.effects().empty()) << "only the flag is set";
    EXPECT_TRUE(h.entry(projects).invalidated);

    h.send(QueryEvent::EndMutation{.key = projects});
    EXPECT_FALSE(h.entry(projects).status.is_fetching());
    h.send(QueryEvent::EndMutation{.key = projects});
    EXPECT_TRUE(h.entry(projects).status.is_fetching());
    // The flag is cleared when the fetch starts, not when it is answered.
    EXPECT_FALSE(h.entry(projects).invalidated);

    // A settled write with data replaces the data and abandons nothing but what is idle.
    h.succeed(projects, "fetched");
    h.send(QueryEvent::BeginMutation{std::nullopt, projects});
    // set_data stores the value the write returned, and revalidate asks for a fetch as well; the
    // stored copy is shown while that fetch runs.
    h.send(QueryEvent::SettleMutation{.set_data = true,
                                      .revalidate = true,
                                      .key = projects,
                                      .result = QueryEvent::MutationResult::success(text_value("server copy"))});
    EXPECT_EQ(h.data(projects), "server copy");
    EXPECT_TRUE(h.entry(projects).status.is_fetching()) << "revalidate asks for a fetch afterwards";
}

TEST(QueryMachine, InvalidatePrefixMatchesSegmentsWhateverTheTag) {
    Harness h;
    const QueryKey tagged = key({"projects"}, TypeTag{1, 2});
    const QueryKey child = key({"projects", "acme"}, TypeTag{3, 4});
    const QueryKey unwatched = key({"projects", "old"});
    const QueryKey unrelated = key({"tasks"});
    const QueryKey shorter_text = key({"project"});
    // Each key is answered so that it is idle, and a fetch seen afterwards can only come from the
    // invalidation.
    for (const auto& k : {tagged, child, unrelated, shorter_text}) {
        h.subscribe(k);
        h.succeed(k, "x");
    }
    h.send(QueryEvent::SetData{unwatched, text_value("x")});

    h.send(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
    EXPECT_TRUE(h.entry(tagged).status.is_fetching());
    EXPECT_TRUE(h.entry(child).status.is_fetching());
    EXPECT_FALSE(h.entry(unwatched).status.is_fetching()) << "waits for its next reader";
    EXPECT_TRUE(h.entry(unwatched).invalidated);
    EXPECT_FALSE(h.entry(unrelated).invalidated);
    EXPECT_FALSE(h.entry(shorter_text).invalidated);

    // Its next reader finds it stale although its data is only just stored.
    h.subscribe(unwatched);
    EXPECT_TRUE(h.entry(unwatched).status.is_fetching());

    // Segments of another kind never match, even holding the same number.
    const QueryKey numbered({KeySegment::integer(7)});
    h.subscribe(numbered);
    h.succeed(numbered, "x");
    h.send(QueryEvent::InvalidatePrefix{{KeySegment::unsigned_integer(7)}});
    EXPECT_FALSE(h.entry(numbered).invalidated);
    h.send(QueryEvent::InvalidatePrefix{{}});  // the empty prefix matches every key
    EXPECT_TRUE(h.entry(numbered).status.is_fetching());
}

// The ordered index that prefix invalidation walks must agree with a plain scan of every key,
// whatever the segment kinds, lengths and tags, and after keys are collected and made again.
TEST(QueryMachine, InvalidatePrefixAgreesWithAScanOfEveryKey) {
    Harness h;
    std::mt19937_64 rng(11);
    // The pool holds near misses: the text and the bytes "a", signed and unsigned 1, and -1 beside
    // ~0ULL, which have the same bits as 64-bit numbers. An index that ordered by value without
    // the kind would mix them up.
    const std::vector<KeySegment> pool = {
        KeySegment::text(""),          KeySegment::text("a"),          KeySegment::text("ab"),
        KeySegment::text("b"),         KeySegment::bytes("a"),         KeySegment::integer(-1),
        KeySegment::integer(1),        KeySegment::unsigned_integer(1), KeySegment::boolean(true),
        KeySegment::unsigned_integer(~0ULL)};
    auto random_segments = [&](std::size_t max_length) {
        std::vector<KeySegment> segments;
        // Gives lengths from 0 to max_length, so the empty key and the empty prefix can both turn
        // up.
        const auto length = rng() % (max_length + 1);
        for (std::size_t i = 0; i < length; ++i) segments.push_back(pool[rng() % pool.size()]);
        return segments;
    };
    std::vector<QueryKey> live;
    for (int round = 0; round < 300; ++round) {
        const QueryKey made(random_segments(3), TypeTag{rng() % 2, 0});
        h.send(QueryEvent::SetData{made, text_value("x")});
        // A key may come up twice; SetData then updates the entry that exists, so the key must be
        // listed once for the size check below to hold.
        if (std::find(live.begin(), live.end(), made) == live.end()) live.push_back(made);
        if (rng() % 4 == 0) {  // collect a key: it leaves the index too
            const auto victim = live.begin() + static_cast<std::ptrdiff_t>(rng() % live.size());
            // The clock does not move in this test: a firing with the current generation collects
            // the entry whatever the time. live cannot be empty here, since it holds at least the
            // key just made.
            h.send(QueryEvent::TimerFired{TimerKind::Collect, h.entry(*victim).collect_generation, *victim});
            ASSERT_EQ(h.machine.find(*victim), nullptr);
            live.erase(victim);
        }
        for (const auto& k : live) h.send(QueryEvent::SetData{k, text_value("x")});  // clears the flags

        const auto prefix = random_segments(2);
        // No key here has a subscriber, so a match only sets the flag, and no fetch starts that
        // would clear it again.
        h.send(QueryEvent::InvalidatePrefix{prefix});
        ASSERT_EQ(h.machine.size(), live.size());
        for (const auto& k : live) {
            ASSERT_EQ(h.entry(k).invalidated, k.starts_with(prefix)) << "round " << round << " key " << key_text(k);
        }
    }
}

// Follows a refresh interval of 30 s from 10: armed for 40 with generation 1 on subscribing, then
// armed again for 40 with generation 2 by the answer, which voids the first. The clock stands at
// 10 both times, so only the generation differs.
TEST(QueryMachine, RefreshTimersFollowTheSubscribersThatAskForThem) {
    Harness h;
    const auto plain = h.subscribe(projects);
    const auto refreshing = h.subscribe(projects, QueryOptions{.refresh_interval = Duration::from_secs(30)});
    EXPECT_EQ(h.effects(), (Strings{"refresh projects @40 g1"}));
    h.succeed(projects, "list");
    EXPECT_EQ(h.effects(), (Strings{"refresh projects @40 g2", "publish v2"}));

    // The refreshing subscriber leaves: the timer already armed fires once more and refetches.
    h.send(QueryEvent::Unsubscribe{refreshing, projects});
    EXPECT_TRUE(h.effects().empty());
    h.now = at(40);
    h.send(QueryEvent::TimerFired{TimerKind::Refresh, 2, projects});
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #2", "publish v3 fetching#2"}));
    h.succeed(projects, "list");
    EXPECT_EQ(h.effects(), (Strings{"publish v4"})) << "no further refresh is armed";

    // An old generation does nothing.
    h.send(QueryEvent::TimerFired{TimerKind::Refresh, 1, projects});
    EXPECT_TRUE(h.effects().empty());

    // With no subscribers left, armed refreshes are void.
    h.subscribe(projects, QueryOptions{.refresh_interval = Duration::from_secs(5)});
    const auto generation = h.entry(projects).refresh_generation;
    h.send(QueryEvent::Unsubscribe{plain, projects});
    // With plain gone, the one subscriber left is the newcomer, whose id was not kept when it
    // subscribed.
    h.send(QueryEvent::Unsubscribe{h.entry(projects).subscribers.begin()->first, projects});
    h.send(QueryEvent::TimerFired{TimerKind::Refresh, generation, projects});
    EXPECT_TRUE(h.effects().empty());
}

TEST(QueryMachine, EffectsComeInFixedGroups) {
    Harness h;
    const auto id = h.subscribe(projects, QueryOptions{.refresh_interval = Duration::from_secs(30)});
    h.succeed(projects, "list");
    h.now = at(40);
    h.send(QueryEvent::TimerFired{TimerKind::Refresh, h.entry(projects).refresh_generation, projects});
    // A refresh arms its successor at once, for 40 + 30 = 70, without waiting for the answer to
    // fetch 2.
    EXPECT_EQ(h.effects(), (Strings{"fetch projects #2", "refresh projects @70 g3", "publish v3 fetching#2"}));

    const QueryKey other = key({"other"});
    h.subscribe(other, QueryOptions{.refresh_interval = Duration::from_secs(10)});
    h.send(QueryEvent::Unsubscribe{id, projects});
    // The interval left with its subscriber, so this answer arms a collection for 40 + 300 = 340
    // and no refresh.
    h.succeed(projects, "list");
    // Collection timer before refresh timers before publications.
    EXPECT_EQ(h.effects(), (Strings{"collect projects @340 g2", "publish v4"}));
    h.now = at(50);
    // Invalidating the unwatched key arms its collection anew, for 50 + 300 = 350. For the other
    // key, the invalidation takes number 2 and the new fetch number 3.
    h.send(QueryEvent::InvalidatePrefix{{}});
    const auto effects = h.effects();
    ASSERT_EQ(effects.size(), 4u);
    // Fetch effects first (only the subscribed key fetches; its fetch 1 is abandoned), then
    // the collection of the unwatched key, then one publication per key.
    EXPECT_EQ(effects[0], "fetch other #3");
    EXPECT_EQ(effects[1], "collect projects @350 g3");
    EXPECT_TRUE(effects[2].starts_with("publish") && effects[3].starts_with("publish"));
}

// The text made by each succeed() is a new object even when it is equal, so an unchanged address
// means that the comparator made the entry keep its old one.
TEST(QueryMachine, ComparatorKeepsTheCurrentDataObject) {
    Harness h;
    auto same_text = std::make_shared<const std::function<bool(const ErasedValue&, const ErasedValue&)>>(
        [](const ErasedValue& a, const ErasedValue& b) { return *a.get<std::string>() == *b.get<std::string>(); });
    h.send(QueryEvent::Subscribe{fetcher(), same_text, projects, {}});
    h.succeed(projects, "list");
    const void* first = h.entry(projects).data->address();
    h.send(QueryEvent::Revalidate{projects});
    h.succeed(projects, "list");
    EXPECT_EQ(h.entry(projects).data->address(), first);
    EXPECT_EQ(h.entry(projects).data_seq, 2u) << "the answer still counts as fetch 2";
    h.send(QueryEvent::Revalidate{projects});
    h.succeed(projects, "changed");
    // The new value is made while the entry still holds the old one, so the two cannot share an
    // address.
    EXPECT_NE(h.entry(projects).data->address(), first);
}

// None of these events may create an entry as a side effect: a late answer or timer for a
// collected key must not bring it back.
TEST(QueryMachine, EventsForUnknownKeysChangeNothing) {
    Harness h;
    const QueryKey missing = key({"missing"});
    const QueryEvent events[] = {
        QueryEvent::Unsubscribe{0, missing},
        QueryEvent::Revalidate{missing},
        QueryEvent::FetchSucceeded{0, 1, missing, text_value("x")},
        QueryEvent::FetchFailed{0, 1, missing, text_value("x")},
        QueryEvent::SettleMutation{.key = missing},
        QueryEvent::EndMutation{.key = missing},
        QueryEvent::TimerFired{TimerKind::Collect, 0, missing},
        QueryEvent::TimerFired{TimerKind::Refresh, 0, missing},
    };
    for (const auto& event : events) {
        auto outcome = h.send(event);
        EXPECT_NE(outcome.get<QueryOutcome::Done>(), nullptr);
        EXPECT_TRUE(h.effects().empty());
        EXPECT_EQ(h.machine.size(), 0u);
    }
}

// With the clock 10 s below the largest instant, 60 s more would overflow. A deadline that wrapped
// round would lie in the past and look already due, so no collection is armed at all.
TEST(QueryMachine, DeadlinesThatCannotBeRepresentedArmNoTimer) {
    Harness h;
    h.now = at(INT64_MAX - 10);
    const auto id = h.subscribe(projects, QueryOptions{.cache_time = Duration::from_secs(60)});
    h.succeed(projects, "list");
    h.send(QueryEvent::Unsubscribe{id, projects});
    EXPECT_TRUE(h.effects().empty());
}

// Equal keys must hash alike, but unequal keys may do so too, so no hashes are compared for those.
// The last check shows that segment limits count: "ab" is not "a" followed by "b".
TEST(QueryKeyTest, EqualityAndHashFollowKindsAndValues) {
    const SeededKeyHash hash{42};
    EXPECT_EQ(key({"a", "b"}), key({"a", "b"}));
    EXPECT_EQ(hash(key({"a", "b"})), hash(key({"a", "b"})));
    EXPECT_FALSE(key({"a"}) == key({"a"}, TypeTag{0, 1}));
    EXPECT_FALSE(QueryKey({KeySegment::integer(1)}) == QueryKey({KeySegment::unsigned_integer(1)}));
    EXPECT_FALSE(QueryKey({KeySegment::text("x")}) == QueryKey({KeySegment::bytes("x")}));
    EXPECT_EQ(QueryKey({KeySegment::boolean(true)}), QueryKey({KeySegment::boolean(true)}));
    EXPECT_FALSE(key({"ab"}) == key({"a", "b"}));
}

// gtest runs the call in a child process, which may exit while the tests go on; the exit code and
// the text on stderr are checked from outside.
TEST(ErasedValueTest, WrongTypeStopsTheProgram) {
    const auto value = ErasedValue::make(std::string("x"));
    EXPECT_EXIT((void)value.get<int>(), testing::ExitedWithCode(101), "query-cache internal bug: erased value type mismatch");
}

}  // namespace
