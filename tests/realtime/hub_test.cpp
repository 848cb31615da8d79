// The Realtime hub end to end: ApiClient lookup and channel signing against a scripted HTTP
// server, the session on a network thread against the local protocol server, and the events
// back on the UI thread.
#include <QTest>
#include <QThread>

#include <atomic>

#include "realtime/channels.h"
#include "realtime/hub.h"
#include "kit/globals.h"
#include "sdk/api_client.h"
#include "session_harness.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using realtime::Realtime;
using realtime::RealtimeEvent;
using realtime_test::settle;
using realtime_test::spin_until;
using test_support::HttpServer;
using test_support::PusherServer;
using test_support::Reply;

namespace {

// The service: GET /realtime names the protocol server for the tokens it knows; POST
// /api/broadcasting/auth signs for them.
void serve(HttpServer& http, const PusherServer& pusher, std::set<std::string> good_tokens) {
    // The key and origin are copied into the handler, while the protocol server is captured by
    // reference and has to stay alive as long as requests can come in. The copies are taken at
    // this call, so the server must be listening before serve() runs.
    const auto key = pusher.key();
    const auto origin = pusher.origin() + "/";
    http.set_handler([&pusher, key, origin, good_tokens](const test_support::RecordedRequest& request) {
        const auto auth = request.header("authorization").value_or("").toStdString();
        // "Bearer " is seven characters, so "Bearer good" gives "good". A missing header or one of
        // seven characters or fewer gives an empty token, which is in none of the sets passed here
        // and so gets the 401.
        const auto token = auth.size() > 7 ? auth.substr(7) : std::string();
        if (!good_tokens.contains(token)) return Reply::json(401, R"({"message":"Unauthenticated."})");
        if (request.path == "/api/v1/realtime") {
            return Reply::json(200, QByteArray::fromStdString(sdk::Json{{"key", key}, {"url", origin}}.dump()));
        }
        if (request.method == "POST" && request.path == "/api/broadcasting/auth") {
            const auto body = sdk::Json::parse(request.body.toStdString(), nullptr, false);
            // The member signed for is derived from the token: "good" joins presence channels as
            // "u-good", "new" as "u-new".
            const auto reply = pusher.auth_reply(body.value("socket_id", ""), body.value("channel_name", ""), "u-" + token);
            return Reply::json(200, QByteArray::fromStdString(reply.dump()));
        }
        return Reply::json(404, "{}");
    });
}

// An event together with the state around it at the moment of delivery. The socket id has to be
// copied here because the client's value changes later, so reading it after the fact would not
// show whether it was set before the receiver ran.
struct Seen {
    RealtimeEvent event;
    std::optional<std::string> socket_id;  // the API client's, when the receiver got the event
    bool on_ui_thread = false;
};

// Everything one hub test needs. The hub and the list of seen events stay on the test's thread,
// which plays the UI thread; the connection tasks run on the network thread through the worker
// object. Time is a manual clock, so a reconnection happens only when a test advances it.
class Rig {
public:
    Rig() {
        QVERIFY(pusher.listen());
        network.setObjectName("test-network");
        network.start();
        // Calls queued on the worker run in the thread it belongs to, which is how the spawn
        // function below gets its tasks onto the network thread.
        worker.moveToThread(&network);
        api = sdk::ApiClient::create(http.origin_std() + "/api/v1");
        api->set_token("good");
        serve(http, pusher, {"good", "new"});
        Realtime::Options options;
        options.clock = clock;
        options.spawn = [this](std::function<QCoro::Task<>()> make) {
            // Raised before the call is queued, not when the task starts. A task still waiting in
            // the network thread's queue is thus counted already, and the destructor cannot see
            // zero too early.
            ++tasks_running;
            QMetaObject::invokeMethod(&worker, [this, make] { run_counted(make, tasks_running); },
                                      Qt::QueuedConnection);
        };
        hub = std::make_unique<Realtime>(options);
        // The receiver runs for each event and records the socket id of the client passed to use()
        // last. After a sign-out there is no client, so nullopt is recorded.
        QObject::connect(hub.get(), &Realtime::event, hub.get(), [this](const RealtimeEvent& e) {
            seen.push_back({e, current_api ? current_api->socket_id() : std::nullopt,
                            QThread::currentThread() == QCoreApplication::instance()->thread()});
        });
    }
    // The order matters: dropping the hub lets the connection go, the tasks then need the network
    // thread's event loop to run to their end, and only after that may the thread quit. Quitting
    // first would leave the coroutines suspended and the counter above zero.
    ~Rig() {
        hub.reset();
        // The connection tasks notice that they were let go, and end.
        QVERIFY(spin_until([this] { return tasks_running == 0; }));
        network.quit();
        network.wait();
    }
    // current_api is set before the hub is told, so an event delivered during set_session() is
    // already recorded against the new client. A null client means signed out.
    void use(std::shared_ptr<sdk::ApiClient> client) {
        current_api = client;
        hub->set_session(std::move(client));
    }
    template <class T>
    std::size_t count() const {
        return std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.event.is<T>(); });
    }
    // The number is a total since the rig was built, not since this call: wait_for<Connected>(2)
    // waits for the second connection and returns at once if it has already been seen.
    template <class T>
    bool wait_for(std::size_t n = 1) {
        return spin_until([&] { return count<T>() >= n; });
    }
    std::size_t frames(const std::string& event) const { return pusher.received(event).size(); }

    // Members are destroyed in reverse order, so the HTTP server, whose handler refers to the
    // protocol server, goes before it.
    PusherServer pusher;
    HttpServer http;
    QThread network;
    QObject worker;
    std::shared_ptr<realtime::ManualClock> clock = std::make_shared<realtime::ManualClock>();
    std::shared_ptr<sdk::ApiClient> api;
    std::shared_ptr<sdk::ApiClient> current_api;
    std::unique_ptr<Realtime> hub;
    std::vector<Seen> seen;
    // Atomic because it is raised on the thread that calls spawn and lowered on the network
    // thread.
    std::atomic_int tasks_running = 0;  // connection tasks started and not yet ended

private:
    // The function is taken by value so that the coroutine frame owns a copy: the queued lambda is
    // gone once it returns, while a task made from a lambda coroutine still reaches its captures
    // through that function object. The counter is a reference into the rig, whose destructor
    // waits for it to reach zero.
    static QCoro::Task<> run_counted(std::function<QCoro::Task<>()> make, std::atomic_int& running) {
        auto task = make();
        co_await std::move(task);
        --running;
    }
};

}  // namespace

// Apart from the global hub test, each test builds its own Rig, so connection numbers start at 1
// and the frame counts begin at zero every time.
class HubTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joins_and_leaves_are_counted() {
        Rig rig;
        rig.use(rig.api);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
        auto& hub = *rig.hub;
        hub.subscribe("deploys");
        hub.subscribe("deploys");
        QVERIFY(spin_until([&] { return rig.frames("pusher:subscribe") == 1; }));
        QCOMPARE(hub.channels().at("deploys"), 2u);
        hub.unsubscribe("deploys");
        // One of two joins is left, so the count goes from 2 to 1 and no frame may go out. Nothing
        // signals an absence, so the test gives a wrong frame time to arrive.
        settle();
        QCOMPARE(rig.frames("pusher:unsubscribe"), 0u);
        hub.unsubscribe("deploys");
        QVERIFY(spin_until([&] { return rig.frames("pusher:unsubscribe") == 1; }));
        QVERIFY(hub.channels().empty());
        hub.unsubscribe("deploys");  // left as often as joined: nothing more
        hub.unsubscribe("never-joined");
        hub.subscribe("deploys");
        // The new subscribe frame doubles as a marker: commands go out in order, so a frame caused
        // by the two surplus leaves above would have arrived before it. The unsubscribe count can
        // then be checked without another pause.
        QVERIFY(spin_until([&] { return rig.frames("pusher:subscribe") == 2; }));
        QCOMPARE(rig.frames("pusher:unsubscribe"), 1u);
        // Names are compared byte for byte: a leading zero makes another channel.
        hub.subscribe("presence-projects.1");
        hub.subscribe("presence-projects.01");
        QVERIFY(spin_until([&] { return rig.frames("pusher:subscribe") == 4; }));
        QCOMPARE(hub.channels(), (std::map<std::string, std::uint64_t>{
                                     {"deploys", 1}, {"presence-projects.01", 1}, {"presence-projects.1", 1}}));
        QCOMPARE(rig.pusher.subscriptions(1), (std::set<std::string>{"deploys", "presence-projects.01", "presence-projects.1"}));
    }

    // Every event reaches the receivers on the UI thread, after the API client's socket id
    // has been set or cleared.
    void events_arrive_on_the_ui_thread_with_the_socket_id() {
        Rig rig;
        rig.use(rig.api);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
        const auto socket_id = rig.pusher.socket_id(1);
        QCOMPARE(rig.seen.front().event, RealtimeEvent(RealtimeEvent::Connected{socket_id}));
        QCOMPARE(rig.seen.front().socket_id, std::optional<std::string>(socket_id));

        rig.hub->subscribe("private-users.7");
        QVERIFY(rig.wait_for<RealtimeEvent::Members>());
        // Signed through the service with the session's token.
        const auto requests = rig.http.requests();
        // The lookup is a GET and is recorded in the same list, so the signing request is found by
        // its method.
        const auto sign = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "POST"; });
        QVERIFY(sign != requests.end());
        QCOMPARE(sign->header("authorization").value_or(""), QByteArray("Bearer good"));
        QCOMPARE(sign->body.toStdString(), sdk::Json({{"socket_id", socket_id}, {"channel_name", "private-users.7"}}).dump());

        rig.pusher.trigger("private-users.7", "Illuminate\\Notifications\\Events\\BroadcastNotificationCreated",
                           sdk::Json{{"id", "n1"}});
        // A channel nobody joined is re-emitted all the same.
        rig.pusher.send_raw(1, R"({"event":"TaskUpdated","channel":"presence-projects.9","data":"{}"})");
        // Two messages are expected: the notification on the joined channel and the raw frame on
        // the channel that was not joined. Receiving the latter must not create a join, which the
        // next check shows.
        QVERIFY(rig.wait_for<RealtimeEvent::Message>(2));
        QCOMPARE(rig.hub->channels().count("presence-projects.9"), 0u);

        rig.pusher.drop_all();
        QVERIFY(rig.wait_for<RealtimeEvent::Disconnected>());
        // The snapshot shows that the id was already cleared when the receiver got Disconnected,
        // not merely some time later.
        QCOMPARE(rig.seen.back().socket_id, std::nullopt);
        QCOMPARE(rig.api->socket_id(), std::nullopt);

        // The reconnection confirms the channel again and says so.
        rig.clock->advance(1s);
        QVERIFY(rig.wait_for<RealtimeEvent::Resynced>());
        QCOMPARE(rig.api->socket_id(), std::optional<std::string>(rig.pusher.socket_id(2)));
        QVERIFY(std::all_of(rig.seen.begin(), rig.seen.end(), [](const Seen& s) { return s.on_ui_thread; }));
    }

    void client_events_go_to_joined_channels_only() {
        Rig rig;
        rig.use(rig.api);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
        // Not joined yet, so this trigger must be dropped and not kept for the join that follows.
        // The single frame that arrives carries "task_id", which tells it apart as the second
        // trigger.
        rig.hub->trigger("presence-projects.1", "presence", sdk::Json{{"status", "active"}});
        rig.hub->subscribe("presence-projects.1");
        rig.hub->trigger("presence-projects.1", "presence", sdk::Json{{"task_id", "t"}, {"status", "away"}});
        QVERIFY(spin_until([&] { return rig.frames("client-presence") == 1; }));
        settle();
        QCOMPARE(rig.frames("client-presence"), 1u);
        QCOMPARE(rig.pusher.received("client-presence").front().frame.dump(),
                 R"({"event":"client-presence","channel":"presence-projects.1","data":{"task_id":"t","status":"away"}})");
    }

    // A refused lookup ends the connection for that session; a new sign-in starts a new one
    // that subscribes what was joined meanwhile.
    void a_new_session_after_a_refused_lookup_connects_again() {
        Rig rig;
        auto stale = sdk::ApiClient::create(rig.http.origin_std() + "/api/v1");
        stale->set_token("expired");
        rig.use(stale);
        QVERIFY(spin_until([&] { return !rig.hub->connection_alive(); }));
        // Joining without a live connection is still counted, and the next session's connection
        // subscribes it. No protocol connection may come of it here, because the lookup was
        // answered with 401.
        rig.hub->subscribe("deploys");
        settle();
        QCOMPARE(rig.pusher.connections_accepted(), 0);
        QCOMPARE(stale->socket_id(), std::nullopt);
        // The same session again does not knock again.
        rig.use(stale);
        settle();
        QCOMPARE(rig.http.request_count(), 1);

        auto fresh = sdk::ApiClient::create(rig.http.origin_std() + "/api/v1");
        fresh->set_token("new");
        rig.use(fresh);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
        QVERIFY(spin_until([&] { return rig.pusher.subscriptions(1).contains("deploys"); }));
        QCOMPARE(fresh->socket_id(), std::optional<std::string>(rig.pusher.socket_id(1)));
    }

    // Qt Test runs private slots in the order of their declarations, so these two run at this
    // point although their bodies stand after the class.
    void joins_held_by_models();
    void global_hub_on_the_network_runtime();

    void sign_out_and_a_new_token_replace_the_connection() {
        Rig rig;
        rig.use(rig.api);
        rig.use(rig.api);  // the same session keeps its connection
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
        rig.hub->subscribe("deploys");
        QVERIFY(spin_until([&] { return rig.pusher.subscriptions(1).contains("deploys"); }));
        QCOMPARE(rig.pusher.connections_accepted(), 1);

        rig.use(nullptr);  // signed out
        QVERIFY(rig.wait_for<RealtimeEvent::Disconnected>());
        QCOMPARE(rig.api->socket_id(), std::nullopt);
        QVERIFY(spin_until([&] { return rig.pusher.open_connections() == 0; }));
        QCOMPARE(rig.hub->channels().at("deploys"), 1u);  // joins outlive the session

        rig.api->set_token("new");  // signed in again on the same client
        rig.use(rig.api);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>(2));
        QVERIFY(spin_until([&] { return rig.pusher.subscriptions(2).contains("deploys"); }));
        // The client object is unchanged and there was no sign-out in between, so a session is
        // told apart by its token as well as by its client. The old connection has to close: three
        // were accepted, one is open.
        rig.api->set_token("good");  // another token: another connection
        rig.use(rig.api);
        QVERIFY(rig.wait_for<RealtimeEvent::Connected>(3));
        QVERIFY(spin_until([&] { return rig.pusher.open_connections() == 1; }));
        QCOMPARE(rig.pusher.connections_accepted(), 3);
        // Each connection here was the first of a new session, and Resynced belongs to
        // reconnections within one session.
        QCOMPARE(rig.count<RealtimeEvent::Resynced>(), 0u);
    }
};

// Two models holding the same task channel: one Subscribe, and one Unsubscribe once both
// have gone.
void HubTest::joins_held_by_models() {
    Rig rig;
    rig.use(rig.api);
    QVERIFY(rig.wait_for<RealtimeEvent::Connected>());
    const auto channel = realtime::task_channel("p1", "t9");
    QCOMPARE(channel, std::string("presence-projects.p1.tasks.t9"));
    // Held by pointer so that the test can choose when this join is destroyed; the destructor is
    // what leaves the channel. The other joins are declared after the rig and so are destroyed
    // before the hub they point to.
    auto description = std::make_unique<realtime::ChannelJoin>(channel, rig.hub.get());
    realtime::ChannelJoin editors(channel, rig.hub.get());
    realtime::ChannelJoin moved = std::move(editors);  // the join moves, it is not doubled
    QCOMPARE(rig.hub->channels().at(channel), 2u);
    QVERIFY(spin_until([&] { return rig.pusher.subscriptions(1).contains(channel); }));
    description.reset();
    settle();
    QCOMPARE(rig.frames("pusher:unsubscribe"), 0u);
    moved.leave();
    moved.leave();
    QVERIFY(spin_until([&] { return rig.frames("pusher:unsubscribe") == 1; }));
    QVERIFY(rig.hub->channels().empty());
    settle();
    QCOMPARE(rig.frames("pusher:subscribe"), 1u);
    QCOMPARE(rig.frames("pusher:unsubscribe"), 1u);
}

// The app's hub on the real network runtime: created once, one connection for the session.
void HubTest::global_hub_on_the_network_runtime() {
    PusherServer pusher;
    QVERIFY(pusher.listen());
    HttpServer http;
    serve(http, pusher, {"good"});
    auto api = sdk::ApiClient::create(http.origin_std() + "/api/v1");
    api->set_token("good");
    auto& hub = Realtime::global();
    std::vector<RealtimeEvent> seen;
    bool on_ui_thread = true;
    QObject receiver;
    // Passing the same client twice, and once more through follow_deploys() below, must return the
    // same hub and keep the one connection. The counts of one accepted connection and one HTTP
    // request check this at the end.
    QCOMPARE(&Realtime::global(api), &hub);
    QCOMPARE(&Realtime::global(api), &hub);
    realtime::follow_deploys(api, &receiver, [&](const RealtimeEvent& e) {
        seen.push_back(e);
        on_ui_thread = on_ui_thread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QVERIFY(spin_until([&] { return pusher.subscriptions(1).contains("deploys"); }));
    QVERIFY(!seen.empty());
    QCOMPARE(seen.front(), RealtimeEvent(RealtimeEvent::Connected{pusher.socket_id(1)}));
    QCOMPARE(api->socket_id(), std::optional<std::string>(pusher.socket_id(1)));
    pusher.trigger("deploys", "DeployStarted", sdk::Json::object());
    QVERIFY(spin_until([&] { return seen.back().is<RealtimeEvent::Message>(); }));
    QVERIFY(on_ui_thread);
    QCOMPARE(pusher.connections_accepted(), 1);
    // The one request is the lookup: "deploys" is a public channel and needs no signature.
    QCOMPARE(http.request_count(), 1);
    // The global hub would otherwise outlive this test and its two local servers. Removing it has
    // to end the connection, which the server confirms before it goes out of scope.
    kit::Globals::instance().remove<Realtime>();
    QVERIFY(spin_until([&] { return pusher.open_connections() == 0; }));
}

// A QCoreApplication is all these tests need; its thread is the one they compare against as the UI
// thread.
QTEST_GUILESS_MAIN(HubTest)
#include "hub_test.moc"
