/*
 * Tests the query client and its snapshot channel in steps that the test controls, without real
 * waiting. Dispatching hands tasks to a fake runtime, run_spawned() starts them, opening a call's
 * gate delivers its answer to the receivers, and advance_to() lets sleeps end. That order matters:
 * a fetch has no gate to open until its task has been run. The channel tests use a sender and its
 * receivers directly, and the last test dispatches from real threads on a runtime that discards
 * its tasks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_runtime.h"
#include "machine_harness.h"

using namespace qc_test;

namespace {

// Only the version is set, as that is what the channel compares when it accepts or refuses a
// snapshot.
QuerySnapshot version(std::uint64_t v) {
    QuerySnapshot snapshot;
    snapshot.version = v;
    return snapshot;
}

const QueryKey projects = key({"projects"});

struct ClientFixture : testing::Test {
    std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
    std::shared_ptr<QueryClient> client = QueryClient::create(QueryConfig{}, runtime);
    ScriptedFetcher fetcher;

    // Moves the receiver out of the outcome and records the id, so subscriber_ids[i] belongs to
    // the i-th call of this helper. The fetch is only queued here; run_spawned() must follow
    // before fetcher.calls holds it.
    SnapshotReceiver subscribe(const QueryKey& k = projects, QueryOptions options = {}) {
        auto outcome = client->dispatch(QueryEvent::Subscribe{fetcher.make(), nullptr, k, options});
        auto receiver = std::move(outcome.get<QueryOutcome::Subscribed>()->receiver);
        subscriber_ids.push_back(outcome.get<QueryOutcome::Subscribed>()->subscriber_id);
        return receiver;
    }
    std::vector<std::uint64_t> subscriber_ids;

    // Ends what a test left waiting, as the program's runtime does when it stops: coroutines
    // left suspended would never be freed.
    ~ClientFixture() override {
        // The client goes first so that the "stopped" answers find no cache to update. Answering
        // then ends the waiting fetches, and stop() ends the sleeping timers.
        client.reset();
        fetcher.answer_waiting(FetchResult::failure(text_value("stopped")));
        runtime->stop();
    }
};

TEST_F(ClientFixture, FetchRunsOnTheRuntimeAndItsAnswerIsPublished) {
    auto receiver = subscribe();
    // The fetch is handed to the runtime, not called during dispatch.
    EXPECT_EQ(runtime->spawned, 1u);
    EXPECT_TRUE(fetcher.calls->empty());
    EXPECT_EQ(receiver.borrow_and_update().status, FetchStatus::fetching(1));

    runtime->run_spawned();
    ASSERT_EQ(fetcher.calls->size(), 1u);
    EXPECT_EQ((*fetcher.calls)[0].key, projects);
    EXPECT_FALSE(receiver.has_changed());

    (*fetcher.calls)[0].gate->open(FetchResult::data(text_value("list")));
    ASSERT_TRUE(receiver.has_changed());
    const auto snapshot = receiver.borrow_and_update();
    EXPECT_EQ(*snapshot.data->get<std::string>(), "list");
    EXPECT_FALSE(snapshot.status.is_fetching());
    // Version 1 announced the fetch and version 2 carries its data.
    EXPECT_EQ(snapshot.version, 2u);

    // A failure is an ordinary value: it reaches readers, the data stays, nothing retries.
    client->dispatch(QueryEvent::Revalidate{projects});
    runtime->run_spawned();
    (*fetcher.calls)[1].gate->open(FetchResult::failure(text_value("offline")));
    const auto failed = receiver.borrow_and_update();
    EXPECT_EQ(*failed.data->get<std::string>(), "list");
    EXPECT_EQ(*failed.error->get<std::string>(), "offline");
    EXPECT_EQ(runtime->queue.size(), 0u);
    EXPECT_EQ(fetcher.calls->size(), 2u);
}

TEST_F(ClientFixture, ADispatchWithoutEffectsSpawnsAndPublishesNothing) {
    auto receiver = subscribe();
    runtime->run_spawned();
    const auto spawned = runtime->spawned;
    // Marks everything so far as seen, so has_changed() below can report only what the next three
    // dispatches publish.
    receiver.borrow_and_update();
    // Joins the fetch already under way instead of starting another. The two dispatches after it
    // name an unknown subscriber and an unknown key, and have no effect either.
    client->dispatch(QueryEvent::Subscribe{fetcher.make(), nullptr, projects, {}});  // fetch outstanding
    client->dispatch(QueryEvent::Unsubscribe{12345, projects});
    client->dispatch(QueryEvent::Revalidate{key({"unknown"})});
    EXPECT_EQ(runtime->spawned, spawned);
    EXPECT_FALSE(receiver.has_changed());
}

TEST_F(ClientFixture, CollectionTimerRemovesTheEntryAndClosesItsChannel) {
    auto receiver = subscribe();
    runtime->run_spawned();
    (*fetcher.calls)[0].gate->open(FetchResult::data(text_value("list")));
    client->dispatch(QueryEvent::Unsubscribe{subscriber_ids[0], projects});
    // The collection timer is itself a spawned task, so it starts sleeping only once it has been
    // run.
    runtime->run_spawned();
    EXPECT_EQ(runtime->sleeping(), 1u);

    // Tests both sides of the deadline: the entry is still there at 309 and gone at 310, so
    // reaching the deadline exactly is enough.
    runtime->advance_to(at(309));
    EXPECT_EQ(client->inspect([](const QueryMachine& m) { return m.size(); }), 1u);
    runtime->advance_to(at(310));
    EXPECT_EQ(client->inspect([](const QueryMachine& m) { return m.size(); }), 0u);
    EXPECT_TRUE(receiver.is_closed());
    // The last snapshot can still be read.
    EXPECT_EQ(*receiver.borrow().data->get<std::string>(), "list");
}

TEST_F(ClientFixture, AnswersAfterTheClientIsGoneAreDropped) {
    auto receiver = subscribe();
    runtime->run_spawned();
    std::weak_ptr<QueryClient> weak = client;
    // The fetch is still suspended at its gate here, so an owning reference inside it would keep
    // the client alive and fail the next check.
    client.reset();
    EXPECT_TRUE(weak.expired()) << "tasks hold only weak references";
    EXPECT_TRUE(receiver.is_closed());

    // Ownership is moved into the answer and only a weak pointer is kept, so its expiry shows that
    // neither the gate nor the ended fetch retained the value.
    auto data = std::make_shared<const std::string>("late");
    std::weak_ptr<const std::string> watch = data;
    (*fetcher.calls)[0].gate->open(FetchResult::data(ErasedValue::of<std::string>(std::move(data))));
    EXPECT_TRUE(watch.expired()) << "nobody keeps the late answer";
    // Still the version published when the fetch started, so the late answer was not published.
    EXPECT_EQ(receiver.borrow().version, 1u);
}

TEST_F(ClientFixture, TimerFiringAfterTheClientIsGoneDoesNothing) {
    subscribe();
    client->dispatch(QueryEvent::Unsubscribe{subscriber_ids[0], projects});
    runtime->run_spawned();
    (*fetcher.calls)[0].gate->open(FetchResult::data(text_value("list")));
    runtime->run_spawned();
    ASSERT_EQ(runtime->sleeping(), 1u);
    client.reset();
    runtime->advance_to(at(1000));  // must not touch the released client
    // One task was the fetch and the other the timer. The count staying at 2 means that the timer
    // spawned nothing when it fired.
    EXPECT_EQ(runtime->spawned, 2u);
}

TEST_F(ClientFixture, ATimerCutShortByTheRuntimesStopFiresNothing) {
    auto receiver = subscribe();
    runtime->run_spawned();
    (*fetcher.calls)[0].gate->open(FetchResult::data(text_value("list")));
    client->dispatch(QueryEvent::Unsubscribe{subscriber_ids[0], projects});
    runtime->run_spawned();
    ASSERT_EQ(runtime->sleeping(), 1u);
    // Taken while the timer sleeps. The check after the stop asks only for fewer owners, so it
    // does not depend on how many others hold the runtime.
    const auto holders = runtime.use_count();

    runtime->stop();
    EXPECT_EQ(runtime->sleeping(), 0u);
    EXPECT_LT(runtime.use_count(), holders) << "the timer's coroutine ended and let the runtime go";
    // The collection timer did not fire: the entry and its channel are still there.
    EXPECT_EQ(client->inspect([](const QueryMachine& m) { return m.size(); }), 1u);
    EXPECT_FALSE(receiver.is_closed());
    // A sleep asked for after the stop does not wait either.
    auto late = runtime->sleep_until(at(5000))();
    EXPECT_TRUE(late.isReady());
}

TEST(SnapshotChannel, KeepsTheNewestVersionAndCoalescesWakeUps) {
    SnapshotSender sender;
    auto receiver = sender.subscribe();
    int wakes = 0;
    // Waiting means that the callback was stored to be called on the next news.
    ASSERT_EQ(receiver.poll_change([&] { ++wakes; }), SnapshotReceiver::Poll::Waiting);

    EXPECT_TRUE(sender.publish_if_newer(version(5)));
    EXPECT_FALSE(sender.publish_if_newer(version(4)));
    // An equal version is refused just like an older one; only a strictly greater version is
    // published.
    EXPECT_FALSE(sender.publish_if_newer(version(5)));
    EXPECT_TRUE(sender.publish_if_newer(version(6)));
    EXPECT_EQ(wakes, 1) << "one waiting receiver is woken once however many publications follow";
    EXPECT_EQ(receiver.poll_change([&] { ++wakes; }), SnapshotReceiver::Poll::Changed);
    // Versions 5 and 6 were both unread, yet a single read takes the newest and leaves nothing
    // pending.
    EXPECT_EQ(receiver.borrow_and_update().version, 6u);
    EXPECT_FALSE(receiver.has_changed());

    auto second = sender.subscribe();
    EXPECT_FALSE(second.has_changed()) << "a new receiver has seen the current snapshot";
    EXPECT_EQ(sender.receiver_count(), 2u);
    second.reset();
    EXPECT_EQ(sender.receiver_count(), 1u);

    // A cancelled waker is never called.
    ASSERT_EQ(receiver.poll_change([&] { wakes += 100; }), SnapshotReceiver::Poll::Waiting);
    receiver.cancel_wait();
    sender.publish_if_newer(version(7));
    // Had the cancelled callback run, the count would be 101.
    EXPECT_EQ(wakes, 1);
}

TEST(SnapshotChannel, ClosingWakesWaitersAfterTheLastNews) {
    auto sender = std::make_unique<SnapshotSender>();
    auto receiver = sender->subscribe();
    bool woken = false;
    ASSERT_EQ(receiver.poll_change([&] { woken = true; }), SnapshotReceiver::Poll::Waiting);
    sender->publish_if_newer(version(1));
    // The sender is held by pointer so that it can be destroyed here, which closes the channel
    // while the receiver lives on.
    sender.reset();
    EXPECT_TRUE(woken);
    EXPECT_EQ(receiver.poll_change([] {}), SnapshotReceiver::Poll::Changed) << "news before closed";
    // The unread snapshot has to be taken first; until then a poll reports Changed although the
    // sender is gone.
    receiver.borrow_and_update();
    EXPECT_EQ(receiver.poll_change([] {}), SnapshotReceiver::Poll::Closed);
}

// Dispatches from several threads are each one atomic step: the counts add up and every
// receiver's versions only grow.
TEST(QueryClientThreads, ConcurrentDispatchesKeepTheBooksStraight) {
    // Discards every task, so no fetch answers and no collection timer runs, and the dispatches
    // alone change the cache. The counter is atomic because spawn() is reached from several
    // threads.
    struct NullRuntime final : QueryRuntime {
        std::atomic<std::size_t> spawned{0};
        Instant now() override { return Instant{10, 0}; }
        void spawn(LazyTask) override { ++spawned; }
        LazyTask sleep_until(Instant) override { return [] () -> QCoro::Task<> { co_return; }; }
    };
    auto runtime = std::make_shared<NullRuntime>();
    auto client = QueryClient::create(QueryConfig{}, runtime);
    auto f = fetcher();
    std::atomic<bool> versions_grow{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                auto outcome = client->dispatch(QueryEvent::Subscribe{f, nullptr, projects, {}});
                auto* s = outcome.get<QueryOutcome::Subscribed>();
                const auto before = s->receiver.borrow().version;
                client->dispatch(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
                // Other threads may publish between the two reads, but that only raises the
                // version further. An equal or lower number means that this thread's invalidation
                // was not published or that versions went backwards.
                if (s->receiver.borrow().version <= before) versions_grow = false;
                client->dispatch(QueryEvent::Unsubscribe{s->subscriber_id, projects});
                // The id is already gone, so this must change nothing. If it lowered the count
                // again, it would take away another thread's subscriber.
                client->dispatch(QueryEvent::Unsubscribe{s->subscriber_id, projects});  // repeated
                if (t == 0) client->dispatch(QueryEvent::SetData{key({"other"}), text_value("x")});
            }
        });
    }
    // All threads must finish first, since they use these locals by reference and the totals are
    // final only then.
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(versions_grow);
    client->inspect([](const QueryMachine& m) {
        // 4 threads with 500 rounds each make 2000 subscriptions and as many effective removals,
        // so 0 remain. The entry itself still exists, because the runtime discarded the timers
        // that would collect it.
        EXPECT_EQ(m.find(projects)->subscriber_count, 0u);
        EXPECT_TRUE(m.find(projects)->subscribers.empty());
    });
}

}  // namespace
