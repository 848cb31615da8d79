// The connection task: server lookup with its back-off, then the session.
#include <deque>

#include <QTest>

#include "realtime/connection.h"
#include "session_harness.h"

using namespace std::chrono_literals;
using realtime::RealtimeCommand;
using realtime::RealtimeEvent;
using realtime_test::settle;
using realtime_test::spin_until;

namespace {

// Replies are handed out from the front, one per lookup. The counter goes on after they run out,
// so it tells how many lookups were made and not how many replies were used.
struct LookupScript {
    std::deque<sdk::Result<sdk::RealtimeGetResult>> replies;
    int calls = 0;
};

// Takes the shared pointer by value so that the coroutine keeps the script alive itself.
QCoro::Task<sdk::Result<sdk::RealtimeGetResult>> scripted_lookup(std::shared_ptr<LookupScript> script) {
    ++script->calls;
    // An exhausted script behaves like a failed connection, which is retried. The back-off test
    // relies on this: it queues four replies but goes through seven waits.
    if (script->replies.empty()) co_return sdk::Error::connection("no scripted reply");
    auto reply = std::move(script->replies.front());
    script->replies.pop_front();
    co_return reply;
}

sdk::Error api_error(std::uint16_t status) { return sdk::Error(sdk::Error::Api{status, "m", {}, nullptr}); }

// One connect() on this thread with a manual clock.
struct ConnectRun {
    std::shared_ptr<LookupScript> script = std::make_shared<LookupScript>();
    std::shared_ptr<realtime::ManualClock> clock = std::make_shared<realtime::ManualClock>();
    // The receiving end goes to connect(); resetting this sender closes the channel and so ends
    // the task.
    realtime::Sender<RealtimeCommand> commands;
    realtime::Receiver<RealtimeEvent> events;
    std::vector<RealtimeEvent> seen;
    QObject context;
    // Set by drive() when connect() has returned. The task itself is not kept, so this flag is how
    // a test learns of the end.
    bool ended = false;

    void start(std::string origin = "http://origin.invalid") {
        auto [command_tx, command_rx] = realtime::make_channel<RealtimeCommand>();
        auto [event_tx, event_rx] = realtime::make_channel<RealtimeEvent>();
        commands = std::move(command_tx);
        events = std::move(event_rx);
        // Takes events until the channel is empty, so one notification may stand for several of
        // them.
        events.set_notify(&context, [this] {
            while (auto e = events.try_recv()) seen.push_back(std::move(*e));
        });
        realtime::ConnectOptions options;
        options.origin = [origin] { return origin; };
        options.clock = clock;
        // Always picks index 0, so that the choice is the same in each run.
        options.session.pick_start = [](std::size_t) { return std::size_t{0}; };
        // A copy of the shared pointer for the lookup, which then does not reach the script
        // through this object.
        auto script_ref = script;
        drive([script_ref] { return scripted_lookup(script_ref); }, std::move(command_rx), std::move(event_tx),
              std::move(options));
    }
    // The arguments come by value because start() returns at the first suspension; the coroutine's
    // frame has to own them from then on. The authorizer is empty, as no test here gets as far as
    // signing a channel.
    QCoro::Task<> drive(realtime::ServerLookup lookup, realtime::pusher::CommandReceiver rx,
                        realtime::pusher::EventSender tx, realtime::ConnectOptions options) {
        co_await realtime::connect(std::move(lookup), realtime::pusher::ChannelAuthorizer(), std::move(tx), std::move(rx), std::move(options));
        ended = true;
    }
    // Time left until the nearest alarm of the manual clock, or nothing when none is set. After
    // the first failed lookup it is 2 s.
    std::optional<realtime::Duration> next_alarm_in() const {
        auto at = clock->next_alarm();
        if (!at) return std::nullopt;
        return std::chrono::duration_cast<realtime::Duration>(*at - clock->now());
    }
    // drive() still writes to ended through this object, so the task is brought to its end before
    // the members are destroyed.
    ~ConnectRun() {
        commands.reset();
        spin_until([this] { return ended; });
    }
};

}  // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Failures other than 401 are retried silently after 2, 4, 8, 16, 32, 60, 60 s.
    void lookup_failures_back_off() {
        ConnectRun run;
        run.script->replies.push_back(sdk::Error::decode("missing field `key`"));
        run.script->replies.push_back(api_error(403));
        run.script->replies.push_back(api_error(500));
        run.script->replies.push_back(sdk::Error::connection("refused"));
        run.start();
        // Doubles from 2 up to 32; the next step would be 64 and is held at 60.
        const std::vector<int> waits = {2, 4, 8, 16, 32, 60, 60};
        for (std::size_t i = 0; i < waits.size(); ++i) {
            QVERIFY(spin_until([&] { return run.script->calls == int(i) + 1; }));
            // Gives the task time to handle the failed reply and set its alarm, which the next
            // line reads.
            settle(10);
            QCOMPARE(run.next_alarm_in(), std::optional<realtime::Duration>(std::chrono::seconds(waits[i])));
            // Stops 1 ms short to show that the lookup does not come early. With i = 2 the wait is
            // 8 s: at 7.999 s there are still three calls, and the last millisecond brings the
            // fourth.
            run.clock->advance(std::chrono::seconds(waits[i]) - 1ms);
            settle(10);
            QCOMPARE(run.script->calls, int(i) + 1);
            run.clock->advance(1ms);
        }
        QVERIFY(!run.ended);
        QVERIFY(run.seen.empty());
    }

    // A 401 ends the task: the event channel closes and no socket id ever comes.
    void unauthorised_lookup_ends_the_task() {
        ConnectRun run;
        run.script->replies.push_back(api_error(401));
        run.start();
        QVERIFY(spin_until([&] { return run.ended; }));
        QVERIFY(run.events.finished());
        QVERIFY(run.seen.empty());
        QCOMPARE(run.script->calls, 1);
        // The receiver is gone with the task, so send() reports that the command was not taken.
        QVERIFY(!run.commands.send(RealtimeCommand::Subscribe{"deploys"}));
    }

    // Letting go of the connection (a new session) ends the lookup loop while it waits.
    void closing_the_commands_ends_the_back_off() {
        ConnectRun run;
        run.script->replies.push_back(api_error(500));
        run.start();
        QVERIFY(spin_until([&] { return run.script->calls == 1; }));
        // The clock is never advanced in this test, so the closed channel alone must break the
        // wait; the alarm cannot fire.
        run.commands.reset();
        QVERIFY(spin_until([&] { return run.ended; }));
        QCOMPARE(run.script->calls, 1);
    }

    void connects_to_the_server_found() {
        test_support::PusherServer server;
        QVERIFY(server.listen());
        ConnectRun run;
        // One failure first, so that the session is shown to start from a retried lookup as well.
        run.script->replies.push_back(sdk::Error::decode("x"));
        run.script->replies.push_back(sdk::RealtimeGetResult{server.key(), std::nullopt});
        // The origin ends in two slashes on purpose: the requested URL must still equal app_url(),
        // so they may not end up in the path.
        run.start("http://127.0.0.1:" + std::to_string(server.port()) + "//");
        QVERIFY(spin_until([&] { return run.script->calls == 1; }));
        // Exactly the first back-off step, which releases the second lookup.
        run.clock->advance(2s);
        QVERIFY(spin_until([&] { return !run.seen.empty(); }));
        QCOMPARE(run.seen.front(), RealtimeEvent(RealtimeEvent::Connected{server.socket_id(1)}));
        QCOMPARE(server.request_urls().front(), server.app_url());
        // The lookup is never repeated, whatever the connection does.
        server.drop_all();
        // The drop adds one event to the Connected one. After another second on the clock two more
        // have come, four in all.
        QVERIFY(spin_until([&] { return run.seen.size() == 2; }));
        run.clock->advance(1s);
        QVERIFY(spin_until([&] { return run.seen.size() == 4; }));
        // One failed lookup and one successful: after the drop the server already found is used
        // again.
        QCOMPARE(run.script->calls, 2);
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "connection_test.moc"
