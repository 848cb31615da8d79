/*
 * Drives query subscriptions end to end against a real background thread, with the test thread
 * acting both as the UI and as the remote side. A subscription starts a fetch, the fetch parks in
 * RemoteFetch until the test answers it by index, and the result goes through the cache to the
 * handle or bound entity that the test reads. Entity notifications need the test thread's event
 * loop, so tests wait with the QTRY macros or qWait rather than checking straight after an answer.
 * Indexes follow the order in which calls began, so a test first waits for count() to pass the
 * index it answers.
 */
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

#include <qcoro/qcorotask.h>

#include "query_cache/binding.h"
#include "query_cache/ui_runtime.h"

using namespace query_cache;
using namespace std::chrono_literals;

namespace {

using Names = std::vector<std::string>;
struct Failure {
    std::string text;
};
using State = QueryState<Names, Failure>;
using Result = TypedResult<Names, Failure>;

// A fetcher whose calls (on the cache's background thread) wait until the test answers them
// from the test thread.
class RemoteFetch {
public:
    // The lambda owns the shared record and the executor, so a fetch can outlive this RemoteFetch.
    // Every run registers a Call of its own and polls it; the key segments are ignored.
    TypedFetcher<Names, Failure> make() {
        return [shared = shared_, executor = BackgroundExecutor::shared()](std::vector<KeySegment>) -> QCoro::Task<Result> {
            // Captures live in the lambda object, while locals live in the coroutine frame.
            // Without these copies, resuming after the fetcher was destroyed would read freed
            // captures.
            auto state = shared;  // copied before the first suspension
            auto runner = executor;
            auto call = std::make_shared<Call>();
            {
                // Both vectors grow under one lock, so an index names the same call in each, and
                // thread_of() can be used as soon as count() has passed that index.
                std::lock_guard lock(state->lock);
                state->calls.push_back(call);
                state->threads.push_back(QThread::currentThread());
            }
            for (;;) {
                {
                    // This scope ends before the co_await below. A mutex held across the
                    // suspension would block answer(), which is the very call this loop waits for.
                    std::lock_guard lock(call->lock);
                    // Checked before the stop, so an answer already given still wins when the
                    // executor is stopping.
                    if (call->answer) co_return *call->answer;
                }
                // The executor's own sleep, which its stop ends: a call never answered then
                // ends too, instead of staying suspended for good.
                if (runner->stopping()) co_return Result(Failure{"stopped"});
                BackgroundExecutor::Sleep pause(*runner, 2ms);
                co_await pause;
            }
        };
    }
    // Counts calls that have begun, whether or not they were answered.
    int count() const {
        std::lock_guard lock(shared_->lock);
        return static_cast<int>(shared_->calls.size());
    }
    // The index must be below count(), since at() throws otherwise. The two locks are taken one
    // after the other, never nested, so answering one call does not hold up the registration of
    // others.
    void answer(int index, Result result) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(shared_->lock);
            call = shared_->calls.at(index);
        }
        std::lock_guard lock(call->lock);
        call->answer = std::move(result);
    }
    QThread* thread_of(int index) const {
        std::lock_guard lock(shared_->lock);
        return shared_->threads.at(index);
    }

private:
    // Owned jointly by the waiting coroutine and the list of calls. The optional stays empty until
    // the test answers.
    struct Call {
        std::mutex lock;
        std::optional<Result> answer;
    };
    struct Shared {
        mutable std::mutex lock;
        std::vector<std::shared_ptr<Call>> calls;
        std::vector<QThread*> threads;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Names the entry that subscribing to "projects" with these types creates, so tests can inspect it
// or overwrite it with SetData.
const QueryKey& projects_key() {
    static const QueryKey key = typed_key<Names, Failure>("projects");
    return key;
}

// Gives 0 both for an entry without subscribers and for a missing entry, so a 0 alone does not
// show that the entry was removed.
std::uint64_t subscriber_count(const std::shared_ptr<QueryClient>& client) {
    return client->inspect([](const QueryMachine& m) {
        const auto* entry = m.find(projects_key());
        return entry ? entry->subscriber_count : 0;
    });
}

// Expects a stored list to have at least one name, because front() on an empty vector is
// undefined. A missing entry or missing data just gives false, which lets callers poll.
bool cache_holds(const std::shared_ptr<QueryClient>& client, const std::string& first) {
    return client->inspect([&](const QueryMachine& m) {
        const auto* entry = m.find(projects_key());
        return entry && entry->data && entry->data->get<Names>()->front() == first;
    });
}

std::string first_name(const State& state) { return state.data && !state.data->empty() ? state.data->front() : "<none>"; }

// Awaits changes of a handle until its channel closes, counting them.
QCoro::Task<> watch(QueryHandle<Names, Failure>* handle, std::atomic<int>* changes, std::atomic<bool>* closed) {
    // The three raw pointers are used after each suspension, so their targets must outlive the
    // loop. The caller ensures this by waiting for closed before its locals go out of scope.
    for (;;) {
        const bool more = co_await handle->changed();
        if (!more) break;
        ++*changes;
    }
    *closed = true;
}

}  // namespace

// Each slot is one test with its own runtime or client, so the background executor is the only
// thing they have in common.
class QueryBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sleep_with_a_past_deadline_completes_on_first_run() {
        UiRuntime runtime(BackgroundExecutor::shared());
        // The trailing parentheses run the lazy task. No event loop turn follows, so being ready
        // on the next line means that it never suspended.
        auto task = runtime.sleep_until(Instant{0, 0})();
        QVERIFY(task.isReady());
    }

    void sleep_waits_only_for_the_time_left_at_its_first_run() {
        UiRuntime runtime(BackgroundExecutor::shared());
        const Instant deadline = *runtime.now().checked_add(Duration::from_millis(400));
        auto lazy = runtime.sleep_until(deadline);
        // Separates creation from first run. About 250 of the 400 ms are gone when the task
        // starts, so roughly 150 ms should remain; a sleep that counted 400 ms from its first run
        // would exceed the 350 ms bound below.
        QThread::msleep(250);  // made well before it first runs
        const Instant first_run = runtime.now();
        bool done = false;
        Instant finished;
        auto task = lazy().then([&] {
            finished = runtime.now();
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
        QVERIFY(finished >= deadline);
        QVERIFY2(finished.saturating_since(first_run) < Duration::from_millis(350), "waited the whole 400 ms again");
    }

    void clients_share_the_executor_and_nothing_else() {
        auto a = QueryClient::new_for_ui();
        auto b = QueryClient::new_for_ui();
        auto* ra = dynamic_cast<UiRuntime*>(a->runtime().get());
        auto* rb = dynamic_cast<UiRuntime*>(b->runtime().get());
        QVERIFY(ra && rb && ra != rb);
        QCOMPARE(ra->executor(), rb->executor());
        QCOMPARE(a->config(), default_query_config());
        RemoteFetch fetch;
        // The fetch is left unanswered, as subscribing alone raises the count. The handle must
        // stay in scope, because dropping it would unsubscribe.
        auto handle = subscribe<Names, Failure>(a, "projects", fetch.make(), default_query_config());
        QCOMPARE(subscriber_count(a), 1u);
        QCOMPARE(subscriber_count(b), 0u);
    }

    void first_state_is_loading_then_the_list() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                           .bind_entity(client);
        // Read before the event loop has turned, so the loading state has to come from the
        // subscription itself and not from a later notification.
        const State& first = binding.state();
        QVERIFY(first.is_loading && first.is_fetching && !first.data && !first.error);
        QVERIFY(binding.entity()->is_loading());

        QTRY_COMPARE(fetch.count(), 1);
        QVERIFY(fetch.thread_of(0) != QThread::currentThread());
        QCOMPARE(fetch.thread_of(0)->objectName(), QStringLiteral("vuro-query"));
        fetch.answer(0, Names{"alpha", "beta"});
        QTRY_VERIFY(binding.state().data != nullptr);
        QCOMPARE(*binding.state().data, (Names{"alpha", "beta"}));
        QVERIFY(!binding.state().is_loading && !binding.state().is_fetching && !binding.state().error);
        QVERIFY(binding.state().updated_at.has_value());
    }

    // is_loading means fetching with no list to show, while is_fetching covers a refetch behind an
    // existing list as well. Four answers walk through this: a failure with no list, "alpha", a
    // failure that keeps "alpha", then "gamma", which clears the error.
    void failures_keep_the_list_and_success_clears_the_error() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                           .bind_entity(client);
        auto refetch = [&] { client->dispatch(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}}); };

        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Failure{"offline"});
        QTRY_VERIFY(binding.state().error != nullptr);
        QCOMPARE(binding.state().error->text, std::string("offline"));
        QVERIFY(!binding.state().data && !binding.state().is_loading && !binding.state().is_fetching);

        refetch();
        QTRY_COMPARE(fetch.count(), 2);
        // The first fetch failed and left no list, so this refetch counts as loading. The next one
        // runs with "alpha" held and shows only is_fetching.
        QTRY_VERIFY(binding.state().is_loading);
        fetch.answer(1, Names{"alpha"});
        QTRY_VERIFY(binding.state().data != nullptr);
        QVERIFY(!binding.state().error);

        refetch();
        QTRY_COMPARE(fetch.count(), 3);
        QTRY_VERIFY(binding.state().is_fetching && !binding.state().is_loading);
        fetch.answer(2, Failure{"500"});
        QTRY_VERIFY(binding.state().error != nullptr);
        QCOMPARE(first_name(binding.state()), std::string("alpha"));

        refetch();
        QTRY_COMPARE(fetch.count(), 4);
        fetch.answer(3, Names{"gamma"});
        QTRY_COMPARE(first_name(binding.state()), std::string("gamma"));
        QVERIFY(!binding.state().error);
    }

    void invalidation_during_a_fetch_ignores_the_late_answer() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                           .bind_entity(client);
        QTRY_COMPARE(fetch.count(), 1);
        // Call 0 is still open here, so a second call starts beside it and only the answer to call
        // 1 may reach the state.
        client->dispatch(QueryEvent::InvalidatePrefix{{KeySegment::text("projects")}});
        QTRY_COMPARE(fetch.count(), 2);
        fetch.answer(0, Names{"stale"});
        // The expected outcome is that nothing changes, so there is no condition to poll. The wait
        // gives the late answer time to pass the 2 ms polling loop and the event loop.
        QTest::qWait(50);
        QVERIFY(binding.state().is_fetching);
        QVERIFY(!binding.state().data);
        fetch.answer(1, Names{"fresh"});
        QTRY_COMPARE(first_name(binding.state()), std::string("fresh"));
        QTest::qWait(30);
        QCOMPARE(first_name(binding.state()), std::string("fresh"));
    }

    void reading_twice_gives_the_same_shared_list() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto handle = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config());
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_VERIFY(handle.state().data != nullptr);
        const State a = handle.state();
        const State b = handle.state();
        QVERIFY(a == b);
        // Comparing addresses shows that both reads share one list instead of holding equal
        // copies.
        QCOMPARE(a.data.get(), b.data.get());
    }

    void publications_while_the_ui_is_busy_arrive_as_one_update() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                           .bind_entity(client);
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_VERIFY(binding.state().data != nullptr);

        // Attached after "alpha" has arrived, so the count below starts with the writer's
        // publications.
        QSignalSpy spy(binding.entity().get(), &QueryEntityBase::changed);
        std::thread writer([&] {  // two publications before the UI thread runs again
            client->dispatch(QueryEvent::SetData{projects_key(), ErasedValue::make(Names{"one"})});
            client->dispatch(QueryEvent::SetData{projects_key(), ErasedValue::make(Names{"two"})});
        });
        // join() blocks this thread without running its event loop, so both publications are in
        // before either can be delivered. The count is therefore still 0, then becomes 1 with
        // "two", and "one" is never signalled.
        writer.join();
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 1);
        // A second, separate notification would show up during this wait.
        QTest::qWait(30);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(first_name(binding.state()), std::string("two"));
    }

    void dropping_the_binding_unsubscribes_and_stops_forwarding() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        std::optional binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                                    .bind_entity(client);
        auto entity = binding->entity();  // kept by the test after the binding goes
        QSignalSpy spy(entity.get(), &QueryEntityBase::changed);
        // The fetch must have begun before the binding is dropped, since call 0 is answered
        // afterwards.
        QTRY_COMPARE(fetch.count(), 1);
        QCOMPARE(subscriber_count(client), 1u);

        binding.reset();
        QCOMPARE(subscriber_count(client), 0u);
        fetch.answer(0, Names{"alpha"});
        QTRY_VERIFY(cache_holds(client, "alpha"));  // the fetch still completes in the cache
        client->dispatch(QueryEvent::SetData{projects_key(), ErasedValue::make(Names{"beta"})});
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
        // The entity is frozen as it was when the binding went: loading and without a list,
        // although the cache has moved on to "alpha" and then "beta".
        QVERIFY(entity->state().is_loading);
        QVERIFY(!entity->state().data);
    }

    void the_binding_can_be_dropped_from_its_own_notification() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        std::optional binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                                    .bind_entity(client);
        auto entity = binding->entity();
        int notified = 0;
        // The test's own entity pointer keeps the sender alive while its signal is still being
        // emitted, even though the slot destroys the binding.
        QObject::connect(entity.get(), &QueryEntityBase::changed, entity.get(), [&] {
            ++notified;
            binding.reset();  // a view that goes away when the list arrives
        });
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_COMPARE(notified, 1);
        QCOMPARE(subscriber_count(client), 0u);
        client->dispatch(QueryEvent::SetData{projects_key(), ErasedValue::make(Names{"beta"})});
        QTest::qWait(30);
        QCOMPARE(notified, 1);
        // The state was updated before the signal went out, so "alpha" stays readable, while the
        // later "beta" no longer arrives.
        QCOMPARE(first_name(entity->state()), std::string("alpha"));
    }

    void releasing_the_client_ends_forwarding_and_keeps_the_last_state() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto binding = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config())
                           .bind_entity(client);
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_VERIFY(binding.state().data != nullptr);
        QVERIFY(binding.is_forwarding());

        // Releases the test's reference. The empty client() below shows that the binding did not
        // keep the client alive.
        client.reset();
        QTRY_VERIFY(!binding.is_forwarding());
        QVERIFY(!binding.client());
        QCOMPARE(first_name(binding.state()), std::string("alpha"));
    }

    void a_handle_awaits_changes_until_its_channel_closes() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        auto handle = subscribe<Names, Failure>(client, "projects", fetch.make(), default_query_config());
        std::atomic<int> changes{0};
        std::atomic<bool> closed{false};
        // The task starts at once and runs up to its first real wait, so the change already
        // pending is counted before this call returns.
        auto task = watch(&handle, &changes, &closed);
        QCOMPARE(changes.load(), 1);  // the publication of the first fetch counted at once
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_COMPARE(changes.load(), 2);
        QVERIFY(!closed);
        client.reset();
        QTRY_VERIFY(closed.load());
        // Closing ends the loop without being counted: one change for the fetch starting and one
        // for its data make 2.
        QCOMPARE(changes.load(), 2);
    }

    void unwatched_entries_are_collected_on_the_executor_clock() {
        auto client = QueryClient::new_for_ui();
        RemoteFetch fetch;
        QueryOptions options = default_query_config();
        options.cache_time = Duration::from_millis(150);
        std::optional handle = subscribe<Names, Failure>(client, "projects", fetch.make(), options);
        QTRY_COMPARE(fetch.count(), 1);
        fetch.answer(0, Names{"alpha"});
        QTRY_VERIFY(cache_holds(client, "alpha"));
        handle.reset();
        // Dropping the last handle does not remove the entry at once; it stays until the 150 ms
        // cache time has run out on the real clock.
        QCOMPARE(client->inspect([](const QueryMachine& m) { return m.size(); }), 1u);
        QTRY_COMPARE_WITH_TIMEOUT(client->inspect([](const QueryMachine& m) { return m.size(); }), 0u, 3000);
    }
};

// Creates a QCoreApplication, which provides the event loop without needing a display. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(QueryBindingTest)
#include "binding_test.moc"
